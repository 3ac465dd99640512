// Cost of a gameplay count on a full 100-row table, against one lookup of the activity name in
// the activity set (the least any count must do).
#include "analytics/counters.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

using namespace cellora;

void BM_ActivityLookupFloor(benchmark::State &state)
{
    const ActivitySet &set = analyticsActivities();
    const std::string name = "picture-p20261023-040-e32-v1";
    for (auto _ : state) {
        auto found = set.find(name);
        benchmark::DoNotOptimize(found);
    }
}

// A painting attempt under way with a full table: every control use ticks, counts an input and
// adds to an existing row.
void BM_ActionOnFullTable(benchmark::State &state)
{
    ManualClock clock;
    CountersOwner owner;
    owner.clock = &clock;
    owner.today = [] { return std::string("2026-03-07"); };
    GameplayCounters counters(std::move(owner));
    counters.setConsent(true);
    auto it = analyticsActivities().begin();
    for (int i = 0; i < 90; ++i, ++it)
        counters.replay(*it);
    counters.open("picture-cat-02");
    counters.start();
    for (int i = 0; i < 20; ++i)
        counters.replay(*it++);
    std::int64_t n = 0;
    for (auto _ : state) {
        // Time moves, so every tick does its work, but slowly enough that no row expires.
        if (++n % 64 == 0)
            clock.advance(1);
        counters.action(CountControl::fill);
    }
    benchmark::DoNotOptimize(counters.drain().size());
}

BENCHMARK(BM_ActivityLookupFloor);
BENCHMARK(BM_ActionOnFullTable);

} // namespace

int main(int argc, char **argv)
{
    cellora::bench::Reporter reporter;
    if (const int status = cellora::bench::runBenchmarks(argc, argv, reporter); status != 0)
        return status;

    const auto floor = reporter.last("BM_ActivityLookupFloor");
    const auto action = reporter.last("BM_ActionOnFullTable");
    if (floor && action && floor->real > 0) {
        std::printf("counters action on a full table: %.0f ns = %.1f x one activity lookup (%.1f ns)\n",
                    action->real * 1e9, action->real / floor->real, floor->real * 1e9);
    }
    return 0;
}
