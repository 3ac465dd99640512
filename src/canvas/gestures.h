// The gesture rules of the painting canvas: raw pointers become paint strokes on the controller or
// pan and zoom on the view. Fed with plain pointer records by the Quick item that covers the
// canvas (or by a test), with an injected clock and timers.
#pragma once

#include "common/clock.h"
#include "common/haptics.h"
#include "common/timer.h"
#include "game/geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace cellora {

class PaintController;
class ViewTransform;

enum class PointerKind { touch, mouse, stylus, invertedStylus, trackpad, unknown };

// Button bits of a pointer record; a touch or a stylus in contact reports primaryButton.
enum PointerButton : int { primaryButton = 1, secondaryButton = 2, middleButton = 4 };

struct PointerRecord
{
    std::int64_t id = 0;
    PointerKind kind = PointerKind::touch;
    int buttons = primaryButton;
    PointF position; // canvas coordinates (logical pixels from the canvas's top-left corner)
    std::int64_t timeMs = 0; // wall clock, whole milliseconds
};

class PaintGestureLayer
{
public:
    static constexpr int kStrokeDelayMs = 70;
    static constexpr double kTapSlop = 4;
    static constexpr int kDoubleTapMs = 300;
    static constexpr double kDoubleTapDistance = 28;
    static constexpr int kHapticSpacingMs = 39;
    static constexpr double kWheelZoomRate = 0.0025;
    static constexpr double kSmallestSpan = 1;

    struct Callbacks
    {
        std::function<void()> onStrokeEnd;
        std::function<void()> onViewSettled;
    };

    PaintGestureLayer(const Clock &clock, TimerSource &timers, Haptics &haptics = Haptics::none());
    ~PaintGestureLayer();
    PaintGestureLayer(const PaintGestureLayer &) = delete;
    PaintGestureLayer &operator=(const PaintGestureLayer &) = delete;

    // Either may be null, which makes the layer ignore what it would do with it. A new view
    // moves the layer's listener to it.
    void setController(PaintController *controller);
    void setView(ViewTransform *view);
    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    void setHaptics(Haptics &haptics) { m_haptics = &haptics; }

    void pointerDown(const PointerRecord &pointer);
    void pointerMove(const PointerRecord &pointer);
    void pointerUp(const PointerRecord &pointer);
    void pointerCancel(const PointerRecord &pointer);
    // Every pointer that is down is cancelled and a trackpad gesture under way ends: for a lost
    // grab, a window that loses focus, or the layer going away mid-gesture.
    void cancelAll();

    // A trackpad gesture reported as one unit: cumulative pan (logical pixels) and scale.
    void trackpadStart(PointF position);
    void trackpadUpdate(PointF position, PointF pan, double scale);
    void trackpadEnd();

    // A mouse-wheel step at position; deltaY in logical pixels, positive scrolls down.
    void wheel(PointF position, double deltaY);

    // State, for the item and the tests.
    bool stroking() const { return m_stroking; }
    bool panning() const { return m_panning; }
    bool trackpadActive() const { return m_trackpadActive; }
    bool strokePending() const { return m_strokeTimer && m_strokeTimer->isPending(); }
    bool waitingToSave() const { return m_waitingToSave; }
    int pointerCount() const { return static_cast<int>(m_pointers.size()); }
    std::optional<std::int64_t> strokePointer() const { return m_strokePointer; }

private:
    struct Pointer
    {
        std::int64_t id;
        PointF position;
    };

    void release(const PointerRecord &pointer, bool cancel);
    void beginStroke(PointF p);
    void endStroke();
    void onStrokeTimer();
    void saveWhenSettled();
    void onViewChanged();
    void hapticTick();
    void reportMove();
    void reportInput();
    bool canPaint() const { return m_controller && m_view; }
    Pointer *findPointer(std::int64_t id);

    const Clock &m_clock;
    TimerSource &m_timers;
    Haptics *m_haptics;
    Callbacks m_callbacks;
    PaintController *m_controller = nullptr;
    ViewTransform *m_view = nullptr;
    std::uint64_t m_viewListener = 0;

    std::vector<Pointer> m_pointers; // in the order they went down
    std::optional<std::int64_t> m_strokePointer;
    std::optional<PointF> m_downPosition;
    std::optional<PointF> m_lastCell;
    bool m_stroking = false;
    std::unique_ptr<OneShotTimer> m_strokeTimer;
    bool m_panning = false;
    std::optional<std::int64_t> m_panPointer;
    std::optional<PointF> m_lastFocal;
    std::optional<double> m_lastSpan;
    double m_lastTrackpadScale = 1;
    bool m_trackpadActive = false;
    std::int64_t m_lastTapMs = 0;
    std::optional<PointF> m_lastTapPosition;
    std::optional<std::int64_t> m_lastHapticMs;
    bool m_waitingToSave = false;
};

} // namespace cellora
