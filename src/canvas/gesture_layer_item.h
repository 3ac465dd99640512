// The Quick item over the painting canvas: turns the toolkit's mouse, touch, tablet, wheel and
// trackpad gesture events into pointer records for the gesture rules, and takes every one of
// them that lands on its area.
#pragma once

#include "canvas/gestures.h"

#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QNativeGestureEvent;
class QPointerEvent;
class QQuickWindow;
class QTabletEvent;

namespace cellora {

class PaintGestureLayerItem : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PaintGestureLayer)

public:
    // One notch of a mouse wheel (120 units of angle) scrolls this many logical pixels per
    // scroll line the system is set to (3 by default).
    static constexpr double kPixelsPerScrollLine = 20;

    explicit PaintGestureLayerItem(QQuickItem *parent = nullptr);
    ~PaintGestureLayerItem() override;

    // The controller and the view must outlive the item, or be unset (null) before they go.
    void setController(PaintController *controller) { m_rules.setController(controller); }
    void setView(ViewTransform *view) { m_rules.setView(view); }
    void setHaptics(Haptics &haptics) { m_rules.setHaptics(haptics); }
    const PaintGestureLayer &rules() const { return m_rules; }

signals:
    // A stroke that really began has ended; the paint screen saves.
    void strokeEnded();
    // The view came to rest after a pan, zoom or double tap; the paint screen saves.
    void viewSettled();

protected:
    bool event(QEvent *event) override;
    bool childMouseEventFilter(QQuickItem *item, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent *event) override;
    void touchUngrabEvent() override;
    void wheelEvent(QWheelEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void handleMouse(QMouseEvent *event);
    void handleTablet(QTabletEvent *event);
    void handleNativeGesture(QNativeGestureEvent *event);
    void cancelPointers(PointerKind family);
    void trackpadBegin(PointF at, bool fromWheel);
    void trackpadFinish(bool fromWheel);
    void watchWindow(QQuickWindow *window);
    void cancelEverything();
    PointF local(const QPointF &scenePosition) const;
    std::int64_t now() const;

    PaintGestureLayer m_rules;
    bool m_mouseDown = false;
    std::vector<std::int64_t> m_touches;
    // A trackpad gesture may come as pinch events, as phased scrolling, or both at once.
    bool m_nativeGesture = false;
    bool m_wheelGesture = false;
    PointF m_trackpadPan;
    double m_trackpadScale = 1;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_activeConnection;
};

} // namespace cellora
