// The run-state side of the controller: building it for a picture, taking up a saved run, the
// two clocks, and the saved record of the live run.
#include "game/paint_controller.h"

#include "common/errors.h"
#include "game/fingerprint.h"
#include "game/run_id.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace cellora {

namespace {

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

PaintController::PaintController(GameplayCounters &counters, std::shared_ptr<const PixPicture> picture,
                                 const PictureProgress *restoreFrom, const Clock &clock)
    : m_counters(counters), m_picture((checkPicture(picture), std::move(picture))),
      m_target(&m_picture->frames.front().cells), m_runTimer(clock), m_clock(clock)
{
    const PixFrame &frame = m_picture->frames.front();
    m_width = frame.width;
    m_height = frame.height;
    const std::size_t cells = frame.cells.size();
    const std::array<int, 256> counts = histogram(frame.cells);
    const std::size_t colours = m_picture->palette.size();
    for (std::size_t v = colours; v < kEmptyCell; ++v) {
        if (counts[v] != 0)
            throw ArgumentError("Picture cell is outside its palette");
    }
    m_colourTotals.assign(counts.begin(), counts.begin() + static_cast<std::ptrdiff_t>(colours));
    m_cellCount = static_cast<int>(cells) - counts[kEmptyCell];
    m_doneByColour.assign(m_colourTotals.size(), 0);
    m_paintedPts.resize(m_colourTotals.size());
    m_paintedLen.assign(m_colourTotals.size(), 0);

    m_fingerprint = pictureFingerprint(m_picture);
    m_runId = restoreFrom && restoreFrom->runId ? *restoreFrom->runId : newRunId();

    if (restoreFrom) {
        restore(*restoreFrom);
    } else {
        m_painted.assign(cells, 0);
        m_wrong.assign(cells, kEmptyCell);
        // Final sizes up front: painting never reallocates, so the painter can hold on to the
        // arrays. Written once here, so that no stroke or fill pays for fresh pages.
        for (std::size_t c = 0; c < m_colourTotals.size(); ++c)
            m_paintedPts[c].assign(2 * at(m_colourTotals[c]), 0.0f);
        m_paintedCells.assign(at(m_cellCount), 0);
        m_paintedCells.clear();
    }

    m_selected = firstUnfinishedFrom(m_selected);
    m_clock.start();
}

PaintController::~PaintController() = default;

void PaintController::restore(const PictureProgress &progress)
{
    const std::size_t cells = m_target->size();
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
    const auto lastColour = static_cast<unsigned>(std::min<std::int64_t>(paletteSize - 1, kEmptyCell - 1));
    unsigned bad = 0;
    unsigned anyWrong = 0;
    std::int64_t paintedCount = 0;
    // In blocks of a fixed length with byte-wide results, which the compiler turns into vector
    // code; the painted count is summed per block, where it cannot overflow a byte's sum.
    constexpr std::size_t kBlock = 64;
    const auto checkCells = [&](std::size_t from, std::size_t count) {
        std::uint8_t blockBad = 0;
        std::uint8_t blockWrong = 0;
        unsigned blockPainted = 0;
        for (std::size_t k = from; k < from + count; ++k) {
            const std::uint8_t p = painted[k];
            const std::uint8_t w = wrong[k];
            const bool hasWrong = w != kEmptyCell;
            const bool isPainted = p != 0;
            blockBad
                |= static_cast<std::uint8_t>((p > 1) | ((target[k] == kEmptyCell) & (isPainted | hasWrong))
                                             | (hasWrong & (w > lastColour)) | (isPainted & hasWrong));
            blockWrong |= static_cast<std::uint8_t>(hasWrong);
            blockPainted += p;
        }
        bad |= blockBad;
        anyWrong |= blockWrong;
        paintedCount += blockPainted;
    };
    std::size_t i = 0;
    for (; i + kBlock <= cells; i += kBlock)
        checkCells(i, kBlock);
    checkCells(i, cells - i);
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

    // The painted cells in reading order, as recordPainted would list them one by one. The
    // arrays get their final sizes without being cleared first: this pass writes the painted
    // part, and the rest is cleared after it, so every page is written once.
    std::vector<float *> points(m_paintedPts.size());
    for (std::size_t c = 0; c < points.size(); ++c) {
        m_paintedPts[c].resize(2 * at(m_colourTotals[c]));
        points[c] = m_paintedPts[c].data();
    }
    m_paintedCells.resize(at(m_cellCount));
    int *order = m_paintedCells.data();
    // Runs of one colour keep its write position in a register rather than in the table, and
    // eight painted cells of that colour in a row go at once.
    int colour = -1;
    float *pts = nullptr;
    constexpr std::uint64_t eachByte = 0x0101010101010101;
    for (int y = 0, j = 0; y < m_height; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        for (int x = 0; x < m_width;) {
            if (x + 8 <= m_width && colour >= 0) {
                std::uint64_t paintedEight = 0;
                std::uint64_t targetEight = 0;
                std::memcpy(&paintedEight, painted + j, 8);
                std::memcpy(&targetEight, target + j, 8);
                if (paintedEight == eachByte
                    && targetEight == eachByte * static_cast<std::uint64_t>(colour)) {
                    // Unrolled, so that the compiler writes the eight with a few vector stores.
                    const float px = static_cast<float>(x) + 0.5f;
#pragma GCC unroll 8
                    for (int k = 0; k < 8; ++k) {
                        order[k] = j + k;
                        pts[2 * k] = px + static_cast<float>(k);
                        pts[2 * k + 1] = py;
                    }
                    order += 8;
                    pts += 16;
                    x += 8;
                    j += 8;
                    continue;
                }
            }
            if (painted[j]) {
                if (target[j] != colour) {
                    if (colour >= 0)
                        points[at(colour)] = pts;
                    colour = target[j];
                    pts = points[at(colour)];
                }
                pts[0] = static_cast<float>(x) + 0.5f;
                pts[1] = py;
                pts += 2;
                *order++ = j;
            }
            ++x;
            ++j;
        }
    }
    if (colour >= 0)
        points[at(colour)] = pts;
    for (std::size_t c = 0; c < points.size(); ++c) {
        m_paintedLen[c] = static_cast<int>((points[c] - m_paintedPts[c].data()) / 2);
        m_doneByColour[c] = m_paintedLen[c];
        std::fill(m_paintedPts[c].begin() + 2 * m_paintedLen[c], m_paintedPts[c].end(), 0.0f);
    }
    std::fill(m_paintedCells.begin() + paintedCount, m_paintedCells.end(), 0);
    m_paintedCells.resize(at(static_cast<int>(paintedCount)));
    m_cellsDone = static_cast<int>(paintedCount);

    if (anyWrong) {
        for (int j = 0; j < static_cast<int>(cells); ++j) {
            if (wrong[j] != kEmptyCell)
                m_wrongCells.insert(m_wrongCells.end(), j);
        }
        ++m_wrongRevision;
    }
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
    m_listeners.clear();
    m_eventListener = nullptr;
}

} // namespace cellora
