#include "game/paint_controller.h"

#include "game/bucket_fill.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace cellora {

namespace {

constexpr int kComboDouble = 15;
constexpr int kComboTriple = 40;
constexpr int kColourBonus = 10;
constexpr int kStarBonus = 50;
constexpr double kEdgeInset = 1e-9;

CountControl controlFor(Tool tool)
{
    switch (tool) {
    case Tool::brush:
        return CountControl::draw;
    case Tool::bucket:
        return CountControl::fill;
    case Tool::eraser:
        return CountControl::erase;
    }
    return CountControl::draw;
}

// The counters name the tool buttons differently from the stroke actions.
CountControl buttonFor(Tool tool)
{
    switch (tool) {
    case Tool::brush:
        return CountControl::brush;
    case Tool::bucket:
        return CountControl::fill;
    case Tool::eraser:
        return CountControl::erase;
    }
    return CountControl::brush;
}

std::size_t at(int index)
{
    return static_cast<std::size_t>(index);
}

} // namespace

std::string toString(Tool tool)
{
    switch (tool) {
    case Tool::brush:
        return "Tool.brush";
    case Tool::bucket:
        return "Tool.bucket";
    case Tool::eraser:
        return "Tool.eraser";
    }
    return "Tool.brush";
}

void CellFxList::push(const CellFx &fx)
{
    if (m_size == kCapacity) {
        m_head = (m_head + 1) % kCapacity;
        --m_size;
    }
    m_items[(m_head + m_size) % kCapacity] = fx;
    ++m_size;
}

PaintController::ListenerToken PaintController::addListener(Listener listener)
{
    return m_listeners.add(std::move(listener));
}

void PaintController::removeListener(ListenerToken token)
{
    m_listeners.remove(token);
}

void PaintController::notify()
{
    m_listeners.notify();
}

void PaintController::sendEvent(const PaintEvent &event)
{
    if (m_eventListener)
        m_eventListener(event);
}

int PaintController::multiplier() const
{
    if (m_combo < kComboDouble)
        return 1;
    if (m_combo < kComboTriple)
        return 2;
    return 3;
}

void PaintController::select(int colour)
{
    if (colour == m_selected || colour < 0 || colour >= static_cast<int>(m_colourTotals.size()))
        return;
    m_counters.action(CountControl::colour);
    m_selected = colour;
    if (m_tool == Tool::eraser)
        m_tool = Tool::brush;
    notify();
}

void PaintController::setTool(Tool tool)
{
    if (tool == Tool::bucket && m_bucketsLeft <= 0)
        return;
    m_tool = tool == m_tool ? Tool::brush : tool;
    m_counters.action(buttonFor(m_tool));
    notify();
}

void PaintController::strokeStart(int x, int y)
{
    if (m_done)
        return;
    m_counters.action(controlFor(m_tool));
    const int doneBefore = m_cellsDone;
    m_strokeColour = m_selected;
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    const int i = y * m_width + x;
    if (!cellIsPaintable(i))
        return;
    m_operationMs = clockMs();

    switch (m_tool) {
    case Tool::eraser:
        erase(i);
        break;
    case Tool::bucket:
        // A refused fill changes nothing, so nobody needs to redraw.
        if (m_bucketsLeft <= 0 || m_painted[at(i)])
            return;
        bucketFill(i);
        break;
    case Tool::brush:
        if (m_painted[at(i)])
            return;
        if ((*m_target)[at(i)] == m_selected)
            paintCorrectly(i);
        else
            paintWrongly(i);
        break;
    }

    if (m_cellsDone > doneBefore)
        m_counters.progress();
    notify();
}

