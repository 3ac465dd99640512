/*
 * Turns a picture's palette into parallel lists of colours, greys and number colours, and its size
 * into line segments. The constructor runs the whole chain once: each grey is derived from its
 * colour, then each number colour from its grey. One palette index therefore addresses all three
 * lists.
 */
#include "game/grid_model.h"

#include "game/paint_controller.h"

#include <algorithm>
#include <cmath>

namespace cellora {

namespace {

double linear(std::uint32_t component)
{
    const double c = component / 255.0;
    // Components up to 10 take the straight branch, since 10 / 255 = 0.0392.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::uint32_t channel(double v)
{
    return static_cast<std::uint32_t>(std::round(std::clamp(v, 0.0, 255.0)));
}

} // namespace

GridModel::GridModel(const PixPicture &picture, const PaintController &controller)
    : m_width(picture.width()), m_height(picture.height())
{
    const int count = static_cast<int>(picture.palette.size());
    m_colours.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        m_colours.push_back(picture.argbAt(i));
    // Matches the palette indices only if the controller plays this same picture.
    m_targetPoints = controller.targetPointsByColour();

    m_greys.reserve(m_colours.size());
    for (std::uint32_t colour : m_colours)
        m_greys.push_back(greyFor(colour));
    m_numberColours.reserve(m_greys.size());
    for (std::uint32_t grey : m_greys)
        m_numberColours.push_back(numberColourFor(grey));
    m_gridLines = buildGridLines(m_width, m_height);
}

double GridModel::luminance(std::uint32_t colour)
{
    return 0.2126 * linear((colour >> 16) & 0xFFu) + 0.7152 * linear((colour >> 8) & 0xFFu)
        + 0.0722 * linear(colour & 0xFFu);
}

std::uint32_t GridModel::greyFor(std::uint32_t colour)
{
    const double l = luminance(colour);
    const double a = l >= 1.0 ? 1.0 : std::pow(l, 0.6);
    const double v = (0.62 * a + 0.3) * 255.0;
    // White gives 0.92 * 255 = 234.6, so level 235 with blue 239; black still gets about 77, never
    // full black.
    const std::uint32_t level = channel(v);
    return 0xFF000000u | level << 16 | level << 8 | channel(v + 4.0);
}

std::uint32_t GridModel::numberColourFor(std::uint32_t grey)
{
    // With greyFor's blue offset, levels from 160 up get dark ink.
    return luminance(grey) > 0.35 ? kDarkInk : kLightInk;
}

std::vector<float> GridModel::buildGridLines(int width, int height)
{
    std::vector<float> lines;
    lines.reserve(4 * static_cast<std::size_t>(width + height + 2));
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    // Inclusive bound adds the closing border: 3 x 2 cells need 4 + 3 segments, 28 floats.
    for (int x = 0; x <= width; ++x) {
        const auto fx = static_cast<float>(x);
        lines.insert(lines.end(), {fx, 0.0f, fx, h});
    }
    for (int y = 0; y <= height; ++y) {
        const auto fy = static_cast<float>(y);
        lines.insert(lines.end(), {0.0f, fy, w, fy});
    }
    return lines;
}

} // namespace cellora
