/*
 * Drives the gameplay counters through a manual clock and recording callbacks, then compares the
 * drained rows. A test switches consent on, opens and starts an attempt, feeds it events and reads
 * the result with drain(), which also empties the table. Rows come out in the order their keys
 * were first counted, so many expectations depend on call order. The later tests cover limits,
 * active time, idle reports and the day of the last visit.
 */
#include "analytics/counters.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace cellora;
using Json = nlohmann::ordered_json;

namespace {

constexpr const char *kCat = "picture-cat-02";

class CountersTest : public ::testing::Test
{
protected:
    CountersTest() : counters(makeOwner()) { }

    // The callbacks capture `this` and read the members when called, so a test can change lastDay
    // and the next switch to consent sees it.
    CountersOwner makeOwner()
    {
        CountersOwner owner;
        owner.clock = &clock;
        owner.today = [this] { return today; };
        owner.lastDay = [this] { return lastDay; };
        owner.storeDay = [this](const std::string &day) { storedDays.push_back(day); };
        owner.consentOff = [this] { ++consentOffCalls; };
        return owner;
    }

    // Consent on, with the start-up rows drained away.
    void switchOn()
    {
        counters.setConsent(true);
        // Switching on counts "app_open", and a return row if lastDay is set. Draining here lets
        // tests list only their own rows.
        counters.drain();
    }

    void openAndStart(const char *activity = kCat)
    {
        counters.open(activity);
        counters.start();
    }

    static Json row(const std::string &activity, const char *measure, const char *stage, const char *control,
                    std::int64_t value)
    {
        // ordered_json keeps the keys in insertion order and compares them in that order, so this
        // order must match the rows that drain() builds.
        return Json {{"activity", activity},
                     {"measure", measure},
                     {"stage", stage},
                     {"control", control},
                     {"value", value}};
    }

    // The summed values of all drained rows with this measure.
    static std::int64_t total(const Json &rows, std::string_view measure)
    {
        std::int64_t sum = 0;
        for (const Json &r : rows) {
            if (r["measure"] == measure)
                sum += r["value"].get<std::int64_t>();
        }
        return sum;
    }

