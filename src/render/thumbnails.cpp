/*
 * Builds two ARGB32 images of equal size from a picture's first frame. The palette is first turned
 * into two lookup tables, plain and grey; a single pass over the output pixels then reads each
 * pixel's cell index and looks it up in both.
 */
#include "render/thumbnails.h"

#include "common/errors.h"
#include "game/grid_model.h"

#include <algorithm>
#include <vector>

namespace cellora {

Thumbnails makeThumbnails(const PixPicture &picture)
{
    const int w = picture.width();
    const int h = picture.height();
    const int longest = std::max(w, h);
    // Whole-number scaling: 100 x 40 cells get factor 2 and become 200 x 80. When shrinking, 1000
    // x 3 would give a height of 0, so the lower bound of 1 keeps one row.
    const int width = longest <= kThumbnailSide ? w * (kThumbnailSide / longest) : std::max(1, w * kThumbnailSide / longest);
    const int height = longest <= kThumbnailSide ? h * (kThumbnailSide / longest) : std::max(1, h * kThumbnailSide / longest);

    std::vector<QRgb> colours;
    std::vector<QRgb> greys;
    for (std::size_t i = 0; i < picture.palette.size(); ++i) {
        colours.push_back(picture.argbAt(static_cast<int>(i)));
        greys.push_back(GridModel::greyFor(colours.back()));
    }

    Thumbnails thumbs {QImage(width, height, QImage::Format_ARGB32), QImage(width, height, QImage::Format_ARGB32)};
    if (thumbs.grey.isNull() || thumbs.colour.isNull())
        throw StateError("The picture could not be rendered.");
    const PixFrame &frame = picture.frames.front();
    for (int py = 0; py < height; ++py) {
        auto *grey = reinterpret_cast<QRgb *>(thumbs.grey.scanLine(py));
        auto *colour = reinterpret_cast<QRgb *>(thumbs.colour.scanLine(py));
        const auto row = static_cast<std::size_t>(py * h / height) * static_cast<std::size_t>(w);
        for (int px = 0; px < width; ++px) {
            const std::uint8_t cell = frame.cells[row + static_cast<std::size_t>(px * w / width)];
            grey[px] = cell == kEmptyCell ? 0u : greys[cell];
            colour[px] = cell == kEmptyCell ? 0u : colours[cell];
        }
    }
    return thumbs;
}

} // namespace cellora
