#include "game/paint_controller.h"

#include "common/errors.h"
#include "game/fingerprint.h"
#include "game/run_id.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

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

// A hand-built picture could index past the colour tables; a parsed one never does.
void checkPicture(const std::shared_ptr<const PixPicture> &picture)
{
    if (!picture || picture->frames.empty() || picture->palette.empty())
        throw ArgumentError("Picture has no frame or no palette");
    const PixFrame &frame = picture->frames.front();
    if (frame.width < 1 || frame.height < 1
        || frame.cells.size()
            != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height))
        throw ArgumentError("Picture frame size does not match its cells");
}

// How many cells hold each value, in one pass (four tables, so that runs of one colour do not
// wait on one counter). Shows whether every cell is in the palette and counts them per colour.
std::array<int, 256> histogram(const std::vector<std::uint8_t> &cells)
{
    std::array<std::array<int, 256>, 4> part {};
    const std::size_t n = cells.size();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        ++part[0][cells[i]];
        ++part[1][cells[i + 1]];
        ++part[2][cells[i + 2]];
        ++part[3][cells[i + 3]];
    }
    for (; i < n; ++i)
        ++part[0][cells[i]];
    std::array<int, 256> total {};
    for (const auto &counts : part)
        for (std::size_t v = 0; v < total.size(); ++v)
            total[v] += counts[v];
    return total;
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

PaintController::PaintController(GameplayCounters &counters, std::shared_ptr<const PixPicture> picture,
                                 const PictureProgress *restoreFrom, const Clock &clock)
    : m_counters(counters), m_picture((checkPicture(picture), std::move(picture))),
      m_target(&m_picture->frames.front().cells), m_runTimer(clock), m_clock(clock)
{
    const PixFrame &frame = m_picture->frames.front();
    m_width = frame.width;
    m_height = frame.height;
    m_invWidth = 1.0 / m_width;
    const std::size_t cells = frame.cells.size();
    const std::array<int, 256> counts = histogram(frame.cells);
    const std::size_t colours = m_picture->palette.size();
    for (std::size_t v = colours; v < kEmptyCell; ++v) {
        if (counts[v] != 0)
            throw ArgumentError("Picture cell is outside its palette");
    }
    m_colourTotals.assign(counts.begin(), counts.begin() + static_cast<std::ptrdiff_t>(colours));
    m_cellCount = static_cast<int>(cells) - counts[kEmptyCell];
    m_painted.assign(cells, 0);
    m_wrong.assign(cells, kEmptyCell);
    m_doneByColour.assign(m_colourTotals.size(), 0);

    // Final sizes up front: painting never reallocates, so the painter can hold on to the arrays.
    m_paintedPts.resize(m_colourTotals.size());
    for (std::size_t c = 0; c < m_colourTotals.size(); ++c)
        m_paintedPts[c].assign(2 * at(m_colourTotals[c]), 0.0f);
    m_paintedLen.assign(m_colourTotals.size(), 0);
    // Written once here, like the points above, so that no stroke or fill pays for fresh pages.
    m_paintedCells.resize(at(m_cellCount));
    m_paintedCells.clear();

    m_fingerprint = pictureFingerprint(*m_picture);
    m_runId = restoreFrom && restoreFrom->runId ? *restoreFrom->runId : newRunId();

    if (restoreFrom)
        restore(*restoreFrom);

    m_selected = firstUnfinishedFrom(m_selected);
    m_clock.start();
}

PaintController::~PaintController() = default;

