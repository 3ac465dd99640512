// Render data of one picture for the painting canvas: real colours, the greys of unpainted
// cells, number colours, cell centres per colour and the grid segments. Built once, never changed.
#pragma once

#include "pixfmt/picture.h"

#include <cstdint>
#include <vector>

namespace cellora {

class PaintController;

class GridModel
{
public:
    static constexpr std::uint32_t kDarkInk = 0xCC16101Fu;
    static constexpr std::uint32_t kLightInk = 0xD9FFFFFFu;

    // Asks the controller once for its target points.
    GridModel(const PixPicture &picture, const PaintController &controller);

    // The grey (0xAARRGGBB) in which unpainted cells of `colour` are shown: its lightness
    // follows the colour's, with a slight blue cast.
    static std::uint32_t greyFor(std::uint32_t colour);
    // Relative luminance (WCAG 2.0) of an ARGB colour; alpha is ignored.
    static double luminance(std::uint32_t colour);
    // Dark ink on light greys, white on dark ones.
    static std::uint32_t numberColourFor(std::uint32_t grey);
    // width + 1 vertical then height + 1 horizontal segments, each x1, y1, x2, y2 in cell units.
    static std::vector<float> buildGridLines(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    const std::vector<std::uint32_t> &colours() const { return m_colours; }
    const std::vector<std::uint32_t> &greys() const { return m_greys; }
    const std::vector<std::uint32_t> &numberColours() const { return m_numberColours; }
    const std::vector<std::vector<float>> &targetPoints() const { return m_targetPoints; }
    const std::vector<float> &gridLines() const { return m_gridLines; }

private:
    int m_width;
    int m_height;
    std::vector<std::uint32_t> m_colours;
    std::vector<std::uint32_t> m_greys;
    std::vector<std::uint32_t> m_numberColours;
    std::vector<std::vector<float>> m_targetPoints;
    std::vector<float> m_gridLines;
};

} // namespace cellora
