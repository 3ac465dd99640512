// The bucket fill against two floors measured in the same run: reading every cell of the
// region once (the least any fill of it must do) and a third of a 60 Hz frame (the budget of a
// fill of the whole largest picture, 512 x 512).
#include "analytics/counters.h"
#include "bench_support.h"
#include "block_picture.h"
#include "game/bucket_fill.h"
#include "game/paint_controller.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace cellora;

namespace {

constexpr int kSide = 512;
constexpr int kBlock = 64;
constexpr std::size_t kCells = static_cast<std::size_t>(kSide) * kSide;
constexpr std::size_t kBlockCells = static_cast<std::size_t>(kBlock) * kBlock;
constexpr double kThirdOfAFrame = 1.0 / 60.0 / 3.0;

// The one-block fill of the vector walk this one replaced took 98.8 to 104.3 times the
// block-read floor (median 102, eight runs of this program on the development machine, against
// 29 us for the fill). A fill of the block must stay at or below it.
constexpr double kReplacedFillOverFloor = 100.0;

std::shared_ptr<const PixPicture> makePicture(int colours)
{
    return bench::blockPicture(kSide, kBlock, colours);
}

const std::shared_ptr<const PixPicture> &blocks()
{
    static const auto picture = makePicture(64);
    return picture;
}

const std::shared_ptr<const PixPicture> &singleColour()
{
    static const auto picture = makePicture(1);
    return picture;
}

void eventSink(const PaintEvent &event)
{
    benchmark::DoNotOptimize(&event);
}

// Reads each cell of the block at (x0, y0) once, row by row, as a fill must at least read its
// target and painted bytes.
int readRegion(const std::vector<std::uint8_t> &target, const std::vector<std::uint8_t> &painted, int x0,
               int y0, int side)
{
    int sum = 0;
    for (int y = y0; y < y0 + side; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x0);
        for (std::size_t x = 0; x < static_cast<std::size_t>(side); ++x)
            sum += target[row + x] + painted[row + x];
    }
    return sum;
}

void BM_FloorReadBlock(benchmark::State &state)
{
    const std::vector<std::uint8_t> &target = blocks()->frames.front().cells;
    std::vector<std::uint8_t> painted(kCells, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(readRegion(target, painted, kSide / 2, kSide / 2, kBlock));
        benchmark::ClobberMemory();
    }
}

void BM_FloorReadPicture(benchmark::State &state)
{
    const std::vector<std::uint8_t> &target = singleColour()->frames.front().cells;
    std::vector<std::uint8_t> painted(kCells, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(readRegion(target, painted, 0, 0, kSide));
        benchmark::ClobberMemory();
    }
}

// A bucket tap through the controller, events and animations included, on a fresh run.
void fillThroughController(benchmark::State &state, const std::shared_ptr<const PixPicture> &picture,
                           int expectedCells)
{
    GameplayCounters counters;
    for (auto _ : state) {
        state.PauseTiming();
        auto controller = std::make_unique<PaintController>(counters, picture);
        controller->setEventListener(eventSink);
        controller->addListener([] {});
        controller->setTool(Tool::bucket);
        state.ResumeTiming();
        controller->strokeStart(kSide / 2, kSide / 2);
        if (controller->cellsDone() != expectedCells)
            state.SkipWithError("the fill did not take the region");
        state.PauseTiming();
        controller.reset();
        state.ResumeTiming();
    }
}

void BM_FillOneBlock(benchmark::State &state)
{
    fillThroughController(state, blocks(), static_cast<int>(kBlockCells));
}

void BM_FillWholePicture(benchmark::State &state)
{
    fillThroughController(state, singleColour(), static_cast<int>(kCells));
}

// The walk alone, without the controller's bookkeeping around it; the painted mask is cleared
// between runs outside the timing.
void BM_WalkOneBlock(benchmark::State &state)
{
    const std::vector<std::uint8_t> &target = blocks()->frames.front().cells;
    std::vector<std::uint8_t> painted(kCells, 0);
    std::vector<int> order(kBlockCells);
    std::vector<float> centres(2 * kBlockCells);
    for (auto _ : state) {
        const std::size_t n
            = fillRegion({target, painted, kSide, kSide}, kSide / 2 * kSide + kSide / 2, order, centres);
        if (n != kBlockCells)
            state.SkipWithError("the walk did not take the block");
        state.PauseTiming();
        std::fill(painted.begin(), painted.end(), 0);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_FloorReadBlock)->UseRealTime();
BENCHMARK(BM_FloorReadPicture)->UseRealTime();
BENCHMARK(BM_FillOneBlock)->UseRealTime();
BENCHMARK(BM_WalkOneBlock)->UseRealTime();
BENCHMARK(BM_FillWholePicture)->UseRealTime();

const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

} // namespace

int main(int argc, char **argv)
{
    bench::Reporter reporter;
    if (const int status = bench::runBenchmarks(argc, argv, reporter); status != 0)
        return status;

    // Medians over --benchmark_repetitions, so that one run slowed by a busy machine does not
    // decide.
    const auto blockFloor = reporter.median("BM_FloorReadBlock/real_time");
    const auto pictureFloor = reporter.median("BM_FloorReadPicture/real_time");
    const auto block = reporter.median("BM_FillOneBlock/real_time");
    const auto whole = reporter.median("BM_FillWholePicture/real_time");
    std::printf("\n");
    if (blockFloor && block) {
        const double ratio = block->real / blockFloor->real;
        std::printf("one 64 x 64 block: fill %.1f us (%.2f ns/cell), read floor %.2f us (%.3f ns/cell): "
                    "%.1f x the floor; target at most %.0f x: %s\n",
                    block->real * 1e6, block->real * 1e9 / kBlockCells, blockFloor->real * 1e6,
                    blockFloor->real * 1e9 / kBlockCells, ratio, kReplacedFillOverFloor,
                    verdict(ratio <= kReplacedFillOverFloor));
    }
    if (whole) {
        const double ratio = whole->real / kThirdOfAFrame;
        std::printf("whole 512 x 512 picture: fill %.3f ms (%.2f ns/cell) = %.2f of a third of a 60 Hz "
                    "frame; target below 1: %s",
                    whole->real * 1e3, whole->real * 1e9 / kCells, ratio, verdict(ratio < 1.0));
        if (pictureFloor)
            std::printf("; %.1f x the picture-read floor of %.1f us", whole->real / pictureFloor->real,
                        pictureFloor->real * 1e6);
        std::printf("\n");
    }
    return 0;
}
