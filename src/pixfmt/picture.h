// The parsed picture: its palette, frames and the values derived from the first frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cellora {

// One frame of a picture: width x height cell bytes, row-major. A byte is a palette
// index 0..35, or 255 for an empty cell that belongs to no colour.
struct PixFrame
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> cells;
};

inline constexpr std::uint8_t kEmptyCell = 255;

// Immutable once built; only parsePix builds one.
struct PixPicture
{
    std::string id;
    std::string title;
    std::vector<std::string> palette; // entries exactly as written, "#RRGGBB" in either case
    std::vector<PixFrame> frames; // 1..240, all of the same size
    std::int64_t par = 0; // par time in whole seconds
    int fps = 0;

    // Derived from the first frame on each call (the frame that is painted).
    int cellCount() const;
    std::vector<int> cellsPerColour() const;
    // Palette entry `index` as opaque 0xAARRGGBB; `index` must be a valid palette index.
    std::uint32_t argbAt(int index) const;

    int width() const { return frames.front().width; }
    int height() const { return frames.front().height; }
};

} // namespace cellora
