/*
 * Feeds mouse, touch, pen, wheel and trackpad events to one set of gesture rules, with positions
 * in the item's own coordinates and times from one clock. Pointer events arrive at the item itself
 * or through the child filter, which sends those aimed at children on to the handlers here. The
 * mouse, touch and trackpad state kept here mirrors what the rules were told, so that a lost grab,
 * a lost focus, hiding, disabling or a change of window can end a gesture without a release event.
 */
#include "canvas/gesture_layer_item.h"

#include "canvas/qt_timing.h"

#include <QGuiApplication>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>

namespace cellora {

namespace {

// Pointer ids: touch points keep their own (non-negative) ids.
constexpr std::int64_t kMouseId = -1;
constexpr std::int64_t kTabletId = -2;

int buttonsOf(Qt::MouseButtons buttons)
{
    int bits = 0;
    if (buttons & Qt::LeftButton)
        bits |= primaryButton;
    if (buttons & Qt::RightButton)
        bits |= secondaryButton;
    if (buttons & Qt::MiddleButton)
        bits |= middleButton;
    // Without this bit, the left button held together with a side button would look like the left
    // button alone, and the rules would paint instead of pan.
    if (buttons & ~(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton))
        bits |= 8;
    return bits;
}

// An event without a device counts as a mouse. The kind matters to the rules: only a mouse pans by
// its buttons, and a stylus starts its stroke without the usual delay.
PointerKind kindOf(const QPointingDevice *device)
{
    if (!device)
        return PointerKind::mouse;
    switch (device->type()) {
    case QInputDevice::DeviceType::TouchScreen:
        return PointerKind::touch;
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush:
        return device->pointerType() == QPointingDevice::PointerType::Eraser ? PointerKind::invertedStylus
                                                                             : PointerKind::stylus;
    default:
        // A touchpad's clicks and drags move the cursor like a mouse.
        return PointerKind::mouse;
    }
}

bool isPointerEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

PaintGestureLayerItem::PaintGestureLayerItem(QQuickItem *parent)
    : QQuickItem(parent), m_rules(SteadyClock::instance(), QtTimerSource::instance())
{
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptTouchEvents(true);
    // The canvas underneath is clipped to the layer and gets no input of its own.
    setFiltersChildMouseEvents(true);
    setClip(true);
    m_rules.setCallbacks({[this] { emit strokeEnded(); }, [this] { emit viewSettled(); }});
}

PaintGestureLayerItem::~PaintGestureLayerItem()
{
    // The connected lambda uses members that are destroyed before QObject's own destructor would
    // drop the connection.
    QObject::disconnect(m_activeConnection);
}

std::int64_t PaintGestureLayerItem::now() const
{
    // The toolkit's event times come from different clocks for different devices; one clock
    // keeps the double-tap window honest across them.
    return SteadyClock::instance().nowMs();
}

// The scene position is used because an event from the child filter carries a local position that
// belongs to the child.
PointF PaintGestureLayerItem::local(const QPointF &scenePosition) const
{
    const QPointF p = mapFromScene(scenePosition);
    return {p.x(), p.y()};
}

bool PaintGestureLayerItem::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::NativeGesture:
        handleNativeGesture(static_cast<QNativeGestureEvent *>(event));
        return true;
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        handleTablet(static_cast<QTabletEvent *>(event));
        return true;
    case QEvent::TouchCancel:
        cancelPointers(PointerKind::touch);
        event->accept();
        return true;
    default:
        return QQuickItem::event(event);
    }
}

bool PaintGestureLayerItem::childMouseEventFilter(QQuickItem *, QEvent *event)
{
    // Every pointer event on the layer's area is the layer's, even over a child that wants it.
    if (!isPointerEvent(event->type()))
        return false;
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        touchEvent(static_cast<QTouchEvent *>(event));
        break;
    // A double click counts as one more press: with the mouse already down it becomes a move, and
    // the rules time double taps themselves.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        mousePressEvent(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseMove:
        mouseMoveEvent(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseButtonRelease:
        mouseReleaseEvent(static_cast<QMouseEvent *>(event));
        break;
    default:
        event->accept();
        QQuickItem::event(event);
        break;
    }
    return true;
}

