// The painting benches' picture: side x side cells in blocks of block x block cycling through
// `colours` colours, so that no block touches another of its colour (colours = 1: one region
// covering the picture).
#pragma once

#include "pixfmt/picture.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace cellora::bench {

inline std::shared_ptr<const PixPicture> blockPicture(int side, int block, int colours)
{
    auto picture = std::make_shared<PixPicture>();
    picture->id = "bench";
    picture->title = "Bench";
    picture->par = 600;
    for (int c = 0; c < colours; ++c) {
        char entry[8];
        std::snprintf(entry, sizeof entry, "#%02x80%02x", (c * 4) & 0xff, (255 - c * 4) & 0xff);
        picture->palette.emplace_back(entry);
    }
    PixFrame frame {side, side, std::vector<std::uint8_t>(static_cast<std::size_t>(side) * side)};
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            frame.cells[static_cast<std::size_t>(y * side + x)]
                = static_cast<std::uint8_t>((x / block + y / block) % colours);
    }
    picture->frames.push_back(std::move(frame));
    return picture;
}

} // namespace cellora::bench
