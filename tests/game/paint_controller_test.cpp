/*
 * Drives PaintController with taps, drags, tool changes and saved records, and checks the events,
 * scores, marks and painted lists that result. PaintRun puts a controller on a manual clock and
 * writes events and notifications into one log, so that their order can be compared; CountedRun
 * reads the rows of the usage counters instead. Bucket fills are held against the plain stack walk
 * of testing::referenceFill. The restore tests mostly take a record from toProgress(), alter it
 * and build a second controller from it.
 */
#include "game/paint_controller.h"

#include "common/errors.h"
#include "fill_reference.h"
#include "test_pictures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>

namespace cellora {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::makeDemoPicture;
using testing::makeFilledPicture;
using testing::makePicture;

// Gives an event a short text form, so a whole sequence can be compared at once: one point for
// cell 1 of colour 1 reads "painted 1 c1 +1".
std::string describe(const PaintEvent &event)
{
    std::ostringstream out;
    std::visit(
        [&out](const auto &e) {
            using E = std::decay_t<decltype(e)>;
            // The branches are chosen at compile time for each alternative; the final else takes
            // whatever has no branch of its own, so a new event type needs one here to be told
            // apart from pictureDone.
            if constexpr (std::is_same_v<E, CellPainted>)
                out << "painted " << e.cell << " c" << e.colour << " +" << e.points;
            else if constexpr (std::is_same_v<E, CellWrong>)
                out << "wrong " << e.cell << " c" << e.colour;
            else if constexpr (std::is_same_v<E, CellErased>)
                out << "erased";
            else if constexpr (std::is_same_v<E, BucketFilled>)
                out << "filled " << e.cells.size() << " c" << e.colour << " +" << e.points;
            else if constexpr (std::is_same_v<E, ColourDone>)
                out << "colourDone";
            else
                out << "pictureDone";
        },
        event);
    return out.str();
}

// A controller on a manual clock whose events and notifications go into one log, in order.
class PaintRun
{
public:
    explicit PaintRun(std::shared_ptr<const PixPicture> picture, const PictureProgress *restore = nullptr)
        : controller(counters, std::move(picture), restore, clock)
    {
        // Installed once the controller is built, so anything it might report during construction,
        // such as while restoring, is not in the log.
        controller.setEventListener([this](const PaintEvent &event) {
            events.push_back(event);
            log.push_back(describe(event));
        });
        controller.addListener([this] { log.push_back("notify"); });
    }

    // Cells reported painted, by brush or bucket, in order.
    std::vector<int> paintedCells() const
    {
        std::vector<int> cells;
        for (const PaintEvent &event : events) {
            if (const auto *p = std::get_if<CellPainted>(&event))
                cells.push_back(p->cell);
            if (const auto *f = std::get_if<BucketFilled>(&event))
                cells.insert(cells.end(), f->cells.begin(), f->cells.end());
        }
        return cells;
    }

    // Points of brush paints only; a bucket fill carries its points in its own event and is left
    // out here.
    std::vector<int> pointsScored() const
    {
        std::vector<int> points;
        for (const PaintEvent &event : events) {
            if (const auto *p = std::get_if<CellPainted>(&event))
                points.push_back(p->points);
        }
        return points;
    }

    // Turns a cell index into column and row: in a grid 3 wide, cell 5 is (2, 1). It only starts a
    // stroke, so the active tool decides whether the cell is painted, filled or erased.
    void tap(int cell) { controller.strokeStart(cell % controller.width(), cell / controller.width()); }

    // Counts in the log, so clearing the log also starts this count again.
    int notifications() const { return static_cast<int>(std::count(log.begin(), log.end(), "notify")); }

