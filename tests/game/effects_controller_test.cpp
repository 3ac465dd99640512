/*
 * Drives the painting effects frame by frame and checks what they leave behind. Strokes go into
 * the paint controller, and the effects controller answers its events with particles, flying
 * labels, queued bursts and repaint notices. Effects move only when the manual ticker source
 * delivers a frame, so counts taken right after a stroke show what the stroke itself started.
 * Where exact counts matter on a run, the sparkle is switched off first, because it would add
 * particles of its own. Two tests go without a run and a view and call the bursts directly.
 */
#include "game/effects_controller.h"

#include "common/clock.h"
#include "game/paint_controller.h"
#include "game/view_transform.h"
#include "test_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace cellora {
namespace {

// A repeatable random source: a fixed cycle of values in [0, 1).
EffectsController::RandomSource cycle(std::vector<double> values
                                      = {0.1, 0.7, 0.4, 0.9, 0.25, 0.55, 0.05, 0.8})
{
    // The position sits behind a shared pointer, so copies of the returned function go on through
    // one cycle instead of starting again. With the eight default values the ninth call gives 0.1
    // again.
    auto i = std::make_shared<std::size_t>(0);
    return [values, i] { return values[(*i)++ % values.size()]; };
}

// A run on a picture with a view laid out on a 400 x 300 canvas, and effects over both.
struct EffectsRun
{
    // The view takes its size in cells from the controller, so ctrl has to stay declared before
    // view; members are built in declaration order, whatever order this list has.
    explicit EffectsRun(std::shared_ptr<const PixPicture> picture)
        : ctrl(counters, std::move(picture), nullptr, clock), view(ctrl.width(), ctrl.height(), tickers)
    {
        view.setViewport({400, 300});
        effects = std::make_unique<EffectsController>(tickers, &ctrl, &view, cycle());
    }

    void paint(int x, int y, int colour)
    {
        ctrl.select(colour);
        ctrl.strokeStart(x, y);
    }

