/*
 * Drives a PaletteBar with a PaintController and a hand-advanced clock, then reads back slot
 * widths, chip looks, taps, scroll targets and accessibility nodes. Strokes and selections go in
 * through the controller; recording haptics, a recording burster and counting hooks catch what the
 * bar sends out. Clock and ticker source have to move together for animation times to be exact, so
 * the fixture advances them as a pair. Colours finished before the bar is built are its starting
 * state, while those finished afterwards are celebrated, so the order of painting and building
 * decides what a test sees.
 */
#include "canvas/palette_bar.h"

#include "../game/test_pictures.h"
#include "game/paint_controller.h"
#include "recording_burster.h"
#include "recording_haptics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace cellora {
namespace {

// About 1.73 of the original 60. It is not zero, so a finished colour still shifts the slots to
// its right by this sliver.
constexpr double kCollapsed = 60 * 0.0045165809426126665 * 6.4; // 60 e^(-5.4) (1 + 5.4)

// Colours 0 and 1 have two cells each, colour 2 has four, colour 3 has none.
std::shared_ptr<const PixPicture> picture()
{
    // Characters are colour indices, and strokes address cells as column, then row: (3, 0) is the
    // 2 that ends the first row.
    return testing::makePicture({"0112", "0122", ".2.."}, 4, 60,
                                {"#FF0000", "#00ff00", "#FFFFFF", "#000000"});
}

class PaletteBarTest : public ::testing::Test
{
protected:
    PaletteBarTest() : controller(counters, picture(), nullptr, clock) { }

    void makeBar()
    {
        bar = std::make_unique<PaletteBar>(controller, ticks, clock, haptics, &burster);
        PaletteBar::Hooks hooks;
        hooks.repaint = [this] { ++repaints; };
        hooks.relayout = [this] { ++relayouts; };
        hooks.scrollToSelected = [this] { ++scrolls; };
        // A fixed window offset of (100, 500) and a fixed scroll of 10 make burst positions
        // computable by hand.
        hooks.toWindow = [](PointF p) { return std::optional<PointF>(p + PointF {100, 500}); };
        hooks.scrollOffset = [] { return 10.0; };
        bar->setHooks(std::move(hooks));
    }

    // One 16 ms frame of the clock and the tickers.
    void frame()
    {
        // The clock moves first, so tickers run at the new time; 16 ms and 0.016 s must stay
        // equal.
        clock.advance(16);
        ticks.frame(0.016);
    }
    void framesFor(int ms)
    {
        // Rounds up to whole frames: 150 gives ten frames, or 160 ms, and 200 gives thirteen, or
        // 208 ms.
        for (int t = 0; t < ms; t += 16)
            frame();
    }

    void finishColour0()
    {
        controller.select(0);
        controller.strokeStart(0, 0);
        controller.strokeStart(0, 1);
    }