// All mouse buttons together form one pointer: the first press is its down and the release of the
// last button its up. Left down, right down, right up, left up reaches the rules as down, move,
// move, up. The buttons of the first press decide between painting and panning, since the rules do
// not read them on a move.
void PaintGestureLayerItem::handleMouse(QMouseEvent *event)
{
    event->accept();
    const PointerRecord record {kMouseId, kindOf(event->pointingDevice()), buttonsOf(event->buttons()),
                                local(event->scenePosition()), now()};
    const bool pressed = event->buttons() != Qt::NoButton;
    if (!m_mouseDown) {
        // A button held during a move without a press seen here was pressed elsewhere and starts
        // nothing.
        if (pressed && event->type() != QEvent::MouseMove) {
            m_mouseDown = true;
            // Keeps a parent that filters its children's events, such as a Flickable, from taking
            // over the drag.
            setKeepMouseGrab(true);
            m_rules.pointerDown(record);
        }
        return;
    }
    if (pressed) {
        // A second button pressed or released during a drag is part of the same pointer.
        m_rules.pointerMove(record);
        return;
    }
    // The last button went up, or a move shows no button down at all: the release was lost
    // outside the window.
    m_mouseDown = false;
    setKeepMouseGrab(false);
    m_rules.pointerUp(record);
}

void PaintGestureLayerItem::mousePressEvent(QMouseEvent *event)
{
    handleMouse(event);
}

void PaintGestureLayerItem::mouseMoveEvent(QMouseEvent *event)
{
    handleMouse(event);
}

void PaintGestureLayerItem::mouseReleaseEvent(QMouseEvent *event)
{
    handleMouse(event);
}

void PaintGestureLayerItem::mouseUngrabEvent()
{
    cancelPointers(PointerKind::mouse);
}

void PaintGestureLayerItem::touchEvent(QTouchEvent *event)
{
    event->accept();
    for (const QEventPoint &point : event->points()) {
        const std::int64_t id = point.id();
        const PointerRecord record {id, PointerKind::touch, primaryButton, local(point.scenePosition()),
                                    now()};
        // The same press may come twice, directly and through the filter; the id is stored once,
        // and the rules turn the repeat into a move.
        const bool known = std::find(m_touches.begin(), m_touches.end(), id) != m_touches.end();
        switch (point.state()) {
        case QEventPoint::Pressed:
            if (!known)
                m_touches.push_back(id);
            m_rules.pointerDown(record);
            break;
        case QEventPoint::Updated:
            m_rules.pointerMove(record);
            break;
        case QEventPoint::Released:
            std::erase(m_touches, id);
            m_rules.pointerUp(record);
            break;
        default:
            break;
        }
    }
    setKeepTouchGrab(!m_touches.empty());
}

void PaintGestureLayerItem::touchUngrabEvent()
{
    cancelPointers(PointerKind::touch);
}

// The item keeps no pen state of its own; the rules' pointer list alone knows whether the pen is
// down. The button is always given as primary, since the rules read buttons only for a mouse.
void PaintGestureLayerItem::handleTablet(QTabletEvent *event)
{
    event->accept();
    const PointerRecord record {kTabletId, kindOf(event->pointingDevice()), primaryButton,
                                local(event->scenePosition()), now()};
    switch (event->type()) {
    case QEvent::TabletPress:
        m_rules.pointerDown(record);
        break;
    case QEvent::TabletMove:
        // A hovering pen is not down; the rules ignore pointers they do not know.
        m_rules.pointerMove(record);
        break;
    default:
        m_rules.pointerUp(record);
        break;
    }
}

// Ends the pointers of one family as cancelled, so that a tap still waiting for its stroke paints
// nothing. Kinds other than touch and mouse do nothing here.
void PaintGestureLayerItem::cancelPointers(PointerKind family)
{
    const auto cancel = [this](std::int64_t id) {
        PointerRecord record;
        record.id = id;
        record.timeMs = now();
        m_rules.pointerCancel(record);
    };
    if (family == PointerKind::touch) {
        // The list is emptied first, so a nested call finds nothing to cancel again. The newest
        // touch goes first, and a pinch then collapses as if its fingers were lifted.
        const std::vector<std::int64_t> touches = std::exchange(m_touches, {});
        for (auto it = touches.rbegin(); it != touches.rend(); ++it)
            cancel(*it);
        setKeepTouchGrab(false);
    } else if (family == PointerKind::mouse && m_mouseDown) {
        m_mouseDown = false;
        setKeepMouseGrab(false);
        cancel(kMouseId);
    }
}

// Pinch events and phased scrolling share one gesture in the rules. The totals restart only when
// neither is active, so a pinch that begins during a scroll carries on from the pan so far.
// Updates call this too, which covers a missing begin event.
void PaintGestureLayerItem::trackpadBegin(PointF at, bool fromWheel)
{
    if (!m_nativeGesture && !m_wheelGesture) {
        m_trackpadPan = {};
        m_trackpadScale = 1;
        m_rules.trackpadStart(at);
    }
    (fromWheel ? m_wheelGesture : m_nativeGesture) = true;
}

