// The reward screens' rules without any interface: the complete screen's timeline and next
// picture, the daily card, and the gallery's tiles.
#include "screens/reward_rules.h"

#include <gmock/gmock.h>

#include <cmath>

namespace cellora {
namespace {

using ::testing::ElementsAre;

PictureMeta meta(const std::string &id, const std::string &batch = "2026-01-01",
                 std::optional<std::string> replaces = std::nullopt)
{
    PictureMeta m;
    m.id = id;
    m.batchId = batch;
    m.title = "Title of " + id;
    m.category = "animals";
    m.width = 16;
    m.height = 12;
    m.colours = 4;
    m.cells = 4;
    m.par = 60;
    m.replacesId = std::move(replaces);
    return m;
}

// A record of 4 cells: `done` painted, finished `times` times.
PictureProgress record(std::int64_t done, std::int64_t times = 0)
{
    PictureProgress p;
    p.painted.assign(4, 0);
    p.wrong.assign(4, 255);
    for (std::int64_t i = 0; i < done; ++i)
        p.painted[static_cast<std::size_t>(i)] = 1;
    p.cellsDone = done;
    p.cellCount = 4;
    p.timesFinished = times;
    if (times > 0) {
        p.bestStars = 2;
        p.bestTimeMs = 70000;
        p.bestScore = 500;
        p.lastStars = 1;
        p.lastTimeMs = 90000;
        p.lastScore = 300;
        p.lastMistakes = 4;
    }
    return p;
}

TEST(CompleteTimelineTest, CurvesStartEndAndSettleWhereTheyShould)
{
    using namespace complete_timeline;
    EXPECT_EQ(reveal(0), 0);
    EXPECT_EQ(reveal(0.08), 0);
    EXPECT_NEAR(reveal(0.36), 1, 1e-9);
    EXPECT_EQ(reveal(1), 1);
    // Ease in and out: slow at both ends, and always rising.
    EXPECT_LT(reveal(0.1), 0.02);
    EXPECT_GT(reveal(0.34), 0.98);
    for (double t = 0.08; t < 0.36; t += 0.01)
        EXPECT_LE(reveal(t), reveal(t + 0.01)) << t;

    // A fade of 0.14 of the timeline that ends not quite at 1 and 0.31 px low.
    EXPECT_EQ(appear(0.62, 0.62), 0);
    EXPECT_EQ(appearOffset(0.5, 0.62), 18);
    EXPECT_NEAR(appear(0.76, 0.62), 0.9826, 1e-4);
    EXPECT_NEAR(appearOffset(1, 0.62), 0.31, 0.01);
}

TEST(CompleteTimelineTest, EarnedStarsSpringInUprightAndUnearnedStayDim)
{
    using complete_timeline::star;
    EXPECT_FALSE(star(0, 0.42, 2).lit) << "not before it lands";
    const auto landed = star(0, 0.43, 2);
    EXPECT_TRUE(landed.lit);
    EXPECT_NEAR(landed.rotation, -0.8 * (1 - 0.032), 1e-9);
    EXPECT_LT(landed.scale, 0.1);
    // The spring overshoots past 1 and settles; a second after landing the star is upright.
    double peak = 0;
    for (double t = 0.42; t < 0.8; t += 0.002)
        peak = std::max(peak, star(0, t, 2).scale);
    EXPECT_GT(peak, 1.1);
    EXPECT_NEAR(star(0, 1, 2).scale, 1, 0.01);
    EXPECT_NEAR(star(0, 0.42 + 1 / 3.2, 2).rotation, 0, 1e-9);
    EXPECT_FALSE(star(2, 1, 2).lit) << "the third star of a 2-star finish";
    EXPECT_TRUE(star(2, 1, 3).lit);
}

// Frames of 1/60 s over the whole timeline: when the confetti fires and when each star knocks.
struct Played
{
    std::vector<int> confettiMs;
    std::vector<int> knockMs;
};

Played play(std::int64_t stars, CompleteTimeline &timeline)
{
    Played played;
    for (int frame = 0; frame <= 200; ++frame) {
        const double ms = frame * 1000.0 / 60;
        const auto moments = timeline.advance(std::min(ms / complete_timeline::kDurationMs, 1.0), stars);
        if (moments.confetti)
            played.confettiMs.push_back(static_cast<int>(ms));
        for (int i = 0; i < moments.knocks; ++i)
            played.knockMs.push_back(static_cast<int>(ms));
    }
    return played;
}

TEST(CompleteTimelineTest, ConfettiOnceAndOneKnockPerEarnedStarAsItLands)
{
    for (std::int64_t stars : {0, 1, 2, 3}) {
        SCOPED_TRACE(stars);
        CompleteTimeline timeline;
        const Played played = play(stars, timeline);
        EXPECT_THAT(played.confettiMs, ElementsAre(966)) << "the first frame past 960 ms";
        const std::vector<int> landings {1350, 1733, 2116};
        EXPECT_EQ(played.knockMs, std::vector<int>(landings.begin(), landings.begin() + stars));
        EXPECT_TRUE(timeline.celebrated());
        EXPECT_EQ(timeline.starsKnocked(), stars);
        // Playing again (the view was rebuilt) repeats nothing.
        EXPECT_TRUE(play(stars, timeline).knockMs.empty());
    }
    // One late frame past every landing still knocks for each earned star, once.
    CompleteTimeline late;
    const auto moments = late.advance(1, 2);
    EXPECT_TRUE(moments.confetti);
    EXPECT_EQ(moments.knocks, 2);
    EXPECT_EQ(late.advance(1, 2).knocks, 0);
}

TEST(CompleteScreenRulesTest, ResultsComeFromTheLastRecordedFinish)
{
    ProgressState state;
    state.byId.push_back({"cat", record(4, 2)});
    EXPECT_EQ(finishResults(state, "cat"), (FinishResults {1, 90000, 300, 4}));
    EXPECT_TRUE(finishResults(state, "cat").manyMistakes());
    EXPECT_EQ(finishResults(state, "dog"), FinishResults {});
    state.byId[0].progress.lastMistakes = 3;
    EXPECT_FALSE(finishResults(state, "cat").manyMistakes()) << "exactly 3 is teal";
}

TEST(CompleteScreenRulesTest, NextPicturePrefersUnfinishedActivePictures)
{
    // b2 replaces b, so b is not active.
    const Catalogue catalogue({"2026-01-01", "2026-02-01"},
                              {meta("a"), meta("b"), meta("c"), meta("b2", "2026-02-01", "b")});
    ProgressState state;
    state.byId.push_back({"a", record(4, 1)});
    state.byId.push_back({"c", record(2)}); // started, never finished: still a candidate
    const auto pick = [&](double r) { return pickNextPicture(catalogue, state, [r] { return r; }); };
    // Candidates in catalogue order: c, b2.
    EXPECT_EQ(pick(0), (NextPicture {"c", false}));
    EXPECT_EQ(pick(0.999999), (NextPicture {"b2", false}));

    // Everything finished: any active picture, counted as a replay.
    state.byId.push_back({"c", record(4, 1)});
    state.byId.erase(state.byId.begin() + 1);
    state.byId.push_back({"b2", record(4, 3)});
    EXPECT_EQ(pick(0), (NextPicture {"a", true}));
    EXPECT_EQ(pick(0.5), (NextPicture {"c", true}));
    EXPECT_EQ(pick(0.9), (NextPicture {"b2", true}));

    // No active picture at all: the library.
    const Catalogue empty({}, {});
    EXPECT_EQ(pickNextPicture(empty, state, [] { return 0.3; }), NextPicture {});
}

TEST(DailyCardTest, ButtonAndStarsFollowTodayAndTheRecord)
{
    struct Case
    {
        const char *name;
        std::optional<PictureProgress> record;
        std::optional<std::string> dailyDoneOn;
        DailyCard card;
    };
    PictureProgress bucketUsed = record(0);
    bucketUsed.bucketsLeft = 2;
    PictureProgress replayed = record(0, 1); // finished, then restarted and left untouched
    const std::vector<Case> cases {
        {"never opened", std::nullopt, std::nullopt, {false, false, DailyButton::paintToday, 0}},
        {"opened, nothing done", record(0), std::nullopt, {false, false, DailyButton::paintToday, 0}},
        {"a few cells", record(2), std::nullopt, {false, true, DailyButton::continuePainting, 0}},
        {"only a bucket used", bucketUsed, std::nullopt, {false, true, DailyButton::continuePainting, 0}},
        {"finished today", record(4, 1), "2026-03-07", {true, false, DailyButton::paintAgain, 1}},
        {"restarted after today's finish", replayed, "2026-03-07", {true, false, DailyButton::paintAgain, 1}},
        {"a daily finished yesterday", record(4, 1), "2026-03-06", {false, false, DailyButton::paintToday, 0}},
        {"done today, this record gone", std::nullopt, "2026-03-07", {true, false, DailyButton::paintAgain, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgressState state;
        if (c.record)
            state.byId.push_back({"daily", *c.record});
        state.dailyDoneOn = c.dailyDoneOn;
        EXPECT_EQ(dailyCard(state, "daily", "2026-03-07"), c.card);
    }
}

TEST(GalleryTilesTest, FinishedPicturesInRecordOrderThatTheCatalogueKnows)
{
    const Catalogue catalogue({"2026-01-01"}, {meta("a"), meta("b"), meta("c")});
    ProgressState state;
    PictureProgress unfinishedTime = record(4, 1);
    unfinishedTime.bestTimeMs.reset();
    state.byId.push_back({"c", record(4, 1)});
    state.byId.push_back({"gone", record(4, 1)}); // no longer in the catalogue
    state.byId.push_back({"b", record(2)}); // never finished
    state.byId.push_back({"a", unfinishedTime});

    std::vector<std::string> ids;
    for (const GalleryTile &tile : galleryTiles(state, &catalogue))
        ids.push_back(tile.meta->id + ":" + std::to_string(tile.bestStars) + ":" + std::to_string(tile.bestTimeMs));
    EXPECT_THAT(ids, ElementsAre("c:2:70000", "a:2:0"));
    EXPECT_TRUE(galleryTiles(state, nullptr).empty()) << "no catalogue yet";
    // The totals count the picture the catalogue lost.
    EXPECT_EQ(state.finishedCount(), 3);

    EXPECT_EQ(bestResult(state, "c"), (BestResult {2, 70000, 500, 1}));
    EXPECT_EQ(bestResult(state, "b"), (BestResult {0, 0, 0, 0}));
    EXPECT_EQ(bestResult(state, "nothing"), BestResult {});
}

} // namespace
} // namespace cellora
