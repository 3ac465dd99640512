/*
 * Replays scripted pointer, wheel and trackpad input against a gesture layer on a hand-driven
 * clock and checks what reaches the paint controller, the view, the haptics and the two callbacks.
 * Each table row pairs a list of steps with an outcome that is compared after the last step. Time
 * moves in wait steps and springs in settle steps, so a row can stop just before a timer fires or
 * while a spring still runs. A separate test swaps the view under a live layer and then destroys
 * the layer.
 */
#include "canvas/gestures.h"

#include "../game/test_pictures.h"
#include "game/paint_controller.h"
#include "game/view_transform.h"
#include "recording_haptics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace cellora {
namespace {

// A 10 x 10 picture of colour 0 in a 228 x 228 canvas: fit scale 20, grid corner at (14, 14), so
// cell (x, y) has its centre at (24 + 20x, 24 + 20y). Limits: scale 14 to 160.
constexpr double kViewport = 228;

// Cell (2, 3) gives (64, 84). This holds for the fit view; in rows that open zoomed the same point
// lies over another cell.
PointF cellCentre(int x, int y)
{
    return {24.0 + 20 * x, 24.0 + 20 * y};
}

enum class Op {
    down,
    move,
    up,
    cancel,
    wait,
    wheel,
    trackpadStart,
    trackpadUpdate,
    trackpadEnd,
    cancelAll,
    settle
};

struct Step
{
    Op op;
    std::int64_t id = 1;
    PointF at {};
    PointerKind kind = PointerKind::touch;
    int buttons = primaryButton;
    double value = 0; // wait: ms; wheel: delta y; trackpad update: scale
    PointF pan {}; // trackpad update: cumulative pan
};

Step make(Op o, std::int64_t id, PointF at, PointerKind kind = PointerKind::touch,
          int buttons = primaryButton, double value = 0, PointF pan = {})
{
    Step s {o};
    s.id = id;
    s.at = at;
    s.kind = kind;
    s.buttons = buttons;
    s.value = value;
    s.pan = pan;
    return s;
}
Step down(std::int64_t id, PointF at, PointerKind kind = PointerKind::touch, int buttons = primaryButton)
{
    return make(Op::down, id, at, kind, buttons);
}
// Moves, ups and cancels carry the default touch kind and primary button whatever the pointer went
// down with, so the right and middle button rows rely on the layer going by what the down said.
Step move(std::int64_t id, PointF at)
{
    return make(Op::move, id, at);
}
Step up(std::int64_t id)
{
    return make(Op::up, id, {});
}
Step cancel(std::int64_t id)
{
    return make(Op::cancel, id, {});
}
Step wait(int ms)
{
    return make(Op::wait, 0, {}, PointerKind::touch, 0, double(ms));
}
Step wheel(PointF at, double deltaY)
{
    return make(Op::wheel, 0, at, PointerKind::mouse, 0, deltaY);
}
Step trackpadUpdate(PointF at, PointF pan, double scale)
{
    return make(Op::trackpadUpdate, 0, at, PointerKind::trackpad, 0, scale, pan);
}
Step op(Op o, PointF at = {})
{
    return make(o, 0, at);
}

struct Expect
{
    // Compared in order and in full, so an empty list means nothing may be painted. Cell numbers
    // run row by row: (2, 3) is 3 * 10 + 2 = 32, and one row down adds 10.
    std::vector<int> painted {}; // cells, in painting order
    int strokeEnds = 0;
    // A gesture that ends inside the limits is reported at once; one that ends outside is reported
    // when the spring has stopped, so such a row needs a settle step to see 1.
    int settled = 0;
    // Ticks come with newly painted cells, at most every 40 ms. In the drag row cells are painted
    // at 70, 80, 90 and 120 ms, so the ticks fall at 70 and 120 and the count is 2.
    int haptics = 0;
    bool stroking = false;
    bool panning = false;
    std::optional<double> scale {}; // the view's scale at the end
    // In the row that pans past the limits the offset starts at -80, the drag of 300 pixels takes
    // it too far, and the spring brings it to rest at 14, hence a shift of 94.
    std::optional<PointF> offsetShift {}; // the view's offset at the end minus at the start
    std::optional<PointF> fixedPoint {}; // a canvas point whose cell must not have moved
};

struct Case
{
    std::string name;
    std::vector<Step> steps;
    Expect expect;
    std::optional<double> startScale {}; // the saved view to open with; fit otherwise
    std::optional<PointF> startOffset {};
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class GestureRules : public ::testing::TestWithParam<Case>
{
protected:
    GestureRules()
        : controller(counters, testing::makeFilledPicture(10, 10, 1), nullptr, clock), view(10, 10, ticks),
          layer(clock, timers, haptics)
    {
        clock.set(1'000'000);
        layer.setController(&controller);
        layer.setView(&view);
        layer.setCallbacks({[this] { ++strokeEnds; }, [this] { ++settled; }});
    }

    void run(const std::vector<Step> &steps)
    {
        for (const Step &s : steps) {
            // The record is stamped with the clock at the moment the step runs, so the time
            // between two events is the sum of the waits between them.
            const PointerRecord record {s.id, s.kind, s.buttons, s.at, clock.nowMs()};
            switch (s.op) {
            case Op::down:
                layer.pointerDown(record);
                break;
            case Op::move:
                layer.pointerMove(record);
                break;
            case Op::up:
                layer.pointerUp(record);
                break;
            case Op::cancel:
                layer.pointerCancel(record);
                break;
            case Op::wait:
                // Advancing the timer source, which is built on the same clock, lets a timer that
                // falls due during the wait fire before the next step: after a down, wait(70)
                // starts a stroke and wait(69) does not.
                timers.advance(static_cast<std::int64_t>(s.value));
                break;
            case Op::wheel:
                layer.wheel(s.at, s.value);
                break;
            case Op::trackpadStart:
                layer.trackpadStart(s.at);
                break;
            case Op::trackpadUpdate:
                layer.trackpadUpdate(s.at, s.pan, s.value);
                break;
            case Op::trackpadEnd:
                layer.trackpadEnd();
                break;
            case Op::cancelAll:
                layer.cancelAll();
                break;
            case Op::settle:
                ticks.runUntilIdle(1.0 / 60);
                break;
            }
        }
    }

    // Declaration order is construction order: the timers need the clock, the controller needs the
    // counters and the clock, the view needs the tickers. The layer refers to several of these, so
    // it comes after them and is destroyed before them.
    ManualClock clock;
    ManualTimerSource timers {clock};
    ManualTickerSource ticks;
    GameplayCounters counters;
    PaintController controller;
    ViewTransform view;
    testing::RecordingHaptics haptics;
    PaintGestureLayer layer;
    int strokeEnds = 0;
    int settled = 0;
};

TEST_P(GestureRules, FollowsTheRule)
{
    const Case &c = GetParam();
    view.setViewport({kViewport, kViewport}, c.startOffset, c.startScale);
    const PointF startOffset = view.offset();
    // The cell position under the fixed point is noted before the steps run. A zoom about that
    // point changes scale and offset together but must leave this position, fractions included, as
    // it was. For b in the zoomed view it is ((124 + 80) / 40, (84 + 80) / 40) = (5.1, 4.1).
    const std::optional<PointF> fixedCell
        = c.expect.fixedPoint ? std::optional<PointF>(view.toCell(*c.expect.fixedPoint)) : std::nullopt;

    run(c.steps);

    EXPECT_THAT(controller.paintedCells(), ::testing::ElementsAreArray(c.expect.painted));
    EXPECT_EQ(strokeEnds, c.expect.strokeEnds);
    EXPECT_EQ(settled, c.expect.settled);
    EXPECT_EQ(haptics.selection, c.expect.haptics);
    EXPECT_EQ(layer.stroking(), c.expect.stroking);
    EXPECT_EQ(layer.panning(), c.expect.panning);
    if (c.expect.scale) {
        EXPECT_NEAR(view.scale(), *c.expect.scale, 1e-6);
    }
    if (c.expect.offsetShift) {
        EXPECT_NEAR(view.offset().x - startOffset.x, c.expect.offsetShift->x, 1e-6);
        EXPECT_NEAR(view.offset().y - startOffset.y, c.expect.offsetShift->y, 1e-6);
    }
    if (fixedCell) {
        const PointF now = view.toCell(*c.expect.fixedPoint);
        EXPECT_NEAR(now.x, fixedCell->x, 1e-6);
        EXPECT_NEAR(now.y, fixedCell->y, 1e-6);
    }
    // Whatever happened, nothing is left half-done once every pointer is up.
    if (layer.pointerCount() == 0 && !layer.trackpadActive()) {
        EXPECT_FALSE(view.interacting());
        EXPECT_FALSE(layer.panning());
    }
}

// Initialised in file order, so these and the constants below have to stand above kCases, which
// copies them.
const PointF a = cellCentre(2, 3); // cell 32
const PointF b = cellCentre(5, 3); // cell 35
// A view zoomed to 40 px per cell with room to pan both ways.
constexpr double kZoomed = 40;
// At scale 40 the picture is 400 pixels wide in a canvas of 228. With the offset at -80 it spans
// -80 to 320, so it reaches 80 pixels past one edge and 92 past the other.
const PointF kZoomedOffset {-80, -80};
// The scale a wheel delta of 100 must give: 40 * 0.7788 is about 31.15. By the same rule -1000
// asks for 20 * exp(2.5), about 244, which is past the limit of 160, so that row has to spring
// back.
const double wheelOut = kZoomed * std::exp(-0.25);

// A row with {} as its outcome demands that nothing was painted, reported or left running. The
// double tap row holds the second tap for 100 ms, past the 70 ms at which a stroke would start,
// and still expects cell 32 alone. A second tap 20 pixels away counts towards a double tap, one 28
// pixels away does not. The pinch row spreads the fingers from 40 to 80 pixels, which doubles
// scale 20 to 40.
const Case kCases[] = {
    {"QuickTapPaintsItsCellAndSaves",
     {down(1, a), wait(30), up(1)},
     {.painted = {32}, .strokeEnds = 1, .haptics = 1}},
    {"TapOnAnUnpaintedArea", {down(1, {2, 2}), wait(30), up(1)}, {.strokeEnds = 1}},
    {"StillFingerStartsAfter70ms", {down(1, a), wait(70)}, {.painted = {32}, .haptics = 1, .stroking = true}},
    {"StillFingerWaitsBefore70ms", {down(1, a), wait(69)}, {}},
    {"MoveBeyond4PixelsStartsAtOnceFromTheDownPoint",
     {down(1, a), move(1, a + PointF {20, 0})},
     {.painted = {32, 33}, .haptics = 1, .stroking = true}},
    {"MoveWithin4PixelsIsStillATap", {down(1, a), move(1, a + PointF {4, 0}), wait(10)}, {}},
    {"DragPaintsEveryCellAndTicksAtMostEvery40ms",
     {down(1, a), wait(70), wait(10), move(1, b), wait(10), move(1, b + PointF {0, 20}), wait(30),
      move(1, b + PointF {0, 40}), up(1)},
     {.painted = {32, 33, 34, 35, 45, 55}, .strokeEnds = 1, .haptics = 2}},
    {"SecondFingerWithin70msPinchesAndPaintsNothing",
     {down(1, a), wait(30), down(2, a + PointF {40, 0}), move(2, a + PointF {80, 0}), wait(100), up(2), up(1),
      op(Op::settle)},
     {.settled = 1, .scale = 40}},
    {"SecondFingerAfterAStrokeEndsAndSavesIt",
     {down(1, a), wait(80), down(2, b)},
     {.painted = {32}, .strokeEnds = 1, .haptics = 1, .panning = true}},
    {"LiftingOneFingerOfAPinchPansWithoutAJump",
     {down(1, a), down(2, b), up(2), move(1, a + PointF {10, 5}), move(1, a + PointF {20, 10})},
     {.panning = true, .scale = kZoomed, .offsetShift = PointF {20, 10}},
     kZoomed,
     kZoomedOffset},
    {"DoubleTapPaintsOnceAndTogglesTheZoom",
     {down(1, a), wait(20), up(1), wait(100), down(1, a + PointF {20, 0}), wait(100), up(1), op(Op::settle)},
     {.painted = {32}, .strokeEnds = 1, .settled = 1, .haptics = 1, .scale = 64}},
    {"SecondTapTooLateIsATap",
     {down(1, a), wait(20), up(1), wait(300), down(1, b), wait(20), up(1)},
     {.painted = {32, 35}, .strokeEnds = 2, .haptics = 2}},
    {"SecondTapTooFarIsATap",
     {down(1, a), wait(20), up(1), wait(50), down(1, a + PointF {28, 0}), wait(20), up(1)},
     {.painted = {32, 33}, .strokeEnds = 2, .haptics = 2}},
    {"DragAfterTheFirstTapPreventsADoubleTap",
     {down(1, a), move(1, a + PointF {5, 0}), up(1), wait(100), down(1, a), wait(20), up(1)},
     {.painted = {32}, .strokeEnds = 2, .haptics = 1, .scale = 20}},
    {"CancelNeverPaintsAPendingTapAndForgetsTheFirstTap",
     {down(1, a), wait(30), cancel(1), wait(50), down(1, a), wait(20), up(1)},
     {.painted = {32}, .strokeEnds = 1, .haptics = 1, .scale = 20}},
    {"CancelMidStrokeEndsTheStroke",
     {down(1, a), wait(80), move(1, b), cancel(1)},
     {.painted = {32, 33, 34, 35}, .strokeEnds = 1, .haptics = 1}},
    {"StylusStartsAtOnce",
     {down(1, a, PointerKind::stylus), wait(0)},
     {.painted = {32}, .haptics = 1, .stroking = true}},
    {"InvertedStylusStartsAtOnce",
     {down(1, a, PointerKind::invertedStylus), wait(0)},
     {.painted = {32}, .haptics = 1, .stroking = true}},
    {"MouseWaitsLikeAFinger", {down(1, a, PointerKind::mouse), wait(69)}, {}},
    {"RightButtonDragPansAndNeverPaints",
     {down(1, a, PointerKind::mouse, secondaryButton), wait(100), move(1, a + PointF {30, 0}), up(1),
      op(Op::settle)},
     {.settled = 1, .scale = 20, .offsetShift = PointF {0, 0}}},
    {"MiddleButtonDragPansInsideTheLimitsAndSavesAtOnce",
     {down(1, a, PointerKind::mouse, middleButton), move(1, a + PointF {30, -10}), up(1)},
     {.settled = 1, .offsetShift = PointF {30, -10}},
     kZoomed,
     kZoomedOffset},
    {"PanEndingOutsideTheLimitsSavesWhenTheSpringStops",
     {down(1, a, PointerKind::mouse, secondaryButton), move(1, a + PointF {300, 0}), up(1), op(Op::settle)},
     {.settled = 1, .offsetShift = PointF {94, 0}},
     kZoomed,
     kZoomedOffset},
    {"PanEndingOutsideTheLimitsDoesNotSaveWhileSpringing",
     {down(1, a, PointerKind::mouse, secondaryButton), move(1, a + PointF {300, 0}), up(1)},
     {},
     kZoomed,
     kZoomedOffset},
    {"WheelDownZoomsOutAboutThePointer",
     {wheel(b, 100)},
     {.settled = 1, .scale = wheelOut, .fixedPoint = b},
     kZoomed,
     kZoomedOffset},
    {"WheelBeyondTheZoomLimitSpringsBack", {wheel(b, -1000), op(Op::settle)}, {.settled = 1, .scale = 160}},
    {"TrackpadPinchZoomsAboutItsFocus",
     {op(Op::trackpadStart, b), trackpadUpdate(b, {}, 1.5), trackpadUpdate(b, {}, 2), op(Op::trackpadEnd)},
     {.settled = 1, .scale = 40, .fixedPoint = b}},
    {"TrackpadPanMovesTheView",
     {op(Op::trackpadStart, b), trackpadUpdate(b, {10, 0}, 1), trackpadUpdate(b, {25, -5}, 1),
      op(Op::trackpadEnd)},
     {.settled = 1, .offsetShift = PointF {25, -5}},
     kZoomed,
     kZoomedOffset},
    {"TrackpadGestureEndsAPendingTapUnpainted",
     {down(1, a, PointerKind::mouse), op(Op::trackpadStart, b), wait(100), up(1)},
     {}},
    {"ThirdFingerOnlyJoins",
     {down(1, a), down(2, b), down(3, b + PointF {0, 40}), move(3, {0, 0}), up(3),
      move(1, a + PointF {10, 0}), move(2, b + PointF {10, 0})},
     {.panning = true, .scale = kZoomed, .offsetShift = PointF {10, 0}},
     kZoomed,
     kZoomedOffset},
    {"LostGrabEndsAStroke",
     {down(1, a), wait(80), op(Op::cancelAll)},
     {.painted = {32}, .strokeEnds = 1, .haptics = 1}},
    {"LostGrabEndsAPinch",
     {down(1, a), down(2, b), move(2, b + PointF {0, 10}), op(Op::cancelAll)},
     {.settled = 1},
     kZoomed,
     kZoomedOffset},
    {"LostFocusEndsATrackpadGesture",
     {op(Op::trackpadStart, b), trackpadUpdate(b, {10, 0}, 1), op(Op::cancelAll)},
     {.settled = 1, .offsetShift = PointF {10, 0}},
     kZoomed,
     kZoomedOffset},
    {"RepeatedDownOfAPointerIsNoDoubleTap",
     {down(1, a), down(1, a), wait(20), up(1)},
     {.painted = {32}, .strokeEnds = 1, .haptics = 1, .scale = 20}},
    {"UpOfAPointerThatNeverWentDownIsIgnored", {up(7), move(7, a), cancel(7), wait(100)}, {}},
};

// Row names become part of the test names, so each must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, GestureRules, ::testing::ValuesIn(kCases),
                         [](const auto &row) { return row.param.name; });

TEST(GestureLayer, FollowsANewViewAndLeavesTheOldOne)
{
    ManualClock clock;
    ManualTimerSource timers(clock);
    ManualTickerSource ticks;
    ViewTransform first(10, 10, ticks);
    ViewTransform second(10, 10, ticks);
    first.setViewport({kViewport, kViewport});
    second.setViewport({kViewport, kViewport});
    int settled = 0;
    {
        // The inner scope ends the layer's life while the clock, timers and views live on. The
        // touch put down at its end is still waiting to become a stroke, so one timer is pending
        // when the destructor runs.
        PaintGestureLayer layer(clock, timers);
        layer.setView(&first);
        layer.setCallbacks({nullptr, [&settled] { ++settled; }});
        layer.wheel(cellCentre(5, 5), -1000); // springs back: the save waits for the first view
        EXPECT_TRUE(layer.waitingToSave());
        layer.setView(&second);
        ticks.runUntilIdle(1.0 / 60);
        EXPECT_EQ(settled, 0);
        layer.wheel(cellCentre(5, 5), -1000);
        ticks.runUntilIdle(1.0 / 60);
        EXPECT_EQ(settled, 1);
        layer.pointerDown({1, PointerKind::touch, primaryButton, cellCentre(1, 1), clock.nowMs()});
        EXPECT_EQ(timers.pendingCount(), 1);
    }
    // Gone: its timer is cancelled and neither view calls it any more.
    EXPECT_EQ(timers.pendingCount(), 0);
    // Takes the second view through a whole spring. If the destroyed layer's callback were still
    // registered, this would call into a dead object or raise the count above 1.
    second.toggleZoomAt(cellCentre(1, 1));
    ticks.runUntilIdle(1.0 / 60);
    EXPECT_EQ(settled, 1);
}

} // namespace
} // namespace cellora