    // The counters and the clock are declared before the controller because members are built in
    // that order and its constructor is given both. They also outlive it on destruction.
    GameplayCounters counters;
    // Starting away from zero shows that the controller counts time from its own construction:
    // after an advance of 100, clockMs() is 100 and not 1100.
    ManualClock clock {1000};
    PaintController controller;
    std::vector<PaintEvent> events;
    std::vector<std::string> log;
};

TEST(PaintControllerTest, FingerprintOfTheDemoPicture)
{
    PaintRun run(makeDemoPicture());
    // Saved records carry this text and a record with a different one is refused, so a change in
    // how it is computed would turn away records saved earlier.
    EXPECT_EQ(run.controller.fingerprint(), "v1-3a63e8ea");
}

TEST(PaintControllerTest, FreshRunState)
{
    PaintRun run(makePicture({"1.2", "221"}, 3));
    const PaintController &c = run.controller;
    EXPECT_EQ(c.width(), 3);
    EXPECT_EQ(c.height(), 2);
    EXPECT_EQ(c.cellCount(), 5);
    // Colour 1 has cells 0 and 5, colour 2 has cells 2, 3 and 4; the '.' belongs to no colour and
    // is missing from cellCount() too.
    EXPECT_THAT(c.colourTotals(), ElementsAre(0, 2, 3));
    // Colour 0 has no cells, so the run starts on the first colour with work left.
    EXPECT_EQ(c.selected(), 1);
    EXPECT_EQ(c.tool(), Tool::brush);
    EXPECT_EQ(c.bucketsLeft(), 3);
    EXPECT_FALSE(c.done());
    // The list has its full size from the start, two floats for each of the three cells of colour
    // 2, and stays zero until cells are painted.
    EXPECT_THAT(c.paintedPts()[2], ElementsAre(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(c.elapsedMs(), 0);
    EXPECT_EQ(toString(Tool::brush), "Tool.brush");
    EXPECT_EQ(toString(Tool::bucket), "Tool.bucket");
    EXPECT_EQ(toString(Tool::eraser), "Tool.eraser");
}

TEST(PaintControllerTest, RejectsPicturesThatCannotBePainted)
{
    GameplayCounters counters;
    const auto build = [&counters](std::shared_ptr<const PixPicture> picture) {
        PaintController controller(counters, std::move(picture));
    };
    // Colour 2 does not exist in a palette of two, whose colours are 0 and 1.
    EXPECT_THROW(build(makePicture({"02"}, 2)), ArgumentError);
    // Copied because the picture comes back const; the copy then claims a width of 3 while it
    // still has two cells.
    auto shortCells = std::make_shared<PixPicture>(*makePicture({"01"}, 2));
    shortCells->frames[0].width = 3;
    EXPECT_THROW(build(shortCells), ArgumentError);
    EXPECT_THROW(build(nullptr), ArgumentError);
}

// One straight move in grid units, where cell (x, y) covers x to x + 1 and y to y + 1, and the
// cells it must paint in the order it crosses them.
struct MoveCase
{
    const char *name;
    int width;
    int height;
    double x0, y0, x1, y1;
    std::vector<int> cells;
};

class StrokeMoveTest : public ::testing::TestWithParam<MoveCase>
{
};

TEST_P(StrokeMoveTest, PaintsTheCrossedCells)
{
    const MoveCase &c = GetParam();
    PaintRun run(makeFilledPicture(c.width, c.height));
    // Starting off the grid begins a stroke without painting or notifying, so whatever is recorded
    // below comes from the move alone.
    run.controller.strokeStart(-1, -1);
    run.controller.strokeMove(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(run.paintedCells(), c.cells);
    // A move notifies once however many cells it paints, and not at all when it paints none.
    EXPECT_EQ(run.notifications(), c.cells.empty() ? 0 : 1);
}

// A cell owns its left and top edges but not its right and bottom ones, so a line along x = 0
// paints column 0 and one along x = 3 paints nothing in a grid 3 wide. In "shallow" the line
// enters cell 1 at x = 1 (y = 0.75), cell 4 at y = 1 (x = 1.5) and cell 5 at x = 2 (y = 1.25).
INSTANTIATE_TEST_SUITE_P(Walks, StrokeMoveTest,
                         ::testing::Values(
                             // Through the corners: the diagonal cells only, never the side cells.
                             MoveCase {"cornerDiagonal", 3, 3, 0.5, 0.5, 2.5, 2.5, {0, 4, 8}},
                             MoveCase {"cornerDiagonalBack", 3, 3, 2.5, 2.5, 0.5, 0.5, {8, 4, 0}},
                             MoveCase {"antiDiagonal", 3, 3, 2.5, 0.5, 0.5, 2.5, {2, 4, 6}},
                             MoveCase {"shallow", 3, 3, 0.5, 0.5, 2.5, 1.5, {0, 1, 4, 5}},
                             MoveCase {"fromOutsideLeft", 3, 3, -2.0, 1.5, 5.0, 1.5, {3, 4, 5}},
                             MoveCase {"fromOutsideAbove", 3, 3, 0.5, -4.0, 0.5, 9.0, {0, 3, 6}},
                             MoveCase {"outsideBothEnds", 4, 2, -1.0, -1.0, 5.0, 5.0, {0, 5}},
                             MoveCase {"endsOnFarEdge", 3, 3, 0.5, 0.5, 3.0, 3.0, {0, 4, 8}},
                             MoveCase {"singlePoint", 3, 3, 1.2, 1.7, 1.2, 1.7, {4}},
                             MoveCase {"verticalOnRightEdge", 3, 3, 3.0, -1.0, 3.0, 4.0, {}},
                             MoveCase {"horizontalOnBottomEdge", 3, 3, -1.0, 3.0, 4.0, 3.0, {}},
                             MoveCase {"verticalOnLeftEdge", 3, 3, 0.0, 0.2, 0.0, 2.2, {0, 3, 6}},
                             MoveCase {"missesTheGrid", 3, 3, 4.0, -1.0, 7.0, 2.0, {}},
                             MoveCase {"stopsShort", 5, 1, 0.5, 0.5, 2.5, 0.5, {0, 1, 2}},
                             MoveCase {"notANumber", 3, 3, std::nan(""), 0.5, 2.5, 0.5, {}},
                             MoveCase {"infinite", 3, 3, 0.5, 0.5, INFINITY, 0.5, {}},
                             // Both ends finite, but their distance overflows a double.
                             MoveCase {"overflowingDelta", 3, 3, -1.7e308, 0.5, 1.7e308, 0.5, {}}),
                         [](const ::testing::TestParamInfo<MoveCase> &param) {
                             // The name becomes part of the test's name, so it must be unique and
                             // made of letters and digits.
                             return std::string(param.param.name);
                         });

TEST(PaintControllerTest, DragPaintsOnlyTheStrokeColourAndNeverMistakes)
{
    // Row: 0 1 0 1 0; the stroke starts on a wrong cell.
    PaintRun run(makePicture({"01010"}, 2));
    run.tap(1);
    EXPECT_EQ(run.controller.mistakes(), 1);
    // The leftward move paints cell 0 and runs off the grid; the move back finds it painted and
    // takes 2 and 4. Both cross cell 1, yet only the tap that began the stroke counted as a
    // mistake.
    run.controller.strokeMove(1.5, 0.5, -3.0, 0.5);
    run.controller.strokeMove(0.5, 0.5, 4.5, 0.5);
    EXPECT_EQ(run.paintedCells(), (std::vector<int> {0, 2, 4}));
    EXPECT_EQ(run.controller.mistakes(), 1);
    EXPECT_EQ(run.controller.wrongCells(), std::set<int> {1});
}

TEST(PaintControllerTest, StrokeKeepsItsColourAfterTheSelectionMoves)
{
    // Finishing colour 0 mid-drag moves the selection to 1, but the drag still paints colour 0 only.
    PaintRun run(makePicture({"0011"}, 2));
    run.tap(0);
    run.controller.strokeMove(0.5, 0.5, 3.5, 0.5);
    EXPECT_EQ(run.paintedCells(), (std::vector<int> {0, 1}));
    // The selection and the stroke's colour are separate: the stroke fixed colour 0 when it began.
    // If it followed the selection, the same move would go on to paint cells 2 and 3.
    EXPECT_EQ(run.controller.selected(), 1);
    EXPECT_EQ(run.controller.strokeColour(), 0);
}

TEST(PaintControllerTest, ComboMultiplierThresholds)
{
    // 50 cells of colour 0 and a few of colour 1 to make a mistake on.
    PaintRun run(makePicture({std::string(50, '0') + "111"}, 2));
    // Each tap is a stroke of its own, and the combo runs on across strokes.
    for (int i = 0; i < 45; ++i)
        run.tap(i);
    const std::vector<int> points = run.pointsScored();
    ASSERT_EQ(points.size(), 45u);
    EXPECT_EQ(points[14], 1); // 15th
    EXPECT_EQ(points[15], 2); // 16th
    EXPECT_EQ(points[39], 2); // 40th
    EXPECT_EQ(points[40], 3); // 41st
    // 15 + 50 + 15 = 80. No colour bonus is in it, because five cells of colour 0 are still
    // unpainted.
    EXPECT_EQ(run.controller.score(), 15 * 1 + 25 * 2 + 5 * 3);
    EXPECT_EQ(run.controller.multiplier(), 3);

    run.tap(50); // wrong colour
    EXPECT_EQ(run.controller.combo(), 0);
    EXPECT_EQ(run.controller.mistakes(), 1);
    // Cell 45 is a correct hit, but the mistake took the combo back to 0, so it scores 1 again
    // instead of 3.
    run.tap(45);
    EXPECT_EQ(run.pointsScored().back(), 1);
}

TEST(PaintControllerTest, EraserAndBucketKeepTheCombo)
{
    PaintRun run(makePicture({"0000", "1111", "2222"}, 3));
    run.tap(0);
    run.tap(1);
    run.tap(4); // wrong: a mark of colour 0 on a cell of colour 1, combo back to 0
    run.tap(2);
    EXPECT_EQ(run.controller.combo(), 1);
    run.controller.setTool(Tool::eraser);
    run.tap(4);
    // The event comes first and the notification last, so a listener that redraws finds the mark
    // already gone.
    EXPECT_EQ(run.log.back(), "notify");
    EXPECT_EQ(run.log[run.log.size() - 2], "erased");
    run.controller.setTool(Tool::bucket);
    run.tap(8);
    // The fill painted the four cells of colour 2, and the combo is still the 1 left by the tap on
    // cell 2. A fill neither raises nor resets it.
    EXPECT_EQ(run.controller.combo(), 1);
    EXPECT_EQ(run.controller.mistakes(), 1);
}

TEST(PaintControllerTest, WrongTapMarksTheCell)
{
    PaintRun run(makePicture({"012"}, 3));
    run.tap(1);
    EXPECT_EQ(run.controller.wrong()[1], 0);
    // The revision moves only when the set of marks changes, so it tells a reader whether marks
    // drawn earlier are still current.
    EXPECT_EQ(run.controller.wrongRevision(), 1);
    run.tap(1); // same mark again: still a mistake, but the marks did not change
    EXPECT_EQ(run.controller.mistakes(), 2);
    EXPECT_EQ(run.controller.wrongRevision(), 1);
    run.controller.select(2);
    run.tap(1);
    EXPECT_EQ(run.controller.wrong()[1], 2);
    EXPECT_EQ(run.controller.wrongRevision(), 2);
    // Each of the three wrong taps starts an animation, including the second one, which changed no
    // mark.
    ASSERT_EQ(run.controller.fx().size(), 3u);
    EXPECT_TRUE(run.controller.fx().back().wrong);
    // The "notify" without an event before it comes from select(2).
    EXPECT_THAT(
        run.log,
        ElementsAre("wrong 1 c0", "notify", "wrong 1 c0", "notify", "notify", "wrong 1 c2", "notify"));

    // Painting the cell correctly later removes its mark.
    run.controller.select(1);
    run.tap(1);
    // 255 stands for no mark; any other value is the colour that was wrongly put on the cell.
    EXPECT_EQ(run.controller.wrong()[1], 255);
    EXPECT_THAT(run.controller.wrongCells(), IsEmpty());
    EXPECT_EQ(run.controller.wrongRevision(), 3);
}

TEST(PaintControllerTest, EraserDragRemovesMarksButNeverPaint)
{
    PaintRun run(makePicture({"0101"}, 2));
    run.tap(1);
    run.tap(3);
    run.tap(0);
    const auto score = run.controller.score();
    run.controller.setTool(Tool::eraser);
    run.log.clear();
    // The stroke starts off the grid, so both marks are removed by the move and share one
    // notification.
    run.controller.strokeStart(-1, 0);
    run.controller.strokeMove(-0.5, 0.5, 3.5, 0.5);
    EXPECT_THAT(run.log, ElementsAre("erased", "erased", "notify"));
    EXPECT_THAT(run.controller.wrongCells(), IsEmpty());
    EXPECT_EQ(run.controller.painted()[0], 1);
    EXPECT_EQ(run.controller.score(), score);
    // Erasing clears the marks but not the mistakes already counted.
    EXPECT_EQ(run.controller.mistakes(), 2);
}

TEST(PaintControllerTest, IgnoredRequestsDoNotNotify)
{
    PaintRun run(makePicture({"0.1"}, 2));
    // Three starts just outside a grid 3 wide and 1 high: left of it, right of it and below it.
    run.controller.strokeStart(-1, 0);
    run.controller.strokeStart(3, 0);
    run.controller.strokeStart(0, 1);
    run.tap(1); // empty cell
    run.tap(0);
    run.log.clear();
    run.tap(0); // already painted
    run.controller.select(1);
    run.log.clear();
    run.controller.select(1); // already selected
    run.controller.select(7); // no such colour
    run.controller.select(-1);
    run.controller.setTool(Tool::bucket);
    run.log.clear();
    run.tap(0); // bucket on a painted cell
    // A fill that finds nothing to paint is not used up.
    EXPECT_EQ(run.controller.bucketsLeft(), 3);
    run.controller.setTool(Tool::brush);
    run.log.clear();
    run.controller.strokeMove(0.5, 0.5, 0.6, 0.5); // crosses only the painted cell
    EXPECT_THAT(run.log, IsEmpty());
}

TEST(PaintControllerTest, SelectAndToolRules)
{
    PaintRun run(makePicture({"012"}, 3));
    PaintController &c = run.controller;
    c.setTool(Tool::eraser);
    // Selecting the current colour changes nothing at all, so it does not put the eraser away
    // either.
    c.select(0); // already selected: the eraser stays
    EXPECT_EQ(c.tool(), Tool::eraser);
    c.select(1);
    EXPECT_EQ(c.tool(), Tool::brush);
    c.setTool(Tool::bucket);
    c.select(2);
    // Choosing another colour turns the eraser back into the brush but leaves the bucket in hand.
    EXPECT_EQ(c.tool(), Tool::bucket);
    c.setTool(Tool::bucket); // the buttons toggle
    EXPECT_EQ(c.tool(), Tool::brush);
    // The brush is what the other tools fall back to, so asking for it twice does not toggle it.
    c.setTool(Tool::brush);
    EXPECT_EQ(c.tool(), Tool::brush);
}

TEST(PaintControllerTest, BucketFillsDepthFirstFromTheTappedCell)
{
    PaintRun run(makePicture({"000", "000", "000"}, 1));
    run.controller.setTool(Tool::bucket);
    run.log.clear();
    run.tap(4);
    // The fill, the finished colour and the finished picture; the nine cells get no events of
    // their own.
    ASSERT_EQ(run.events.size(), 3u);
    const auto &fill = std::get<BucketFilled>(run.events[0]);
    EXPECT_THAT(fill.cells, ElementsAre(4, 7, 8, 6, 1, 2, 0, 5, 3));
    // One point per cell. The bonuses for the colour and the stars are not part of the event's
    // points.
    EXPECT_EQ(fill.points, 9);
    EXPECT_THAT(run.controller.paintedCells(), ::testing::ElementsAreArray(fill.cells));
    EXPECT_THAT(run.log, ElementsAre("filled 9 c0 +9", "colourDone", "pictureDone", "notify"));
}

// The fill order of the controller's picture and painted cells as they are now.
std::vector<int> referenceFill(const PaintController &c, int start)
{
    // Reads the painted cells as they are at the call, so it has to run before the fill it is
    // compared with; afterwards start is painted and the result would be empty.
    return testing::referenceFill(c.picture().frames.front().cells, c.painted(), c.width(), c.height(),
                                  start);
}

struct FillCase
{
    std::string name;
    int width;
    int height;
    int otherColourPercent; // cells that are not colour 0
};

// googletest finds this by argument-dependent lookup and uses it to print the parameter when a
// case fails.
void PrintTo(const FillCase &fc, std::ostream *os)
{
    *os << fc.name << " (" << fc.width << " x " << fc.height << ")";
}

class BucketFillOrder : public ::testing::TestWithParam<FillCase>
{
};

// Grids around the widths where rows fill whole machine words, and the largest a picture may be
// (its centres are worked out in float), with walls of other colours, cells painted and marked
// wrong beforehand, and fills started from several cells.
TEST_P(BucketFillOrder, MatchesAPlainStackWalk)
{
    const FillCase &fc = GetParam();
    // Seeded from the size, so each case gets the same numbers on every run: 63 x 9 uses 63009.
    // Plain remainders are used because the output of the standard distributions differs between
    // libraries.
    std::mt19937 random(static_cast<unsigned>(fc.width * 1000 + fc.height));
    std::vector<std::string> rows(static_cast<std::size_t>(fc.height));
    for (std::string &row : rows) {
        // A cell that is not colour 0 becomes colour 1, colour 2 or empty, in equal shares.
        for (int x = 0; x < fc.width; ++x)
            row += static_cast<int>(random() % 100) < fc.otherColourPercent ? "12."[random() % 3] : '0';
    }
    for (int round = 0; round < 3; ++round) {
        PaintRun run(makePicture(rows, 3));
        const int cells = fc.width * fc.height;
        const auto &target = run.controller.picture().frames.front().cells;
        // Some colour-0 cells painted and some marked wrong first.
        for (int k = 0; k < cells / 8; ++k) {
            const int cell = static_cast<int>(random() % static_cast<unsigned>(cells));
            if (target[static_cast<std::size_t>(cell)] == kEmptyCell)
                continue;
            // An even k selects the cell's own colour so that the tap paints it; an odd k selects
            // the next of the three so that the tap marks it. For a cell of colour 2 that is (2 +
            // 1) % 3 = 0.
            run.controller.select(k % 2 == 0 ? target[static_cast<std::size_t>(cell)]
                                             : (target[static_cast<std::size_t>(cell)] + 1) % 3);
            run.tap(cell);
        }
        int start = static_cast<int>(random() % static_cast<unsigned>(cells));
        // Steps on, wrapping at the end, to the next unpainted cell of colour 0. At least one has
        // to be left or the loop would not end.
        while (target[static_cast<std::size_t>(start)] != 0
               || run.controller.painted()[static_cast<std::size_t>(start)])
            start = (start + 1) % cells;
        const std::vector<int> expected = referenceFill(run.controller, start);
        // The colour's centres listed before the fill; the new ones must follow them.
        const int colourLen = run.controller.paintedLen()[0];
        // Drops the events of the preparing taps, so that the fill is the first one left.
        run.events.clear();
        run.controller.setTool(Tool::bucket);
        run.tap(start);

        SCOPED_TRACE(round);
        const auto &fill = std::get<BucketFilled>(run.events.front());
        ASSERT_THAT(std::vector<int>(fill.cells.begin(), fill.cells.end()), ElementsAreArray(expected));
        const auto &pts = run.controller.paintedPts()[0];
        for (std::size_t k = 0; k < expected.size(); ++k) {
            // Two floats per centre, after those already there: with 3 cells painted before, the
            // fill's second cell (k = 1) begins at 2 * (3 + 1) = 8.
            const std::size_t p = 2 * (static_cast<std::size_t>(colourLen) + k);
            // A centre is column and row plus a half: cell 70 in a grid 63 wide lies at (7.5,
            // 1.5).
            ASSERT_EQ(pts[p], static_cast<float>(expected[k] % fc.width) + 0.5f) << k;
            ASSERT_EQ(pts[p + 1], static_cast<float>(expected[k] / fc.width) + 0.5f) << k;
        }
        for (int cell : expected) {
            EXPECT_EQ(run.controller.painted()[static_cast<std::size_t>(cell)], 1);
            // Marks set beforehand inside the region must go when the fill paints over them.
            EXPECT_EQ(run.controller.wrongCells().count(cell), 0u);
        }
        // The mask holds 0 or 1, so its sum is the number of painted cells, and cellsDone() has to
        // agree after brush and bucket together.
        int painted = 0;
        for (std::uint8_t p : run.controller.painted())
            painted += p;
        EXPECT_EQ(painted, run.controller.cellsDone());
    }
}

// The empty first argument gives the suite no prefix. The percentages run from open grids (0) to
// ones broken into small regions (55).
INSTANTIATE_TEST_SUITE_P(, BucketFillOrder,
                         ::testing::Values(FillCase {"OneRow", 200, 1, 0}, FillCase {"OneColumn", 1, 150, 0},
                                           FillCase {"Width63", 63, 9, 10}, FillCase {"Width64", 64, 8, 10},
                                           FillCase {"Width65", 65, 7, 10}, FillCase {"Width129", 129, 6, 15},
                                           FillCase {"Open40", 40, 40, 5}, FillCase {"Maze31", 31, 31, 40},
                                           FillCase {"Islands32", 32, 32, 55},
                                           FillCase {"Largest", 512, 512, 2}),
                         [](const auto &param) { return param.param.name; });

TEST(PaintControllerTest, BucketTakesTheTappedColourAndStaysInItsRegion)
{
    // Colour 1 forms two regions split by colour 0; a cell of the left region is already a mistake.
    PaintRun run(makePicture({"11011", "11011", "00022"}, 3));
    run.tap(1); // wrong: marks cell 1
    run.controller.select(2);
    run.controller.setTool(Tool::bucket);
    const auto scoreBefore = run.controller.score();
    // Cell 5 is column 0 of row 1. Its colour 1 overrides the selected 2, and the column of colour
    // 0 keeps cells 3, 4, 8 and 9 out of the fill.
    run.tap(5);
    const auto &fill = std::get<BucketFilled>(run.events.back());
    EXPECT_EQ(fill.colour, 1);
    EXPECT_THAT(fill.cells, ::testing::UnorderedElementsAre(0, 1, 5, 6));
    EXPECT_EQ(run.controller.score(), scoreBefore + 4);
    // The fill selects the colour it painted, which still has its right-hand region to do, and
    // hands back the brush.
    EXPECT_EQ(run.controller.selected(), 1);
    EXPECT_EQ(run.controller.tool(), Tool::brush);
    EXPECT_EQ(run.controller.bucketsLeft(), 2);
    EXPECT_EQ(run.controller.mistakes(), 1);
    // Cell 1 was marked wrong; painting it in the fill took the mark away.
    EXPECT_THAT(run.controller.wrongCells(), IsEmpty());

    // A single isolated cell still uses up a fill and scores one point.
    PaintRun single(makePicture({"010"}, 2));
    single.controller.setTool(Tool::bucket);
    single.tap(1);
    EXPECT_EQ(single.controller.bucketsLeft(), 2);
    // One point for the cell and ten for finishing colour 1, which has no other cell.
    EXPECT_EQ(single.controller.score(), 1 + 10);
}

TEST(PaintControllerTest, ThreeFillsUseUpTheBucket)
{
    PaintRun run(makePicture({"0101010"}, 2));
    for (int cell : {0, 1, 2}) {
        // Needed on each pass, because the tool goes back to the brush after a fill.
        run.controller.setTool(Tool::bucket);
        run.tap(cell);
    }
    EXPECT_EQ(run.controller.bucketsLeft(), 0);
    run.log.clear();
    // With no fills left the request is ignored without a notification, and the brush stays.
    run.controller.setTool(Tool::bucket);
    EXPECT_EQ(run.controller.tool(), Tool::brush);
    EXPECT_THAT(run.log, IsEmpty());
}

TEST(PaintControllerTest, LargeFillAnimatesEveryKthCell)
{
    PaintRun run(makeFilledPicture(20, 15, 2)); // 300 cells
    run.controller.setTool(Tool::bucket);
    run.tap(137);
    const auto &fill = std::get<BucketFilled>(run.events.front());
    ASSERT_EQ(fill.cells.size(), 300u);
    const CellFxList &fx = run.controller.fx();
    // 300 cells give 100 animations, so every third filled cell has one: the last, fx[99], belongs
    // to fill.cells[297].
    ASSERT_EQ(fx.size(), 100u);
    for (std::size_t k = 0; k < fx.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(fx[k].cell, fill.cells[3 * k]);
        // Start times are on the controller's own clock, which has not moved since it was built.
        EXPECT_EQ(fx[k].startMs, 0);
        EXPECT_FALSE(fx[k].wrong);
    }
}

TEST(PaintControllerTest, AnimationsAreCappedAt128NewestKept)
{
    PaintRun run(makeFilledPicture(300, 1, 2));
    run.controller.strokeStart(0, 0);
    run.clock.advance(5);
    // Cell 0 was painted at 0 ms and this move paints cells 1 to 129 at 5 ms. That makes 130
    // animations, two over the cap, so those of cells 0 and 1 are dropped.
    run.controller.strokeMove(0.5, 0.5, 129.5, 0.5);
    const CellFxList &fx = run.controller.fx();
    ASSERT_EQ(fx.size(), 128u);
    EXPECT_EQ(fx.front().cell, 2);
    EXPECT_EQ(fx.back().cell, 129);
    EXPECT_EQ(fx.back().startMs, 5);

    // The painter drops finished ones; the order of the rest stays.
    run.controller.removeFxIf([](const CellFx &f) { return f.cell % 2 == 0; });
    // fx refers to the controller's own list and sees the removal: of cells 2 to 129 the 64 odd
    // ones remain, from 3 to 129.
    ASSERT_EQ(fx.size(), 64u);
    EXPECT_EQ(fx.front().cell, 3);
    EXPECT_EQ(fx.back().cell, 129);
}

TEST(PaintControllerTest, ColourDoneMovesTheSelectionToTheNextUnfinishedColour)
{
    PaintRun run(makePicture({"0123"}, 4));
    run.controller.select(2);
    run.tap(2);
    EXPECT_EQ(run.controller.selected(), 3);
    run.tap(3);
    EXPECT_EQ(run.controller.selected(), 0); // wraps round
    run.controller.select(1);
    run.tap(1);
    // After colour 1 the search passes 2 and 3, both finished, and wraps round to 0.
    EXPECT_EQ(run.controller.selected(), 0);
    run.tap(0);
    // Nothing left: the last colour stays selected.
    EXPECT_EQ(run.controller.selected(), 0);
    EXPECT_TRUE(run.controller.done());
}

TEST(PaintControllerTest, LastCellEventsThenOneNotification)
{
    PaintRun run(makePicture({"01"}, 2));
    run.controller.startTimer();
    run.tap(0);
    run.controller.select(1);
    run.log.clear();
    std::int64_t scoreAtPictureDone = -1;
    // Takes the place of PaintRun's own listener, so from here events reach the log but not
    // run.events.
    run.controller.setEventListener([&](const PaintEvent &event) {
        run.log.push_back(describe(event));
        // Reads the score from inside the event, to show that the bonuses are added before
        // pictureDone is sent and not after it.
        if (std::holds_alternative<PictureDone>(event))
            scoreAtPictureDone = run.controller.score();
    });
    run.tap(1);
    EXPECT_THAT(run.log, ElementsAre("painted 1 c1 +1", "colourDone", "pictureDone", "notify"));
    // Two cells, two colour bonuses, three stars.
    EXPECT_EQ(scoreAtPictureDone, 2 + 20 + 150);
    EXPECT_EQ(run.controller.score(), scoreAtPictureDone);
    EXPECT_EQ(run.controller.stars(), 3);

    // Done: strokes are ignored; the finder finds nothing.
    run.log.clear();
    // strokeStart() and strokeMove() are both tried, as each has to refuse by itself once the
    // picture is done.
    run.controller.strokeStart(0, 0);
    run.controller.strokeMove(0.5, 0.5, 1.5, 0.5);
    EXPECT_EQ(run.controller.findNext(0.5, 0.5), std::nullopt);
    EXPECT_THAT(run.log, IsEmpty());
}

struct StarCase
{
    // Elapsed time is in milliseconds and par in seconds, so 59'999 against a par of 60 is just
    // under par.
    std::int64_t elapsedMs;
    std::int64_t par;
    std::int64_t mistakes;
    int stars;
};

TEST(PaintControllerTest, StarRule)
{
    // Three stars need a time below par and at most 3 mistakes. One star takes both a time of at
    // least one and a half times par (90'000 for 60) and more than 10 mistakes; the rest get two.
    // With a par of 0 no time is below par, so even a faultless run gets two.
    const StarCase cases[] = {
        {59'999, 60, 0, 3},  {59'999, 60, 3, 3},  {59'999, 60, 4, 2},  {60'000, 60, 0, 2},
        {90'000, 60, 11, 1}, {90'000, 60, 10, 2}, {89'999, 60, 11, 2}, {500'000, 60, 40, 1},
        {0, 0, 0, 2},        {1, -5, 11, 1},
    };
    for (const StarCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.elapsedMs << " ms, par " << c.par << ", " << c.mistakes);
        EXPECT_EQ(PaintController::starsFor(c.elapsedMs, c.par, c.mistakes), c.stars);
    }
}

TEST(PaintControllerTest, FinishingAtParStopsTheTimerAndScoresTwoStars)
{
    PaintRun run(makePicture({"0"}, 1, 60));
    run.controller.startTimer();
    // Exactly at par, which no longer counts as below it.
    run.clock.advance(60'000);
    run.tap(0);
    EXPECT_TRUE(run.controller.done());
    EXPECT_EQ(run.controller.stars(), 2);
    // One cell, one finished colour at 10 and two stars at 50 each.
    EXPECT_EQ(run.controller.score(), 1 + 10 + 100);
    run.clock.advance(1'000);
    // A finished run cannot be timed again: the second that passed above is not counted and
    // starting the timer has no effect.
    run.controller.startTimer();
    EXPECT_EQ(run.controller.elapsedMs(), 60'000);
}

TEST(PaintControllerTest, FinderPicksTheNearestCellAndLowerIndexOnATie)
{
    PaintRun run(makePicture({"0110", "1111", "0110"}, 2));
    run.clock.advance(250);
    // (2, 1.5) is equally far from the four corner cells of colour 0; the lowest index wins.
    EXPECT_EQ(run.controller.findNext(2.0, 1.5), 0);
    EXPECT_EQ(run.controller.finderCell(), 0);
    EXPECT_EQ(run.controller.finderAtMs(), 250);
    // Cell 11 has its centre at (3.5, 2.5), nearest to this point.
    EXPECT_EQ(run.controller.findNext(3.9, 2.9), 11);
    // Each of the two successful searches notified once.
    EXPECT_EQ(run.notifications(), 2);
    // Painting the found cell clears the finder.
    run.tap(11);
    EXPECT_EQ(run.controller.finderCell(), std::nullopt);

    run.controller.select(1);
    run.controller.setTool(Tool::bucket);
    run.controller.findNext(0.0, 0.0);
    // Another tie: the centres of cell 1 (1.5, 0.5) and cell 4 (0.5, 1.5) are equally far from the
    // origin, and the lower index is taken.
    EXPECT_EQ(run.controller.finderCell(), 1);
    // The fill starts at cell 2 but reaches cell 1, which is enough to clear the finder.
    run.tap(2);
    EXPECT_EQ(run.controller.finderCell(), std::nullopt);
    EXPECT_EQ(run.controller.selected(), 0); // colour 1 is finished
    run.controller.select(1);
    run.log.clear();
    // Colour 1 has no unpainted cell, so there is nothing to find and nobody is notified.
    EXPECT_EQ(run.controller.findNext(0.5, 0.5), std::nullopt);
    EXPECT_THAT(run.log, IsEmpty());
}

TEST(PaintControllerTest, PaintedPointsAndCellsInPaintOrder)
{
    PaintRun run(makePicture({"010", "101"}, 2));
    run.controller.select(1);
    run.tap(5);
    run.controller.select(0);
    run.tap(2);
    run.tap(0);
    EXPECT_EQ(run.controller.paintedLen()[0], 2);
    // Centres stand in the order painted, cell 2 before cell 0, and the place of the unpainted
    // cell 4 is still zero.
    EXPECT_THAT(run.controller.paintedPts()[0], ElementsAre(2.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f));
    EXPECT_THAT(run.controller.paintedPts()[1], ElementsAre(2.5f, 1.5f, 0.0f, 0.0f, 0.0f, 0.0f));
    // One list across all colours, in the order of the taps.
    EXPECT_THAT(run.controller.paintedCells(), ElementsAre(5, 2, 0));
    EXPECT_THAT(run.controller.doneByColour(), ElementsAre(2, 1));
    const auto points = run.controller.targetPointsByColour();
    // The target points cover all cells of a colour in reading order, painted or not: cells 0, 2
    // and 4 here.
    EXPECT_THAT(points[0], ElementsAre(0.5f, 0.5f, 2.5f, 0.5f, 1.5f, 1.5f));
    EXPECT_THAT(points[1], ElementsAre(1.5f, 0.5f, 0.5f, 1.5f, 2.5f, 1.5f));
}

TEST(PaintControllerTest, ListenersCanLeaveDuringANotification)
{
    PaintRun run(makePicture({"0000"}, 1));
    int first = 0;
    int second = 0;
    PaintController::ListenerToken token = 0;
    // The lambda holds token by reference, so by the first notification it sees the value assigned
    // here and not the 0 it was declared with.
    token = run.controller.addListener([&] {
        ++first;
        run.controller.removeListener(token);
    });
    run.controller.addListener([&] { ++second; });
    run.tap(0);
    run.tap(1);
    EXPECT_EQ(first, 1);
    // The second listener is reached in the very round in which the first removes itself, and
    // again after the second tap.
    EXPECT_EQ(second, 2);

    run.controller.dispose();
    // After dispose() the listeners are gone, so the tap cannot raise the count.
    run.tap(2);
    EXPECT_EQ(second, 2);
    EXPECT_FALSE(run.controller.hasEventListener());
}

TEST(PaintControllerTest, ClocksAndTimer)
{
    PaintRun run(makePicture({"00"}, 1));
    run.clock.advance(100);
    EXPECT_EQ(run.controller.clockMs(), 100);
    EXPECT_EQ(run.controller.elapsedMs(), 0);
    run.controller.startTimer();
    run.clock.advance(400);
    run.controller.pauseTimer();
    run.clock.advance(1'000);
    EXPECT_EQ(run.controller.elapsedMs(), 400);
    // 100 + 400 + 1'000: clockMs() runs from construction whether or not the timer does, while
    // elapsedMs() holds only the 400 between start and pause.
    EXPECT_EQ(run.controller.clockMs(), 1'500);
    run.controller.dispose();
    run.clock.advance(1'000);
    // dispose() freezes this clock as well.
    EXPECT_EQ(run.controller.clockMs(), 1'500);
}

// The counters only count with consent on and an attempt under way; their rows then show which
// calls the controller made and, through each row's stage, in which order.
class CountedRun
{
public:
    explicit CountedRun(std::shared_ptr<const PixPicture> picture)
        : counters(owner()), controller(counters, std::move(picture), nullptr, clock)
    {
        counters.setConsent(true);
        counters.open("picture-cat-02");
        counters.start();
        // Throws away any rows that opening and starting the attempt produced, so a test sees only
        // what the controller reports.
        counters.drain();
    }

    // "measure stage control=value" per row, oldest first; empties the table.
    std::vector<std::string> rows()
    {
        std::vector<std::string> out;
        for (const auto &row : counters.drain())
            out.push_back(row["measure"].get<std::string>() + " " + row["stage"].get<std::string>() + " "
                          + row["control"].get<std::string>() + "="
                          + std::to_string(row["value"].get<int>()));
        return out;
    }

    // The order matters: owner() takes the clock's address while counters is being built, and the
    // controller needs both.
    ManualClock clock {0};
    GameplayCounters counters;
    PaintController controller;

private:
    CountersOwner owner()
    {
        CountersOwner o;
        o.clock = &clock;
        // A fixed day keeps the counters independent of the date on which the tests run.
        o.today = [] { return std::string("2026-03-07"); };
        return o;
    }
};

TEST(PaintControllerTest, CountersSeeEachControl)
{
    CountedRun run(makePicture({"0101"}, 2));
    PaintController &c = run.controller;
    c.strokeMove(NAN, 0, 1, 1); // ignored before anything is reported
    // A move with a coordinate that is not a number does not even count as the player's first
    // action.
    EXPECT_THAT(run.rows(), IsEmpty());
    c.strokeMove(-5, -5, -4, -4); // misses the grid, still an input
    EXPECT_THAT(run.rows(), ElementsAre("first_action acted none=1"));

    c.findNext(0, 0);
    c.select(1);
    c.select(1);
    c.setTool(Tool::eraser);
    c.setTool(Tool::eraser);
    c.setTool(Tool::bucket);
    c.strokeStart(-1, -1);
    c.setTool(Tool::bucket);
    c.setTool(Tool::eraser);
    c.strokeStart(9, 9);
    // Rows stand in the order of first use. Asking for a tool already in hand counts as brush,
    // which happens once with the eraser and once with the bucket. A stroke counts for the tool in
    // hand even off the grid, so erase has two choices and one stroke, and fill one of each. The
    // repeated select(1) is not counted.
    EXPECT_THAT(run.rows(),
                ElementsAre("control_use acted help=1", "control_use acted colour=1",
                            "control_use acted erase=3", "control_use acted brush=2",
                            "control_use acted fill=2"));
}

TEST(PaintControllerTest, CountersHearProgressThenCompleteOnTheLastCell)
{
    CountedRun run(makePicture({"0"}, 1));
    run.controller.strokeStart(0, 0);
    // Reported out of order, complete would be refused before any progress.
    EXPECT_THAT(run.rows(),
                ElementsAre("first_action acted none=1", "control_use acted draw=1",
                            "progress progressed none=1", "activity_complete completed none=1"));
    // On a finished picture neither a start nor a move is counted as input.
    run.controller.strokeStart(0, 0);
    run.controller.strokeMove(0.5, 0.5, 0.7, 0.7);
    EXPECT_THAT(run.rows(), IsEmpty());
}

// ---- saved runs ----

TEST(PaintControllerTest, ToProgressCarriesTheRun)
{
    PaintRun run(makePicture({"01", "10"}, 2));
    run.controller.startTimer();
    run.tap(0);
    run.tap(1); // wrong
    run.clock.advance(750);
    const PictureProgress p = run.controller.toProgress(2.5, -10.0, 4.0);
    EXPECT_THAT(p.painted, ElementsAre(1, 0, 0, 0));
    // Cell 1 carries the colour put on it, 0, which is why "no mark" needs a value outside the
    // palette.
    EXPECT_THAT(p.wrong, ElementsAre(255, 0, 255, 255));
    EXPECT_EQ(p.score, 1);
    // The wrong tap came after the correct one and reset the combo.
    EXPECT_EQ(p.combo, 0);
    EXPECT_EQ(p.mistakes, 1);
    EXPECT_EQ(p.bucketsLeft, 3);
    EXPECT_EQ(p.selected, 0);
    EXPECT_EQ(p.cellsDone, 1);
    EXPECT_EQ(p.cellCount, 4);
    EXPECT_EQ(p.elapsedMs, 750);
    EXPECT_EQ(p.viewScale, 2.5);
    EXPECT_EQ(p.viewOffsetX, -10.0);
    EXPECT_EQ(p.viewOffsetY, 4.0);
    EXPECT_EQ(p.fingerprint, run.controller.fingerprint());
    EXPECT_EQ(p.runId, run.controller.runId());
    EXPECT_FALSE(p.finishedRunId);
    EXPECT_FALSE(p.bestTimeMs);
    // Without view arguments the fields stay unset, so a reader can tell a missing view from one
    // at scale 0.
    EXPECT_EQ(run.controller.toProgress().viewScale, std::nullopt);
}

TEST(PaintControllerTest, RestoreTakesOverTheRun)
{
    const auto picture = makePicture({"0102", "2110"}, 3);
    PaintRun first(picture);
    first.controller.startTimer();
    first.clock.advance(5'000);
    for (int cell : {6, 2, 0}) // colour 0 taps; 6 is colour 1, so a mistake
        first.tap(cell);
    first.controller.select(2);
    first.tap(7); // wrong, colour 2 over colour 0
    PictureProgress saved = first.controller.toProgress();
    saved.fingerprint.reset(); // a record without a fingerprint is accepted

    PaintRun second(picture, &saved);
    const PaintController &c = second.controller;
    EXPECT_EQ(c.runId(), first.controller.runId());
    EXPECT_EQ(c.painted(), first.controller.painted());
    EXPECT_EQ(c.wrong(), first.controller.wrong());
    EXPECT_EQ(c.wrongCells(), (std::set<int> {6, 7}));
    // The first run changed its marks twice, but the restored set counts as a single change.
    EXPECT_EQ(c.wrongRevision(), 1);
    EXPECT_EQ(c.score(), first.controller.score());
    EXPECT_EQ(c.mistakes(), 2);
    EXPECT_EQ(c.cellsDone(), 2);
    EXPECT_EQ(c.selected(), 2);
    EXPECT_FALSE(c.done());
    // Restored cells come in index order.
    EXPECT_THAT(c.paintedCells(), ElementsAre(0, 2));
    // The first run painted cell 2 before cell 0. That order is not in the record, which holds one
    // byte per cell, so the centres follow the index too.
    EXPECT_EQ(c.paintedLen()[0], 2);
    EXPECT_THAT(c.paintedPts()[0], ElementsAre(0.5f, 0.5f, 2.5f, 0.5f, 0.0f, 0.0f));
    // Playing time carries over and grows only once the timer runs.
    EXPECT_EQ(c.elapsedMs(), 5'000);
    second.clock.advance(300);
    EXPECT_EQ(c.elapsedMs(), 5'000);
    second.controller.startTimer();
    second.clock.advance(300);
    EXPECT_EQ(c.elapsedMs(), 5'300);
}

TEST(PaintControllerTest, RestoreMovesPastAFinishedColourAndFinishesADoneRun)
{
    const auto picture = makePicture({"001"}, 2);
    PaintRun run(picture);
    run.tap(0);
    run.tap(1);
    PictureProgress saved = run.controller.toProgress();
    // Points the record at colour 0, whose two cells are both painted; restoring must move on to
    // colour 1.
    saved.selected = 0;
    EXPECT_EQ(PaintRun(picture, &saved).controller.selected(), 1);

    run.tap(2);
    PictureProgress done = run.controller.toProgress();
    // 200 seconds and 11 mistakes are written into the record, and the single star expected below
    // shows that stars are worked out anew from them.
    done.elapsedMs = 200'000;
    done.mistakes = 11;
    PaintRun restored(picture, &done);
    EXPECT_TRUE(restored.controller.done());
    EXPECT_EQ(restored.controller.stars(), 1);
    EXPECT_EQ(restored.controller.score(), done.score); // no second star bonus
    restored.controller.startTimer();
    restored.clock.advance(1'000);
    // The timer does not start for a run restored as done, so the saved time stands.
    EXPECT_EQ(restored.controller.elapsedMs(), 200'000);
}

struct BadRecord
{
    const char *name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*spoil)(PictureProgress &);
    const char *message;
};

TEST(PaintControllerTest, RestoreRejectsRecordsThatDoNotFit)
{
    // Three messages for three stages: the record as a whole, then its single cells, then the
    // number of painted ones.
    const char *mismatch = "Saved painting does not match this picture";
    const char *invalidCell = "Saved painting has an invalid cell";
    const char *count = "Invalid painted cell count";
    // Picture "01." / "1.0" with three colours; the good record has cell 0 painted.
    const BadRecord cases[] = {
        {"shortPainted", [](PictureProgress &p) { p.painted.pop_back(); }, mismatch},
        {"longWrong", [](PictureProgress &p) { p.wrong.push_back(255); }, mismatch},
        {"cellCount", [](PictureProgress &p) { p.cellCount = 6; }, mismatch},
        {"fingerprint", [](PictureProgress &p) { p.fingerprint = "v1-0"; }, mismatch},
        {"selectedHigh", [](PictureProgress &p) { p.selected = 3; }, mismatch},
        {"selectedNegative", [](PictureProgress &p) { p.selected = -1; }, mismatch},
        {"bucketsFour", [](PictureProgress &p) { p.bucketsLeft = 4; }, mismatch},
        {"bucketsNegative", [](PictureProgress &p) { p.bucketsLeft = -1; }, mismatch},
        {"score", [](PictureProgress &p) { p.score = -1; }, mismatch},
        {"combo", [](PictureProgress &p) { p.combo = -1; }, mismatch},
        {"mistakes", [](PictureProgress &p) { p.mistakes = -1; }, mismatch},
        {"elapsed", [](PictureProgress &p) { p.elapsedMs = -1; }, mismatch},
        // The size checks come before the cell checks.
        {"mismatchFirst",
         [](PictureProgress &p) {
             // Two faults at once, a bucket count out of range and paint on an empty cell; the
             // message shows which check runs first.
             p.bucketsLeft = 4;
             p.painted[2] = 1;
         },
         mismatch},
        {"paintedTwo", [](PictureProgress &p) { p.painted[1] = 2; }, invalidCell},
        {"paintedEmpty",
         [](PictureProgress &p) {
             p.painted[2] = 1;
             // The count is raised along with the paint, so only the rule against painting an
             // empty cell can refuse this record.
             p.cellsDone = 2;
         },
         invalidCell},
        {"markOnEmpty", [](PictureProgress &p) { p.wrong[4] = 0; }, invalidCell},
        {"markOutsidePalette", [](PictureProgress &p) { p.wrong[1] = 3; }, invalidCell},
        {"markOnPainted", [](PictureProgress &p) { p.wrong[0] = 1; }, invalidCell},
        {"cellsDoneHigh", [](PictureProgress &p) { p.cellsDone = 2; }, count},
        {"cellsDoneLow", [](PictureProgress &p) { p.cellsDone = 0; }, count},
    };
    const auto picture = makePicture({"01.", "1.0"}, 3);
    PaintRun run(picture);
    run.tap(0);
    const PictureProgress good = run.controller.toProgress();
    const auto build = [&picture](const PictureProgress &record) {
        GameplayCounters counters;
        PaintController controller(counters, picture, &record);
    };
    // The untouched record has to load; otherwise the refusals below could have some other cause
    // than the spoiled field.
    ASSERT_NO_THROW(build(good));

    for (const BadRecord &c : cases) {
        SCOPED_TRACE(c.name);
        PictureProgress bad = good;
        c.spoil(bad);
        // Caught by hand instead of with EXPECT_THROW, because the text of the error is compared
        // as well.
        try {
            build(bad);
            ADD_FAILURE() << "accepted";
        } catch (const FormatError &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// The cell checks run sixteen cells at a time with a plain tail: a bad cell is found in the
// first block, in a later one and in the tail, and a good record with painted cells and marks
// spread over all of them comes back whole.
TEST(PaintControllerTest, RestoreChecksEveryCellOfALargerGrid)
{
    // 6 x 6; cells 3, 20 and 34 are empty, every other cell has a colour.
    const auto picture = makePicture({"012.12", "012012", "012012", "01.012", "012012", "0120.2"}, 3);
    PictureProgress good;
    {
        PaintRun run(picture);
        for (int cell : {0, 6, 12, 18, 24, 30}) // colour 0: blocks one, two and the tail
            run.tap(cell);
        run.controller.select(1);
        for (int cell : {2, 17, 33}) // colour 2 under colour 1: marks
            run.tap(cell);
        good = run.controller.toProgress();
    }
    {
        PaintRun restored(picture, &good);
        EXPECT_EQ(restored.controller.cellsDone(), 6);
        EXPECT_THAT(restored.controller.paintedCells(), ElementsAre(0, 6, 12, 18, 24, 30));
        EXPECT_EQ(restored.controller.wrongCells(), (std::set<int> {2, 17, 33}));
        // Colour 0 has 11 cells: six centres, then the unpainted rest cleared.
        std::vector<float> points = {0.5f, 0.5f, 0.5f, 1.5f, 0.5f, 2.5f, 0.5f, 3.5f, 0.5f, 4.5f, 0.5f, 5.5f};
        // 11 cells make 22 floats: the 12 above, then 10 zeros for the five cells still unpainted.
        points.resize(22, 0.0f);
        EXPECT_THAT(restored.controller.paintedPts()[0], ElementsAreArray(points));
    }
    struct Spoil
    {
        const char *name;
        int empty; // an empty cell of the block
        int coloured; // an unpainted, unmarked cell with a colour
        int painted; // a cell painted in the good record
    };
    const Spoil blocks[] = {{"first block", 3, 4, 6}, {"second block", 20, 21, 18}, {"tail", 34, 35, 30}};
    for (const Spoil &b : blocks) {
        SCOPED_TRACE(b.name);
        // The ways a single cell can be bad: a painted value other than 0 or 1, paint on an empty
        // cell, a mark on an empty cell, a mark beyond the palette and a mark on a painted cell.
        // They capture b, hence std::function.
        const std::vector<std::function<void(PictureProgress &)>> spoils = {
            [&b](PictureProgress &p) { p.painted[static_cast<std::size_t>(b.painted)] = 2; },
            [&b](PictureProgress &p) {
                p.painted[static_cast<std::size_t>(b.empty)] = 1;
                ++p.cellsDone;
            },
            [&b](PictureProgress &p) { p.wrong[static_cast<std::size_t>(b.empty)] = 0; },
            [&b](PictureProgress &p) { p.wrong[static_cast<std::size_t>(b.coloured)] = 3; },
            [&b](PictureProgress &p) { p.wrong[static_cast<std::size_t>(b.painted)] = 1; },
        };
        for (std::size_t k = 0; k < spoils.size(); ++k) {
            SCOPED_TRACE(k);
            PictureProgress bad = good;
            spoils[k](bad);
            GameplayCounters counters;
            EXPECT_THROW(
                {
                    try {
                        PaintController controller(counters, picture, &bad);
                    } catch (const FormatError &e) {
                        EXPECT_STREQ(e.what(), "Saved painting has an invalid cell");
                        // Thrown on so that EXPECT_THROW sees it too; the inner catch is there
                        // only to check the text.
                        throw;
                    }
                },
                FormatError);
        }
        PictureProgress uncounted = good;
        // The paint is valid for this cell, but cellsDone still says 6 while 7 are painted, so the
        // count check has to refuse it.
        uncounted.painted[static_cast<std::size_t>(b.coloured)] = 1;
        GameplayCounters counters;
        EXPECT_THROW(PaintController(counters, picture, &uncounted), FormatError);
    }
}

// Rows of runs from one cell to a whole row, painted in runs as well, so that restoring meets
// every alignment of eight painted cells of one colour and every way of breaking one.
TEST(PaintControllerTest, RestoreListsThePaintedCellsInReadingOrderWithTheirCentres)
{
    constexpr int width = 45;
    constexpr int height = 12;
    std::mt19937 random(7);
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        // The first row may hold a single run across its whole width, the others runs of up to 12
        // cells; what sticks out past the width is cut off below.
        while (static_cast<int>(row.size()) < width)
            row.append(1 + random() % (y == 0 ? 45 : 12), "0123."[random() % 5]);
        rows.push_back(row.substr(0, width));
    }
    const auto picture = makePicture(rows, 4);
    const auto &target = picture->frames.front().cells;
    PictureProgress record;
    {
        PaintRun blank(picture);
        // A blank run supplies a record with the right sizes and fingerprint, so only the painted
        // cells have to be filled in.
        record = blank.controller.toProgress();
    }
    record.cellsDone = 0;
    for (std::size_t j = 0; j < target.size();) {
        // Stretches of 1 to 20 cells, painted three times in four, run on across row ends and
        // colour changes. Empty cells inside them are skipped, since painting one would make the
        // record invalid.
        const std::size_t run = 1 + random() % 20;
        const bool paint = random() % 4 != 0;
        for (std::size_t k = 0; k < run && j < target.size(); ++k, ++j) {
            if (paint && target[j] != kEmptyCell) {
                record.painted[j] = 1;
                ++record.cellsDone;
            }
        }
    }

    PaintRun restored(picture, &record);
    std::vector<int> order;
    std::vector<std::vector<float>> points(4);
    // Walks the cells in index order to build what is expected: one list of cells, and the centres
    // sorted by colour.
    for (int j = 0; j < width * height; ++j) {
        if (!record.painted[static_cast<std::size_t>(j)])
            continue;
        order.push_back(j);
        auto &colourPoints = points[target[static_cast<std::size_t>(j)]];
        colourPoints.push_back(static_cast<float>(j % width) + 0.5f);
        colourPoints.push_back(static_cast<float>(j / width) + 0.5f);
    }
    EXPECT_THAT(restored.controller.paintedCells(), ElementsAreArray(order));
    for (std::size_t c = 0; c < points.size(); ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(restored.controller.paintedLen()[c], static_cast<int>(points[c].size() / 2));
        // Padded with zeros to the full size of the colour's list, so the comparison also covers
        // the unused end.
        points[c].resize(restored.controller.paintedPts()[c].size(), 0.0f);
        EXPECT_THAT(restored.controller.paintedPts()[c], ElementsAreArray(points[c]));
    }
}

TEST(PaintControllerTest, RestoreAcceptsAnEmptyBucketAndAMarkOfTheLastColour)
{
    const auto picture = makePicture({"01", "22"}, 3);
    // Built by hand without a fingerprint; the lists and the cell count still have to match the
    // four cells.
    PictureProgress saved;
    saved.painted = {0, 0, 0, 0};
    // Colour 2 is the highest in a palette of three, the largest mark that is accepted. Cell 0
    // itself has colour 0, so the mark is a wrong one.
    saved.wrong = {2, 255, 255, 255};
    saved.cellCount = 4;
    saved.bucketsLeft = 0;
    PaintRun run(picture, &saved);
    EXPECT_EQ(run.controller.bucketsLeft(), 0);
    run.controller.setTool(Tool::bucket);
    EXPECT_EQ(run.controller.tool(), Tool::brush);
    EXPECT_EQ(run.controller.wrongCells(), std::set<int> {0});
}

TEST(PaintControllerTest, ChangedPaletteOrderChangesTheFingerprint)
{
    const auto picture = makePicture({"01"}, 2, 60, {"#112233", "#445566"});
    PaintRun run(picture);
    const PictureProgress saved = run.controller.toProgress();
    // Size and cells are the same, so only the palette order behind the fingerprint can cause the
    // refusal. Without it, cells painted in one colour would come back in the other.
    const auto swapped = makePicture({"01"}, 2, 60, {"#445566", "#112233"});
    const auto build = [&saved](std::shared_ptr<const PixPicture> other) {
        GameplayCounters counters;
        PaintController controller(counters, std::move(other), &saved);
    };
    EXPECT_THROW(build(swapped), FormatError);
}

} // namespace
} // namespace cellora
