// The rules of one painting run: strokes, scoring, completion and stars (paint_controller.cpp),
// plus the run's clocks, its restore from a saved record and its conversion back into one
// (paint_run_state.cpp). The bucket's walk is fillRegion (bucket_fill.h).
#pragma once

#include "analytics/counters.h"
#include "common/clock.h"
#include "common/default_init_allocator.h"
#include "game/listener_list.h"
#include "game/picture_progress.h"
#include "pixfmt/picture.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace cellora {

enum class Tool { brush, bucket, eraser };

// "Tool.brush", "Tool.bucket", "Tool.eraser".
std::string toString(Tool tool);

// The paint events, reported synchronously to the one event listener. Colours are palette indices.
struct CellPainted
{
    int cell = 0;
    int colour = 0;
    int points = 0; // what the cell scored: 1, 2 or 3
    bool operator==(const CellPainted &) const = default;
};

struct CellWrong
{
    int cell = 0;
    int colour = 0; // the selected colour that was wrongly used
    bool operator==(const CellWrong &) const = default;
};

struct CellErased
{
    bool operator==(const CellErased &) const = default;
};

struct BucketFilled
{
    // In fill order: the tail of the controller's paintedCells, which never moves, so the
    // list stays valid as long as the controller. A fill of a large region copies nothing.
    std::span<const int> cells;
    int colour = 0;
    int points = 0; // cells filled, which is also what the fill scored
    bool operator==(const BucketFilled &other) const
    {
        return std::ranges::equal(cells, other.cells) && colour == other.colour && points == other.points;
    }
};

struct ColourDone
{
    bool operator==(const ColourDone &) const = default;
};

struct PictureDone
{
    bool operator==(const PictureDone &) const = default;
};

using PaintEvent = std::variant<CellPainted, CellWrong, CellErased, BucketFilled, ColourDone, PictureDone>;

// One cell animation; the grid painter animates it from startMs (controller clock time).
struct CellFx
{
    int cell = 0;
    std::int64_t startMs = 0;
    bool wrong = false;
    bool operator==(const CellFx &) const = default;
};

// The recent cell animations, oldest first, never more than kCapacity. A fixed ring so that a
// drag adds animations without allocating.
class CellFxList
{
public:
    static constexpr std::size_t kCapacity = 128;

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // i = 0 is the oldest entry.
    const CellFx &operator[](std::size_t i) const { return m_items[(m_head + i) % kCapacity]; }
    const CellFx &front() const { return (*this)[0]; }
    const CellFx &back() const { return (*this)[m_size - 1]; }

    // Appends, dropping the oldest entry when full.
    void push(const CellFx &fx);
    void clear() { m_head = m_size = 0; }
    // Removes the entries for which pred is true, keeping the order of the rest.
    template<typename Pred> void removeIf(Pred pred)
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_size; ++i) {
            const CellFx fx = (*this)[i];
            if (!pred(fx))
                m_items[(m_head + kept++) % kCapacity] = fx;
        }
        m_size = kept;
    }

private:
    std::array<CellFx, kCapacity> m_items {};
    std::size_t m_head = 0;
    std::size_t m_size = 0;
};

class PaintController
{
public:
    using Listener = ListenerList::Listener;
    using ListenerToken = ListenerList::Token;
    using EventListener = std::function<void(const PaintEvent &)>;

    static constexpr int kStartingBuckets = 3;
    // Cell indices in painting order. Growing it leaves the new entries to be written.
    using CellOrder = std::vector<int, DefaultInitAllocator<int>>;
    // Painted cell centres of one colour, (x, y) pairs.
    using Points = std::vector<float, DefaultInitAllocator<float>>;

    // Throws FormatError when `restore` does not fit the picture, ArgumentError when the picture
    // itself is not a paintable grid (a parsed picture always is).
    PaintController(GameplayCounters &counters, std::shared_ptr<const PixPicture> picture,
                    const PictureProgress *restore = nullptr, const Clock &clock = SteadyClock::instance());
    ~PaintController();
    PaintController(const PaintController &) = delete;
    PaintController &operator=(const PaintController &) = delete;

    // Observable: listeners are told after every change the screen must show, once per change.
    ListenerToken addListener(Listener listener);
    void removeListener(ListenerToken token);
    void setEventListener(EventListener listener) { m_eventListener = std::move(listener); }
    bool hasEventListener() const { return static_cast<bool>(m_eventListener); }

    // Rules.
    void select(int colour);
    void setTool(Tool tool);
    void strokeStart(int x, int y);
    void strokeMove(double x0, double y0, double x1, double y1);
    std::optional<int> findNext(double x, double y);
    int multiplier() const;
    std::vector<std::vector<float>> targetPointsByColour() const;