void PaintController::restore(const PictureProgress &progress)
{
    const std::size_t cells = m_painted.size();
    const auto paletteSize = static_cast<std::int64_t>(m_colourTotals.size());
    if (progress.painted.size() != cells || progress.wrong.size() != cells
        || progress.cellCount != m_cellCount
        || (progress.fingerprint && *progress.fingerprint != m_fingerprint) || progress.selected < 0
        || progress.selected >= paletteSize || progress.bucketsLeft < 0
        || progress.bucketsLeft > kStartingBuckets || progress.score < 0 || progress.combo < 0
        || progress.mistakes < 0 || progress.elapsedMs < 0)
        throw FormatError("Saved painting does not match this picture");

    // One pass without branches: a bad cell anywhere refuses the whole record.
    const std::uint8_t *painted = progress.painted.data();
    const std::uint8_t *wrong = progress.wrong.data();
    const std::uint8_t *target = m_target->data();
    unsigned bad = 0;
    std::int64_t paintedCount = 0;
    for (std::size_t i = 0; i < cells; ++i) {
        const unsigned p = painted[i];
        const unsigned w = wrong[i];
        const unsigned hasWrong = w != kEmptyCell;
        bad |= static_cast<unsigned>(p > 1) | ((target[i] == kEmptyCell) & ((p != 0) | hasWrong))
            | (hasWrong & static_cast<unsigned>(w >= paletteSize)) | ((p != 0) & hasWrong);
        paintedCount += p;
    }
    if (bad)
        throw FormatError("Saved painting has an invalid cell");
    if (paintedCount != progress.cellsDone)
        throw FormatError("Invalid painted cell count");

    m_painted = progress.painted;
    m_wrong = progress.wrong;

    m_score = progress.score;
    m_combo = progress.combo;
    m_mistakes = progress.mistakes;
    m_bucketsLeft = static_cast<int>(progress.bucketsLeft);
    m_selected = static_cast<int>(progress.selected);
    m_elapsedBase = progress.elapsedMs;

    m_done = progress.cellsDone == m_cellCount;
    // The saved score already holds the star bonus.
    if (m_done)
        m_stars = starsFor(progress.elapsedMs, m_picture->par, m_mistakes);

    // The painted cells in reading order, as recordPainted would list them one by one.
    std::vector<float *> points(m_paintedPts.size());
    for (std::size_t c = 0; c < points.size(); ++c)
        points[c] = m_paintedPts[c].data();
    m_paintedCells.resize(at(static_cast<int>(paintedCount)));
    int *order = m_paintedCells.data();
    for (int y = 0, i = 0; y < m_height; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        for (int x = 0; x < m_width; ++x, ++i) {
            if (m_wrong[at(i)] != kEmptyCell)
                m_wrongCells.insert(m_wrongCells.end(), i);
            if (!m_painted[at(i)])
                continue;
            float *&pts = points[target[i]];
            pts[0] = static_cast<float>(x) + 0.5f;
            pts[1] = py;
            pts += 2;
            *order++ = i;
        }
    }
    for (std::size_t c = 0; c < points.size(); ++c) {
        m_paintedLen[c] = static_cast<int>((points[c] - m_paintedPts[c].data()) / 2);
        m_doneByColour[c] = m_paintedLen[c];
    }
    m_cellsDone = static_cast<int>(paintedCount);
    if (!m_wrongCells.empty())
        ++m_wrongRevision;
}

PaintController::ListenerToken PaintController::addListener(Listener listener)
{
    const ListenerToken token = m_nextToken++;
    m_listeners.push_back({token, std::make_shared<Listener>(std::move(listener))});
    return token;
}

void PaintController::removeListener(ListenerToken token)
{
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if (it->token != token)
            continue;
        if (m_notifyDepth > 0) {
            // Erasing now would shift the entries under the running loop.
            it->listener.reset();
            m_listenersRemoved = true;
        } else {
            m_listeners.erase(it);
        }
        return;
    }
}

void PaintController::notify()
{
    ++m_notifyDepth;
    // Listeners added during the loop are called from the next change on.
    const std::size_t count = m_listeners.size();
    for (std::size_t i = 0; i < count && i < m_listeners.size(); ++i) {
        const std::shared_ptr<Listener> listener = m_listeners[i].listener;
        if (listener)
            (*listener)();
    }
    if (--m_notifyDepth == 0 && m_listenersRemoved) {
        std::erase_if(m_listeners, [](const ListenerEntry &entry) { return !entry.listener; });
        m_listenersRemoved = false;
    }
}

void PaintController::emit(const PaintEvent &event)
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
                    emit(CellErased {});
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

int PaintController::rowOf(int cell) const
{
    // A multiply instead of a division: large fills and restores do this for every cell. The
    // half cell keeps the quotient well clear of rounding for any grid that fits in memory.
    return static_cast<int>((cell + 0.5) * m_invWidth);
}

void PaintController::recordPainted(int cell, int colour)
{
    const int y = rowOf(cell);
    recordPainted(cell, colour, cell - y * m_width, y);
}

void PaintController::recordPainted(int cell, int colour, int x, int y)
{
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
    emit(CellPainted {cell, colour, points});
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
    emit(CellWrong {cell, m_selected});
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
    emit(CellErased {});
}

