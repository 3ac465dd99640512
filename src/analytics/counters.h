// Aggregate, anonymous gameplay counts, held in memory. Inert unless consent is on.
#pragma once

#include "analytics/activities.h"
#include "common/clock.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace cellora {

enum class CountMeasure {
    appOpen,
    returnSameDay,
    returnNextDay,
    returnWithinWeek,
    returnLater,
    areaOpen,
    activityOpen,
    activityStart,
    firstAction,
    progress,
    activityComplete,
    activityLeave,
    replay,
    controlUse,
    retry,
    inputsWithoutProgress,
    loadError,
    activeSeconds,
};

// In the order an attempt moves through them; an attempt never goes back.
enum class CountStage { none, opened, started, acted, progressed, completed };

enum class CountControl { none, move, help, back, save, draw, erase, fill, colour, brush };

// The names stored in rows and sent ("app_open", "acted", "fill", ...).
std::string_view countMeasureName(CountMeasure measure);
std::string_view countStageName(CountStage stage);
std::string_view countControlName(CountControl control);

// A UTC calendar day as YYYY-MM-DD.
std::string utcDayKey(std::chrono::system_clock::time_point when);

// What the owner of the counters supplies. The defaults make an inert, self-contained instance.
struct CountersOwner
{
    ActivitySet activities = analyticsActivities();
    ActivitySet paintActivities = analyticsPaintActivities();
    // Milliseconds on a monotonic clock; must outlive the counters.
    const Clock *clock = &SteadyClock::instance();
    // The current UTC day as YYYY-MM-DD.
    std::function<std::string()> today = [] { return utcDayKey(std::chrono::system_clock::now()); };
    // The last day on which counting was switched on, if one is known.
    std::function<std::optional<std::string>()> lastDay = [] { return std::optional<std::string>(); };
    // Remembers a new last day; may be empty.
    std::function<void(const std::string &)> storeDay;
    // Run when consent goes off; may be empty.
    std::function<void()> consentOff;
};

// NOTE: the painting engine relies on a default-constructed GameplayCounters being a valid,
// inert instance (consent off) and on these calls: action(control), input(gesture),
// progress(), complete(). The rest of the interface is built around them.
//
// Every call returns nothing and never fails; with consent off, every call but pause() does
// nothing. Counts for activities outside the owner's set are dropped.
class GameplayCounters
{
public:
    GameplayCounters();
    explicit GameplayCounters(CountersOwner owner);
    ~GameplayCounters();
    GameplayCounters(const GameplayCounters &) = delete;
    GameplayCounters &operator=(const GameplayCounters &) = delete;

    void setConsent(bool on);
    bool consent() const { return m_consent; }

    void area(std::string_view name);
    void open(std::string_view activity);
    void start();
    void input(bool gesture = true);
    void action(CountControl control);
    void progress();
    void complete();
    void leave();
    void pause(std::string_view reason, bool paused);
    void retry();
    void loadError();
    void replay(std::string_view activity);
    void tick();

    // The rows created within the last ten minutes, oldest first, each as
    // {"activity", "measure", "stage", "control", "value"}; the table is emptied.
    nlohmann::ordered_json drain();

private:
    struct Attempt
    {
        std::string activity;
        CountStage stage = CountStage::opened;
        bool acted = false;
        bool progressed = false;
        bool idleReported = false;
        std::int64_t msSinceProgress = 0;
        int inputsSinceProgress = 0;
        std::int64_t activeCarryMs = 0;
    };

    struct Row
    {
        std::string key;
        std::string activity;
        CountMeasure measure;
        CountStage stage;
        CountControl control;
        std::int64_t value;
        std::int64_t createdMs;
    };

    std::int64_t now() const { return m_owner.clock->nowMs(); }
    void tickAt(std::int64_t now);
    void leaveAt(std::int64_t now);
    void count(std::int64_t now, CountMeasure measure, std::string_view activity, CountStage stage,
               CountControl control = CountControl::none, std::int64_t value = 1);
    void countInAttempt(std::int64_t now, CountMeasure measure, CountControl control = CountControl::none,
                        std::int64_t value = 1);
    void dropExpired(std::int64_t now);
    void clearRows();
    void countReturn(std::int64_t now);
    bool attemptPast(CountStage stage) const { return m_attempt && m_attempt->stage > stage; }

    CountersOwner m_owner;
    bool m_consent = false;
    bool m_appOpenCounted = false;
    std::optional<Attempt> m_attempt;
    std::list<Row> m_rows; // insertion order
    std::unordered_map<std::string, std::list<Row>::iterator> m_rowByKey;
    ActivitySet m_pauseReasons;
    std::int64_t m_lastTick = 0;
    std::int64_t m_lastInput;
    std::int64_t m_lastGesture;
};

} // namespace cellora