    ManualClock clock {1'000'000};
    std::string today = "2026-03-07";
    std::optional<std::string> lastDay;
    std::vector<std::string> storedDays;
    int consentOffCalls = 0;
    // Declared last on purpose: members are built in declaration order, and makeOwner() hands out
    // the address of clock and callbacks on the members above.
    GameplayCounters counters;
};

TEST(CountersDefault, DefaultInstanceIsInert)
{
    // No owner is set here, so there is no clock or callback to fall back on, and each call must
    // return without needing one.
    GameplayCounters counters;
    EXPECT_FALSE(counters.consent());
    counters.action(CountControl::fill);
    counters.input();
    counters.progress();
    counters.complete();
    EXPECT_EQ(counters.drain(), Json::array());
}

TEST_F(CountersTest, ConsentOffDoesNothing)
{
    counters.area("library");
    counters.open(kCat);
    counters.start();
    counters.input();
    counters.action(CountControl::fill);
    counters.progress();
    counters.complete();
    counters.replay(kCat);
    counters.retry();
    counters.leave();
    EXPECT_EQ(counters.drain(), Json::array());
    EXPECT_TRUE(storedDays.empty());

    // Nothing done while off leaks into the rows once counting starts.
    counters.setConsent(true);
    // lastDay is empty in this test, so no return row joins "app_open".
    EXPECT_EQ(counters.drain(), Json::array({row("app", "app_open", "none", "none", 1)}));
}

TEST_F(CountersTest, SwitchingConsentClearsRowsAndRunsTheOwnersAction)
{
    switchOn();
    openAndStart();
    counters.area("daily");

    counters.setConsent(true); // unchanged: nothing happens
    EXPECT_EQ(consentOffCalls, 0);

    counters.setConsent(false);
    EXPECT_EQ(consentOffCalls, 1);
    EXPECT_FALSE(counters.consent());
    EXPECT_EQ(counters.drain(), Json::array());

    // Back on: the attempt is gone and "app_open" is counted again.
    counters.setConsent(true);
    // With the old attempt gone, this action has nothing to belong to and adds no row.
    counters.action(CountControl::fill);
    EXPECT_EQ(counters.drain(), Json::array({row("app", "app_open", "none", "none", 1)}));
}

TEST_F(CountersTest, AttemptMovesThroughItsStagesOnlyForward)
{
    switchOn();
    counters.open(kCat);
    counters.input(); // not started yet: ignored
    counters.progress(); // ignored
    counters.start();
    counters.start(); // already started
    counters.complete(); // has not acted: ignored
    counters.progress(); // has not acted: ignored
    // The first action moves the attempt to "acted" before its control is counted, so both uses of
    // fill share one row with the value 2. "first_action" is counted only once.
    counters.action(CountControl::fill);
    counters.action(CountControl::fill);
    counters.progress();
    counters.progress();
    // The stage is part of a row's key: after progress, a control use starts a new row under
    // "progressed".
    counters.action(CountControl::colour);
    counters.complete();
    counters.complete();
    counters.action(CountControl::draw);
    // A retry is counted at the stage reached and does not reset it, which is why the leave row
    // below still says "completed".
    counters.retry();
    counters.leave();
    counters.retry(); // no attempt any more

    const std::string a = kCat;
    EXPECT_EQ(counters.drain(),
              Json::array({
                  row(a, "activity_open", "opened", "none", 1),
                  row(a, "activity_start", "started", "none", 1),
                  row(a, "first_action", "acted", "none", 1),
                  row(a, "control_use", "acted", "fill", 2),
                  row(a, "progress", "progressed", "none", 1),
                  row(a, "control_use", "progressed", "colour", 1),
                  row(a, "activity_complete", "completed", "none", 1),
                  row(a, "control_use", "completed", "draw", 1),
                  row(a, "retry", "completed", "none", 1),
                  row(a, "activity_leave", "completed", "none", 1),
              }));
}

TEST_F(CountersTest, OpeningAnotherPictureLeavesTheFirst)
{
    switchOn();
    openAndStart("picture-cat-02");
    // Opening a known activity first closes the running attempt, so the leave row of the old
    // picture, with the stage it had reached, comes before the new open row.
    counters.open("paint-cute-small");
    counters.loadError();
    counters.open("picture-no-such-thing"); // unknown: the open attempt stays
    // Starts "paint-cute-small": neither the load error nor the refused open has ended that
    // attempt.
    counters.start();
    EXPECT_EQ(counters.drain(),
              Json::array({
                  row("picture-cat-02", "activity_open", "opened", "none", 1),
                  row("picture-cat-02", "activity_start", "started", "none", 1),
                  row("picture-cat-02", "activity_leave", "started", "none", 1),
                  row("paint-cute-small", "activity_open", "opened", "none", 1),
                  row("paint-cute-small", "load_error", "opened", "none", 1),
                  row("paint-cute-small", "activity_start", "started", "none", 1),
              }));
}

TEST_F(CountersTest, UnknownActivitiesAreDropped)
{
    switchOn();
    counters.area("settings");
    counters.replay("picture-unknown");
    counters.area("gallery");
    EXPECT_EQ(counters.drain(), Json::array({row("gallery", "area_open", "none", "none", 1)}));
}

TEST_F(CountersTest, ValuesSaturateAtTheirCap)
{
    switchOn();
    openAndStart();
    // One call more than the cap: the first action counts as a control use too, so without the cap
    // the sum would be 1001.
    for (int i = 0; i < 1001; ++i)
        counters.action(CountControl::fill);
    const Json rows = counters.drain();
    EXPECT_EQ(total(rows, "control_use"), 1000);
}

TEST_F(CountersTest, RowsExpireAfterTenMinutes)
{
    switchOn();
    counters.area("library");
    clock.advance(1);
    counters.area("daily");
    clock.advance(600'000);
    // "library" is now 600,001 ms old and "daily" exactly 600,000.
    EXPECT_EQ(counters.drain(), Json::array({row("daily", "area_open", "none", "none", 1)}));

    // An expired row is removed by the next count: counting its key again starts afresh.
    counters.area("library");
    // The "library" row is now 1 ms past its limit but still in the table. Counting "gallery"
    // removes it, so "library" is added again behind "gallery" with the value 1. Had the old row
    // stayed, the order and the value would both differ.
    clock.advance(600'001);
    counters.area("gallery");
    counters.area("library");
    EXPECT_EQ(counters.drain(),
              Json::array({row("gallery", "area_open", "none", "none", 1),
                           row("library", "area_open", "none", "none", 1)}));
}

TEST_F(CountersTest, FullTableDropsNewKeysButAddsToExistingOnes)
{
    switchOn();
    auto it = analyticsPaintActivities().begin();
    // Fills the table to its 100 keys; switchOn() has already drained the start-up row, so all
    // places are free. Afterwards `it` points at the 101st name, which exists because the set
    // holds more than 100.
    for (int i = 0; i < 100; ++i, ++it)
        counters.replay(*it);
    const std::string first = *analyticsPaintActivities().begin();
    const std::string extra = *it;
    counters.replay(extra);
    counters.replay(first);

    const Json rows = counters.drain();
    ASSERT_EQ(rows.size(), 100u);
    // A full table refuses only new keys: the second replay of the first name still raises its
    // value to 2.
    EXPECT_EQ(rows[0], row(first, "replay", "none", "none", 2));
    for (const Json &r : rows)
        EXPECT_NE(r["activity"], extra);
    EXPECT_EQ(counters.drain(), Json::array());
}

TEST_F(CountersTest, ActiveTimeEndsFifteenSecondsAfterTheLastInput)
{
    switchOn();
    openAndStart();
    clock.advance(5'000); // before any input nothing is active
    counters.tick();
    counters.input();
    clock.advance(10'000);
    counters.tick();
    clock.advance(10'000);
    counters.tick();
    // The input opens a window of 15 s. The first tick after it adds 10 s, the second only the 5 s
    // left of the window, and the 5 s before the input add nothing.
    EXPECT_EQ(total(counters.drain(), "active_seconds"), 15);

    // Fractions of a second are carried over to the next tick.
    counters.input();
    // Five ticks of 300 ms make 1500 ms: one whole second is counted and 500 ms remain. Rounding
    // each tick down on its own would give 0.
    for (int i = 0; i < 5; ++i) {
        clock.advance(300);
        counters.tick();
    }
    EXPECT_EQ(total(counters.drain(), "active_seconds"), 1);
}

TEST_F(CountersTest, PausedTimeIsNotActive)
{
    switchOn();
    openAndStart();
    counters.input();
    clock.advance(4'000);
    // The 4 s since the input must be credited although no tick ran before the pause.
    counters.pause("lifecycle", true);
    clock.advance(60'000);
    counters.tick();
    // If this input were taken, its 15 s window would still be open at the last tick and the total
    // would be too high.
    counters.input(); // ignored while paused
    // Pauses are kept by reason, and time counts again only when each reason has been cleared.
    // Ending "lifecycle" while "print" is set therefore resumes nothing.
    counters.pause("print", true);
    counters.pause("lifecycle", false);
    clock.advance(5'000);
    counters.tick(); // still paused for printing
    counters.pause("print", false);
    clock.advance(5'000);
    counters.tick(); // resumed, but no input since the pause
    EXPECT_EQ(total(counters.drain(), "active_seconds"), 4);
}

// Inputs every 10 s without gestures keep the attempt active without counting as inputs.
void keepActive(GameplayCounters &counters, ManualClock &clock, std::int64_t ms)
{
    // Moves time on in steps of 1 s with a tick after each. The inputs come 10 s apart, inside the
    // 15 s window, so active time has no gaps. The input precedes the advance, which makes the
    // very first second count.
    for (std::int64_t done = 0; done < ms; done += 1'000) {
        if (done % 10'000 == 0)
            counters.input(false);
        clock.advance(1'000);
        counters.tick();
    }
}

TEST_F(CountersTest, GesturesCloserThan100MsCountAsOneInput)
{
    struct Case
    {
        std::int64_t spacingMs;
        std::int64_t idleReports;
    };
    // An idle report needs five counted inputs. At 100 ms apart all five gestures count; at 99 ms
    // or 20 ms some merge with an earlier one and too few are left. The 50 s that follow are long
    // enough for the report in each case.
    for (const Case c : {Case {20, 0}, Case {99, 0}, Case {100, 1}}) {
        SCOPED_TRACE(c.spacingMs);
        switchOn();
        openAndStart();
        for (int i = 0; i < 5; ++i) {
            counters.input();
            clock.advance(c.spacingMs);
        }
        keepActive(counters, clock, 50'000);
        EXPECT_EQ(total(counters.drain(), "inputs_without_progress"), c.idleReports);
        // Drops the attempt and its input count, and lets switchOn() be a real change in the next
        // round.
        counters.setConsent(false);
    }
}

TEST_F(CountersTest, IdleIsReportedOncePerProgress)
{
    switchOn();
    openAndStart();
    auto fiveInputs = [&] {
        for (int i = 0; i < 5; ++i) {
            counters.input();
            clock.advance(200);
        }
    };
    // The inputs take 5 x 200 = 1000 ms, so with the next call 41 active seconds have passed, too
    // few for a report.
    fiveInputs();
    keepActive(counters, clock, 40'000);
    EXPECT_EQ(total(counters.drain(), "inputs_without_progress"), 0);
    keepActive(counters, clock, 60'000);
    // By now the report is already out. Five more inputs and another minute must not produce a
    // second one, as there was no progress in between.
    fiveInputs();
    keepActive(counters, clock, 60'000);
    EXPECT_EQ(total(counters.drain(), "inputs_without_progress"), 1);

    // Progress arms the report again: five new inputs and 1 + 46 = 47 active seconds are enough
    // for the next one.
    counters.progress();
    fiveInputs();
    keepActive(counters, clock, 46'000);
    EXPECT_EQ(total(counters.drain(), "inputs_without_progress"), 1);
}

TEST_F(CountersTest, IdleIsNotReportedOutsidePaintingActivities)
{
    switchOn();
    openAndStart("gallery");
    for (int i = 0; i < 6; ++i) {
        counters.input();
        clock.advance(200);
    }
    keepActive(counters, clock, 50'000);
    const Json rows = counters.drain();
    EXPECT_EQ(total(rows, "inputs_without_progress"), 0);
    // About 51 s were active and six inputs counted, so the missing report comes from the kind of
    // activity and not from too little time or input.
    EXPECT_GT(total(rows, "active_seconds"), 45);
}

TEST_F(CountersTest, ReturnIsCountedAgainstTheLastKnownDay)
{
    struct Case
    {
        std::optional<std::string> last;
        const char *measure; // nullptr: only "app_open"
    };
    // Today is 2026-03-07 and February 2026 has 28 days, so 28 February lies 7 days back and is
    // within the week, while 27 February lies 8 days back and is later. Future, malformed and
    // impossible dates are treated like no date.
    const Case cases[] = {
        {"2026-03-07", "return_same_day"},
        {"2026-03-06", "return_next_day"},
        {"2026-03-05", "return_within_week"},
        {"2026-02-28", "return_within_week"},
        {"2026-02-27", "return_later"},
        {"2025-03-07", "return_later"},
        {"2026-03-08", nullptr}, // a day in the future
        {std::nullopt, nullptr},
        {"2026-3-7", nullptr},
        {"2026-02-30", nullptr},
        {"2026-03-06T00", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.last.value_or("(none)"));
        lastDay = c.last;
        storedDays.clear();
        counters.setConsent(true);
        Json expected = Json::array({row("app", "app_open", "none", "none", 1)});
        if (c.measure)
            expected.push_back(row("app", c.measure, "none", "none", 1));
        EXPECT_EQ(counters.drain(), expected);
        // Today is stored exactly once, whatever the last day was, so an unreadable or future day
        // gets replaced.
        EXPECT_EQ(storedDays, std::vector<std::string> {"2026-03-07"});
        // Without this the next setConsent(true) would be no change, and neither rows nor a stored
        // day would appear.
        counters.setConsent(false);
    }
}

TEST(CountersDay, UtcDayKey)
{
    using namespace std::chrono;
    // One minute before midnight still belongs to the same day, and month and day are padded to
    // two digits.
    EXPECT_EQ(utcDayKey(sys_days(2026y / March / 7) + hours(23) + minutes(59)), "2026-03-07");
    EXPECT_EQ(utcDayKey(sys_days(1999y / December / 31)), "1999-12-31");
}

} // namespace