void PaintController::bucketFill(int start)
{
    constexpr std::uint8_t queued = 2;
    const int colour = (*m_target)[at(start)];
    const std::uint8_t *target = m_target->data();
    std::uint8_t *painted = m_painted.data();
    const std::uint8_t *wrong = m_wrong.data();
    const int width = m_width;
    const int lastRow = (m_height - 1) * width;

    // The stack lives as long as the thread: a large region's fill touches no fresh memory
    // for it after the first, and fresh pages cost more than the fill itself.
    thread_local std::vector<int> stack;
    stack.clear();
    stack.reserve(at(m_colourTotals[at(colour)] - m_doneByColour[at(colour)]));

    // The fill order is appended straight to paintedCells (reserved for every cell, so it never
    // reallocates), together with the painted points; the event's list is that tail.
    const std::size_t first = m_paintedCells.size();
    int &len = m_paintedLen[at(colour)];
    float *pts = m_paintedPts[at(colour)].data() + 2 * at(len);
    bool marked = false;

    // Depth first over 4-neighbours. Only unpainted cells of the colour are ever pushed, so
    // marking them "queued" in the painted mask does the work of a visited mask: a cell is
    // pushed at most once, and painting it when popped gives the order of collecting the whole
    // list first. Nobody can look at the mask before the fill is over.
    const auto consider = [&](int j) {
        if (target[j] == colour && painted[j] == 0) {
            painted[j] = queued;
            stack.push_back(j);
        }
    };
    painted[start] = queued;
    stack.push_back(start);
    while (!stack.empty()) {
        const int j = stack.back();
        stack.pop_back();
        m_paintedCells.push_back(j);
        const int y = rowOf(j);
        const int x = j - y * width;
        painted[j] = 1;
        marked |= wrong[j] != kEmptyCell;
        *pts++ = static_cast<float>(x) + 0.5f;
        *pts++ = static_cast<float>(y) + 0.5f;
        if (x > 0)
            consider(j - 1);
        if (x < width - 1)
            consider(j + 1);
        if (j >= width)
            consider(j - width);
        if (j < lastRow)
            consider(j + width);
    }
    const std::size_t n = m_paintedCells.size() - first;
    if (n == 0)
        return;
    const std::span<const int> filled(m_paintedCells.data() + first, n);
    len += static_cast<int>(n);
    m_cellsDone += static_cast<int>(n);
    m_doneByColour[at(colour)] += static_cast<int>(n);
    // Mistake marks are rare on a region of one colour: clear them in a second pass, only when
    // the fill met one.
    if (marked) {
        for (int j : filled)
            clearMistake(j);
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
    emit(BucketFilled {filled, colour, static_cast<int>(n)});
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
        emit(ColourDone {});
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
    emit(PictureDone {});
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

std::int64_t PaintController::elapsedMs() const
{
    return m_elapsedBase + m_runTimer.elapsedMs();
}

std::int64_t PaintController::clockMs() const
{
    return m_clock.elapsedMs();
}

void PaintController::startTimer()
{
    if (!m_done)
        m_runTimer.start();
}

void PaintController::pauseTimer()
{
    m_runTimer.stop();
}

PictureProgress PaintController::toProgress(std::optional<double> viewScale,
                                            std::optional<double> viewOffsetX,
                                            std::optional<double> viewOffsetY) const
{
    PictureProgress progress;
    progress.painted = m_painted;
    progress.wrong = m_wrong;
    progress.score = m_score;
    progress.combo = m_combo;
    progress.mistakes = m_mistakes;
    progress.bucketsLeft = m_bucketsLeft;
    progress.selected = m_selected;
    progress.cellsDone = m_cellsDone;
    progress.cellCount = m_cellCount;
    progress.elapsedMs = elapsedMs();
    progress.viewScale = viewScale;
    progress.viewOffsetX = viewOffsetX;
    progress.viewOffsetY = viewOffsetY;
    progress.fingerprint = m_fingerprint;
    progress.runId = m_runId;
    // The best and last results belong to the progress store, which merges them in.
    progress.finishedRunId.reset();
    progress.bestTimeMs.reset();
    progress.bestStars = progress.bestScore = progress.timesFinished = 0;
    progress.lastStars = progress.lastMistakes = progress.lastTimeMs = progress.lastScore = 0;
    return progress;
}

void PaintController::dispose()
{
    m_runTimer.stop();
    m_clock.stop();
    if (m_notifyDepth > 0) {
        for (ListenerEntry &entry : m_listeners)
            entry.listener.reset();
        m_listenersRemoved = true;
    } else {
        m_listeners.clear();
    }
    m_eventListener = nullptr;
}

} // namespace cellora
