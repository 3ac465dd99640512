/*
 * Prepares sprite masks for bilinear sampling and decides when a scene may write a frame's pixels
 * itself instead of drawing through QPainter. coverageBox reads the bordered layout that
 * paddedCoverage produces, and directTarget yields the kind of image that deviceClip then bounds.
 * Both painter functions apply the device pixel ratio after the painter's transform to reach image
 * pixels.
 */
#include "canvas/raster_ops.h"

#include <algorithm>
#include <cmath>

namespace cellora::raster {

std::vector<std::uint8_t> paddedCoverage(const QImage &atlas, QRect sprite)
{
    const QImage image = atlas.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kPaddedSide * kPaddedSide));
    for (int y = -1; y <= 64; ++y) {
        // Clamping row -1 to 0 and row 64 to 63 repeats the edges into the border; the sprite must
        // lie wholly inside the atlas.
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(sprite.top() + std::clamp(y, 0, 63)));
        for (int x = -1; x <= 64; ++x)
            out[static_cast<std::size_t>((y + 1) * kPaddedSide + x + 1)]
                = static_cast<std::uint8_t>(qAlpha(line[sprite.left() + std::clamp(x, 0, 63)]));
    }
    return out;
}

QRect coverageBox(const std::vector<std::uint8_t> &padded)
{
    // Stays null when nothing is covered. A covered texel at (0, 5) adds x -1..1 and y 4..6,
    // trimmed at the end to x 0..1.
    QRect box;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (padded[static_cast<std::size_t>((y + 1) * kPaddedSide + x + 1)])
                box |= QRect(x - 1, y - 1, 3, 3);
    return box & QRect(0, 0, 64, 64);
}

QImage *directTarget(QPainter &painter, QTransform *toDevice)
{
    QPaintDevice *device = painter.device();
    const QTransform base = painter.transform();
    if (!device || device->devType() != QInternal::Image || base.type() > QTransform::TxTranslate)
        return nullptr;
    auto *image = static_cast<QImage *>(device);
    const qreal ratio = image->devicePixelRatio();
    if ((image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32)
        || ratio < 1 || ratio != std::round(ratio) || painter.opacity() != 1.0)
        return nullptr;
    if (toDevice)
        *toDevice = base * QTransform::fromScale(ratio, ratio);
    return image;
}

QRegion deviceClip(QPainter &painter, const QImage &image)
{
    QRegion clip(image.rect());
    if (painter.hasClipping()) {
        const qreal ratio = image.devicePixelRatio();
        const QTransform toDevice = painter.transform() * QTransform::fromScale(ratio, ratio);
        // clipRegion() is in logical coordinates, so it is mapped before it meets the image's
        // rectangle.
        clip &= toDevice.map(painter.clipRegion());
    }
    return clip;
}

} // namespace cellora::raster
