#include "game/view_transform.h"

#include <algorithm>
#include <cmath>

namespace cellora {

namespace {

constexpr double kMinScaleFactor = 0.7;
constexpr double kMaxScaleFactor = 8;
// Cells must be able to grow large enough to read their numbers, however big the picture is.
constexpr double kMaxScaleFloor = 72;
// A canvas narrower than its margins would give a negative fit; keep every scale positive.
constexpr double kSmallestFitScale = 1e-3;
constexpr double kRubberBandReach = 90;
constexpr double kRubberBandScaleExponent = 0.45;
constexpr double kSettleScaleEpsilon = 0.001;
constexpr double kSettleOffsetEpsilon = 0.5;
constexpr double kToggleOutFactor = 2.2;
constexpr double kToggleInFactor = 3.2;
constexpr double kToggleInFloor = 36;

// A slight overshoot for zooms the player asked for; none when returning inside the limits.
SpringSimulation bounceSpring()
{
    return SpringSimulation(1, 320, 0.86 * 2 * std::sqrt(320.0), 0, 1, 0);
}
SpringSimulation settleSpring()
{
    return SpringSimulation(1, 420, 2 * std::sqrt(420.0), 0, 1, 0);
}

double distance(PointF a, PointF b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

ViewTransform::ViewTransform(int width, int height, TickerSource &tickerSource)
    : m_width(std::max(width, 1)), m_height(std::max(height, 1))
{
    m_ticker = tickerSource.createTicker([this](double elapsed) { onTick(elapsed); });
}

ViewTransform::~ViewTransform()
{
    dispose();
}

double ViewTransform::minScale() const
{
    return kMinScaleFactor * m_fitScale;
}

double ViewTransform::maxScale() const
{
    return std::max(kMaxScaleFactor * m_fitScale, kMaxScaleFloor);
}

bool ViewTransform::isAnimating() const
{
    return m_ticker && m_ticker->isActive();
}

double ViewTransform::clampScale(double s) const
{
    return std::clamp(s, minScale(), maxScale());
}

double ViewTransform::clampAxis(double offset, int cells, double s, double extent, double lowMargin,
                                double highMargin) const
{
    const double content = cells * s;
    const double available = extent - lowMargin - highMargin;
    if (content > available)
        return std::clamp(offset, extent - highMargin - content, lowMargin);
    return (extent - content) / 2;
}

PointF ViewTransform::clampOffset(PointF offset, double s) const
{
    return {clampAxis(offset.x, m_width, s, m_viewport.width, m_padding.left, m_padding.right),
            clampAxis(offset.y, m_height, s, m_viewport.height, m_padding.top, m_padding.bottom)};
}

PointF ViewTransform::centeringOffset(PointF cellPoint, double s) const
{
    return {m_viewport.width / 2 - cellPoint.x * s, m_viewport.height / 2 - cellPoint.y * s};
}

double ViewTransform::rubberBand(double d)
{
    const double magnitude = kRubberBandReach * (1 - 1 / (std::abs(d) / kRubberBandReach + 1));
    return d < 0 ? -magnitude : magnitude;
}

double ViewTransform::rubberBandScale(double s) const
{
    const double low = minScale();
    const double high = maxScale();
    if (s < low)
        return low * std::pow(s / low, kRubberBandScaleExponent);
    if (s > high)
        return high * std::pow(s / high, kRubberBandScaleExponent);
    return s;
}

PointF ViewTransform::viewportCentreCell() const
{
    return toCell({m_viewport.width / 2, m_viewport.height / 2});
}

CellRect ViewTransform::visibleCells() const
{
    const PointF a = toCell({0, 0});
    const PointF b = toCell({m_viewport.width, m_viewport.height});
    // Bounding every edge to the picture keeps the conversion to int defined and leaves an
    // off-picture view empty, as the unbounded edges would.
    auto bound = [](double v, int limit) {
        return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit)));
    };
    return {bound(std::floor(a.x), m_width), bound(std::floor(a.y), m_height), bound(std::ceil(b.x), m_width),
            bound(std::ceil(b.y), m_height)};
}

PointF ViewTransform::cellCentre(int index) const
{
    return toScreen({index % m_width + 0.5, index / m_width + 0.5});
}

void ViewTransform::updateFitScale()
{
    const double fit = std::min((m_viewport.width - m_padding.left - m_padding.right) / m_width,
                                (m_viewport.height - m_padding.top - m_padding.bottom) / m_height);
    m_fitScale = std::max(fit, kSmallestFitScale);
}

void ViewTransform::setViewport(SizeF size, std::optional<PointF> savedOffset,
                                std::optional<double> savedScale)
{
    // A canvas collapsed to nothing (hidden, mid-transition) says nothing about the view; taking
    // it would lose the cell at the centre and make the next real layout count as the first.
    if (size.isEmpty() || size == m_viewport)
        return;
    const bool hadLayout = !m_viewport.isEmpty();
    const PointF centre = hadLayout ? viewportCentreCell() : PointF {};

    // The view is recomputed for the new canvas; a spring aimed at the old one would undo that.
    stopAnimation();
    m_viewport = size;
    updateFitScale();

    if (hadLayout) {
        m_scale = clampScale(m_scale);
        m_offset = clampOffset(centeringOffset(centre, m_scale), m_scale);
    } else if (!savedOffset || !savedScale || !std::isfinite(*savedScale) || !std::isfinite(savedOffset->x)
               || !std::isfinite(savedOffset->y)) {
        fit();
        return;
    } else {
        m_scale = clampScale(*savedScale);
        m_offset = clampOffset(*savedOffset, m_scale);
    }
    syncGesture();
    notify();
}

