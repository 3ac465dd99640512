// Start-up: from starting the game's process to the first frame of the library drawn with its
// saved state open, against the smallest Qt Quick window started the same way in the same run.
// Both run on the offscreen platform; each iteration is one whole process.
#include "bench_support.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

QProcessEnvironment offscreen()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

bool runOnce(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessEnvironment(offscreen());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

void run(benchmark::State &state, const QString &program, const QStringList &arguments)
{
    // One start outside the timing fills the file cache and, for the game, writes the state file,
    // so every timed start opens an existing saved state as a returning player's does.
    if (!runOnce(program, arguments)) {
        state.SkipWithError("the program did not start and quit cleanly");
        return;
    }
    for (auto _ : state) {
        if (!runOnce(program, arguments)) {
            state.SkipWithError("the program did not start and quit cleanly");
            return;
        }
    }
}

void BM_MinimalQuickWindow(benchmark::State &state)
{
    run(state, QStringLiteral(CELLORA_FLOOR_EXECUTABLE), {});
}

void BM_GameToLibrary(benchmark::State &state)
{
    QTemporaryDir data;
    run(state, QStringLiteral(CELLORA_EXECUTABLE),
        {QStringLiteral("--data-dir"), data.path(), QStringLiteral("--route"), QStringLiteral("/library"),
         QStringLiteral("--quit-when-shown")});
}

BENCHMARK(BM_MinimalQuickWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GameToLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    cellora::bench::Reporter reporter;
    if (const int status = cellora::bench::runBenchmarks(argc, argv, reporter); status != 0)
        return status;
    const auto floor = reporter.median("BM_MinimalQuickWindow/real_time");
    const auto game = reporter.median("BM_GameToLibrary/real_time");
    if (floor && game && floor->real > 0) {
        std::printf("start-up to the library's first frame: game/minimal window = %.2f (target <= 1.5; "
                    "game %.0f ms, minimal window %.0f ms)\n",
                    game->real / floor->real, game->real * 1e3, floor->real * 1e3);
    }
    return 0;
}
