/*
 * Paints the numbers 1 to 36 into one image, taking each number's font from numberFont and its
 * place from numberCell; the measuring and the drawing use that same font.
 */
#include "render/number_atlas.h"

#include <QFontMetricsF>
#include <QPainter>

namespace cellora {

QFont numberFont(const QString &family, int weight, int number)
{
    QFont font(family);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setStyle(QFont::StyleNormal);
    font.setStretch(QFont::Unstretched);
    font.setPixelSize(number <= 9 ? 46 : 38);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    font.setKerning(false);
    return font;
}

QImage numberAtlas(const QString &family, int weight, const QColor &colour)
{
    QImage atlas(kNumberAtlasSide, kNumberAtlasSide, QImage::Format_ARGB32_Premultiplied);
    if (atlas.isNull())
        return {};
    atlas.fill(Qt::transparent);
    QPainter painter(&atlas);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(colour);
    for (int n = 1; n <= 36; ++n) {
        const QFont font = numberFont(family, weight, n);
        // Measured against the atlas itself, so the widths match the resolution the text is
        // painted at.
        const QFontMetricsF metrics(font, &atlas);
        const QString text = QString::number(n);
        const QRect cell = numberCell(n - 1);
        // Number 36 has cell index 35, so its cell starts at (320, 320); text 40 wide starts at
        // 320 + (64 - 40) / 2 = 332.
        const double left = cell.x() + (kNumberCellSide - metrics.horizontalAdvance(text)) / 2;
        const double top = cell.y() + (kNumberCellSide - metrics.height()) / 2;
        painter.setFont(font);
        painter.drawText(QPointF(left, top + metrics.ascent()), text);
    }
    painter.end();
    return atlas;
}

} // namespace cellora