// The gesture ends with the last of its two sources: scroll begins, pinch begins, pinch ends,
// scroll ends gives one start and one end. An end without a begin is ignored.
void PaintGestureLayerItem::trackpadFinish(bool fromWheel)
{
    bool &active = fromWheel ? m_wheelGesture : m_nativeGesture;
    if (!active)
        return;
    active = false;
    if (!m_nativeGesture && !m_wheelGesture)
        m_rules.trackpadEnd();
}

void PaintGestureLayerItem::handleNativeGesture(QNativeGestureEvent *event)
{
    event->accept();
    const PointF at = local(event->scenePosition());
    switch (event->gestureType()) {
    case Qt::BeginNativeGesture:
        trackpadBegin(at, false);
        break;
    case Qt::ZoomNativeGesture:
        trackpadBegin(at, false);
        // Each event carries the change since the previous one; the rules take the running total.
        m_trackpadScale *= 1 + event->value();
        // Two events of 0.1 take the total from 1 to 1.1 and then to 1.21.
        m_rules.trackpadUpdate(at, m_trackpadPan, m_trackpadScale);
        break;
    case Qt::PanNativeGesture:
        trackpadBegin(at, false);
        m_trackpadPan = m_trackpadPan + PointF {event->delta().x(), event->delta().y()};
        m_rules.trackpadUpdate(at, m_trackpadPan, m_trackpadScale);
        break;
    case Qt::EndNativeGesture:
        trackpadFinish(false);
        break;
    default:
        break;
    }
}

void PaintGestureLayerItem::wheelEvent(QWheelEvent *event)
{
    event->accept();
    const PointF at = local(event->scenePosition());
    switch (event->phase()) {
    case Qt::NoScrollPhase: {
        // A mouse wheel: zoom about the pointer. Scrolling down (negative angle) zooms out.
        double deltaY = -event->pixelDelta().y();
        if (event->pixelDelta().isNull()) {
            const int lines = QGuiApplication::styleHints()->wheelScrollLines();
            // With 3 lines per notch, one notch down (angle -120) gives 120 / 120 * 3 * 20 = 60.
            deltaY = -event->angleDelta().y() / 120.0 * lines * kPixelsPerScrollLine;
        }
        m_rules.wheel(at, deltaY);
        break;
    }
    case Qt::ScrollBegin:
        trackpadBegin(at, true);
        break;
    case Qt::ScrollUpdate:
        // Two fingers scrolling on a trackpad move the picture with them.
        trackpadBegin(at, true);
        m_trackpadPan
            = m_trackpadPan + PointF {double(event->pixelDelta().x()), double(event->pixelDelta().y())};
        m_rules.trackpadUpdate(at, m_trackpadPan, m_trackpadScale);
        break;
    case Qt::ScrollEnd:
        trackpadFinish(true);
        break;
    case Qt::ScrollMomentum:
        // The system's coasting after the fingers lift: the view settles by its own spring.
        break;
    }
}

void PaintGestureLayerItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange)
        watchWindow(value.window);
    // Once hidden, disabled or moved to another window, the item can't count on receiving the
    // releases of what is down.
    if ((change == ItemVisibleHasChanged && !value.boolValue)
        || (change == ItemEnabledHasChanged && !value.boolValue) || change == ItemSceneChange)
        cancelEverything();
    QQuickItem::itemChange(change, value);
}

void PaintGestureLayerItem::watchWindow(QQuickWindow *window)
{
    // Otherwise the former window losing focus would still cancel gestures in the new one.
    QObject::disconnect(m_activeConnection);
    m_window = window;
    if (!window)
        return;
    // A window that loses focus mid-gesture may never send the matching releases.
    m_activeConnection = connect(window, &QWindow::activeChanged, this, [this] {
        if (m_window && !m_window->isActive())
            cancelEverything();
    });
}

void PaintGestureLayerItem::cancelEverything()
{
    if (m_mouseDown)
        setKeepMouseGrab(false);
    if (!m_touches.empty())
        setKeepTouchGrab(false);
    // The item's own state is cleared before the rules run, because cancelAll() may emit
    // strokeEnded and viewSettled, whose receivers then find no pointer down here.
    m_mouseDown = false;
    m_touches.clear();
    m_nativeGesture = m_wheelGesture = false;
    // This also ends a pen's stroke, which is not tracked here.
    m_rules.cancelAll();
}

} // namespace cellora
