/*
 * Exercises the rules that turn one ProgressState into the next: applySave, applyFinish,
 * applyResetForReplay and rollover. The tests build runs with small helpers, pass a state through
 * one or more rules and compare the result, while the input state stays unchanged and can be
 * reused for further cases. A finish or reset returns an empty optional when there is nothing to
 * do, and invalid input throws. Run identifiers link the rules: a finish counts once per
 * identifier, and a reset hands out a new one.
 */
#include "common/errors.h"
#include "state/progress_rules.h"
#include "state_test_support.h"

#include <gtest/gtest.h>

using namespace cellora;
using cellora::test::thrownMessage;

namespace {

// A finished run of a 4-cell picture on a 5-cell grid (the last cell is empty).
PictureProgress completeRun(std::optional<std::string> runId, std::int64_t elapsedMs, std::int64_t score,
                            std::int64_t mistakes = 0)
{
    // The masks have one entry per grid cell, five here, while cellCount counts only the four
    // cells to be painted. The run is complete because cellsDone equals cellCount, not because it
    // reaches the mask length.
    PictureProgress p;
    p.painted = {1, 1, 1, 1, 0};
    p.wrong = {255, 255, 255, 255, 255};
    p.cellCount = 4;
    p.cellsDone = 4;
    p.elapsedMs = elapsedMs;
    p.score = score;
    p.mistakes = mistakes;
    p.runId = std::move(runId);
    return p;
}

// Fills the fields that completeRun leaves at their defaults, such as the view, the selected
// colour and the fingerprint, with distinctive values. That lets a test see which of them a save
// carries over and which a reset clears.
PictureProgress partialRun(std::string runId)
{
    PictureProgress p;
    p.painted = {1, 0, 0, 0, 0};
    p.wrong = {255, 7, 255, 255, 255};
    p.cellCount = 4;
    p.cellsDone = 1;
    p.elapsedMs = 1200;
    p.score = 10;
    p.mistakes = 1;
    p.bucketsLeft = 2;
    p.selected = 5;
    p.viewScale = 3.0;
    p.viewOffsetX = 1.0;
    p.viewOffsetY = 2.0;
    p.fingerprint = "v1-abc";
    p.runId = std::move(runId);
    return p;
}

// Keeps the order of byId, since the position of an entry is part of what the save, finish and
// reset rules promise.
std::vector<std::string> idsOf(const ProgressState &state)
{
    std::vector<std::string> ids;
    for (const auto &entry : state.byId)
        ids.push_back(entry.id);
    return ids;
}

// For finishes that must count. If applyFinish ignores one, the test is marked as failed but goes
// on with the unchanged state, so that an empty optional is not read. Tests that expect an ignored
// finish call applyFinish directly.
ProgressState finish(const ProgressState &state, const std::string &id, const PictureProgress &run,
                     bool isDaily, int stars, const std::string &today)
{
    auto next = applyFinish(state, id, run, isDaily, stars, today);
    EXPECT_TRUE(next.has_value()) << "finish of " << id << " on " << today << " was ignored";
    return next.value_or(state);
}

TEST(ProgressRulesTest, FirstFinishRecordsBestAndLastResults)
{
    const ProgressState next = finish({}, "fox", completeRun("r1", 70000, 500, 3), false, 2, "2026-03-07");
    // The pointer leads into next, so the state has to stay alive in a named variable while the
    // record is read.
    const PictureProgress *fox = next.of("fox");
    ASSERT_NE(fox, nullptr);
    EXPECT_EQ(fox->bestStars, 2);
    EXPECT_EQ(fox->bestTimeMs, 70000);
    EXPECT_EQ(fox->bestScore, 500);
    EXPECT_EQ(fox->timesFinished, 1);
    EXPECT_EQ(fox->lastStars, 2);
    EXPECT_EQ(fox->lastMistakes, 3);
    EXPECT_EQ(fox->lastTimeMs, 70000);
    EXPECT_EQ(fox->lastScore, 500);
    EXPECT_EQ(fox->finishedRunId, "r1");
    EXPECT_EQ(next.paintedToday, 1);
    EXPECT_EQ(next.countDate, "2026-03-07");
    EXPECT_EQ(next.lastPlayedId, "fox");
    // Not the daily picture: no streak, no bonus.
    EXPECT_EQ(next.streak, 0);
    EXPECT_EQ(next.bonusStars, 0);
    EXPECT_FALSE(next.dailyDoneOn);
}

TEST(ProgressRulesTest, ReplayKeepsTheBestOfEachResult)
{
    // Each case starts again from this one finish with 2 stars, 70000 ms and 500 points, so
    // timesFinished is 2 in each of them.
    const ProgressState first = finish({}, "fox", completeRun("r1", 70000, 500), false, 2, "2026-03-07");
    const struct
    {
        const char *name;
        int stars;
        std::int64_t elapsedMs, score;
        // The bests are kept separately and may come from different runs. In the second case the
        // stars stay at 2 from the first run, while the time drops to 50000 and the score rises to
        // 900 from the replay.
        std::int64_t bestStars, bestTimeMs, bestScore;
    } cases[] = {
        {"slower with more stars", 3, 90000, 400, 3, 70000, 500},
        {"faster with fewer stars and more points", 1, 50000, 900, 2, 50000, 900},
        {"exactly as fast", 2, 70000, 500, 2, 70000, 500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ProgressState next
            = finish(first, "fox", completeRun("r2", c.elapsedMs, c.score), false, c.stars, "2026-03-07");
        const PictureProgress &fox = *next.of("fox");
        EXPECT_EQ(fox.bestStars, c.bestStars);
        EXPECT_EQ(fox.bestTimeMs, c.bestTimeMs);
        EXPECT_EQ(fox.bestScore, c.bestScore);
        EXPECT_EQ(fox.timesFinished, 2);
        EXPECT_EQ(fox.lastStars, c.stars);
        EXPECT_EQ(fox.lastTimeMs, c.elapsedMs);
        EXPECT_EQ(fox.lastScore, c.score);
        EXPECT_EQ(fox.finishedRunId, "r2");
        EXPECT_EQ(next.paintedToday, 2);
    }
}

TEST(ProgressRulesTest, SameRunIsRecordedOnce)
{
    const ProgressState first = finish({}, "fox", completeRun("r1", 70000, 500), true, 2, "2026-03-07");
    // The better score and the third star do not matter: the identifier equals finishedRunId, so
    // the result is empty.
    EXPECT_FALSE(applyFinish(first, "fox", completeRun("r1", 71000, 600), true, 3, "2026-03-07"));
    // Even on a later day, where the rollover alone would have changed the state.
    EXPECT_FALSE(applyFinish(first, "fox", completeRun("r1", 71000, 600), true, 3, "2026-03-09"));

    // Without a run identifier nothing tells the finishes apart: both count.
    const ProgressState anon = finish({}, "owl", completeRun(std::nullopt, 1000, 5), false, 1, "2026-03-07");
    const ProgressState twice
        = finish(anon, "owl", completeRun(std::nullopt, 1000, 5), false, 1, "2026-03-07");
    // With no identifier given, finishedRunId stays empty, so a later finish has nothing to be
    // matched against.
    EXPECT_EQ(twice.of("owl")->timesFinished, 2);
    EXPECT_FALSE(twice.of("owl")->finishedRunId);
}

TEST(ProgressRulesTest, OnlyCompleteRunsWithOneToThreeStarsCanBeRecorded)
{
    PictureProgress incomplete = completeRun("r1", 1000, 5);
    // Only the count is lowered. The painted mask still shows four painted cells, so this case
    // depends on cellsDone alone.
    incomplete.cellsDone = 3;
    const struct
    {
        const char *name;
        PictureProgress run;
        int stars;
    } cases[] = {
        {"incomplete", incomplete, 2},
        {"no stars", completeRun("r1", 1000, 5), 0},
        {"four stars", completeRun("r1", 1000, 5), 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(thrownMessage<ArgumentError>(
                      [&] { applyFinish({}, "fox", c.run, false, c.stars, "2026-03-07"); }),
                  "Only complete pictures can be recorded");
    }
}

TEST(ProgressRulesTest, RecordsTheStateFileCouldNotReadBackAreRefused)
{
    // Stored, such a record would make the next start treat the whole file as damaged.
    PictureProgress badColour = partialRun("r1");
    // partialRun selects 5, which is accepted in the line that builds the state below; 40 is out
    // of range.
    badColour.selected = 40;
    PictureProgress badMask = completeRun("r2", 1000, 5);
    // The changed cell is the empty one at the end of the grid. Its value is checked too, although
    // the cell does not count towards cellsDone.
    badMask.painted[4] = 2;
    const ProgressState before = applySave({}, "owl", partialRun("r0"));

    EXPECT_EQ(thrownMessage<FormatError>([&] { applySave(before, "fox", badColour); }),
              "Invalid progress selected");
    EXPECT_EQ(
        thrownMessage<FormatError>([&] { applyFinish(before, "fox", badMask, false, 2, "2026-03-07"); }),
        "Invalid progress mask");
}

TEST(ProgressRulesTest, DailyStreakBonusAndDayCounts)
{
    // The steps form a chain, each starting from the state the one before left, so their order
    // matters. A first daily finish of a day adds one bonus star, which makes 5 over the five days
    // with one. The paintedToday count includes every finish but starts again at 1 on a new day.
    const struct
    {
        const char *day;
        bool isDaily;
        std::int64_t streak, longestStreak, bonusStars, paintedToday;
    } steps[] = {
        {"2026-02-27", true, 1, 1, 1, 1},
        {"2026-02-28", true, 2, 2, 2, 1},
        {"2026-02-28", true, 2, 2, 2, 2}, // daily again the same day: no second bonus, still counted
        {"2026-02-28", false, 2, 2, 2, 3}, // some other picture
        {"2026-03-01", true, 3, 3, 3, 1}, // across the month end
        // 2026-03-02 missed.
        {"2026-03-03", false, 0, 3, 3, 1}, // a non-daily finish on a later day: streak already gone
        {"2026-03-03", true, 1, 3, 4, 2}, // starts again at 1; the longest stays 3
        {"2026-03-04", true, 2, 3, 5, 1},
    };
    ProgressState state;
    int run = 0;
    for (const auto &step : steps) {
        SCOPED_TRACE(std::string(step.day) + (step.isDaily ? " daily" : " other"));
        // Each step needs a new run identifier. With a repeated one, the second daily finish on
        // 2026-02-28 would be ignored as already recorded instead of testing the bonus rule.
        state = finish(state, step.isDaily ? "daily" : "other",
                       completeRun("run" + std::to_string(++run), 1000, 10), step.isDaily, 2, step.day);
        EXPECT_EQ(state.streak, step.streak);
        EXPECT_EQ(state.longestStreak, step.longestStreak);
        EXPECT_EQ(state.bonusStars, step.bonusStars);
        EXPECT_EQ(state.paintedToday, step.paintedToday);
        EXPECT_EQ(state.countDate, step.day);
    }
    EXPECT_EQ(state.dailyDoneOn, "2026-03-04");
}

TEST(ProgressRulesTest, RolloverResetsDayCountAndBrokenStreak)
{
    // The cases each apply rollover to this same state. The streak of 3 survives only when
    // dailyDoneOn is today or the day before: 2026-03-07 passes for the 7th and the 8th, but not
    // for the 9th or for the 6th.
    ProgressState base;
    base.paintedToday = 4;
    base.countDate = "2026-03-07";
    base.streak = 3;
    base.longestStreak = 6;
    base.bonusStars = 9;
    base.dailyDoneOn = "2026-03-07";
    base.byId = {{"fox", completeRun("r1", 1, 1)}};
    const struct
    {
        const char *today;
        std::int64_t paintedToday, streak;
    } cases[] = {
        {"2026-03-07", 4, 3}, // same day
        {"2026-03-08", 0, 3}, // the day after the last daily: the streak can still go on
        {"2026-03-09", 0, 0}, // the day after a missed day
        {"2026-03-06", 0, 0}, // clock turned back
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.today);
        const ProgressState next = rollover(base, c.today);
        EXPECT_EQ(next.paintedToday, c.paintedToday);
        EXPECT_EQ(next.streak, c.streak);
        EXPECT_EQ(next.countDate, c.today);
        EXPECT_EQ(next.longestStreak, 6);
        EXPECT_EQ(next.bonusStars, 9);
        EXPECT_EQ(next.dailyDoneOn, "2026-03-07");
        // A new day touches only the counters; the picture records must come through unchanged.
        EXPECT_EQ(next.byId, base.byId);
    }
    // A state that has never counted a day still receives today's date.
    ProgressState fresh;
    EXPECT_EQ(rollover(fresh, "2026-03-07").countDate, "2026-03-07");
}

TEST(ProgressRulesTest, SaveMovesToTheEndAndKeepsResults)
{
    ProgressState state = finish({}, "fox", completeRun("r1", 70000, 500, 2), false, 2, "2026-03-07");
    state = applySave(state, "owl", partialRun("o1"));
    state = applySave(state, "cat", partialRun("c1"));
    state.paintedToday = 7; // save must leave the day's counters alone
    state.countDate = "2026-03-01";
    // Confirms the starting order, with fox first, so that its move to the end below is really
    // caused by the save.
    ASSERT_EQ(idsOf(state), (std::vector<std::string> {"fox", "owl", "cat"}));

    const ProgressState saved = applySave(state, "fox", partialRun("r2"));
    EXPECT_EQ(idsOf(saved), (std::vector<std::string> {"owl", "cat", "fox"}));
    EXPECT_EQ(saved.lastPlayedId, "fox");
    EXPECT_EQ(saved.paintedToday, 7);
    EXPECT_EQ(saved.countDate, "2026-03-01");

    const PictureProgress &fox = *saved.of("fox");
    EXPECT_EQ(fox.cellsDone, 1); // the run itself comes from the saved progress
    EXPECT_EQ(fox.runId, "r2");
    EXPECT_EQ(fox.viewScale, 3.0);
    // ... while the results stay those of the recorded finish.
    EXPECT_EQ(fox.bestStars, 2);
    EXPECT_EQ(fox.bestTimeMs, 70000);
    EXPECT_EQ(fox.bestScore, 500);
    EXPECT_EQ(fox.timesFinished, 1);
    EXPECT_EQ(fox.lastStars, 2);
    EXPECT_EQ(fox.lastMistakes, 2);
    EXPECT_EQ(fox.lastTimeMs, 70000);
    EXPECT_EQ(fox.lastScore, 500);
    EXPECT_EQ(fox.finishedRunId, "r1");

    // A never-finished picture has no best time or finished run to carry over.
    PictureProgress withOwn = partialRun("o2");
    // The stored owl record has neither value, so those of the saved run stay. For fox above, the
    // stored results take precedence over what the saved run holds.
    withOwn.bestTimeMs = 5;
    withOwn.finishedRunId = "own";
    const ProgressState savedOwl = applySave(state, "owl", withOwn);
    const PictureProgress &owl = *savedOwl.of("owl");
    EXPECT_EQ(owl.bestTimeMs, 5);
    EXPECT_EQ(owl.finishedRunId, "own");
}

TEST(ProgressRulesTest, FinishAndResetKeepThePosition)
{
    ProgressState state;
    // Three saves under new ids give the order fox, owl, cat. Finishing or resetting one of them
    // then changes its record in place but still makes it the last played, while a finish for an
    // unknown id is appended.
    for (const char *id : {"fox", "owl", "cat"})
        state = applySave(state, id, partialRun(std::string(id) + "1"));

    // The saved run carries the same identifier, fox1, and still counts: a save does not mark a
    // run as finished, so only finishedRunId can block it.
    const ProgressState finished
        = finish(state, "fox", completeRun("fox1", 1000, 10), false, 3, "2026-03-07");
    EXPECT_EQ(idsOf(finished), (std::vector<std::string> {"fox", "owl", "cat"}));
    EXPECT_EQ(finished.lastPlayedId, "fox");

    const auto reset = applyResetForReplay(finished, "owl");
    ASSERT_TRUE(reset);
    EXPECT_EQ(idsOf(*reset), (std::vector<std::string> {"fox", "owl", "cat"}));
    EXPECT_EQ(reset->lastPlayedId, "owl");

    const ProgressState added = finish(state, "elk", completeRun("elk1", 1000, 10), false, 3, "2026-03-07");
    EXPECT_EQ(idsOf(added), (std::vector<std::string> {"fox", "owl", "cat", "elk"}));
}

TEST(ProgressRulesTest, ResetStartsAFreshRunAndKeepsResults)
{
    // A picture without a record has nothing to reset, and no empty record is created for it.
    EXPECT_FALSE(applyResetForReplay({}, "fox"));

    ProgressState state = finish({}, "fox", completeRun("r1", 70000, 500, 2), false, 2, "2026-03-07");
    // Puts a partly painted run over the finished one, so that the reset has something to clear: a
    // score of 10, one mistake, colour 5 selected and a moved view. The results of the finish stay
    // in the record.
    state = applySave(state, "fox", partialRun("r1"));
    const auto reset = applyResetForReplay(state, "fox");
    ASSERT_TRUE(reset);
    const PictureProgress &fox = *reset->of("fox");
    // The masks keep their length of five, taken from the record, and go back to 0 for painted and
    // 255 for wrong.
    EXPECT_EQ(fox.painted, std::vector<std::uint8_t>(5, 0));
    EXPECT_EQ(fox.wrong, std::vector<std::uint8_t>(5, 255));
    EXPECT_EQ(fox.score, 0);
    EXPECT_EQ(fox.combo, 0);
    EXPECT_EQ(fox.mistakes, 0);
    EXPECT_EQ(fox.elapsedMs, 0);
    EXPECT_EQ(fox.selected, 0);
    EXPECT_EQ(fox.cellsDone, 0);
    // The partial run had 2 left, so 3 shows that the supply is filled up again.
    EXPECT_EQ(fox.bucketsLeft, 3);
    EXPECT_FALSE(fox.viewScale || fox.viewOffsetX || fox.viewOffsetY);
    ASSERT_TRUE(fox.runId);
    // An empty optional would also differ from "r1", so the check above for a present identifier
    // has to come first.
    EXPECT_NE(fox.runId, "r1");
    EXPECT_EQ(fox.fingerprint, "v1-abc");
    EXPECT_EQ(fox.cellCount, 4);
    EXPECT_EQ(fox.bestTimeMs, 70000);
    EXPECT_EQ(fox.timesFinished, 1);
    EXPECT_EQ(fox.lastMistakes, 2);
    EXPECT_EQ(fox.finishedRunId, "r1");

    // The new run identifier makes the next finish count.
    const auto again = applyFinish(*reset, "fox", completeRun(fox.runId, 60000, 700), false, 3, "2026-03-07");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->of("fox")->timesFinished, 2);
    EXPECT_EQ(again->of("fox")->bestTimeMs, 60000);
}

} // namespace