    // Run state.
    std::int64_t elapsedMs() const;
    std::int64_t clockMs() const;
    void startTimer();
    void pauseTimer();
    PictureProgress toProgress(std::optional<double> viewScale = std::nullopt,
                               std::optional<double> viewOffsetX = std::nullopt,
                               std::optional<double> viewOffsetY = std::nullopt) const;
    void dispose();

    // The grid painter's two writes: dropping finished animations and an expired finder mark.
    template<typename Pred> void removeFxIf(Pred pred) { m_fx.removeIf(pred); }
    void clearFinderCell() { m_finderCell.reset(); }

    GameplayCounters &counters() const { return m_counters; }
    const std::string &fingerprint() const { return m_fingerprint; }
    const std::string &runId() const { return m_runId; }
    const PixPicture &picture() const { return *m_picture; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int cellCount() const { return m_cellCount; }
    const std::vector<std::uint8_t> &target() const { return *m_target; }
    const std::vector<int> &colourTotals() const { return m_colourTotals; }
    const std::vector<std::uint8_t> &painted() const { return m_painted; }
    const std::vector<std::uint8_t> &wrong() const { return m_wrong; }
    const std::vector<int> &doneByColour() const { return m_doneByColour; }
    const std::set<int> &wrongCells() const { return m_wrongCells; }
    std::int64_t wrongRevision() const { return m_wrongRevision; }
    const std::vector<Points> &paintedPts() const { return m_paintedPts; }
    const std::vector<int> &paintedLen() const { return m_paintedLen; }
    const CellOrder &paintedCells() const { return m_paintedCells; }
    int selected() const { return m_selected; }
    Tool tool() const { return m_tool; }
    int strokeColour() const { return m_strokeColour; }
    std::int64_t score() const { return m_score; }
    std::int64_t combo() const { return m_combo; }
    std::int64_t mistakes() const { return m_mistakes; }
    int bucketsLeft() const { return m_bucketsLeft; }
    int cellsDone() const { return m_cellsDone; }
    bool done() const { return m_done; }
    int stars() const { return m_stars; }
    const CellFxList &fx() const { return m_fx; }
    std::optional<int> finderCell() const { return m_finderCell; }
    std::int64_t finderAtMs() const { return m_finderAtMs; }
    std::int64_t elapsedBase() const { return m_elapsedBase; }

    // Stars for a run finished after elapsedMs with the given mistakes, against par (seconds).
    static int starsFor(std::int64_t elapsedMs, std::int64_t parSeconds, std::int64_t mistakes);

private:
    void restore(const PictureProgress &progress);
    void notify();
    void sendEvent(const PaintEvent &event);
    void paintCorrectly(int cell);
    void paintWrongly(int cell);
    void clearMistake(int cell);
    void erase(int cell);
    void bucketFill(int cell);
    void recordPainted(int cell, int colour);
    void addFx(int cell, bool wrong);
    void checkCompletion(int colour);
    void finish();
    int firstUnfinishedFrom(int colour) const;
    bool cellIsPaintable(int cell) const { return (*m_target)[static_cast<std::size_t>(cell)] != kEmptyCell; }

    GameplayCounters &m_counters;
    std::shared_ptr<const PixPicture> m_picture;
    const std::vector<std::uint8_t> *m_target;
    Stopwatch m_runTimer;
    Stopwatch m_clock;

    std::string m_fingerprint;
    std::string m_runId;
    int m_width = 0;
    int m_height = 0;
    int m_cellCount = 0;
    std::vector<int> m_colourTotals;
    std::vector<std::uint8_t> m_painted;
    std::vector<std::uint8_t> m_wrong;
    std::vector<int> m_doneByColour;
    std::set<int> m_wrongCells;
    std::int64_t m_wrongRevision = 0;
    std::vector<Points> m_paintedPts;
    std::vector<int> m_paintedLen;
    CellOrder m_paintedCells;

    int m_selected = 0;
    Tool m_tool = Tool::brush;
    int m_strokeColour = 0;
    std::int64_t m_score = 0;
    std::int64_t m_combo = 0;
    std::int64_t m_mistakes = 0;
    int m_bucketsLeft = kStartingBuckets;
    int m_cellsDone = 0;
    bool m_done = false;
    int m_stars = 0;
    CellFxList m_fx;
    std::optional<int> m_finderCell;
    std::int64_t m_finderAtMs = 0;
    std::int64_t m_elapsedBase = 0;
    // Clock time of the operation under way: every cell animation it adds starts together.
    std::int64_t m_operationMs = 0;

    EventListener m_eventListener;
    ListenerList m_listeners;
};

} // namespace cellora
