/*
 * Turns one wheel event into a new contentX: scroll reads the list's geometry by property name,
 * sidewaysScroll computes the bounded position, and only a changed one is written back.
 */
#include "widgets/sideways_wheel.h"

#include <QVariant>

#include <algorithm>
#include <cstdlib>

namespace cellora {

SidewaysScroll sidewaysScroll(qreal contentX, qreal minX, qreal maxX, QPoint angleDelta, QPoint pixelDelta)
{
    const bool pixels = !pixelDelta.isNull();
    const QPoint delta = pixels ? pixelDelta : angleDelta;
    const int along = std::abs(delta.y()) >= std::abs(delta.x()) ? delta.y() : delta.x();
    // Dividing by 120.0 keeps parts of a notch: a delta of -30 gives -12.5, so contentX grows by
    // 12.5.
    const qreal step = pixels ? along : along / 120.0 * 50.0;
    // Content narrower than the view puts maxX below minX; std::clamp needs ordered bounds, so
    // std::max pins such a list at minX.
    const qreal to = std::clamp(contentX - step, minX, std::max(minX, maxX));
    return {to, to != contentX};
}

bool SidewaysWheel::scroll(QObject *flickable, QPoint angleDelta, QPoint pixelDelta) const
{
    if (!flickable)
        return false;
    const qreal contentX = flickable->property("contentX").toReal();
    const qreal originX = flickable->property("originX").toReal();
    const qreal leftMargin = flickable->property("leftMargin").toReal();
    const qreal rightMargin = flickable->property("rightMargin").toReal();
    const qreal contentWidth = flickable->property("contentWidth").toReal();
    const qreal width = flickable->property("width").toReal();
    // Both bounds count from originX, which a ListView can move away from 0.
    const qreal minX = originX - leftMargin;
    const qreal maxX = originX + contentWidth + rightMargin - width;
    const SidewaysScroll next = sidewaysScroll(contentX, minX, maxX, angleDelta, pixelDelta);
    if (next.moved)
        flickable->setProperty("contentX", next.x);
    return next.moved;
}

} // namespace cellora
