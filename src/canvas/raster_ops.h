// Small pieces shared by the scenes that draw straight into raster frames.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QTransform>

#include <cstdint>
#include <vector>

namespace cellora::raster {

// x / 255 rounded, for 0 <= x <= 255 * 255 * 2.
inline int div255(int x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// The four bytes of a premultiplied pixel times a / 255, two at a time.
inline QRgb byteMul(QRgb x, int a)
{
    std::uint32_t t = (x & 0xFF00FFu) * static_cast<std::uint32_t>(a);
    t = (t + ((t >> 8) & 0xFF00FFu) + 0x800080u) >> 8;
    t &= 0xFF00FFu;
    x = ((x >> 8) & 0xFF00FFu) * static_cast<std::uint32_t>(a);
    x = x + ((x >> 8) & 0xFF00FFu) + 0x800080u;
    x &= 0xFF00FF00u;
    return x | t;
}

// A premultiplied pixel drawn over another.
inline QRgb over(QRgb source, QRgb destination)
{
    return source + byteMul(destination, 255 - static_cast<int>(qAlpha(source)));
}

// The pixels of an image for writing, row by row, in coordinates whose origin is `origin` of the
// image; found once, without QImage's checks on every row. The image must not be copied or
// shared while the rows are used.
class Rows
{
public:
    explicit Rows(QImage &image, QPoint origin = {})
        : m_bits(image.bits()), m_stride(image.bytesPerLine()), m_origin(origin)
    {
    }
    // The row at y, indexed by x.
    QRgb *operator()(int y) const
    {
        return reinterpret_cast<QRgb *>(m_bits + (y - m_origin.y()) * m_stride) - m_origin.x();
    }

private:
    uchar *m_bits;
    qsizetype m_stride;
    QPoint m_origin;
};

// The side of a 64 x 64 sprite with a border of one texel on each side.
constexpr int kPaddedSide = 66;

// The coverage (alpha) of the 64 x 64 `sprite` of `atlas`, with its edge texels repeated in a
// border, so that bilinear sampling anywhere from -1 to 64 needs no bounds checks and gives
// what clamping to the sprite would. Row-major, kPaddedSide bytes a row.
std::vector<std::uint8_t> paddedCoverage(const QImage &atlas, QRect sprite);

// The texels of a padded sprite with coverage and one around them (where sampling between a
// covered texel and its neighbour still gives some), within the sprite's 64 x 64.
QRect coverageBox(const std::vector<std::uint8_t> &padded);

// The frame image when the painter draws into a raster image of a format these scenes write, at
// a whole device pixel ratio, fully opaque, with a translation at most; otherwise null.
// `toDevice`, when given, gets the map from the painter's coordinates to the image's pixels
// (the translation, then the ratio's scale).
QImage *directTarget(QPainter &painter, QTransform *toDevice = nullptr);

// The painter's clip in the image's pixels (the whole image when it has none). Exact when the
// painter's transform is a translation by whole device pixels.
QRegion deviceClip(QPainter &painter, const QImage &image);

} // namespace cellora::raster
