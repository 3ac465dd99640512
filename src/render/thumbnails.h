// The catalogue's two thumbnails of a picture: the grey in which the painting grid shows each
// cell before it is painted, and the finished colours.
#pragma once

#include "pixfmt/picture.h"

#include <QImage>

namespace cellora {

inline constexpr int kThumbnailSide = 256;

struct Thumbnails
{
    QImage grey; // "thumb.png"
    QImage colour; // "thumb_colour.png"
};

// Both of the first frame, longest side at most 256 pixels, no smoothing: up to 256 cells on the
// longest side each cell is a square of 256 div that side pixels; a larger picture keeps one
// pixel per 256th of its longest side, taken from the cell under the pixel. Empty cells are
// transparent. The picture must be valid (as parsePix makes it).
Thumbnails makeThumbnails(const PixPicture &picture);

} // namespace cellora