void PaintController::strokeMove(double x0, double y0, double x1, double y1)
{
    if (m_done || m_tool == Tool::bucket || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1)
        || !std::isfinite(y1))
        return;
    m_counters.input(false);

    const double dx = x1 - x0;
    const double dy = y1 - y0;
    // Finite ends can still be too far apart for a double; such a segment has no usable cells.
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return;
    const double w = m_width;
    const double h = m_height;

    // Clip to the grid by segment parameter: t = 0 at (x0, y0), 1 at (x1, y1).
    double tEntry = 0.0;
    double tExit = 1.0;
    const auto clipAxis = [&](double start, double delta, double size) {
        if (delta == 0.0)
            return start >= 0.0 && start < size;
        const double a = (0.0 - start) / delta;
        const double b = (size - start) / delta;
        tEntry = std::max(tEntry, std::min(a, b));
        tExit = std::min(tExit, std::max(a, b));
        return true;
    };
    if (!clipAxis(x0, dx, w) || !clipAxis(y0, dy, h) || tEntry > tExit)
        return;

    const auto inside = [](double v, double size) { return std::clamp(v, 0.0, size - kEdgeInset); };
    int cx = static_cast<int>(std::floor(inside(x0 + tEntry * dx, w)));
    int cy = static_cast<int>(std::floor(inside(y0 + tEntry * dy, h)));
    const int lastX = static_cast<int>(std::floor(inside(x0 + tExit * dx, w)));
    const int lastY = static_cast<int>(std::floor(inside(y0 + tExit * dy, h)));

    // Grid walk; parameters are along the whole unclipped segment.
    constexpr double inf = std::numeric_limits<double>::infinity();
    const int stepX = dx > 0 ? 1 : dx < 0 ? -1 : 0;
    const int stepY = dy > 0 ? 1 : dy < 0 ? -1 : 0;
    const double deltaTX = dx != 0 ? 1.0 / std::abs(dx) : inf;
    const double deltaTY = dy != 0 ? 1.0 / std::abs(dy) : inf;
    double nextTX = dx != 0 ? ((stepX > 0 ? cx + 1 : cx) - x0) / dx : inf;
    double nextTY = dy != 0 ? ((stepY > 0 ? cy + 1 : cy) - y0) / dy : inf;

    m_operationMs = clockMs();
    const int doneBefore = m_cellsDone;
    bool changed = false;
    const long long maxVisits = static_cast<long long>(m_width) + m_height + 1;
    for (long long visits = 1;; ++visits) {
        const int i = cy * m_width + cx;
        if (cellIsPaintable(i)) {
            if (m_tool == Tool::eraser) {
                if (m_wrong[at(i)] != kEmptyCell) {
                    clearMistake(i);
                    sendEvent(CellErased {});
                    changed = true;
                }
            } else if (!m_painted[at(i)] && (*m_target)[at(i)] == m_strokeColour) {
                paintCorrectly(i);
                changed = true;
            }
        }
        if ((cx == lastX && cy == lastY) || visits >= maxVisits)
            break;
        if (nextTX < nextTY) {
            cx += stepX;
            nextTX += deltaTX;
        } else if (nextTY < nextTX) {
            cy += stepY;
            nextTY += deltaTY;
        } else {
            // Exactly through a corner: the diagonal cell is crossed, the two side cells are not.
            cx += stepX;
            cy += stepY;
            nextTX += deltaTX;
            nextTY += deltaTY;
        }
        if (cx < 0 || cy < 0 || cx >= m_width || cy >= m_height)
            break;
    }

    if (m_cellsDone > doneBefore)
        m_counters.progress();
    if (changed)
        notify();
}

void PaintController::recordPainted(int cell, int colour)
{
    const int y = cell / m_width;
    const int x = cell - y * m_width;
    ++m_cellsDone;
    ++m_doneByColour[at(colour)];
    int &len = m_paintedLen[at(colour)];
    float *pts = m_paintedPts[at(colour)].data() + 2 * at(len);
    pts[0] = static_cast<float>(x) + 0.5f;
    pts[1] = static_cast<float>(y) + 0.5f;
    ++len;
    m_paintedCells.push_back(cell);
}

void PaintController::paintCorrectly(int cell)
{
    const int colour = (*m_target)[at(cell)];
    m_painted[at(cell)] = 1;
    clearMistake(cell);
    const int points = multiplier();
    ++m_combo;
    m_score += points;
    recordPainted(cell, colour);
    addFx(cell, false);
    if (m_finderCell == cell)
        m_finderCell.reset();
    sendEvent(CellPainted {cell, colour, points});
    checkCompletion(colour);
}

void PaintController::paintWrongly(int cell)
{
    if (m_wrong[at(cell)] != m_selected)
        ++m_wrongRevision;
    m_wrong[at(cell)] = static_cast<std::uint8_t>(m_selected);
    m_wrongCells.insert(cell);
    ++m_mistakes;
    m_combo = 0;
    addFx(cell, true);
    sendEvent(CellWrong {cell, m_selected});
}

void PaintController::clearMistake(int cell)
{
    if (m_wrong[at(cell)] == kEmptyCell)
        return;
    m_wrong[at(cell)] = kEmptyCell;
    m_wrongCells.erase(cell);
    ++m_wrongRevision;
}

void PaintController::erase(int cell)
{
    if (m_wrong[at(cell)] == kEmptyCell)
        return;
    clearMistake(cell);
    sendEvent(CellErased {});
}