    // Members are initialised in declaration order, so the clock and counters have to precede the
    // controller, and the bar comes after everything it is handed.
    ManualClock clock {5'000};
    ManualTickerSource ticks;
    GameplayCounters counters;
    PaintController controller;
    testing::RecordingHaptics haptics;
    testing::RecordingBurster burster;
    std::unique_ptr<PaletteBar> bar;
    int repaints = 0;
    int relayouts = 0;
    int scrolls = 0;
};

TEST_F(PaletteBarTest, ResumedRunShowsFinishedAndEmptyColoursCollapsedWithoutFanfare)
{
    finishColour0();
    makeBar();

    for (int i : {0, 3}) {
        EXPECT_TRUE(bar->isDone(i));
        EXPECT_NEAR(bar->slotWidth(i), kCollapsed, 1e-9);
        EXPECT_FALSE(bar->look(i).drawn);
    }
    // Two margins of 16, slivers for colours 0 and 3, and two full slots of 60: about 155.47.
    EXPECT_NEAR(bar->width(), 32 + 2 * kCollapsed + 120, 1e-9);
    EXPECT_EQ(bar->contentWidth(), bar->width());
    EXPECT_EQ(haptics.medium, 0);
    EXPECT_TRUE(burster.bursts.empty());
    EXPECT_FALSE(bar->ticking());
    const auto chips = bar->accessibleChips();
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_EQ(chips[0].number, 2);
    EXPECT_EQ(chips[1].number, 3);
}

TEST_F(PaletteBarTest, FinishedColourPopsShrinksCollapsesAndBurstsFromItsChip)
{
    makeBar();
    controller.select(0);
    controller.strokeStart(0, 0);
    EXPECT_TRUE(burster.bursts.empty());
    controller.strokeStart(0, 1);

    EXPECT_EQ(haptics.medium, 1);
    ASSERT_EQ(burster.bursts.size(), 1u);
    const auto &burst = burster.bursts[0];
    // Chip centre 16 + 30, scrolled by 10, 50 below the strip's top, then into the window.
    EXPECT_NEAR(burst.point.x, 46 - 10 + 100, 1e-9);
    EXPECT_NEAR(burst.point.y, 50 + 500, 1e-9);
    EXPECT_EQ(burst.argb, 0xFFFF0000u);
    EXPECT_EQ(burst.count, 28);
    EXPECT_EQ(burst.speed, 220);
    EXPECT_TRUE(bar->ticking());

    double widest = 0;
    // The bar's time has its own start, not the clock's 5000, or this loop would never run. The
    // slot keeps its full width during the whole pop; shrinking comes later.
    while (bar->nowMs() < 240) {
        frame();
        EXPECT_EQ(bar->slotWidth(0), 60);
        widest = std::max(widest, bar->look(0).scale);
    }
    // The pop reaches 1.35 times with a little overshoot.
    EXPECT_GT(widest, 1.35);
    EXPECT_LT(widest, 1.45);

    // Ten frames on top of 240 ms make 400 ms.
    framesFor(150); // about 0.4 s after completion: half collapsed, fading
    const auto mid = bar->look(0);
    EXPECT_TRUE(mid.drawn);
    EXPECT_LT(mid.opacity, 0.8);
    EXPECT_GT(mid.opacity, 0.2);
    EXPECT_LT(bar->slotWidth(0), 60);
    EXPECT_GT(bar->slotWidth(0), kCollapsed);
    EXPECT_GT(relayouts, 0);
    EXPECT_NEAR(bar->contentWidth(), bar->width(), 0.1);

    // Thirteen more frames make 608 ms.
    framesFor(200); // past 0.55 s: gone
    EXPECT_NEAR(bar->slotWidth(0), kCollapsed, 1e-9);
    EXPECT_FALSE(bar->look(0).drawn);
    EXPECT_EQ(bar->accessibleChips().front().number, 2);

    // The tickers must stop once everything has settled, and the haptic and burst must not repeat.
    framesFor(1000);
    EXPECT_FALSE(bar->ticking());
    EXPECT_EQ(haptics.medium, 1);
    EXPECT_EQ(burster.bursts.size(), 1u);
}

TEST_F(PaletteBarTest, BurstWaitsForALaidOutStrip)
{
    makeBar();
    PaletteBar::Hooks hooks;
    // With no window position there is nowhere to burst from, so the burst is left out while the
    // haptic still plays.
    hooks.toWindow = [](PointF) { return std::optional<PointF>(); };
    bar->setHooks(hooks);
    finishColour0();
    EXPECT_EQ(haptics.medium, 1);
    EXPECT_TRUE(burster.bursts.empty());
}

TEST_F(PaletteBarTest, TapsSelectTheSlotUnderThem)
{
    finishColour0(); // colour 0 collapsed, 3 empty; selection moved on to 1
    controller.select(2);
    makeBar();
    const double sliver = 16 + kCollapsed;
    struct Tap
    {
        double x;
        int selected; // afterwards
        int clicks; // haptic clicks so far
    };
    // The rows run in order on one bar, so selection and clicks carry over. Tapping the chip that
    // is already selected, as in the fourth row, still clicks; finished or empty colours and the
    // margins do neither.
    const Tap taps[] = {
        {15.9, 2, 0}, // the left margin
        {16, 2, 0}, // colour 0's sliver: finished
        {sliver, 1, 1}, // the exact right edge belongs to the next slot
        {sliver + 59.9, 1, 2},
        {sliver + 60, 2, 3},
        {sliver + 120, 2, 3}, // colour 3: empty from the start
        {sliver + 120 + kCollapsed + 1, 2, 3}, // the right margin
    };
    for (const Tap &tap : taps) {
        SCOPED_TRACE(tap.x);
        bar->tap(tap.x);
        EXPECT_EQ(controller.selected(), tap.selected);
        EXPECT_EQ(haptics.selection, tap.clicks);
    }
}

TEST_F(PaletteBarTest, SelectedChipRisesWithOvershootAndTheOldOneFalls)
{
    makeBar();
    EXPECT_EQ(bar->raise(0), 1);
    EXPECT_EQ(bar->look(0).centre.y, 46 + 6 - 8);
    const int scrollsBefore = scrolls;
    controller.select(1);
    EXPECT_EQ(scrolls, scrollsBefore + 1);
    double highest = 0;
    double previous0 = 1;
    // The time limit ends the loop even if the motion never settles; the ticking check after it
    // then fails.
    while (bar->ticking() && bar->nowMs() < 2000) {
        frame();
        highest = std::max(highest, bar->raise(1));
        EXPECT_LE(bar->raise(0), previous0);
        previous0 = bar->raise(0);
    }
    EXPECT_GT(highest, 1.0);
    EXPECT_FALSE(bar->ticking());
    EXPECT_NEAR(bar->raise(1), 1, 0.001);
    EXPECT_NEAR(bar->raise(0), 0, 0.001);
    EXPECT_LE(bar->nowMs(), 1300);
}

TEST_F(PaletteBarTest, EraserDimsTheStripAndAChipStillSelects)
{
    makeBar();
    controller.setTool(Tool::eraser);
    EXPECT_TRUE(bar->dimmed());
    // x = 77 lies just inside colour 1's slot, which starts at 76 while colour 0 is unfinished.
    bar->tap(16 + 60 + 1);
    EXPECT_EQ(controller.selected(), 1);
    EXPECT_EQ(controller.tool(), Tool::brush);
    EXPECT_FALSE(bar->dimmed());
}

TEST_F(PaletteBarTest, RingAndAccessibleNodesFollowTheRun)
{
    makeBar();
    controller.select(2);
    controller.strokeStart(3, 0); // one of colour 2's four cells
    EXPECT_DOUBLE_EQ(bar->look(2).progress, 0.25);
    EXPECT_DOUBLE_EQ(bar->look(1).progress, 0);
    const auto chips = bar->accessibleChips();
    ASSERT_EQ(chips.size(), 3u);
    EXPECT_EQ(chips[2].number, 3);
    EXPECT_TRUE(chips[2].selected);
    EXPECT_FALSE(chips[0].selected);
    // The chip's centre is at 166 and its left edge 30 before that, at 136.
    EXPECT_DOUBLE_EQ(chips[2].left, 16 + 120 + 30 - 30);
    EXPECT_DOUBLE_EQ(chips[2].top, 46 - 32);
    EXPECT_DOUBLE_EQ(chips[2].height, 64);
}

TEST(PaletteScroll, SelectedChipIsCentredAsFarAsTheRangeAllows)
{
    ManualClock clock;
    ManualTickerSource ticks;
    GameplayCounters counters;
    PaintController controller(counters, testing::makePicture({"0123456789abcdefghijklmnopqrstuvwxyz"}, 36),
                               nullptr, clock);
    PaletteBar bar(controller, ticks, clock);
    EXPECT_EQ(bar.contentWidth(), 32 + 36 * 60);
    const struct
    {
        int colour;
        // Centring puts the chip's middle at half of the 300-wide view. Colour 0 would need 46 -
        // 150 = -104 and is held at 0; colour 30 gets 1696; colour 35 would need 1996 but stops at
        // 2192 - 300 = 1892.
        double target;
    } cases[] = {{0, 0}, {30, 16 + 30 * 60 + 30 - 150}, {35, 32 + 36 * 60 - 300}};
    for (const auto &c : cases) {
        controller.select(c.colour);
        EXPECT_DOUBLE_EQ(bar.scrollTarget(300), c.target) << c.colour;
    }
    // A view wider than the content leaves nothing to scroll.
    EXPECT_DOUBLE_EQ(bar.scrollTarget(5000), 0);
}

TEST(PaletteLabels, ShadeFollowsLuminanceAndDirectionFollowsTheLanguage)
{
    // Bright colours get a dark label. Pure green has luminance 0.7152 and passes, pure red does
    // not, so the threshold lies between them.
    EXPECT_TRUE(paletteLabelIsDark(0xFFFFFFFF));
    EXPECT_TRUE(paletteLabelIsDark(0xFFFFFF00));
    EXPECT_TRUE(paletteLabelIsDark(0xFF00FF00));
    EXPECT_FALSE(paletteLabelIsDark(0xFFFF0000)); // 0.2126
    EXPECT_FALSE(paletteLabelIsDark(0xFF808080));
    EXPECT_FALSE(paletteLabelIsDark(0xFF000000));
    for (const char *tag : {"ar", "he", "fa", "ur", "ar-EG", "he-IL"})
        EXPECT_TRUE(isRightToLeftLanguage(tag)) << tag;
    // "arn" and "hei" start with the letters of right-to-left codes, so the language part must
    // match as a whole, not as a prefix.
    for (const char *tag : {"en", "arn", "hei", "", "fr-CA", "zh-Hant"})
        EXPECT_FALSE(isRightToLeftLanguage(tag)) << tag;
}

} // namespace
} // namespace cellora
