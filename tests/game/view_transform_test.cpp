/*
 * Drives a pan and zoom view through layouts, gestures, animations and disposal, with time
 * advanced by hand through a manual ticker source. A gesture keeps two states: the raw one that
 * follows the fingers and the shown one, which resists past the limits. Releasing outside the
 * limits starts a spring back to them, and the tests step frames until it stops. A viewport must
 * be set before scales and offsets mean anything, and the first usable one alone may take saved
 * values.
 */
#include "game/view_transform.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace cellora;

namespace {

constexpr double kFrame = 1.0 / 60;

void expectPoint(PointF actual, PointF expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// A 20 x 10 picture in a 428 x 428 canvas: fit 20, offset (14, 114), limits 14 to 160.
class ViewTransformTest : public ::testing::Test
{
protected:
    ViewTransformTest()
    {
        // Added before the first layout, so the count stands at 1 when a test body begins.
        view.addListener([this] { ++notifications; });
        view.setViewport({428, 428});
    }

    // Runs frames until the animation stops, tracking the extremes of the scale on the way.
    void settle()
    {
        // The extremes start from the current scale, so they include the state before the first
        // frame.
        lowest = highest = view.scale();
        int frames = 0;
        // The limit of 1000 frames, over 16 seconds of animation, turns a spring that never rests
        // into a failure instead of a hang.
        while (view.isAnimating() && frames++ < 1000) {
            ticks.frame(kFrame);
            lowest = std::min(lowest, view.scale());
            highest = std::max(highest, view.scale());
        }
        ASSERT_FALSE(view.isAnimating());
    }

    // Must be declared before the view, which takes it in its initialiser. Members are destroyed
    // in reverse order, so the source also outlives the view.
    ManualTickerSource ticks;
    ViewTransform view {20, 10, ticks};
    int notifications = 0;
    double lowest = 0;
    double highest = 0;
};

TEST_F(ViewTransformTest, FitsAndCentresThePicture)
{
    // With a margin of 14 on each side, 400 / 20 = 20 fits the width and 400 / 10 = 40 the height,
    // and the smaller wins. The limits follow from it: 0.7 x 20 = 14 and 8 x 20 = 160.
    EXPECT_DOUBLE_EQ(view.fitScale(), 20);
    EXPECT_DOUBLE_EQ(view.scale(), 20);
    expectPoint(view.offset(), {14, 114});
    EXPECT_DOUBLE_EQ(view.minScale(), 14);
    EXPECT_DOUBLE_EQ(view.maxScale(), 160);
    expectPoint(view.gestureOffset(), view.offset());
    EXPECT_EQ(view.gestureScale(), view.scale());
    EXPECT_EQ(view.visibleCells(), (CellRect {0, 0, 20, 10}));
    // Cells are numbered row by row: 23 = 1 x 20 + 3 is column 3 of row 1, with its centre at
    // (3.5, 1.5).
    expectPoint(view.cellCentre(23), {14 + 3.5 * 20, 114 + 1.5 * 20});
    expectPoint(view.toCell(view.toScreen({3.25, 7.5})), {3.25, 7.5});
    EXPECT_EQ(notifications, 1);
}

TEST_F(ViewTransformTest, ClampsEachAxisOnItsOwn)
{
    // At 40 the picture is 800 x 400: it may move horizontally, vertically it stays centred.
    expectPoint(view.clampOffset({-1000, -500}, 40), {428 - 14 - 800, 14});
    // 300 would leave a gap at the left, so x returns to the margin of 14.
    expectPoint(view.clampOffset({300, 300}, 40), {14, 14});
    expectPoint(view.clampOffset({-100, 0}, 40), {-100, 14});
    EXPECT_DOUBLE_EQ(view.clampScale(5), 14);
    EXPECT_DOUBLE_EQ(view.clampScale(500), 160);
}

TEST_F(ViewTransformTest, VisibleCellsOfAZoomedView)
{
    ViewTransform zoomed(20, 10, ticks);
    zoomed.setViewport({428, 428}, PointF {-100, 0}, 40);
    // Cell x from 2.5 to 13.2, all rows.
    EXPECT_EQ(zoomed.visibleCells(), (CellRect {2, 0, 14, 10}));
}

TEST(ViewTransformLimits, TinyCanvasStillZoomsTo72)
{
    ManualTickerSource ticks;
    ViewTransform view(20, 10, ticks);
    view.setViewport({128, 78});
    EXPECT_DOUBLE_EQ(view.fitScale(), 5);
    // Eight times the fit would be only 40, so the lower bound of 72 on the maximum decides.
    EXPECT_DOUBLE_EQ(view.maxScale(), 72);

    // Lands exactly on the limit, where nothing needs to spring back after the release.
    view.gestureUpdate({64, 39}, {64, 39}, 72.0 / 5);
    EXPECT_NEAR(view.scale(), 72, 1e-9);
    view.gestureEnd();
    EXPECT_FALSE(view.isAnimating());
    EXPECT_NEAR(view.scale(), 72, 1e-9);
}

TEST(ViewTransformLimits, CanvasSmallerThanItsMarginsKeepsScalesPositive)
{
    ManualTickerSource ticks;
    ViewTransform view(20, 10, ticks);
    // The margins take 28 of the 20 available, so the plain fit formula would go negative. A zero
    // or negative scale would spoil every later conversion between cells and screen.
    view.setViewport({20, 20});
    EXPECT_GT(view.fitScale(), 0);
    view.toggleZoomAt({10, 10});
    ticks.runUntilIdle(kFrame);
    EXPECT_TRUE(std::isfinite(view.scale()));
    EXPECT_GT(view.scale(), 0);
    EXPECT_TRUE(std::isfinite(view.offset().x) && std::isfinite(view.offset().y));
}

TEST_F(ViewTransformTest, PinchPastMaxGrowsEverSlowerAndSpringsBackExactly)
{
    view.gestureStart();
    double previous = view.scale();
    for (int i = 0; i < 6; ++i) {
        // The raw scale doubles to 40, 80 and 160, then on to 320, 640 and 1280. Only the last
        // three updates start at or past the limit and have their ratio checked.
        view.gestureUpdate({150, 200}, {150, 200}, 2);
        // Past the limit each doubling of the fingers' zoom shows only 2^0.45 = 1.37 times more,
        // so the shown scale falls ever further behind the fingers.
        if (previous >= view.maxScale()) {
            EXPECT_NEAR(view.scale() / previous, std::pow(2, 0.45), 1e-9);
        }
        EXPECT_GT(view.scale(), previous);
        previous = view.scale();
    }
    EXPECT_NEAR(view.gestureScale(), 20 * 64, 1e-9);
    // Shown is 160 x 8^0.45, about 408, against a raw 1280.
    EXPECT_GT(view.scale(), 160);
    EXPECT_LT(view.scale(), 20 * 64);
    const PointF centre = view.viewportCentreCell();

    view.gestureEnd();
    EXPECT_TRUE(view.isAnimating());
    settle();
    // Compared exactly, so the animation must end by setting its target rather than merely coming
    // close to it.
    EXPECT_EQ(view.scale(), 160);
    EXPECT_GE(lowest, 160); // no overshoot below the limit
    expectPoint(view.viewportCentreCell(), centre);
    expectPoint(view.gestureOffset(), view.offset());
    EXPECT_EQ(view.gestureScale(), 160);
}

TEST_F(ViewTransformTest, PinchBelowMinSpringsBackToMin)
{
    // The raw scale becomes 20 x 0.25 = 5, and the shown one about 8.8, between the raw value and
    // the limit of 14.
    view.gestureUpdate({214, 214}, {214, 214}, 0.25);
    EXPECT_NEAR(view.scale(), 14 * std::pow(5.0 / 14, 0.45), 1e-9);
    view.gestureEnd();
    settle();
    EXPECT_EQ(view.scale(), 14);
    expectPoint(view.offset(), {(428 - 280) / 2.0, (428 - 140) / 2.0});
}

TEST_F(ViewTransformTest, DragBeyondTheEdgeRubberBandsAndSpringsBack)
{
    ViewTransform zoomed(20, 10, ticks);
    zoomed.setViewport({428, 428}, PointF {14, 0}, 40); // left edge at its limit
    ASSERT_NEAR(zoomed.offset().x, 14, 1e-12);

    zoomed.gestureStart();
    for (int i = 1; i <= 3; ++i) {
        zoomed.gestureUpdate({100.0 + 100 * i, 200}, {100.0 + 100 * (i - 1), 200}, 1);
        const double d = 100.0 * i;
        // The shown excess depends on the whole raw distance d, not on each update's share. At d =
        // 300 it is 90 x (1 - 1 / 4.33) = 69.23, and it can never reach 90.
        EXPECT_NEAR(zoomed.offset().x, 14 + 90 * (1 - 1 / (d / 90 + 1)), 1e-9);
    }
    EXPECT_NEAR(zoomed.offset().x - 14, 69.23, 0.01);
    EXPECT_NEAR(zoomed.gestureOffset().x, 314, 1e-9);

    zoomed.gestureEnd();
    double rightmost = zoomed.offset().x;
    double leftmost = rightmost;
    while (zoomed.isAnimating()) {
        ticks.frame(kFrame);
        leftmost = std::min(leftmost, zoomed.offset().x);
        rightmost = std::max(rightmost, zoomed.offset().x);
    }
    EXPECT_EQ(zoomed.offset().x, 14);
    EXPECT_GE(leftmost, 14); // it does not overshoot past the edge
    EXPECT_EQ(zoomed.scale(), 40);
}

TEST_F(ViewTransformTest, ReleaseInsideTheLimitsStartsNoAnimation)
{
    ViewTransform zoomed(20, 10, ticks);
    zoomed.setViewport({428, 428}, PointF {-100, 14}, 40);
    int changes = 0;
    zoomed.addListener([&] { ++changes; });
    zoomed.gestureStart();
    zoomed.gestureUpdate({210, 200}, {200, 200}, 1);
    zoomed.gestureUpdate({220, 200}, {210, 200}, 1.1);
    EXPECT_TRUE(zoomed.interacting());
    // One notification per update and none for the start. The release must add none either, as
    // nothing visible changes.
    EXPECT_EQ(changes, 2);
    const PointF offset = zoomed.offset();
    const double scale = zoomed.scale();

    zoomed.gestureEnd();
    EXPECT_FALSE(zoomed.interacting());
    EXPECT_FALSE(zoomed.isAnimating());
    EXPECT_EQ(ticks.activeCount(), 0);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(zoomed.offset(), offset);
    EXPECT_EQ(zoomed.scale(), scale);
}

TEST_F(ViewTransformTest, DoubleTapZoomsInWithABounceAndBackOut)
{
    // The tapped cell point (5.5, 3.5) can be centred at the zoomed scale.
    const PointF tap = view.toScreen({5.5, 3.5});
    view.toggleZoomAt(tap);
    EXPECT_TRUE(view.isAnimating());
    settle();
    EXPECT_EQ(view.scale(), 64); // max(3.2 x 20, 36)
    EXPECT_GT(highest, 64);
    expectPoint(view.viewportCentreCell(), {5.5, 3.5});

    // Already zoomed in, so the second double tap returns to the fitted view, wherever it lands.
    view.toggleZoomAt({10, 10});
    settle();
    EXPECT_EQ(view.scale(), 20);
    expectPoint(view.offset(), {14, 114});
}

TEST_F(ViewTransformTest, DoubleTapOnASmallPictureUsesTheFloorOf36)
{
    ViewTransform big(100, 100, ticks);
    big.setViewport({428, 428}); // fit 4: 3.2 x 4 is below 36
    big.toggleZoomAt({214, 214});
    ticks.runUntilIdle(kFrame);
    EXPECT_EQ(big.scale(), 36);
}

TEST_F(ViewTransformTest, ZoomToCellClampsScaleAndOffset)
{
    view.zoomToCell({0.5, 0.5}, 1000);
    settle();
    EXPECT_EQ(view.scale(), 160);
    // Centring cell (0.5, 0.5) at 160 would need an offset of 214 - 80 = 134, which is clamped to
    // the margin.
    expectPoint(view.offset(), {14, 14}); // the corner cell cannot come to the centre
}

TEST_F(ViewTransformTest, AFingerStopsTheSpringWhereItIs)
{
    view.toggleZoomAt({214, 214});
    ticks.frame(kFrame);
    ticks.frame(kFrame);
    const double midway = view.scale();
    ASSERT_GT(midway, 20);
    ASSERT_LT(midway, 64);
    view.gestureStart();
    EXPECT_FALSE(view.isAnimating());
    // A frame after the touch must move nothing. The raw scale also has to start from the shown
    // one, or the next pinch would jump.
    ticks.frame(kFrame);
    EXPECT_EQ(view.scale(), midway);
    EXPECT_EQ(view.gestureScale(), midway);
}

TEST_F(ViewTransformTest, ResizeKeepsTheCentreCellAndClampsTheScale)
{
    struct Case
    {
        double scale;
        SizeF size;
        double expectedScale;
        bool centreKept; // false where the new canvas clamps the view (centres an axis)
    };
    // The 300 x 600 canvas fits at min(272 / 20, 572 / 10) = 13.6, so its limits are 9.52 to
    // 108.8; the 1000 x 1000 one fits at 48.6 with a lower limit of 34.02.
    const Case cases[] = {
        {150, {300, 600}, 108.8, true},
        {80, {300, 600}, 80, true},
        {40, {300, 600}, 40, false},
        {15, {1000, 1000}, 0.7 * 48.6, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scale);
        ViewTransform v(20, 10, ticks);
        v.setViewport({428, 428}, PointF {0, 0}, 1);
        v.animateTo(v.centeringOffset({8.25, 4.75}, c.scale), c.scale, false);
        ticks.runUntilIdle(kFrame);
        ASSERT_EQ(v.scale(), c.scale);
        const PointF centre = v.viewportCentreCell();

        v.setViewport(c.size, PointF {0, 0}, 50); // saved values are ignored now
        EXPECT_NEAR(v.scale(), c.expectedScale, 1e-9);
        // The old centre cell is put back in the middle at the new scale and only then clamped,
        // which gives the expected offset for all four cases.
        expectPoint(v.offset(), v.clampOffset(v.centeringOffset(centre, v.scale()), v.scale()));
        if (c.centreKept)
            expectPoint(v.viewportCentreCell(), centre);
        else
            EXPECT_NEAR(v.viewportCentreCell().x, centre.x, 1e-9); // x still scrolls at this scale
    }
}

TEST_F(ViewTransformTest, SavedViewAppliesOnlyAtTheFirstLayoutAndIsClamped)
{
    struct Case
    {
        const char *name;
        std::optional<PointF> offset;
        std::optional<double> scale;
        double expectedScale;
        PointF expectedOffset;
    };
    // A saved view needs both parts and finite numbers, otherwise the fit applies. In the first
    // case x = -50 is allowed at scale 30, but the picture is only 300 high, so y becomes (428 -
    // 300) / 2 = 64.
    const Case cases[] = {
        {"kept", PointF {-50, -20}, 30, 30, {-50, 64}},
        {"too far", PointF {-5000, -5000}, 1000, 160, {428 - 14 - 3200, 428 - 14 - 1600}},
        {"too small", PointF {3, 3}, 1, 14, {(428 - 280) / 2.0, (428 - 140) / 2.0}},
        {"no scale", PointF {-50, -20}, std::nullopt, 20, {14, 114}},
        {"no offset", std::nullopt, 30, 20, {14, 114}},
        {"not finite", PointF {NAN, 0}, 30, 20, {14, 114}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewTransform v(20, 10, ticks);
        int changes = 0;
        v.addListener([&] { ++changes; });
        v.setViewport({428, 428}, c.offset, c.scale);
        EXPECT_NEAR(v.scale(), c.expectedScale, 1e-9);
        expectPoint(v.offset(), c.expectedOffset);
        expectPoint(v.gestureOffset(), v.offset());
        EXPECT_EQ(changes, 1);

        // The same size again changes nothing, and a later layout never reads saved values.
        v.setViewport({428, 428}, PointF {-300, -300}, 100);
        EXPECT_EQ(changes, 1);
        const double before = v.scale();
        // The width decides the fit, so one more pixel of height is a real layout change that
        // leaves the scale at 20.
        v.setViewport({428, 429}, PointF {-300, -300}, 100); // same fit, new size
        EXPECT_NEAR(v.scale(), before, 1e-9);
    }
}

TEST_F(ViewTransformTest, CollapsedCanvasKeepsTheView)
{
    ViewTransform v(20, 10, ticks);
    v.setViewport({428, 428}, PointF {-100, 14}, 40);
    // An empty size is dropped whole: the old viewport stays, so the next call with 428 x 428 is
    // no change.
    v.setViewport({0, 0});
    EXPECT_EQ(v.viewport(), (SizeF {428, 428}));
    v.setViewport({428, 428}, std::nullopt, std::nullopt);
    EXPECT_EQ(v.scale(), 40);
    expectPoint(v.offset(), {-100, 14});
}

TEST_F(ViewTransformTest, ZeroPinchFactorIsIgnored)
{
    // Taken literally, a factor of 0 would leave a raw scale of 0, which no later pinch could
    // multiply back up.
    view.gestureUpdate({200, 200}, {200, 200}, 0);
    view.gestureUpdate({210, 200}, {200, 200}, 1);
    EXPECT_EQ(view.gestureScale(), 20);
    EXPECT_TRUE(std::isfinite(view.offset().x));
}

TEST_F(ViewTransformTest, ListenersAndDispose)
{
    int a = 0;
    int b = 0;
    // Declared ahead of the first listener, which captures it by reference and reads it only when
    // notified, after it has been assigned.
    ViewTransform::ListenerToken tokenB = 0;
    const auto tokenA = view.addListener([&] {
        ++a;
        view.removeListener(tokenB); // removing another listener mid-notification skips it
    });
    tokenB = view.addListener([&] { ++b; });
    view.fit();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    view.removeListener(tokenA);
    view.fit();
    EXPECT_EQ(a, 1);

    view.toggleZoomAt({214, 214});
    // Active counts running tickers and live counts existing ones, so dispose must remove the
    // ticker and not just stop it.
    EXPECT_EQ(ticks.activeCount(), 1);
    const int before = notifications;
    view.dispose();
    EXPECT_FALSE(view.isAnimating());
    EXPECT_EQ(ticks.liveCount(), 0);
    view.fit();
    // The fixture's listener was not removed by hand, so disposal itself must silence
    // notifications.
    EXPECT_EQ(notifications, before);
    // Without a ticker an animation jumps to its end.
    view.animateTo({0, 0}, 64);
    EXPECT_EQ(view.scale(), 64);
}

TEST_F(ViewTransformTest, ListenerMayDisposeDuringAFrame)
{
    ViewTransform v(20, 10, ticks);
    v.setViewport({428, 428});
    // Added after the layout, whose own notification would otherwise dispose the view too early.
    // The view then loses its ticker while that ticker's frame is still being delivered.
    v.addListener([&] { v.dispose(); });
    v.toggleZoomAt({214, 214});
    ticks.frame(kFrame);
    EXPECT_FALSE(v.isAnimating());
    EXPECT_EQ(ticks.liveCount(), 1); // only the fixture's own view is left
}

} // namespace
