// Painting-engine costs on the largest picture (512 x 512), against a 60 Hz frame and against
// reading one cell mask in the same run; each also in CPU ns per cell of the picture.
#include "analytics/counters.h"
#include "bench_support.h"
#include "block_picture.h"
#include "game/fingerprint.h"
#include "game/paint_controller.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace cellora;

namespace {

// Drives a PaintController over pictures built in memory, through strokes, bucket fills and the
// restoring of a record, and sets each time beside that of a memcpy of one byte per cell. Where an
// iteration uses up what can be painted, a fresh controller is swapped in with the timer paused,
// so building and freeing it stay out of the figures. A benchmark that finds its painting wrong
// marks the run as errored, and the reporter then keeps it out of the summary. main() runs the
// selected benchmarks first and reads their times back by name.
constexpr int kSide = 512;
constexpr std::size_t kCells = static_cast<std::size_t>(kSide) * kSide;
constexpr double kFrameSeconds = 1.0 / 60.0;

std::shared_ptr<const PixPicture> makePicture(int colours)
{
    return bench::blockPicture(kSide, 64, colours);
}

const std::shared_ptr<const PixPicture> &singleColour()
{
    // Built on the first call, which comes while no timer is running, and shared by the
    // controllers after that.
    static const auto picture = makePicture(1);
    return picture;
}

void eventSink(const PaintEvent &event)
{
    benchmark::DoNotOptimize(&event);
}

// Callers declare the counters before the controller, so the controller is destroyed first.
std::unique_ptr<PaintController> freshController(GameplayCounters &counters)
{
    auto controller = std::make_unique<PaintController>(counters, singleColour());
    controller->setEventListener(eventSink);
    controller->addListener([] {});
    return controller;
}

// The floor: reading every byte of the cell mask once, 16 bytes a load. (A
// memcpy is no floor here: glibc's `rep movsb` path for this size runs many times slower at
// some address layouts.)
void BM_FloorReadMask(benchmark::State &state)
{
    std::vector<std::uint8_t> mask(kCells, 1);
    benchmark::DoNotOptimize(mask.data());
    for (auto _ : state) {
        // 16 bytes a load, in two independent sums.
        using Lanes = std::uint64_t __attribute__((vector_size(16)));
        Lanes a = {}, b = {};
        for (std::size_t i = 0; i + 32 <= mask.size(); i += 32) {
            Lanes x, y;
            std::memcpy(&x, mask.data() + i, sizeof x);
            std::memcpy(&y, mask.data() + i + 16, sizeof y);
            a += x;
            b += y;
        }
        const Lanes sum = a + b;
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
    }
}

void BM_RowStroke(benchmark::State &state)
{
    GameplayCounters counters;
    auto controller = freshController(counters);
    int row = 0;
    for (auto _ : state) {
        // After 512 rows nothing is left to paint, so a blank controller takes over.
        if (row == kSide) {
            state.PauseTiming();
            controller = freshController(counters);
            row = 0;
            state.ResumeTiming();
        }
        // The middle of the row: row 3 is stroked along y = 3.5, from the left edge of the picture
        // to the right.
        const double y = row + 0.5;
        controller->strokeMove(0.0, y, kSide, y);
        ++row;
    }
    // A controller is replaced only at the start of an iteration that then strokes a row, so a
    // count of zero here means that the strokes had no effect.
    if (controller->cellsDone() == 0)
        state.SkipWithError("the stroke painted nothing");
}

void BM_DiagonalDrag1000Moves(benchmark::State &state)
{
    GameplayCounters counters;
    for (auto _ : state) {
        state.PauseTiming();
        auto controller = freshController(counters);
        state.ResumeTiming();
        constexpr int moves = 1000;
        double x = 0.0;
        for (int i = 1; i <= moves; ++i) {
            // Worked out from i rather than added up, so rounding does not build up and the last
            // move ends exactly at 512. Each move covers 0.512 of a cell along both axes, and the
            // reported time is for all 1000.
            const double next = static_cast<double>(kSide) * i / moves;
            controller->strokeMove(x, x, next, next);
            x = next;
        }
        benchmark::DoNotOptimize(controller->cellsDone());
        state.PauseTiming();
        controller.reset();
        state.ResumeTiming();
    }
}

void BM_BucketFillWholePicture(benchmark::State &state)
{
    GameplayCounters counters;
    for (auto _ : state) {
        state.PauseTiming();
        auto controller = freshController(counters);
        controller->setTool(Tool::bucket);
        state.ResumeTiming();
        controller->strokeStart(kSide / 2, kSide / 2);
        if (controller->cellsDone() != static_cast<int>(kCells))
            state.SkipWithError("the fill did not cover the picture");
        state.PauseTiming();
        controller.reset();
        state.ResumeTiming();
    }
}

// A fill of one 64 x 64 block of the 64-colour picture: most fills take a small part of the
// picture, while the fill map is built over all of it.
void BM_BucketFillOneBlock(benchmark::State &state)
{
    const auto picture = makePicture(64);
    GameplayCounters counters;
    for (auto _ : state) {
        state.PauseTiming();
        auto controller = std::make_unique<PaintController>(counters, picture);
        controller->setEventListener(eventSink);
        controller->setTool(Tool::bucket);
        state.ResumeTiming();
        // Cell (256, 256) is the first of block (4, 4), which has colour 8. The blocks beside it
        // have 7 or 9, so the fill has to end at 4096 cells.
        controller->strokeStart(kSide / 2, kSide / 2);
        if (controller->cellsDone() != 64 * 64)
            state.SkipWithError("the fill did not cover the block");
        state.PauseTiming();
        controller.reset();
        state.ResumeTiming();
    }
}

void BM_RestoreFullRecord(benchmark::State &state)
{
    const auto picture = makePicture(8);
    GameplayCounters counters;
    PictureProgress record;
    {
        // A blank controller supplies a record that fits this picture; the lines below then turn
        // it into a finished one, keeping the count in step with the mask.
        PaintController blank(counters, picture);
        record = blank.toProgress();
    }
    std::fill(record.painted.begin(), record.painted.end(), 1);
    record.cellsDone = record.cellCount;
    record.score = 5000;
    record.elapsedMs = 120'000;
    // The loaders work the fingerprint out where they decode, off the interface thread
    // (BM_PictureFingerprint); restoring finds it ready, as here.
    pictureFingerprint(picture);
    for (auto _ : state) {
        auto controller = std::make_unique<PaintController>(counters, picture, &record);
        benchmark::DoNotOptimize(controller->cellsDone());
        state.PauseTiming();
        // Freeing is not part of restoring.
        controller.reset();
        state.ResumeTiming();
    }
}

// Hashing the largest picture once, as the loaders do in the pool for every picture they decode.
void BM_PictureFingerprint(benchmark::State &state)
{
    const auto picture = makePicture(8);
    for (auto _ : state)
        benchmark::DoNotOptimize(pictureFingerprint(*picture));
}

BENCHMARK(BM_FloorReadMask)->UseRealTime();
BENCHMARK(BM_RowStroke)->UseRealTime();
BENCHMARK(BM_DiagonalDrag1000Moves)->UseRealTime();
BENCHMARK(BM_BucketFillWholePicture)->UseRealTime();
BENCHMARK(BM_BucketFillOneBlock)->UseRealTime();
BENCHMARK(BM_RestoreFullRecord)->UseRealTime();
BENCHMARK(BM_PictureFingerprint)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    bench::Reporter reporter;
    if (const int status = bench::runBenchmarks(argc, argv, reporter); status != 0)
        return status;

