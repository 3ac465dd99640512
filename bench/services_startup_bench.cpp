// Start-up: from starting the game's process to the first frame of the library drawn with its
// saved state open, against the smallest Qt Quick window started the same way in the same run.
// Both run on the offscreen platform; each iteration is one whole process. The table times the
// whole process, its quitting included; the ratio is taken at the moment each says "shown" (its
// first frame is drawn), which the table's times would blur with the tear-down of a larger
// window. Both ratios are printed, and a third from pairs of starts in turn (see alternately), the
// steadiest on a shared machine; CELLORA_STARTUP_PAIRS sets their number (15).
#include "bench_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

QProcessEnvironment offscreen()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Seconds from starting each timed process to its "shown", of the floor and of the game.
std::map<std::string, std::vector<double>> &shownTimes()
{
    static std::map<std::string, std::vector<double>> times;
    return times;
}

// Runs the program to its end; `shown` receives the seconds from its start to its "shown" line.
bool runOnce(const QString &program, const QStringList &arguments, double *shown)
{
    QProcess process;
    process.setProcessEnvironment(offscreen());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    while (!process.canReadLine() && process.waitForReadyRead(60000)) { }
    *shown = static_cast<double>(timer.nsecsElapsed()) * 1e-9;
    const bool announced = process.readLine().trimmed() == "shown";
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0 && announced;
}

void run(benchmark::State &state, const std::string &key, const QString &program,
         const QStringList &arguments)
{
    // One start outside the timing fills the file cache and, for the game, writes the state file,
    // so every timed start opens an existing saved state as a returning player's does.
    double shown = 0;
    if (!runOnce(program, arguments, &shown)) {
        state.SkipWithError("the program did not start, show and quit cleanly");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        if (!runOnce(program, arguments, &shown)) {
            state.SkipWithError("the program did not start, show and quit cleanly");
            return;
        }
        times.push_back(shown);
    }
    auto &all = shownTimes()[key];
    all.insert(all.end(), times.begin(), times.end());
}

// The median (the upper of the middle two for an even count), or 0 for none.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

QStringList gameArguments(const QString &dataDirectory)
{
    return {QStringLiteral("--data-dir"), dataDirectory, QStringLiteral("--route"),
            QStringLiteral("/library"), QStringLiteral("--quit-when-shown")};
}

// The two tables run one after the other, and this shared machine's speed drifts between them by
// more than the difference to be measured. Here the two start in turn, the first of each pair
// changing from round to round, and the ratio is taken pair by pair: its median is the figure.
void alternately(int rounds)
{
    QTemporaryDir data;
    const QString floorProgram = QStringLiteral(CELLORA_FLOOR_EXECUTABLE);
    const QString gameProgram = QStringLiteral(CELLORA_EXECUTABLE);
    double floorShown = 0;
    double gameShown = 0;
    if (!runOnce(floorProgram, {}, &floorShown)
        || !runOnce(gameProgram, gameArguments(data.path()), &gameShown)) {
        std::printf("alternating starts: a program did not start, show and quit cleanly\n");
        return;
    }
    std::vector<double> floors;
    std::vector<double> games;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        const bool floorFirst = round % 2 == 0;
        bool ok = true;
        for (int turn = 0; turn < 2; ++turn) {
            ok = ok
                && ((turn == 0) == floorFirst ? runOnce(floorProgram, {}, &floorShown)
                                              : runOnce(gameProgram, gameArguments(data.path()), &gameShown));
        }
        if (!ok) {
            std::printf("alternating starts: a program did not start, show and quit cleanly\n");
            return;
        }
        floors.push_back(floorShown);
        games.push_back(gameShown);
        ratios.push_back(gameShown / floorShown);
    }
    std::printf("start-up to the library's first frame, %d alternating pairs: game/minimal window = %.2f "
                "(median of the pairs' ratios; target <= 1.5; game %.0f ms, minimal window %.0f ms)\n",
                rounds, median(ratios), median(games) * 1e3, median(floors) * 1e3);
}

void BM_MinimalQuickWindow(benchmark::State &state)
{
    run(state, "floor", QStringLiteral(CELLORA_FLOOR_EXECUTABLE), {});
}

void BM_GameToLibrary(benchmark::State &state)
{
    QTemporaryDir data;
    run(state, "game", QStringLiteral(CELLORA_EXECUTABLE), gameArguments(data.path()));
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
    const double floorShown = median(shownTimes()["floor"]);
    const double gameShown = median(shownTimes()["game"]);
    if (floorShown > 0 && gameShown > 0) {
        std::printf("start-up to the library's first frame: game/minimal window = %.2f (target <= 1.5; "
                    "game %.0f ms, minimal window %.0f ms)\n",
                    gameShown / floorShown, gameShown * 1e3, floorShown * 1e3);
    }
    const int pairs = qEnvironmentVariableIntValue("CELLORA_STARTUP_PAIRS");
    alternately(pairs > 0 ? pairs : 15);
    const auto floor = reporter.median("BM_MinimalQuickWindow/real_time");
    const auto game = reporter.median("BM_GameToLibrary/real_time");
    if (floor && game && floor->real > 0) {
        std::printf("whole process, quitting included: game/minimal window = %.2f (game %.0f ms, minimal "
                    "window %.0f ms)\n",
                    game->real / floor->real, game->real * 1e3, floor->real * 1e3);
    }
    return 0;
}
