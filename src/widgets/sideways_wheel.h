// The mouse wheel over a list that scrolls sideways (a library row, the palette strip): the
// wheel scrolls what is under the pointer, so a vertical turn moves such a list sideways, and
// only a list that cannot move that way any more leaves the turn to the page around it.
#pragma once

#include <QObject>
#include <QPoint>
#include <QtQml/qqmlregistration.h>

namespace cellora {

// The content position after one wheel event: `pixelDelta` (a touchpad's) when it has any,
// else `angleDelta` (a wheel's eighths of a degree, 120 per notch) at 50 pixels per notch. The
// vertical part counts when it is the larger one: turning down moves the content towards its
// end. The result stays within [minX, maxX]. `moved` says whether the position changed.
struct SidewaysScroll
{
    qreal x;
    bool moved;
};
SidewaysScroll sidewaysScroll(qreal contentX, qreal minX, qreal maxX, QPoint angleDelta, QPoint pixelDelta);

class SidewaysWheel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit SidewaysWheel(QObject *parent = nullptr) : QObject(parent) { }

    // Scrolls `flickable` (a Flickable or ListView that moves sideways) for one wheel event;
    // true when it moved, so the event is used up, false to leave it to the page.
    Q_INVOKABLE bool scroll(QObject *flickable, QPoint angleDelta, QPoint pixelDelta) const;
};

} // namespace cellora
