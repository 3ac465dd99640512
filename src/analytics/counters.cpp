/*
 * Counts gameplay events into a small in-memory table and hands it over as JSON rows. At most one
 * attempt is open at a time: open() begins it, start() lets inputs count, and the first input,
 * progress() and complete() move its stage forward until leave() or another open() ends it.
 * Inputs, progress, completion and leaving first run tickAt(), which turns the time since the last
 * tick into active seconds, and then reach count(), which merges equal rows. Rows are added only
 * with consent, and switching it either way clears the rows and the attempt.
 */
#include "analytics/counters.h"

#include <algorithm>
#include <cstdio>

namespace cellora {

namespace {

// "Long ago": far enough back that no window measured from it is still open.
constexpr std::int64_t kLongAgo = -1'000'000'000;
// Once the table holds this many rows, a new combination is dropped, while rows already there keep
// growing up to their cap.
constexpr std::size_t kMaxRows = 100;
constexpr std::int64_t kRowLifetimeMs = 600'000;
constexpr std::int64_t kActiveSecondsCap = 3'600;
constexpr std::int64_t kValueCap = 1'000;
// Time stays active this long after an input; a player who looks away is not counted as playing.
constexpr std::int64_t kActiveWindowMs = 15'000;
// Gestures closer together than this are one input (a fling reports many moves).
constexpr std::int64_t kGestureMergeMs = 99;
// Both idle limits are compared with >, so the report needs a fifth input and 45,000 ms of active
// time without progress.
constexpr int kIdleInputs = 4;
constexpr std::int64_t kIdleMs = 44'999;

// The stage is part of the key, so the same control used before and after progress gives two rows,
// such as "x|control_use|acted|fill" and "x|control_use|progressed|fill".
std::string rowKey(std::string_view activity, CountMeasure measure, CountStage stage, CountControl control)
{
    std::string key(activity);
    key += '|';
    key += countMeasureName(measure);
    key += '|';
    key += countStageName(stage);
    key += '|';
    key += countControlName(control);
    return key;
}

// A strict YYYY-MM-DD calendar date; none for anything else.
std::optional<std::chrono::sys_days> parseDay(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    auto number = [&](std::size_t from, std::size_t length) {
        int value = 0;
        for (std::size_t i = from; i < from + length; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    if (year < 0 || month < 0 || day < 0)
        return std::nullopt;
    const std::chrono::year_month_day date {std::chrono::year(year),
                                            std::chrono::month(static_cast<unsigned>(month)),
                                            std::chrono::day(static_cast<unsigned>(day))};
    // Refuses dates that fit the pattern but do not exist, such as 2023-02-29 or month 13.
    if (!date.ok())
        return std::nullopt;
    return std::chrono::sys_days(date);
}

} // namespace

std::string_view countMeasureName(CountMeasure measure)
{
    switch (measure) {
    case CountMeasure::appOpen:
        return "app_open";
    case CountMeasure::returnSameDay:
        return "return_same_day";
    case CountMeasure::returnNextDay:
        return "return_next_day";
    case CountMeasure::returnWithinWeek:
        return "return_within_week";
    case CountMeasure::returnLater:
        return "return_later";
    case CountMeasure::areaOpen:
        return "area_open";
    case CountMeasure::activityOpen:
        return "activity_open";
    case CountMeasure::activityStart:
        return "activity_start";
    case CountMeasure::firstAction:
        return "first_action";
    case CountMeasure::progress:
        return "progress";
    case CountMeasure::activityComplete:
        return "activity_complete";
    case CountMeasure::activityLeave:
        return "activity_leave";
    case CountMeasure::replay:
        return "replay";
    case CountMeasure::controlUse:
        return "control_use";
    case CountMeasure::retry:
        return "retry";
    case CountMeasure::inputsWithoutProgress:
        return "inputs_without_progress";
    case CountMeasure::loadError:
        return "load_error";
    case CountMeasure::activeSeconds:
        return "active_seconds";
    }
    return "";
}

std::string_view countStageName(CountStage stage)
{
    switch (stage) {
    case CountStage::none:
        return "none";
    case CountStage::opened:
        return "opened";
    case CountStage::started:
        return "started";
    case CountStage::acted:
        return "acted";
    case CountStage::progressed:
        return "progressed";
    case CountStage::completed:
        return "completed";
    }
    return "";
}

std::string_view countControlName(CountControl control)
{
    switch (control) {
    case CountControl::none:
        return "none";
    case CountControl::move:
        return "move";
    case CountControl::help:
        return "help";
    case CountControl::back:
        return "back";
    case CountControl::save:
        return "save";
    case CountControl::draw:
        return "draw";
    case CountControl::erase:
        return "erase";
    case CountControl::fill:
        return "fill";
    case CountControl::colour:
        return "colour";
    case CountControl::brush:
        return "brush";
    }
    return "";
}

std::string utcDayKey(std::chrono::system_clock::time_point when)
{
    const std::chrono::year_month_day date {std::chrono::floor<std::chrono::days>(when)};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

GameplayCounters::GameplayCounters() : GameplayCounters(CountersOwner {}) { }

GameplayCounters::GameplayCounters(CountersOwner owner)
    : m_owner(std::move(owner)), m_lastInput(kLongAgo), m_lastGesture(kLongAgo)
{
    if (!m_owner.clock)
        m_owner.clock = &SteadyClock::instance();
    m_lastTick = now();
}

GameplayCounters::~GameplayCounters() = default;

// Both directions start from an empty table with no attempt, so nothing counted under one setting
// carries into the next. Pause reasons are kept, because pause() tracks them even without consent.
void GameplayCounters::setConsent(bool on)
{
    if (on == m_consent)
        return;
    const std::int64_t t = now();
    // Must be set before the counting below: count() drops everything without consent, and the
    // storeDay callback may read consent().
    m_consent = on;
    clearRows();
    m_attempt.reset();
    m_lastTick = t;
    m_lastInput = kLongAgo;
    m_lastGesture = kLongAgo;
    if (!on) {
        if (m_owner.consentOff)
            m_owner.consentOff();
        m_appOpenCounted = false;
        return;
    }
    if (m_appOpenCounted)
        return;
    m_appOpenCounted = true;
    count(t, CountMeasure::appOpen, "app", CountStage::none);
    countReturn(t);
}

// Compares today with the stored last day: 2024-03-01 to 2024-03-04 is 3 days and counts
// return_within_week. A missing or invalid date on either side counts nothing.
void GameplayCounters::countReturn(std::int64_t t)
{
    const std::string today = m_owner.today ? m_owner.today() : std::string();
    const std::optional<std::string> last = m_owner.lastDay ? m_owner.lastDay() : std::nullopt;
    const auto todayDay = parseDay(today);
    const auto lastDay = last ? parseDay(*last) : std::nullopt;
    if (todayDay && lastDay) {
        const auto days = (*todayDay - *lastDay).count();
        // A last day after today (a clock set back) says nothing about returning.
        if (days == 0)
            count(t, CountMeasure::returnSameDay, "app", CountStage::none);
        else if (days == 1)
            count(t, CountMeasure::returnNextDay, "app", CountStage::none);
        else if (days >= 2 && days <= 7)
            count(t, CountMeasure::returnWithinWeek, "app", CountStage::none);
        else if (days > 7)
            count(t, CountMeasure::returnLater, "app", CountStage::none);
    }
    // Comes after lastDay() was read, since storing may replace that day. It also runs when no
    // return was counted, so a first run leaves a day to compare with.
    if (m_owner.storeDay)
        m_owner.storeDay(today);
}

void GameplayCounters::area(std::string_view name)
{
    if (!m_consent)
        return;
    count(now(), CountMeasure::areaOpen, name, CountStage::none);
}

// An activity outside the set is ignored without ending the current attempt. Otherwise the old
// attempt is left first, so its leave row and remaining seconds go to it and not to the new one;
// reopening the same activity also begins a new attempt.
void GameplayCounters::open(std::string_view activity)
{
    if (!m_consent || !m_owner.activities.contains(activity))
        return;
    const std::int64_t t = now();
    leaveAt(t);
    m_attempt = Attempt {std::string(activity)};
    m_lastTick = t;
    m_lastInput = kLongAgo;
    m_lastGesture = kLongAgo;
    countInAttempt(t, CountMeasure::activityOpen);
}

void GameplayCounters::start()
{
    if (!m_consent || !m_attempt || m_attempt->stage != CountStage::opened)
        return;
    const std::int64_t t = now();
    m_attempt->stage = CountStage::started;
    m_lastTick = t;
    countInAttempt(t, CountMeasure::activityStart);
}

void GameplayCounters::input(bool gesture)
{
    if (!m_consent)
        return;
    const std::int64_t t = now();
    // Ticks before m_lastInput moves, so the gap is measured against the old window: inputs at 0
    // and 20,000 ms with no tick between add 15 seconds, not 20.
    tickAt(t);
    if (!attemptPast(CountStage::opened) || !m_pauseReasons.empty())
        return;
    m_lastInput = t;
    if (m_attempt->stage == CountStage::completed)
        return;
    // Measured from the last counted gesture: moves every 50 ms count at 0, 100 and 200 ms.
    if (gesture && t - m_lastGesture > kGestureMergeMs) {
        ++m_attempt->inputsSinceProgress;
        m_lastGesture = t;
    }
    if (!m_attempt->acted) {
        m_attempt->acted = true;
        m_attempt->stage = CountStage::acted;
        countInAttempt(t, CountMeasure::firstAction);
    }
}

void GameplayCounters::action(CountControl control)
{
    if (!m_consent)
        return;
    // An action is also an input, so it can be the attempt's first action; the control_use row
    // then already has the stage acted.
    input();
    if (!attemptPast(CountStage::opened) || !m_pauseReasons.empty())
        return;
    countInAttempt(now(), CountMeasure::controlUse, control);
}

void GameplayCounters::progress()
{
    if (!m_consent)
        return;
    const std::int64_t t = now();
    tickAt(t);
    if (!m_attempt || !m_attempt->acted || m_attempt->stage == CountStage::opened
        || m_attempt->stage == CountStage::completed || !m_pauseReasons.empty())
        return;
    // Each accepted progress restarts the idle watch and allows one new report, but the progress
    // row is counted once per attempt.
    m_attempt->msSinceProgress = 0;
    m_attempt->inputsSinceProgress = 0;
    m_attempt->idleReported = false;
    if (!m_attempt->progressed) {
        m_attempt->progressed = true;
        m_attempt->stage = CountStage::progressed;
        countInAttempt(t, CountMeasure::progress);
    }
}

void GameplayCounters::complete()
{
    if (!m_consent)
        return;
    const std::int64_t t = now();
    tickAt(t);
    if (!m_attempt || !m_attempt->acted || !m_attempt->progressed || m_attempt->stage == CountStage::completed
        || !m_pauseReasons.empty())
        return;
    m_attempt->stage = CountStage::completed;
    countInAttempt(t, CountMeasure::activityComplete);
}

void GameplayCounters::leave()
{
    if (!m_consent)
        return;
    leaveAt(now());
}

// The last active time is added first and the reset comes last, because countInAttempt() reads
// m_attempt. The leave row carries the stage reached, which tells an attempt abandoned at acted
// from a completed one.
void GameplayCounters::leaveAt(std::int64_t t)
{
    tickAt(t);
    if (m_attempt)
        countInAttempt(t, CountMeasure::activityLeave);
    m_attempt.reset();
    m_lastInput = kLongAgo;
}

// Reasons form a set: play resumes only when the last one is removed, and giving the same reason
// twice holds it once. It works without consent so that the set is right when consent comes on.
void GameplayCounters::pause(std::string_view reason, bool paused)
{
    const std::int64_t t = now();
    // Ticks before the set changes: time up to a pause is counted, while time up to a resume is
    // discarded.
    tickAt(t);
    if (paused) {
        m_pauseReasons.emplace(reason);
        // Closes the active window, so after resuming no time counts until a new input.
        m_lastInput = kLongAgo;
    } else if (const auto it = m_pauseReasons.find(reason); it != m_pauseReasons.end()) {
        m_pauseReasons.erase(it);
    }
    m_lastTick = t;
}

void GameplayCounters::retry()
{
    if (!m_consent || !m_attempt)
        return;
    countInAttempt(now(), CountMeasure::retry);
}

void GameplayCounters::loadError()
{
    if (!m_consent || !m_attempt)
        return;
    countInAttempt(now(), CountMeasure::loadError);
}

void GameplayCounters::replay(std::string_view activity)
{
    if (!m_consent)
        return;
    count(now(), CountMeasure::replay, activity, CountStage::none);
}

void GameplayCounters::tick()
{
    tickAt(now());
}

void GameplayCounters::tickAt(std::int64_t t)
{
    const std::int64_t previous = m_lastTick;
    // Moves even when nothing is counted below, so paused or merely opened time is not added
    // later.
    m_lastTick = t;
    if (!m_consent || !m_attempt || m_attempt->stage == CountStage::opened || !m_pauseReasons.empty())
        return;
    // Counts only time inside the window after the last input. With the last input at 10,000, the
    // previous tick at 20,000 and now 30,000, the window ends at 25,000 and 5,000 ms are added; a
    // window already closed gives 0.
    const std::int64_t activeEnd = std::min(t, m_lastInput + kActiveWindowMs);
    const std::int64_t elapsed = std::max<std::int64_t>(activeEnd - previous, 0);

    // Fractions of a second are carried over: 1,400 ms count 1 second and leave 400.
    m_attempt->activeCarryMs += elapsed;
    const std::int64_t seconds = m_attempt->activeCarryMs / 1000;
    if (seconds > 0) {
        countInAttempt(t, CountMeasure::activeSeconds, CountControl::none, seconds);
        m_attempt->activeCarryMs -= seconds * 1000;
    }

    if (m_attempt->stage == CountStage::completed || !m_owner.paintActivities.contains(m_attempt->activity))
        return;
    m_attempt->msSinceProgress += elapsed;
    if (!m_attempt->idleReported && m_attempt->inputsSinceProgress > kIdleInputs
        && m_attempt->msSinceProgress > kIdleMs) {
        m_attempt->idleReported = true;
        countInAttempt(t, CountMeasure::inputsWithoutProgress);
    }
}

nlohmann::ordered_json GameplayCounters::drain()
{
    const std::int64_t t = now();
    tickAt(t);
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    if (!m_consent)
        return rows;
    for (const Row &row : m_rows) {
        if (t - row.createdMs > kRowLifetimeMs)
            continue;
        nlohmann::ordered_json object;
        object["activity"] = row.activity;
        object["measure"] = countMeasureName(row.measure);
        object["stage"] = countStageName(row.stage);
        object["control"] = countControlName(row.control);
        object["value"] = row.value;
        rows.push_back(std::move(object));
    }
    // The rows leave the table here whatever becomes of the result, so a caller that loses them
    // cannot drain them again.
    clearRows();
    return rows;
}

void GameplayCounters::countInAttempt(std::int64_t t, CountMeasure measure, CountControl control,
                                      std::int64_t value)
{
    count(t, measure, m_attempt->activity, m_attempt->stage, control, value);
}

void GameplayCounters::count(std::int64_t t, CountMeasure measure, std::string_view activity,
                             CountStage stage, CountControl control, std::int64_t value)
{
    if (!m_consent || !m_owner.activities.contains(activity))
        return;
    dropExpired(t);
    const std::int64_t cap = measure == CountMeasure::activeSeconds ? kActiveSecondsCap : kValueCap;
    std::string key = rowKey(activity, measure, stage, control);
    // Merging keeps the row's createdMs, so its ten minutes run from the first count: a row made
    // at 0 and raised at 590,000 still expires after 600,000.
    if (const auto found = m_rowByKey.find(key); found != m_rowByKey.end()) {
        found->second->value = std::min(found->second->value + value, cap);
        return;
    }
    if (m_rows.size() >= kMaxRows)
        return;
    m_rows.push_back(Row {key, std::string(activity), measure, stage, control, std::min(value, cap), t});
    // List iterators stay valid while other rows come and go, which lets the map hold them.
    m_rowByKey.emplace(std::move(key), std::prev(m_rows.end()));
}

void GameplayCounters::dropExpired(std::int64_t t)
{
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (t - it->createdMs > kRowLifetimeMs) {
            // The map entry goes first, because the key it is found by lives in the list node.
            m_rowByKey.erase(it->key);
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
}

void GameplayCounters::clearRows()
{
    m_rows.clear();
    m_rowByKey.clear();
}

} // namespace cellora