    // On a shared machine the wall time grows with the load, so the summary gives the CPU time
    // beside it.
    const std::string floorName = "BM_FloorReadMask/real_time";
    const auto floor = reporter.last(floorName);
    if (!floor)
        return 0;
    const bench::RunTime &f = *floor;
    std::printf("\nfloor: reading the %zu-byte cell mask = %.1f us wall, %.1f us cpu (%.3f ns a cell)\n", kCells,
                f.real * 1e6, f.cpu * 1e6, f.cpu * 1e9 / kCells);
    std::printf("%-36s %12s %12s %12s %12s %10s %10s %12s\n", "", "wall us", "cpu us", "wall %frame", "cpu %frame",
                "wall/floor", "cpu/floor", "cpu ns/cell");
    for (const std::string &name : reporter.names()) {
        if (name == floorName)
            continue;
        const bench::RunTime t = *reporter.last(name);
        std::printf("%-36s %12.1f %12.1f %12.3f %12.3f %10.2f %10.2f %12.3f\n", name.c_str(), t.real * 1e6,
                    t.cpu * 1e6, 100.0 * t.real / kFrameSeconds, 100.0 * t.cpu / kFrameSeconds,
                    t.real / f.real, t.cpu / f.cpu, t.cpu * 1e9 / kCells);
    }
    return 0;
}