    ManualClock clock;
    GameplayCounters counters;
    ManualTickerSource tickers;
    PaintController ctrl;
    ViewTransform view;
    std::unique_ptr<EffectsController> effects;
};

std::size_t countSprite(const EffectsController &e, ParticleSprite sprite)
{
    return static_cast<std::size_t>(
        std::count_if(e.particles().begin(), e.particles().end(),
                      [sprite](const Particle &p) { return p.sprite == sprite; }));
}

TEST(EffectsControllerTest, PaintedAndWrongCellsSparkAndSendALabel)
{
    EffectsRun run(testing::makePicture({"01", "10"}));
    run.effects->setSparkle(false);
    run.paint(0, 0, 0);
    EXPECT_EQ(run.effects->particles().size(), 4u);
    EXPECT_EQ(countSprite(*run.effects, ParticleSprite::star), 4u);
    ASSERT_EQ(run.effects->flyIns().size(), 1u);
    EXPECT_EQ(run.effects->flyIns()[0].points, 1);
    EXPECT_EQ(run.effects->flyIns()[0].colour, EffectsController::kWhite);
    EXPECT_TRUE(run.effects->isTicking());

    run.paint(1, 0, 0); // the cell is colour 1: a mistake with dull sparks in the used colour
    EXPECT_EQ(countSprite(*run.effects, ParticleSprite::softDot), 3u);
    const Particle &dull = run.effects->particles().back();
    EXPECT_EQ(dull.colour, withAlpha(run.ctrl.picture().argbAt(0), 0.6));
    EXPECT_EQ(dull.space, Space::cell);
    EXPECT_DOUBLE_EQ(dull.x, 1.5);
    // A mistake scores nothing and sends no label, so only the first one is flying.
    EXPECT_EQ(run.effects->flyIns().size(), 1u);
}

TEST(EffectsControllerTest, BucketFillsSparkInPairsCappedAt24)
{
    struct Case
    {
        int cells;
        // Pairs of sparks expected: one per filled cell up to 24, so 3 cells give 6 particles and
        // 100 cells give 48.
        std::size_t pairs;
    };
    for (const Case c : {Case {3, 3}, Case {100, 24}}) {
        SCOPED_TRACE(c.cells);
        EffectsRun run(testing::makeFilledPicture(c.cells, 1, 2));
        run.effects->setSparkle(false);
        run.ctrl.setTool(Tool::bucket);
        run.ctrl.strokeStart(0, 0);
        // Counted before a frame runs: the fill also finishes the colour, but the bursts for that
        // wait for a tick and are not among the particles yet.
        EXPECT_EQ(run.effects->particles().size(), 2 * c.pairs);
        ASSERT_EQ(run.effects->flyIns().size(), 1u);
        // The label starts at the middle cell of the fill's list (cell 1 of a fill 0, 1, 2).
        if (c.cells == 3) {
            const PointF middle = run.view.cellCentre(1);
            EXPECT_EQ(run.effects->flyIns()[0].start, middle);
            EXPECT_EQ(run.effects->flyIns()[0].points, 3);
            EXPECT_EQ(run.effects->flyIns()[0].colour, EffectsController::kGold);
        }
    }
}

TEST(EffectsControllerTest, LabelsJoinTheNewestOnlyWhenMoreThanSevenFlyAndItIsYoung)
{
    EffectsRun run(testing::makeFilledPicture(20, 1));
    run.effects->setSparkle(false);
    // The eighth stroke finds seven labels flying, which is not more than seven, so it still gets
    // its own; the ninth finds eight and joins the newest.
    for (int x = 0; x < 8; ++x)
        run.paint(x, 0, 0);
    ASSERT_EQ(run.effects->flyIns().size(), 8u);
    run.paint(8, 0, 0); // the newest is younger than 0.12 s: it takes the points
    ASSERT_EQ(run.effects->flyIns().size(), 8u);
    EXPECT_EQ(run.effects->flyIns().back().points, 2);

    run.tickers.frame(1.0 / 60); // first frame: 1/60 s
    // One frame fewer would make 7/60 s = 0.117 s, still under the limit of 0.12 s, and the next
    // points would join the newest label instead of getting their own.
    for (int i = 0; i < 7; ++i)
        run.tickers.frame(1.0 / 60); // 8/60 s = 0.133 s
    run.paint(9, 0, 0);
    EXPECT_EQ(run.effects->flyIns().size(), 9u);
}

TEST(EffectsControllerTest, ArrivingLabelsRaiseTheScoreAndSettlingDoesNotCountThemTwice)
{
    EffectsRun run(testing::makeFilledPicture(4, 1));
    run.effects->setSparkle(false);
    run.effects->setDisplayedScore(10);
    run.paint(0, 0, 0);
    run.paint(1, 0, 0);
    const std::int64_t points = run.effects->flyIns()[0].points + run.effects->flyIns()[1].points;
    for (int i = 0; i < 40; ++i)
        run.tickers.frame(1.0 / 60);
    EXPECT_TRUE(run.effects->flyIns().empty());
    EXPECT_EQ(run.effects->displayedScore(), 10 + points);
    // Two labels that started in the same frame raise the arrival count once, though both add
    // their points.
    EXPECT_EQ(run.effects->arrivalCount(), 1);

    run.paint(2, 0, 0);
    // Settling drops the flying label and takes the given score as it is. Had the label lived on,
    // its point would turn the 99 into 100 in the frames below.
    run.effects->settleScore(99);
    EXPECT_TRUE(run.effects->flyIns().empty());
    EXPECT_EQ(run.effects->displayedScore(), 99);
    EXPECT_EQ(run.effects->arrivalCount(), 2);
    run.tickers.runUntilIdle(1.0 / 60, 200);
    EXPECT_EQ(run.effects->displayedScore(), 99);
}

TEST(EffectsControllerTest, SparkleStaysInItsCellAndStopsWhenSwitchedOff)
{
    EffectsRun run(testing::makeFilledPicture(4, 4));
    run.paint(1, 1, 0);
    for (int i = 0; i < 120; ++i)
        run.tickers.frame(1.0 / 60);
    ASSERT_GT(run.effects->continuousSparkleCount(), 0);
    for (const Particle &p : run.effects->particles()) {
        if (!p.sourcePaintedCell)
            continue;
        // Column 1, row 1 of a grid four wide is 1 * 4 + 1 = 5, which covers 1 to 2 on both axes.
        EXPECT_EQ(*p.sourcePaintedCell, 5);
        EXPECT_GE(p.x, 1.0);
        EXPECT_LE(p.x, 2.0);
        EXPECT_GE(p.y, 1.0);
        EXPECT_LE(p.y, 2.0);
    }
    EXPECT_TRUE(run.effects->isTicking()); // sparkles keep coming

    int repaints = 0;
    run.effects->changes().add([&] { ++repaints; });
    run.effects->setSparkle(false);
    EXPECT_EQ(run.effects->continuousSparkleCount(), 0);
    EXPECT_EQ(repaints, 1);
    run.ctrl.removeFxIf([](const CellFx &) { return true; }); // what the grid painter does
    run.tickers.runUntilIdle(1.0 / 60, 600);
    EXPECT_FALSE(run.effects->isTicking());

    run.effects->setSparkle(true);
    EXPECT_TRUE(run.effects->isTicking());
    for (int i = 0; i < 12; ++i)
        run.tickers.frame(1.0 / 60);
    EXPECT_GT(run.effects->continuousSparkleCount(), 0);
}

TEST(EffectsControllerTest, FinishingFiresSixBurstsAcrossTheCanvasAndAColourTwoInTheMiddle)
{
    struct Case
    {
        const char *name;
        std::vector<std::string> rows;
        int bursts;
        double span;
        // Share of the canvas width, centred, in which the bursts may fire.
        double spread;
    };
    // The last cell of a picture finishes its colour too: 2 + 6 bursts, the six over 0.9 s.
    for (const Case &c : {Case {"picture", {"0"}, 8, 0.9, 1.0}, Case {"colour", {"01"}, 2, 0.18, 0.8}}) {
        SCOPED_TRACE(c.name);
        EffectsRun run(testing::makePicture(c.rows));
        run.effects->setSparkle(false);
        run.effects->setCanvasOrigin({10, 50});
        run.paint(0, 0, 0);
        EXPECT_EQ(run.effects->delayedCount(), static_cast<std::size_t>(c.bursts));
        std::vector<double> fired;
        double xMin = 1e9, xMax = -1e9;
        std::size_t rings = 0;
        for (int frame = 0; frame < 120; ++frame) {
            run.tickers.frame(1.0 / 60);
            // A burst adds exactly one ring, so a rise in the ring count dates the bursts fired in
            // this frame.
            const std::size_t now = countSprite(*run.effects, ParticleSprite::ring);
            for (const Particle &p : run.effects->particles()) {
                if (p.sprite == ParticleSprite::ring && p.age < 1.0 / 30) {
                    xMin = std::min(xMin, p.x);
                    xMax = std::max(xMax, p.x);
                }
            }
            for (std::size_t k = rings; k < now; ++k)
                fired.push_back(run.effects->elapsed());
            // Taken over even when it fell, as rings die during the run and the next rise must be
            // measured from the living ones.
            rings = now;
        }
        ASSERT_EQ(fired.size(), static_cast<std::size_t>(c.bursts));
        EXPECT_NEAR(fired.front(), 1.0 / 60, 1e-9); // the first on the next tick
        // Bursts fire on frames only, so the span may be off by one frame.
        EXPECT_NEAR(fired.back() - fired.front(), c.span, 1.0 / 60 + 1e-9);
        // For a spread of 0.8 the margin is 400 * 0.2 / 2 = 40, which puts the bursts between x =
        // 50 and x = 370 with the canvas starting at 10.
        const double margin = 400 * (1 - c.spread) / 2;
        EXPECT_GE(xMin, 10 + margin);
        EXPECT_LE(xMax, 10 + 400 - margin);
    }
}

TEST(EffectsControllerTest, WithoutRunOrViewOnlyConfettiAndBurstsHappen)
{
    ManualTickerSource tickers;
    EffectsController effects(tickers, nullptr, nullptr, cycle());
    EXPECT_FALSE(effects.isTicking()); // the sparkle flag alone starts nothing
    effects.confetti(360);
    EXPECT_EQ(countSprite(effects, ParticleSprite::confetti), 110u);
    for (const Particle &p : effects.particles()) {
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, 360);
        EXPECT_LT(p.y, -19);
    }
    effects.burst({180, 240}, 0xFFFFD93Du, 40, 300, 0, 1.2);
    EXPECT_EQ(effects.particles().size(), 110u + 41u);
    EXPECT_EQ(effects.particles().back().sprite, ParticleSprite::ring);
    EXPECT_TRUE(effects.isTicking());
    // At 60 frames a second 6.5 s are 390 frames, so the limit of 420 below leaves half a second
    // of slack.
    const int frames = tickers.runUntilIdle(1.0 / 60, 10'000);
    EXPECT_FALSE(effects.isTicking());
    EXPECT_FALSE(effects.hasWork());
    EXPECT_LE(frames, 60 * 7); // the longest confetti lives 6.5 s
}

TEST(EffectsControllerTest, ALongPauseAdvancesByAtMostAStep)
{
    ManualTickerSource tickers;
    EffectsController effects(tickers, nullptr, nullptr, cycle());
    // Something has to be alive, or no ticks run and the elapsed time stands still.
    effects.burst({0, 0}, 0xFFFFFFFFu, 1, 100);
    tickers.frame(0.016);
    EXPECT_NEAR(effects.elapsed(), 1.0 / 60, 1e-12); // the first frame is a sixtieth
    tickers.frame(3.0);
    EXPECT_NEAR(effects.elapsed(), 1.0 / 60 + EffectsController::kMaxStep, 1e-12);
}

TEST(EffectsControllerTest, GridIsToldToRepaintWhileCellAnimationsLive)
{
    EffectsRun run(testing::makeFilledPicture(2, 1));
    run.effects->setSparkle(false);
    int gridRepaints = 0;
    run.effects->gridNotifier().add([&] { ++gridRepaints; });
    run.paint(0, 0, 0);
    run.tickers.frame(1.0 / 60);
    EXPECT_EQ(gridRepaints, 1);
    // Dropping the finished animations is the grid painter's job; until then the grid is told.
    run.ctrl.removeFxIf([](const CellFx &) { return true; });
    run.tickers.runUntilIdle(1.0 / 60, 600);
    EXPECT_EQ(gridRepaints, 1);
    EXPECT_FALSE(run.effects->isTicking());
}

TEST(EffectsControllerTest, LooksFollowAgeTwinkleAndRings)
{
    Particle ring;
    // A negative twinkle marks the particle as a ring, which grows with age instead of shrinking.
    ring.twinkle = -1;
    ring.size = 20;
    ring.life = 0.5;
    ring.age = 0.25;
    ring.colour = 0xE6FF0000u;
    const ParticleLook r = EffectsController::look(ring);
    EXPECT_DOUBLE_EQ(r.size, 20 + 35);
    EXPECT_EQ(r.colour >> 24, 0x73u); // 0xE6 x 0.5

    Particle fading;
    fading.life = 1;
    fading.size = 10;
    fading.shrink = true;
    fading.age = 0.775;
    const ParticleLook f = EffectsController::look(fading);
    EXPECT_NEAR(f.size, 10 * (1 - 0.6 * 0.775), 1e-12);
    // (0.775 - 0.7) / 0.3 = 0.25 of the fade is over, so 255 * 0.75 = 191.25 ends up as 191.
    EXPECT_EQ(f.colour >> 24, 191u); // a quarter of the way from 0.7 to 1
}

} // namespace
} // namespace cellora
