/*
 * Checks what the board needs to draw a picture: a grey and a number ink for each palette colour,
 * the cell centres per colour and the grid lines. The static helpers are tested with fixed numbers
 * first. The last test then builds a whole model from a picture and its controller and expects the
 * same values in palette order.
 */
#include "game/grid_model.h"

#include "game/paint_controller.h"
#include "test_pictures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace cellora {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct GreyCase
{
    std::uint32_t colour;
    std::uint32_t grey;
    std::uint32_t ink;
};

// The blue channel is 4 above the other two in each expected grey, as in 4D4D51.
TEST(GridModelTest, GreysFollowTheColoursLightness)
{
    const GreyCase cases[] = {
        {0xFF000000u, 0xFF4D4D51u, GridModel::kLightInk}, // 76.5 rounds up to 77, blue 80.5 to 81
        {0xFFFFFFFFu, 0xFFEBEBEFu, GridModel::kDarkInk},  {0xFFFF0000u, 0xFF8B8B8Fu, GridModel::kLightInk},
        {0xFF00FF00u, 0xFFCECED2u, GridModel::kDarkInk},  {0xFF0000FFu, 0xFF6D6D71u, GridModel::kLightInk},
        {0x00000000u, 0xFF4D4D51u, GridModel::kLightInk}, // alpha plays no part
    };
    for (const GreyCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.colour);
        EXPECT_EQ(GridModel::greyFor(c.colour), c.grey);
        // The ink is chosen from the grey that the first helper returns, not from the picture
        // colour.
        EXPECT_EQ(GridModel::numberColourFor(c.grey), c.ink);
    }
}

TEST(GridModelTest, GridLinesOfOneCell)
{
    // Four floats make a line, x and y of its start and then of its end.
    EXPECT_THAT(GridModel::buildGridLines(1, 1),
                ElementsAre(0, 0, 0, 1, /**/ 1, 0, 1, 1, /**/ 0, 0, 1, 0, /**/ 0, 1, 1, 1));
}

TEST(GridModelTest, GridLinesVerticalsFirst)
{
    const std::vector<float> lines = GridModel::buildGridLines(3, 2);
    // Width + 1 verticals and height + 1 horizontals: 4 + 3 = 7 lines of four floats, 28 in all.
    ASSERT_EQ(lines.size(), 4u * (3 + 2 + 2));
    // Fourth vertical, x = 3, runs the full height.
    EXPECT_THAT(std::vector<float>(lines.begin() + 12, lines.begin() + 16), ElementsAre(3, 0, 3, 2));
    // Last horizontal, y = 2, runs the full width.
    EXPECT_THAT(std::vector<float>(lines.end() - 4, lines.end()), ElementsAre(0, 2, 3, 2));
}

TEST(GridModelTest, BuildsOneEntryPerPaletteColour)
{
    // Colour 2 has no cells in the first frame but still gets a grey, an ink and an empty point list.
    const auto picture = testing::makePicture({"0.", "10"}, 3, 60, {"#000000", "#ffffff", "#00FF00"});
    GameplayCounters counters;
    PaintController controller(counters, picture);
    const GridModel model(*picture, controller);
    EXPECT_EQ(model.width(), 2);
    EXPECT_EQ(model.height(), 2);
    EXPECT_THAT(model.colours(), ElementsAre(0xFF000000u, 0xFFFFFFFFu, 0xFF00FF00u));
    EXPECT_THAT(model.greys(), ElementsAre(0xFF4D4D51u, 0xFFEBEBEFu, 0xFFCECED2u));
    EXPECT_THAT(model.numberColours(),
                ElementsAre(GridModel::kLightInk, GridModel::kDarkInk, GridModel::kDarkInk));
    ASSERT_EQ(model.targetPoints().size(), 3u);
    // Cells (0, 0) and (1, 1) as x, y centres, in reading order.
    EXPECT_THAT(model.targetPoints()[0], ElementsAre(0.5f, 0.5f, 1.5f, 1.5f));
    EXPECT_THAT(model.targetPoints()[1], ElementsAre(0.5f, 1.5f));
    EXPECT_THAT(model.targetPoints()[2], IsEmpty());
    EXPECT_EQ(model.gridLines(), GridModel::buildGridLines(2, 2));
}

} // namespace
} // namespace cellora