void PaintController::bucketFill(int start)
{
    const int colour = (*m_target)[at(start)];
    int &len = m_paintedLen[at(colour)];
    // The unpainted cells of the colour bound the region. The order goes straight to the end
    // of paintedCells, whose room for every cell was reserved at the start, and the centres
    // after the colour's painted points.
    const std::size_t remaining = at(m_colourTotals[at(colour)] - m_doneByColour[at(colour)]);
    const std::size_t first = m_paintedCells.size();
    m_paintedCells.resize(first + remaining);
    const std::size_t n = fillRegion({*m_target, m_painted, m_width, m_height}, start,
                                     std::span(m_paintedCells).subspan(first),
                                     std::span(m_paintedPts[at(colour)]).subspan(2 * at(len), 2 * remaining));
    m_paintedCells.resize(first + n);
    const std::span<const int> filled(m_paintedCells.data() + first, n);
    len += static_cast<int>(n);
    m_cellsDone += static_cast<int>(n);
    m_doneByColour[at(colour)] += static_cast<int>(n);

    // A mistake mark sits only on an unpainted cell, so the marks on cells painted now are
    // exactly the ones this fill covered.
    if (!m_wrongCells.empty()) {
        std::vector<int> covered;
        for (int w : m_wrongCells) {
            if (m_painted[at(w)])
                covered.push_back(w);
        }
        for (int w : covered)
            clearMistake(w);
    }

    --m_bucketsLeft;
    m_tool = Tool::brush;
    m_selected = colour;

    // At most kCapacity animations however large the region: every k-th cell of the fill.
    const std::size_t every = (n + CellFxList::kCapacity - 1) / CellFxList::kCapacity;
    for (std::size_t p = 0; p < n; p += every)
        addFx(filled[p], false);
    m_score += static_cast<std::int64_t>(n);
    if (m_finderCell && m_painted[at(*m_finderCell)])
        m_finderCell.reset();
    sendEvent(BucketFilled {filled, colour, static_cast<int>(n)});
    checkCompletion(colour);
}

void PaintController::addFx(int cell, bool wrong)
{
    m_fx.push(CellFx {cell, m_operationMs, wrong});
}

void PaintController::checkCompletion(int colour)
{
    if (m_doneByColour[at(colour)] >= m_colourTotals[at(colour)]) {
        m_score += kColourBonus;
        sendEvent(ColourDone {});
        if (colour == m_selected)
            m_selected = firstUnfinishedFrom(colour);
    }
    if (m_cellsDone >= m_cellCount)
        finish();
}

int PaintController::firstUnfinishedFrom(int colour) const
{
    const int count = static_cast<int>(m_colourTotals.size());
    for (int k = 0; k < count; ++k) {
        const int c = (colour + k) % count;
        if (m_doneByColour[at(c)] < m_colourTotals[at(c)])
            return c;
    }
    return colour;
}

int PaintController::starsFor(std::int64_t elapsedMs, std::int64_t parSeconds, std::int64_t mistakes)
{
    // In doubles: par comes straight from the picture file and has no range limit.
    const double t = static_cast<double>(elapsedMs);
    const double par = static_cast<double>(parSeconds) * 1000.0;
    if (t < par && mistakes <= 3)
        return 3;
    if (t >= 1.5 * par && mistakes > 10)
        return 1;
    return 2;
}

void PaintController::finish()
{
    m_counters.progress();
    m_counters.complete();
    m_done = true;
    m_runTimer.stop();
    m_stars = starsFor(elapsedMs(), m_picture->par, m_mistakes);
    m_score += kStarBonus * m_stars;
    sendEvent(PictureDone {});
}

std::optional<int> PaintController::findNext(double x, double y)
{
    m_counters.action(CountControl::help);
    std::optional<int> best;
    double bestDistance = 0.0;
    const std::vector<std::uint8_t> &target = *m_target;
    for (int i = 0; i < static_cast<int>(target.size()); ++i) {
        if (target[at(i)] != m_selected || m_painted[at(i)])
            continue;
        const double ddx = (i % m_width) + 0.5 - x;
        const double ddy = (i / m_width) + 0.5 - y;
        const double distance = ddx * ddx + ddy * ddy;
        if (!best || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (!best)
        return std::nullopt;
    m_finderCell = best;
    m_finderAtMs = clockMs();
    notify();
    return best;
}

std::vector<std::vector<float>> PaintController::targetPointsByColour() const
{
    std::vector<std::vector<float>> points(m_colourTotals.size());
    for (std::size_t c = 0; c < points.size(); ++c)
        points[c].reserve(2 * at(m_colourTotals[c]));
    const std::vector<std::uint8_t> &target = *m_target;
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (target[i] == kEmptyCell)
            continue;
        std::vector<float> &pts = points[target[i]];
        pts.push_back(static_cast<float>(i % at(m_width)) + 0.5f);
        pts.push_back(static_cast<float>(i / at(m_width)) + 0.5f);
    }
    return points;
}

} // namespace cellora
