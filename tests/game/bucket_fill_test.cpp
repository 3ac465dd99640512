#include "game/bucket_fill.h"

#include "fill_reference.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace cellora {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A grid from rows of digits (colours) and '.' (a cell that is some other colour, 9); '*' is a
// cell of colour 0 that is painted already.
struct Grid
{
    explicit Grid(const std::vector<std::string> &rows)
        : width(static_cast<int>(rows.front().size())), height(static_cast<int>(rows.size()))
    {
        for (const std::string &row : rows) {
            for (char c : row) {
                target.push_back(c == '.' ? 9 : c == '*' ? 0 : static_cast<std::uint8_t>(c - '0'));
                painted.push_back(c == '*' ? 1 : 0);
            }
        }
    }

    FillGrid view() { return {target, painted, width, height}; }

    // Fills from start with room for `room` cells; the lists keep only what the fill wrote.
    std::size_t fill(int start, std::size_t room)
    {
        order.assign(room, -1);
        centres.assign(2 * room, -1.0f);
        const std::size_t n = fillRegion(view(), start, order, centres);
        order.resize(n);
        centres.resize(2 * n);
        return n;
    }

    int width;
    int height;
    std::vector<std::uint8_t> target;
    std::vector<std::uint8_t> painted;
    std::vector<int> order;
    std::vector<float> centres;
};

TEST(BucketFillTest, WalksDepthFirstAndListsTheCentres)
{
    Grid grid({"000", "000", "000"});
    ASSERT_EQ(grid.fill(4, 9), 9u);
    EXPECT_THAT(grid.order, ElementsAre(4, 7, 8, 6, 1, 2, 0, 5, 3));
    EXPECT_THAT(grid.centres,
                ElementsAre(1.5f, 1.5f, 1.5f, 2.5f, 2.5f, 2.5f, 0.5f, 2.5f, 1.5f, 0.5f, 2.5f, 0.5f, 0.5f,
                            0.5f, 2.5f, 1.5f, 0.5f, 1.5f));
    EXPECT_THAT(grid.painted, ::testing::Each(1));
}

// The region stops at other colours and at painted cells, joins only through edges (not
// corners), and cells outside it keep their bytes.
TEST(BucketFillTest, TakesOnlyTheJoinedUnpaintedCellsOfTheColour)
{
    Grid grid({"00.1", "0*.0", ".0..", "00.0"});
    const std::vector<std::uint8_t> before = grid.painted;
    ASSERT_EQ(grid.fill(0, 16), 3u);
    EXPECT_THAT(grid.order, ElementsAre(0, 4, 1));
    std::vector<std::uint8_t> expected = before;
    for (int cell : {0, 1, 4})
        expected[static_cast<std::size_t>(cell)] = 1;
    EXPECT_EQ(grid.painted, expected);
}

TEST(BucketFillTest, APaintedStartTakesNothing)
{
    Grid grid({"0*0"});
    EXPECT_EQ(grid.fill(1, 3), 0u);
    EXPECT_THAT(grid.painted, ElementsAre(0, 1, 0));
}

TEST(BucketFillTest, EdgesOfTheGridStopTheWalk)
{
    struct Case
    {
        std::vector<std::string> rows;
        int start;
    };
    for (const Case &c : {Case {{"0"}, 0}, Case {{"0000000"}, 3}, Case {{"0", "0", "0", "0"}, 0},
                          Case {{"0000", "0000"}, 7}}) {
        Grid grid(c.rows);
        SCOPED_TRACE(c.rows.size());
        const std::vector<int> expected
            = testing::referenceFill(grid.target, grid.painted, grid.width, grid.height, c.start);
        grid.fill(c.start, grid.target.size());
        EXPECT_THAT(grid.order, ElementsAreArray(expected));
        EXPECT_THAT(grid.painted, ::testing::Each(1));
    }
}

// Lists with room for just the region are enough, whatever its shape; one cell less is refused
// before anything is written past the lists.
TEST(BucketFillTest, ListsNeedRoomForTheRegionAndNoMore)
{
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::string> rows(17, std::string(23, '0'));
        for (std::string &row : rows) {
            for (char &c : row)
                c = random() % 100 < 30 ? '.' : '0';
        }
        rows[8][11] = '0';
        const int start = 8 * 23 + 11;
        Grid exact(rows);
        const std::size_t region
            = testing::referenceFill(exact.target, exact.painted, exact.width, exact.height, start).size();
        SCOPED_TRACE(round);
        EXPECT_EQ(exact.fill(start, region), region);

        Grid tight(rows);
        // One guard entry past each list, which the fill is not given.
        std::vector<int> order(region, -1);
        std::vector<float> centres(2 * region, -1.0f);
        EXPECT_THROW(fillRegion(tight.view(), start, std::span(order).first(region - 1),
                                std::span(centres).first(2 * (region - 1))),
                     std::length_error);
        EXPECT_EQ(order.back(), -1);
        EXPECT_EQ(centres[2 * region - 2], -1.0f);
        EXPECT_EQ(centres.back(), -1.0f);
    }
}

TEST(BucketFillTest, RefusesAGridThatDoesNotMatchAndAStartOutsideIt)
{
    Grid grid({"00", "00"});
    std::vector<int> order(4);
    std::vector<float> centres(8);
    for (int start : {-1, 4})
        EXPECT_THROW(fillRegion(grid.view(), start, order, centres), std::out_of_range) << start;
    FillGrid wrongSize = grid.view();
    wrongSize.width = 3;
    EXPECT_THROW(fillRegion(wrongSize, 0, order, centres), std::invalid_argument);
    FillGrid shortMask = grid.view();
    shortMask.painted = shortMask.painted.first(3);
    EXPECT_THROW(fillRegion(shortMask, 0, order, centres), std::invalid_argument);
    EXPECT_THAT(grid.painted, ::testing::Each(0));
}

} // namespace
} // namespace cellora
