// Flushing the state file with 20 in-progress 512 x 512 pictures, against writing and flushing
// the same number of bytes to a file (the floor: what any crash-safe save must at least do).
#include "bench_support.h"
#include "state_fixture.h"
#include "state/app_storage.h"
#include "state/state_file.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace cellora;
using namespace cellora::bench;

std::size_t stateFileBytes()
{
    static const std::size_t size
        = encodeStateFile({{"progress", progressSection()}, {"tick", {{"i", 0}}}}).size();
    return size;
}

void BM_Flush(benchmark::State &state)
{
    QTemporaryDir dir;
    AppStorage storage(std::make_shared<FileStorageBackend>(dir.path()));
    storage.update("progress", progressSection());
    int tick = 0;
    for (auto _ : state) {
        // A small change is enough: a step writes every section as it is when it runs.
        storage.update("tick", {{"i", ++tick % 10}});
        QFuture<void> done = storage.flush();
        while (!done.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        done.waitForFinished();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stateFileBytes()));
}

// The backend's crash-safe write alone: where the flush's time goes.
void BM_BackendWrite(benchmark::State &state)
{
    QTemporaryDir dir;
    FileStorageBackend backend(dir.path());
    const QByteArray bytes(static_cast<qsizetype>(stateFileBytes()), 'x');
    for (auto _ : state)
        backend.write("state.json", bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stateFileBytes()));
}

void BM_WriteAndSyncFloor(benchmark::State &state)
{
    QTemporaryDir dir;
    const std::string bytes(stateFileBytes(), 'x');
    const QByteArray path = QFile::encodeName(dir.filePath("floor.json"));
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())
            || ::fsync(fd) != 0) {
            state.SkipWithError("floor write failed");
            break;
        }
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(BM_WriteAndSyncFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BackendWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Flush)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    cellora::bench::Reporter reporter;
    if (const int status = cellora::bench::runBenchmarks(argc, argv, reporter); status != 0)
        return status;

    // The wall time's median over --benchmark_repetitions, so one slow fsync does not set the
    // ratio; 0 if the benchmark did not run.
    const auto medianWall = [&reporter](const char *name) {
        const auto time = reporter.median(name);
        return time ? time->real : 0.0;
    };
    const double flush = medianWall("BM_Flush/real_time");
    const double floor = medianWall("BM_WriteAndSyncFloor/real_time");
    const double backend = medianWall("BM_BackendWrite/real_time");
    if (flush > 0 && floor > 0 && backend > 0) {
        std::printf("state flush (%d pictures of %dx%d, %zu bytes): flush/write+fsync = %.2f (target <= 1.5; "
                    "flush %.2f ms, floor %.2f ms)\n",
                    kPictures, kSide, kSide, stateFileBytes(), flush / floor, flush * 1e3, floor * 1e3);
        std::printf("backend write alone: write/write+fsync = %.2f (%.2f ms)\n", backend / floor,
                    backend * 1e3);
    }
    return 0;
}
