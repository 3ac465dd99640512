/*
 * Scales an image to fit its item, centred over a white ground; setting a different image signals
 * the change and schedules a repaint, whose drawing callback holds its own copy of the image.
 */
#include "canvas/fitted_image.h"

#include "canvas/painter_node.h"

#include <algorithm>

namespace cellora {

FittedImage::FittedImage(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void FittedImage::setImage(const QImage &image)
{
    // Copies of one QImage share a cache key, so setting the same image again does nothing.
    if (image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    emit imageChanged();
    update();
}

QRectF FittedImage::fit(QSizeF image, QSizeF box)
{
    if (image.isEmpty() || box.isEmpty())
        return {};
    // An image of 200 by 100 in a box of 100 by 100 gives s = 0.5 and the rectangle (0, 25, 100,
    // 50).
    const double s = std::min(box.width() / image.width(), box.height() / image.height());
    const QSizeF size = image * s;
    return {(box.width() - size.width()) / 2, (box.height() - size.height()) / 2, size.width(), size.height()};
}

QSGNode *FittedImage::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    if (m_image.isNull()) {
        delete oldNode;
        return nullptr;
    }
    const QRectF target = fit(m_image.size(), size());
    return updatePainterNode(this, oldNode, [image = m_image, target](QPainter &p) {
        p.fillRect(target, Qt::white);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(target, image);
    });
}

} // namespace cellora
