// The 384 x 384 atlas of the numbers 1 to 36 that the painting grid (in white) and numbered
// pages (in black) draw their colour numbers from.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

namespace cellora {

inline constexpr int kNumberAtlasSide = 384;
inline constexpr int kNumberCellSide = 64;

// The font of number n: `family` at `weight`, 46 pixels for 1 to 9 and 38 for 10 to 36, upright,
// not condensed, without hinting (the glyphs are scaled when drawn) and with greyscale edges.
// The bundled NotoSans and Roboto have tabular figures by default, which is what the numbers
// need: this Qt has no API for the "tnum" feature, and setting it would change nothing here.
QFont numberFont(const QString &family, int weight, int number);

// Number n at column (n - 1) mod 6, row (n - 1) div 6 of 64-pixel cells, its text box centred in
// its cell, in `colour` on transparent. Premultiplied ARGB; null when the image cannot be made.
QImage numberAtlas(const QString &family, int weight, const QColor &colour);

// The atlas cell of colour index g (0-based): number g + 1.
inline QRect numberCell(int colourIndex)
{
    return {kNumberCellSide * (colourIndex % 6), kNumberCellSide * (colourIndex / 6), kNumberCellSide,
            kNumberCellSide};
}

} // namespace cellora
