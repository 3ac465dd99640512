// The pan and zoom of the painting canvas: maps cell space to canvas pixels, with soft limits,
// springs back inside them and animates zooms. Observable; driven by an injected frame ticker.
#pragma once

#include "game/geometry.h"
#include "game/spring.h"
#include "game/ticker.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace cellora {

class ViewTransform
{
public:
    using Listener = std::function<void()>;
    using ListenerToken = std::uint64_t;

    // width and height: the picture in cells (at least 1 each).
    ViewTransform(int width, int height, TickerSource &tickerSource);
    ~ViewTransform();
    ViewTransform(const ViewTransform &) = delete;
    ViewTransform &operator=(const ViewTransform &) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    double scale() const { return m_scale; }
    PointF offset() const { return m_offset; }
    SizeF viewport() const { return m_viewport; }
    Margins padding() const { return m_padding; }
    double fitScale() const { return m_fitScale; }
    double minScale() const;
    double maxScale() const;
    PointF gestureOffset() const { return m_gestureOffset; }
    double gestureScale() const { return m_gestureScale; }
    bool interacting() const { return m_interacting; }
    bool isAnimating() const;

    // Called on every layout. The saved view is used on the first layout only.
    void setViewport(SizeF size, std::optional<PointF> savedOffset = std::nullopt,
                     std::optional<double> savedScale = std::nullopt);
    void fit();

    void gestureStart();
    void gestureUpdate(PointF focal, PointF previousFocal, double scaleDelta);
    void gestureEnd();

    void animateTo(PointF offset, double scale, bool bounce = true);
    void zoomToCell(PointF cellPoint, double scale);
    void toggleZoomAt(PointF canvasPoint);

    PointF viewportCentreCell() const;
    CellRect visibleCells() const;
    PointF toCell(PointF canvasPoint) const { return (canvasPoint - m_offset) / m_scale; }
    PointF toScreen(PointF cellPoint) const { return cellPoint * m_scale + m_offset; }
    PointF cellCentre(int index) const;

    // Releases the ticker and drops all listeners; the transform stays usable but no longer animates.
    void dispose();

    ListenerToken addListener(Listener listener);
    void removeListener(ListenerToken token);

    // The rules behind the limits, exposed for the painter and the tests.
    double clampScale(double s) const;
    PointF clampOffset(PointF offset, double s) const;
    PointF centeringOffset(PointF cellPoint, double s) const;
    double rubberBandScale(double s) const;
    // The displayed overshoot for a finger-driven overshoot of d pixels.
    static double rubberBand(double d);

private:
    void onTick(double elapsedSeconds);
    void stopAnimation();
    void syncGesture();
    void notify();
    double clampAxis(double offset, int cells, double s, double extent, double lowMargin,
                     double highMargin) const;
    void updateFitScale();

    int m_width;
    int m_height;
    std::unique_ptr<Ticker> m_ticker;
    bool m_inTick = false;
    std::unique_ptr<Ticker> m_retiredTicker;

    double m_scale = 1;
    PointF m_offset;
    SizeF m_viewport;
    Margins m_padding {14, 14, 14, 14};
    double m_fitScale = 1;
    PointF m_gestureOffset;
    double m_gestureScale = 1;
    bool m_interacting = false;
    std::optional<SpringSimulation> m_spring;
    double m_fromScale = 1;
    double m_toScale = 1;
    PointF m_fromOffset;
    PointF m_toOffset;

    struct ListenerEntry
    {
        ListenerToken token;
        std::shared_ptr<Listener> listener;
    };
    std::vector<ListenerEntry> m_listeners;
    ListenerToken m_nextToken = 1;
};

} // namespace cellora
