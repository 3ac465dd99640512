// A painting run driven by arbitrary bytes: a small picture, a saved record to restore (as read
// from a damaged state file) and a sequence of taps, drags, selections and finder calls with any
// coordinates. The controller must reject bad records with its error and keep its state
// consistent; any other outcome aborts.
#include "analytics/counters.h"
#include "common/errors.h"
#include "game/paint_controller.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace cellora;

namespace {

// Turns the fuzz input into a stream of values without owning the memory. Reads past the end give
// 0, so a short input still builds a complete picture and no caller has to check the length.
class Bytes
{
public:
    Bytes(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) { }
    bool empty() const { return m_pos >= m_size; }
    std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    double real()
    {
        // Mostly small coordinates around the grid, sometimes any bit pattern at all.
        const std::uint8_t kind = byte();
        // Kinds below 200 use one more byte and give quarter steps from -16 to 47.75, so byte 100
        // becomes 9.0. That covers the grid of at most 12 by 12 and a margin on each side.
        if (kind < 200)
            return (static_cast<int>(byte()) - 64) / 4.0;
        // The other kinds take eight bytes, first byte highest, as the raw bits of a double. This
        // reaches NaN, infinities and huge values.
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = bits << 8 | byte();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Compares the controller's separate views of one run, which have to agree after every step: the
// per-cell arrays, the set of wrong cells, the totals per colour and the finished flag.
void checkConsistent(const PaintController &c)
{
    int painted = 0;
    for (std::size_t i = 0; i < c.painted().size(); ++i) {
        // Holding each entry to 0 or 1 is what lets the sum below serve as a count of painted
        // cells.
        check(c.painted()[i] <= 1);
        painted += c.painted()[i];
        // A painted cell can't also hold a wrong colour, and the set of wrong cells must name
        // exactly the cells whose wrong entry isn't empty.
        check(!c.painted()[i] || c.wrong()[i] == kEmptyCell);
        check((c.wrong()[i] != kEmptyCell) == (c.wrongCells().count(static_cast<int>(i)) == 1));
    }
    check(painted == c.cellsDone());
    check(static_cast<int>(c.paintedCells().size()) == c.cellsDone());
    int byColour = 0;
    for (std::size_t k = 0; k < c.doneByColour().size(); ++k) {
        check(c.doneByColour()[k] <= c.colourTotals()[k]);
        check(c.paintedLen()[k] == c.doneByColour()[k]);
        byColour += c.doneByColour()[k];
    }
    check(byColour == c.cellsDone());
    check(c.fx().size() <= CellFxList::kCapacity);
    check(c.bucketsLeft() >= 0 && c.bucketsLeft() <= 3);
    check(!c.done() || c.cellsDone() == c.cellCount());
    // Painting the last cell must finish the run. A picture with no paintable cells is exempt,
    // since its zero cells count as painted from the start.
    check(c.done() || c.cellsDone() < c.cellCount() || c.cellCount() == 0);
    check(c.stars() == 0 || c.done());
    check(c.selected() >= 0 && c.selected() < static_cast<int>(c.colourTotals().size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Bytes in(data, size);
    const int width = 1 + in.byte() % 12;
    const int height = 1 + in.byte() % 12;
    const int colours = 1 + in.byte() % 5;
    auto picture = std::make_shared<PixPicture>();
    picture->id = "fuzz";
    picture->title = "Fuzz";
    // The signed cast gives pars from -128 to 127, so zero and negative ones are tried too.
    picture->par = static_cast<std::int8_t>(in.byte());
    for (int k = 0; k < colours; ++k)
        picture->palette.push_back("#00000" + std::to_string(k));
    PixFrame frame {width, height, {}};
    for (int i = 0; i < width * height; ++i) {
        const std::uint8_t b = in.byte();
        // Remainders at or above the colour count become empty cells. With 3 colours, remainders 3
        // to 7 do, and a picture may end up with no paintable cell at all.
        frame.cells.push_back(b % 8 < colours ? b % 8 : kEmptyCell);
    }
    picture->frames.push_back(std::move(frame));

    std::unique_ptr<PictureProgress> record;
    // The low bit chooses between a restored run and a fresh one, which gets a null record.
    if (in.byte() & 1) {
        record = std::make_unique<PictureProgress>();
        for (int i = 0; i < width * height; ++i) {
            const std::uint8_t b = in.byte();
            // The top bit plants a 2, which is no legal painted value. Otherwise bit 0 is the
            // painted flag and bits 1 to 3 the wrong colour, so byte 5 gives a cell both painted
            // and wrong with colour 2.
            record->painted.push_back(b & 0x80 ? 2 : (b & 1));
            record->wrong.push_back((b >> 1 & 7) >= 5 ? kEmptyCell : (b >> 1 & 7));
        }
        record->score = static_cast<std::int8_t>(in.byte());
        record->combo = static_cast<std::int8_t>(in.byte());
        record->mistakes = static_cast<std::int8_t>(in.byte());
        // The remainder keeps the sign, so this runs from -4 to 4 and the selection below from -5
        // to 5, past the valid range at both ends.
        record->bucketsLeft = static_cast<std::int8_t>(in.byte()) % 5;
        record->selected = static_cast<std::int8_t>(in.byte()) % 6;
        // Both counts are drawn apart from the cells above, so they may contradict the painted
        // list or the size of the grid.
        record->cellsDone = in.byte() % 150;
        record->cellCount = in.byte() % 150;
        record->elapsedMs = static_cast<std::int8_t>(in.byte()) * 1000;
    }

    GameplayCounters counters;
    ManualClock clock(0);
    std::unique_ptr<PaintController> controller;
    try {
        // Refusing a bad record with a FormatError is a correct result and ends the input. A
        // record that is accepted must give a consistent run from the first check on.
        controller = std::make_unique<PaintController>(counters, picture, record.get(), clock);
    } catch (const FormatError &) {
        return 0;
    }
    int events = 0;
    controller->setEventListener([&events](const PaintEvent &) { ++events; });
    controller->startTimer();
    checkConsistent(*controller);

    // Each turn uses at least one byte, so the loop ends with the input.
    while (!in.empty()) {
        switch (in.byte() % 6) {
        case 0:
            // The index runs from -128 to 127, and checkConsistent then requires the selection to
            // still be a real colour.
            controller->select(static_cast<std::int8_t>(in.byte()));
            break;
        case 1:
            controller->setTool(static_cast<Tool>(in.byte() % 3));
            break;
        case 2:
            controller->strokeStart(static_cast<std::int8_t>(in.byte()), static_cast<std::int8_t>(in.byte()));
            break;
        case 3: {
            // Separate locals fix the order in which the bytes are read, because C++ leaves the
            // order of evaluating arguments open.
            const double x0 = in.real();
            const double y0 = in.real();
            const double x1 = in.real();
            const double y1 = in.real();
            controller->strokeMove(x0, y0, x1, y1);
            break;
        }
        case 4: {
            const double x = in.real();
            const double y = in.real();
            // Finding nothing is allowed, but a cell that is returned must lie in the grid and
            // still be unpainted.
            if (const auto cell = controller->findNext(x, y))
                check(*cell >= 0 && *cell < width * height
                      && !controller->painted()[static_cast<std::size_t>(*cell)]);
            break;
        }
        case 5:
            clock.advance(in.byte() * 100);
            break;
        }
        checkConsistent(*controller);
    }

    // The saved form must restore to the same run.
    const PictureProgress saved = controller->toProgress();
    // This stands outside any try block, so a saved form that the controller itself refuses ends
    // the run as a failure.
    PaintController again(counters, picture, &saved, clock);
    check(again.painted() == controller->painted() && again.wrong() == controller->wrong());
    check(again.score() == controller->score());
    // A picture without paintable cells is the one case where a fresh run and its saved form
    // disagree on being done, so it is left out here.
    if (controller->cellCount() > 0)
        check(again.done() == controller->done() && again.stars() == controller->stars());
    return 0;
}