void ViewTransform::fit()
{
    stopAnimation();
    m_scale = m_fitScale;
    m_offset = clampOffset({0, 0}, m_scale);
    syncGesture();
    notify();
}

void ViewTransform::gestureStart()
{
    stopAnimation();
    m_interacting = true;
    m_gestureOffset = m_offset;
    m_gestureScale = m_scale;
}

void ViewTransform::gestureUpdate(PointF focal, PointF previousFocal, double scaleDelta)
{
    if (!m_interacting)
        gestureStart();
    // Two fingers on the same spot give a zero factor; one zero would make every later update
    // divide by a zero scale.
    if (!(scaleDelta > 0) || !std::isfinite(scaleDelta))
        scaleDelta = 1;
    const PointF q = (previousFocal - m_gestureOffset) / m_gestureScale;
    m_gestureScale *= scaleDelta;
    m_gestureOffset = focal - q * m_gestureScale;

    m_scale = rubberBandScale(m_gestureScale);
    const PointF raw = focal - q * m_scale;
    const PointF clamped = clampOffset(raw, m_scale);
    m_offset = clamped + PointF {rubberBand(raw.x - clamped.x), rubberBand(raw.y - clamped.y)};
    notify();
}

void ViewTransform::gestureEnd()
{
    m_interacting = false;
    const double s = clampScale(m_scale);
    const PointF target = clampOffset(centeringOffset(viewportCentreCell(), s), s);
    if (std::abs(s - m_scale) < kSettleScaleEpsilon && distance(target, m_offset) < kSettleOffsetEpsilon) {
        syncGesture();
        return;
    }
    animateTo(target, s, false);
}

void ViewTransform::animateTo(PointF offset, double scale, bool bounce)
{
    stopAnimation();
    m_fromScale = m_scale;
    m_fromOffset = m_offset;
    m_toScale = clampScale(scale);
    m_toOffset = clampOffset(offset, m_toScale);
    if (!m_ticker) {
        // Disposed: nothing can animate any more, so go straight to the end.
        m_scale = m_toScale;
        m_offset = m_toOffset;
        syncGesture();
        return;
    }
    m_spring = bounce ? bounceSpring() : settleSpring();
    m_ticker->start();
}

void ViewTransform::zoomToCell(PointF cellPoint, double scale)
{
    const double s = clampScale(scale);
    animateTo(centeringOffset(cellPoint, s), s, true);
}

void ViewTransform::toggleZoomAt(PointF canvasPoint)
{
    if (m_scale > kToggleOutFactor * m_fitScale)
        animateTo({0, 0}, m_fitScale, true);
    else
        zoomToCell(toCell(canvasPoint), std::max(kToggleInFactor * m_fitScale, kToggleInFloor));
}

void ViewTransform::onTick(double elapsedSeconds)
{
    if (!m_spring)
        return;
    m_inTick = true;
    const double p = m_spring->position(elapsedSeconds);
    if (m_spring->isDone(elapsedSeconds)) {
        m_scale = m_toScale;
        m_offset = m_toOffset;
        stopAnimation();
    } else {
        const double logFrom = std::log(m_fromScale);
        m_scale = std::exp(logFrom + (std::log(m_toScale) - logFrom) * p);
        m_offset = m_fromOffset + (m_toOffset - m_fromOffset) * p;
    }
    syncGesture();
    notify();
    m_inTick = false;
    m_retiredTicker.reset();
}

void ViewTransform::stopAnimation()
{
    if (m_ticker)
        m_ticker->stop();
    m_spring.reset();
}

void ViewTransform::syncGesture()
{
    m_gestureScale = m_scale;
    m_gestureOffset = m_offset;
}

void ViewTransform::dispose()
{
    stopAnimation();
    // A listener may dispose from inside a frame; the ticker must outlive its own callback.
    if (m_inTick)
        m_retiredTicker = std::move(m_ticker);
    else
        m_ticker.reset();
    m_listeners.clear();
}

ViewTransform::ListenerToken ViewTransform::addListener(Listener listener)
{
    const ListenerToken token = m_nextToken++;
    m_listeners.push_back({token, std::make_shared<Listener>(std::move(listener))});
    return token;
}

void ViewTransform::removeListener(ListenerToken token)
{
    std::erase_if(m_listeners, [token](const ListenerEntry &e) { return e.token == token; });
}

void ViewTransform::notify()
{
    // Listeners may add or remove listeners (or dispose) while being told; a removed one is not
    // called any more, one added now waits for the next change.
    const std::vector<ListenerEntry> snapshot = m_listeners;
    for (const ListenerEntry &entry : snapshot) {
        const bool live = std::any_of(m_listeners.begin(), m_listeners.end(),
                                      [&](const ListenerEntry &e) { return e.token == entry.token; });
        if (live)
            (*entry.listener)();
    }
}

} // namespace cellora
