// A whole picture in its true colours, fitted and centred in a box, with the grid and the colour
// numbers over it while a reveal runs. The render data is made once per picture and may be read
// from the scene graph's thread.
#pragma once

#include "pixfmt/picture.h"

#include <QImage>
#include <QSizeF>

#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

namespace cellora {

struct Sprites;

struct PictureRender
{
    std::shared_ptr<const PixPicture> picture;
    std::vector<QRgb> colours; // per palette index, with its alpha
    std::vector<QImage> frames; // per frame, one texel per cell, empty cells transparent
    std::vector<float> gridLines; // x1, y1, x2, y2 in cell units

    static std::shared_ptr<const PictureRender> make(std::shared_ptr<const PixPicture> picture);
};

// The glyph atlas in the two inks of the numbers (dark #16101F and white); made once per Sprites.
struct NumberInks
{
    QImage dark;
    QImage light;

    static std::shared_ptr<const NumberInks> make(const Sprites &sprites);
};

// The frame an animation shows `elapsedMs` after it started.
int animationFrameAt(std::int64_t elapsedMs, int fps, int frameCount);

// Paints the picture into (0, 0, box). `frame` is clamped to the picture's frames; `reveal` is
// 0..1 (1: fully revealed, only the picture). Numbers need `inks` and more than 7 pixels per cell.
void paintPicture(QPainter &painter, QSizeF box, const PictureRender &render, int frame, double reveal,
                  const NumberInks *inks);

} // namespace cellora
