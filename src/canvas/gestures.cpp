/*
 * Decides what pointers and trackpad input mean: one pointer paints, a second one or a mouse
 * button other than the primary pans and zooms, and a quick second tap toggles the zoom. Pointers
 * that are down stand in m_pointers in order of arrival; that list and m_panning select the path a
 * later move or release takes. Starting a pan ends the stroke, and the pan lasts until the last
 * pointer is gone. Strokes reach the controller in cell coordinates obtained from the view. After
 * a view gesture the settled callback waits for the view's animation to finish.
 */
#include "canvas/gestures.h"

#include "game/paint_controller.h"
#include "game/view_transform.h"

#include <algorithm>
#include <cmath>

namespace cellora {

namespace {

double distance(PointF a, PointF b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

PointF midpoint(PointF a, PointF b)
{
    return (a + b) / 2;
}

bool isStylus(PointerKind kind)
{
    return kind == PointerKind::stylus || kind == PointerKind::invertedStylus;
}

} // namespace

PaintGestureLayer::PaintGestureLayer(const Clock &clock, TimerSource &timers, Haptics &haptics)
    : m_clock(clock), m_timers(timers), m_haptics(&haptics)
{
}

PaintGestureLayer::~PaintGestureLayer()
{
    // The timer and the view listener both call back into this object, so both go before it does.
    m_strokeTimer.reset();
    setView(nullptr);
}

void PaintGestureLayer::setController(PaintController *controller)
{
    if (controller == m_controller)
        return;
    // A stroke belongs to the controller it started on.
    endStroke();
    m_controller = controller;
}

void PaintGestureLayer::setView(ViewTransform *view)
{
    if (view == m_view)
        return;
    if (m_view)
        m_view->removeListener(m_viewListener);
    m_view = view;
    m_viewListener = 0;
    // A save still waiting on the old view is dropped, not reported.
    m_waitingToSave = false;
    if (m_view)
        m_viewListener = m_view->addListener([this] { onViewChanged(); });
}

// The result points into m_pointers and is valid only until a pointer is added or removed.
PaintGestureLayer::Pointer *PaintGestureLayer::findPointer(std::int64_t id)
{
    auto it
        = std::find_if(m_pointers.begin(), m_pointers.end(), [id](const Pointer &p) { return p.id == id; });
    return it == m_pointers.end() ? nullptr : &*it;
}

void PaintGestureLayer::reportMove()
{
    if (m_controller)
        m_controller->counters().action(CountControl::move);
}

void PaintGestureLayer::reportInput()
{
    if (m_controller)
        m_controller->counters().input(false);
}

void PaintGestureLayer::pointerDown(const PointerRecord &pointer)
{
    const PointF p = pointer.position;
    // The toolkit may hand the same press over twice (once through a child's filter); a pointer
    // that is already down only moves, or it would count as the second tap of a double tap.
    if (findPointer(pointer.id)) {
        pointerMove(pointer);
        return;
    }
    m_pointers.push_back({pointer.id, p});

    // Any mouse state but the primary button alone pans. m_panPointer marks the pointer that
    // drives this pan by itself: its moves are not read as half of a pinch.
    if (pointer.kind == PointerKind::mouse && pointer.buttons != primaryButton) {
        reportMove();
        endStroke();
        m_panPointer = pointer.id;
        m_panning = true;
        m_lastFocal = p;
        if (m_view)
            m_view->gestureStart();
        return;
    }

    if (m_pointers.size() == 1) {
        const std::int64_t now = pointer.timeMs;
        if (m_lastTapPosition && now - m_lastTapMs < kDoubleTapMs
            && distance(p, *m_lastTapPosition) < kDoubleTapDistance) {
            reportMove();
            // Forgetting the tap makes a third quick tap the first of a new pair. endStroke()
            // leaves no stroke pointer, so dragging on from the second tap paints nothing.
            m_lastTapPosition.reset();
            m_lastTapMs = 0;
            endStroke();
            if (m_view) {
                m_view->toggleZoomAt(p);
                saveWhenSettled();
            }
            return;
        }
        m_lastTapMs = now;
        m_lastTapPosition = p;
        m_strokePointer = pointer.id;
        m_downPosition = p;
        m_stroking = false;
        m_strokeTimer.reset();
        // The delay leaves time for a second finger to make this a pinch before anything is
        // painted; a stylus does not wait.
        m_strokeTimer
            = m_timers.startTimer(isStylus(pointer.kind) ? 0 : kStrokeDelayMs, [this] { onStrokeTimer(); });
        return;
    }

    if (m_pointers.size() == 2) {
        reportMove();
        endStroke();
        m_lastTapPosition.reset();
        m_panning = true;
        if (m_view)
            m_view->gestureStart();
        m_lastFocal = midpoint(m_pointers[0].position, m_pointers[1].position);
        m_lastSpan = distance(m_pointers[0].position, m_pointers[1].position);
    }
    // A third or later pointer only joins the list.
}

void PaintGestureLayer::onStrokeTimer()
{
    if (m_pointers.size() != 1 || !m_strokePointer || m_pointers[0].id != *m_strokePointer || m_stroking)
        return;
    beginStroke(m_pointers[0].position);
}

void PaintGestureLayer::beginStroke(PointF p)
{
    m_strokeTimer.reset();
    if (m_stroking || m_panning || !canPaint())
        return;
    m_stroking = true;
    const PointF cell = m_view->toCell(p);
    m_lastCell = cell;
    const int cellsDone = m_controller->cellsDone();
    const std::int64_t mistakes = m_controller->mistakes();
    // floor() and not a bare cast: -0.5 must become cell -1, outside the grid, where a cast would
    // give cell 0.
    m_controller->strokeStart(static_cast<int>(std::floor(cell.x)), static_cast<int>(std::floor(cell.y)));
    if (m_controller->cellsDone() != cellsDone || m_controller->mistakes() != mistakes)
        hapticTick();
}

void PaintGestureLayer::pointerMove(const PointerRecord &pointer)
{
    Pointer *known = findPointer(pointer.id);
    if (!known)
        return;
    const PointF p = pointer.position;
    reportInput();
    // Stored before the pinch is computed from the list, or the view would lag one event behind.
    known->position = p;

    if (m_panning) {
        if (pointer.id == m_panPointer || m_pointers.size() < 2) {
            if (m_view)
                m_view->gestureUpdate(p, m_lastFocal.value_or(p), 1);
            m_lastFocal = p;
        } else {
            const PointF m = midpoint(m_pointers[0].position, m_pointers[1].position);
            const double d = distance(m_pointers[0].position, m_pointers[1].position);
            // The factor is the change since the last event: a span growing from 100 to 110 gives
            // 1.1, provided kSmallestSpan is not above 100. Below that limit, fingers almost
            // touching would give wild factors, so the factor stays at 1.
            const double factor = m_lastSpan && *m_lastSpan >= kSmallestSpan ? d / *m_lastSpan : 1;
            if (m_view)
                m_view->gestureUpdate(m, m_lastFocal.value_or(m), factor);
            m_lastFocal = m;
            m_lastSpan = d;
        }
        return;
    }

    if (pointer.id != m_strokePointer)
        return;
    if (!m_stroking) {
        if (!m_downPosition || distance(p, *m_downPosition) <= kTapSlop)
            return;
        m_lastTapPosition.reset();
        // The stroke starts where the pointer went down, and the code below then carries it on to
        // the present position, so the stretch inside the slop is not lost.
        beginStroke(*m_downPosition);
    }
    // A stroke begun by the timer can still be the first tap of a double tap until it leaves the
    // slop.
    if (m_lastTapPosition && m_downPosition && distance(p, *m_downPosition) > kTapSlop)
        m_lastTapPosition.reset();
    if (!canPaint())
        return;
    const PointF c = m_view->toCell(p);
    const PointF from = m_lastCell.value_or(c);
    const int cellsDone = m_controller->cellsDone();
    const std::int64_t mistakes = m_controller->mistakes();
    m_controller->strokeMove(from.x, from.y, c.x, c.y);
    if (m_controller->cellsDone() != cellsDone || m_controller->mistakes() != mistakes)
        hapticTick();
    m_lastCell = c;
}

void PaintGestureLayer::pointerUp(const PointerRecord &pointer)
{
    release(pointer, false);
}

void PaintGestureLayer::pointerCancel(const PointerRecord &pointer)
{
    release(pointer, true);
}

// Shared by up and cancel. A cancel also forgets the last tap, even for an unknown pointer, and
// does not paint a tap that was still waiting.
void PaintGestureLayer::release(const PointerRecord &pointer, bool cancel)
{
    if (cancel) {
        m_lastTapPosition.reset();
        m_lastTapMs = 0;
    }
    const auto it = std::find_if(m_pointers.begin(), m_pointers.end(),
                                 [&pointer](const Pointer &p) { return p.id == pointer.id; });
    // An up of a pointer that never went down here (it was pressed elsewhere) changes nothing.
    if (it == m_pointers.end())
        return;
    m_pointers.erase(it);

    if (m_panning) {
        if (m_pointers.size() >= 2) {
            // Still a pinch: continue from the pair that now drives it, or the view would jump
            // to the first finger and back.
            m_lastFocal = midpoint(m_pointers[0].position, m_pointers[1].position);
            m_lastSpan = distance(m_pointers[0].position, m_pointers[1].position);
            if (pointer.id == m_panPointer)
                m_panPointer.reset();
        } else if (!m_pointers.empty()) {
            // One pointer is left of a pinch: panning goes on from its own position and without a
            // span, so the view does not jump.
            m_lastFocal = m_pointers.front().position;
            m_lastSpan.reset();
            // The remaining pointers are fingers; a mouse pan ends with its button.
            if (pointer.id == m_panPointer)
                m_panPointer.reset();
        } else {
            m_panning = false;
            m_lastFocal.reset();
            m_lastSpan.reset();
            m_panPointer.reset();
            if (m_view) {
                m_view->gestureEnd();
                saveWhenSettled();
            }
        }
        return;
    }

    if (pointer.id == m_strokePointer) {
        // A tap shorter than the delay paints its cell now, on release; a cancelled one does not.
        if (!cancel && !m_stroking && strokePending() && m_downPosition)
            beginStroke(*m_downPosition);
        endStroke();
    }
}

void PaintGestureLayer::cancelAll()
{
    // Newest first, so that a pinch collapses the way lifting its fingers would.
    while (!m_pointers.empty()) {
        PointerRecord record;
        record.id = m_pointers.back().id;
        record.position = m_pointers.back().position;
        record.timeMs = m_clock.nowMs();
        release(record, true);
    }
    endStroke();
    if (m_trackpadActive)
        trackpadEnd();
}

void PaintGestureLayer::endStroke()
{
    m_strokeTimer.reset();
    if (m_stroking) {
        // Cleared before the callback, so a nested call does not report the stroke twice.
        m_stroking = false;
        if (m_callbacks.onStrokeEnd)
            m_callbacks.onStrokeEnd();
    }
    m_strokePointer.reset();
    m_lastCell.reset();
}

void PaintGestureLayer::trackpadStart(PointF position)
{
    reportMove();
    endStroke();
    m_trackpadActive = true;
    m_lastTrackpadScale = 1;
    m_lastFocal = position;
    if (m_view)
        m_view->gestureStart();
}

// Pan and scale are totals since the start, while the view takes steps. Totals of 1.1 and then
// 1.21 give a factor of 1.1 each time; with the position unchanged, pans of 5 and then 8 move the
// focal point by 5 and then 3. A scale of zero or less leaves the zoom as it is.
void PaintGestureLayer::trackpadUpdate(PointF position, PointF pan, double scale)
{
    if (!m_trackpadActive)
        trackpadStart(position);
    reportInput();
    const PointF f = position + pan;
    const double factor = m_lastTrackpadScale > 0 && scale > 0 ? scale / m_lastTrackpadScale : 1;
    if (m_view)
        m_view->gestureUpdate(f, m_lastFocal.value_or(f), factor);
    if (scale > 0)
        m_lastTrackpadScale = scale;
    m_lastFocal = f;
}

void PaintGestureLayer::trackpadEnd()
{
    if (!m_trackpadActive)
        return;
    m_trackpadActive = false;
    m_lastTrackpadScale = 1;
    // A finger or mouse pan still running needs its focal point.
    if (!m_panning)
        m_lastFocal.reset();
    if (m_view) {
        m_view->gestureEnd();
        saveWhenSettled();
    }
}

void PaintGestureLayer::wheel(PointF position, double deltaY)
{
    if (!std::isfinite(deltaY) || deltaY == 0)
        return;
    reportMove();
    if (!m_view)
        return;
    // The exponential keeps the factor positive and makes opposite steps cancel: exp(-a) * exp(a)
    // = 1.
    const double factor = std::exp(-kWheelZoomRate * deltaY);
    m_view->gestureStart();
    m_view->gestureUpdate(position, position, factor);
    m_panPointer.reset();
    m_view->gestureEnd();
    saveWhenSettled();
}

// Reports at once when the view is at rest; otherwise onViewChanged() does so at the first change
// that finds the animation over.
void PaintGestureLayer::saveWhenSettled()
{
    m_waitingToSave = m_view && m_view->isAnimating();
    if (!m_waitingToSave && m_callbacks.onViewSettled)
        m_callbacks.onViewSettled();
}

void PaintGestureLayer::onViewChanged()
{
    if (!m_waitingToSave || !m_view || m_view->isAnimating())
        return;
    m_waitingToSave = false;
    if (m_callbacks.onViewSettled)
        m_callbacks.onViewSettled();
}

void PaintGestureLayer::hapticTick()
{
    const std::int64_t now = m_clock.nowMs();
    // Skipped ticks do not move m_lastHapticMs, so steady painting still ticks at intervals.
    if (m_lastHapticMs && now - *m_lastHapticMs <= kHapticSpacingMs)
        return;
    m_lastHapticMs = now;
    m_haptics->selectionClick();
}

} // namespace cellora
