// What every benchmark program shares: a reporter that keeps the times behind the table, so a
// program can print its own ratios after it, and the usual main() steps.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cellora::bench {

// Seconds per iteration of one run.
struct RunTime
{
    double real = 0;
    double cpu = 0;
};

// Prints the usual console table and keeps, per benchmark name as the table shows it (for
// example "BM_Flush/real_time"), every iteration run in the order they ran: repetitions add runs
// under the same name. Aggregates are not kept, as they are computed from those runs, and neither
// are errored runs, so that no summary divides by the time of a run that failed.
class Reporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0)
                continue;
            const double iterations = static_cast<double>(run.iterations);
            m_runs[run.benchmark_name()].push_back(
                {run.real_accumulated_time / iterations, run.cpu_accumulated_time / iterations});
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The latest run of the benchmark, or nothing if it did not run.
    std::optional<RunTime> last(std::string_view name) const
    {
        const auto it = m_runs.find(name);
        if (it == m_runs.end())
            return std::nullopt;
        return it->second.back();
    }

    // The median of the real times and that of the CPU times, each taken on its own, so the two
    // may come from different runs. With an even number of runs it is the upper of the middle two.
    std::optional<RunTime> median(std::string_view name) const
    {
        const auto it = m_runs.find(name);
        if (it == m_runs.end())
            return std::nullopt;
        std::vector<double> real;
        std::vector<double> cpu;
        for (const RunTime &time : it->second) {
            real.push_back(time.real);
            cpu.push_back(time.cpu);
        }
        const auto middle = static_cast<std::ptrdiff_t>(real.size() / 2);
        std::nth_element(real.begin(), real.begin() + middle, real.end());
        std::nth_element(cpu.begin(), cpu.begin() + middle, cpu.end());
        return RunTime {real[static_cast<std::size_t>(middle)], cpu[static_cast<std::size_t>(middle)]};
    }

    // The names of the benchmarks that have at least one run, in alphabetical order.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        out.reserve(m_runs.size());
        for (const auto &entry : m_runs)
            out.push_back(entry.first);
        return out;
    }

private:
    // std::less<> so that lookups take a string_view or a literal without building a string.
    std::map<std::string, std::vector<RunTime>, std::less<>> m_runs;
};

// Parses the library's flags, runs the selected benchmarks through the reporter and shuts the
// library down. Returns the exit status for main(): 1 if the command line has flags the library
// does not know (it has said which by then), otherwise 0.
inline int runBenchmarks(int &argc, char **argv, Reporter &reporter)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace cellora::bench
