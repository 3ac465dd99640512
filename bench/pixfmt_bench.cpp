// Speed of the picture parser against copying the same bytes, for the largest picture the
// format allows (512 x 512 cells, 64 frames) and for a typical 32 x 32 picture.
#include "bench_support.h"
#include "pixfmt/parser.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string makePicture(int side, int frames, int colours)
{
    std::string text = "PIX 1\nid bench\nsize " + std::to_string(side) + " " + std::to_string(side)
        + "\nframes " + std::to_string(frames) + "\nfps 12\npar 600\ntitle Bench\ncategory bench\npalette";
    for (int i = 0; i < colours; ++i) {
        char entry[9];
        std::snprintf(entry, sizeof entry, " #%06X", (i * 0x3B5D1F) & 0xFFFFFF);
        text += entry;
    }
    text += "\n\n";
    // Cells cycle through the palette and empty cells with a shift per row and frame, so no
    // two rows are alike.
    const std::string alphabet = std::string("0123456789abcdefghijklmnopqrstuvwxyz").substr(0, colours) + ".";
    for (int f = 0; f < frames; ++f) {
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x)
                text += alphabet[static_cast<std::size_t>(x * 7 + y * 3 + f) % alphabet.size()];
            text += '\n';
        }
        text += '\n';
    }
    return text;
}

const std::string &largest()
{
    static const std::string text = makePicture(512, 64, 36);
    return text;
}

const std::string &typical()
{
    static const std::string text = makePicture(32, 1, 12);
    return text;
}

void parse(benchmark::State &state, const std::string &text)
{
    for (auto _ : state) {
        cellora::PixPicture picture = cellora::parsePix(text);
        benchmark::DoNotOptimize(picture.frames.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
                            * static_cast<std::int64_t>(text.size()));
}

void copy(benchmark::State &state, const std::string &text)
{
    std::string target(text.size(), '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), text.data(), text.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
                            * static_cast<std::int64_t>(text.size()));
}

void BM_ParseLargest(benchmark::State &state)
{
    parse(state, largest());
}
void BM_MemcpyLargest(benchmark::State &state)
{
    copy(state, largest());
}
void BM_ParseTypical(benchmark::State &state)
{
    parse(state, typical());
}
void BM_MemcpyTypical(benchmark::State &state)
{
    copy(state, typical());
}

BENCHMARK(BM_MemcpyLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyTypical)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseTypical)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    cellora::bench::Reporter reporter;
    if (const int status = cellora::bench::runBenchmarks(argc, argv, reporter); status != 0)
        return status;

    // Wall-clock time is the figure that counts; CPU time is printed beside it because the
    // machine may be shared, which stretches wall-clock time of both runs unevenly.
    const auto ratio = [&reporter](const char *size, const char *parseName, const char *copyName,
                                   std::size_t bytes) {
        const auto parsed = reporter.last(parseName);
        const auto copied = reporter.last(copyName);
        if (!parsed || !copied || copied->real <= 0 || copied->cpu <= 0)
            return;
        std::printf(
            "pixfmt %s (%zu bytes): parse/memcpy = %.2f (cpu time %.2f); parse %.1f MB/s, memcpy %.1f MB/s\n",
            size, bytes, parsed->real / copied->real, parsed->cpu / copied->cpu,
            static_cast<double>(bytes) / parsed->real / 1e6, static_cast<double>(bytes) / copied->real / 1e6);
    };
    ratio("512x512x64", "BM_ParseLargest", "BM_MemcpyLargest", largest().size());
    ratio("32x32", "BM_ParseTypical", "BM_MemcpyTypical", typical().size());
    return 0;
}
