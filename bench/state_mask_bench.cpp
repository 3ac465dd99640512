// Speed of the saved-mask codec on a 512 x 512 grid against copying the same bytes: a typical
// half-painted mask, alternating bytes (the plain-base64 case) and runs of three (the case where
// the run list is built to the end and then abandoned).
#include "bench_support.h"
#include "state/mask.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
// One byte stands for one cell, so this is both the cell count and the mask size in bytes: 262144.
constexpr std::size_t kCells = 512 * 512;

// Painted stretches and gaps of random length (mean about 24 cells), about half painted.
const Bytes &halfPainted()
{
    // Built on the first call and then reused. The fixed seed gives encode, decode and memcpy the
    // same bytes in every run of the program.
    static const Bytes mask = [] {
        std::mt19937 random(11);
        Bytes out;
        std::uint8_t value = 0;
        while (out.size() < kCells) {
            // Lengths run from 1 to 48. The last stretch is cut to the room left, so the mask ends
            // at exactly kCells bytes.
            const std::size_t length = 1 + random() % 48;
            out.insert(out.end(), std::min(length, kCells - out.size()), value);
            value ^= 1;
        }
        return out;
    }();
    return mask;
}

const Bytes &alternating()
{
    static const Bytes mask = [] {
        Bytes out(kCells);
        for (std::size_t i = 0; i < kCells; ++i)
            out[i] = i % 2;
        return out;
    }();
    return mask;
}

const Bytes &runsOfThree()
{
    static const Bytes mask = [] {
        Bytes out(kCells);
        // Gives 0,0,0,1,1,1,0 and so on. As 262144 = 3 * 87381 + 1, the final run is a single
        // cell, with value 1.
        for (std::size_t i = 0; i < kCells; ++i)
            out[i] = (i / 3) % 2;
        return out;
    }();
    return mask;
}

void setBytes(benchmark::State &state)
{
    // Counts mask bytes, not the length of the encoded text, so encoding, decoding and the memcpy
    // floor report comparable rates.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
                            * static_cast<std::int64_t>(kCells));
}

void encode(benchmark::State &state, const Bytes &mask)
{
    for (auto _ : state) {
        // The string is created and destroyed inside the loop, so its allocation is part of the
        // measured time.
        std::string text = cellora::encodeMask(mask);
        benchmark::DoNotOptimize(text.data());
    }
    setBytes(state);
}

void decode(benchmark::State &state, const Bytes &mask)
{
    // Encoded once before the loop, so that only decoding is timed.
    const std::string text = cellora::encodeMask(mask);
    for (auto _ : state) {
        Bytes bytes = cellora::decodeMask(text);
        benchmark::DoNotOptimize(bytes.data());
    }
    setBytes(state);
}

void BM_Memcpy(benchmark::State &state)
{
    const Bytes &source = halfPainted();
    // Allocated before the loop: the floor is the copy alone, without an allocation per iteration.
    Bytes target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        // Makes the compiler treat the copied bytes as read, so it cannot drop the memcpy as a
        // dead store.
        benchmark::ClobberMemory();
    }
    setBytes(state);
}

void BM_EncodeHalfPainted(benchmark::State &state)
{
    encode(state, halfPainted());
}
void BM_DecodeHalfPainted(benchmark::State &state)
{
    decode(state, halfPainted());
}
void BM_EncodeAlternating(benchmark::State &state)
{
    encode(state, alternating());
}
void BM_DecodeAlternating(benchmark::State &state)
{
    decode(state, alternating());
}
void BM_EncodeRunsOfThree(benchmark::State &state)
{
    encode(state, runsOfThree());
}
void BM_DecodeRunsOfThree(benchmark::State &state)
{
    decode(state, runsOfThree());
}

// Registered without UseRealTime, so the names carry no "/real_time" suffix; main looks them up in
// this plain form.
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeHalfPainted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeHalfPainted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeAlternating)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeAlternating)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeRunsOfThree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeRunsOfThree)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    cellora::bench::Reporter reporter;
    if (const int status = cellora::bench::runBenchmarks(argc, argv, reporter); status != 0)
        return status;

    // CPU time per iteration: steadier than wall time on a shared machine. 0 if the benchmark did
    // not run.
    const auto cpuTime = [&reporter](const std::string &name) {
        const auto time = reporter.last(name);
        return time ? time->cpu : 0.0;
    };
    const double floor = cpuTime("BM_Memcpy");
    // Without the floor, for example when a filter leaves BM_Memcpy out, there is nothing to
    // divide by, so the summary is skipped and the exit code is still 0.
    if (floor <= 0)
        return 0;
    // Divided by seconds per iteration this gives MB/s: 0.262144 MB in 10 microseconds is about
    // 26214 MB/s.
    const double megabytes = static_cast<double>(kCells) / 1e6;
    std::printf("\n512 x 512 mask (%zu bytes); memcpy floor %.0f MB/s\n", kCells, megabytes / floor);
    for (const char *name : {"EncodeHalfPainted", "DecodeHalfPainted", "EncodeAlternating",
                             "DecodeAlternating", "EncodeRunsOfThree", "DecodeRunsOfThree"}) {
        // The list above must match the registered function names after "BM_"; a name with no
        // result gives 0 and its row is left out without a message.
        const double time = cpuTime(std::string("BM_") + name);
        if (time <= 0)
            continue;
        std::printf("%-18s %8.0f MB/s  %6.1f x the memcpy time\n", name, megabytes / time, time / floor);
    }
    return 0;
}
