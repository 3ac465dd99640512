// The save chain with 20 in-progress 512 x 512 pictures: a stroke on one of them saved through
// the progress store (the work on the interface thread), against encoding that one record; and
// the save flushed to the file, against writing the same bytes crash-safely (a new file,
// fsync, renamed over the old one: what any crash-safe save must at least do).
#include "bench_support.h"
#include "state_fixture.h"
#include "state/app_storage.h"
#include "state/current_day.h"
#include "state/progress_store.h"
#include "state/state_file.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <random>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace cellora;
using namespace cellora::bench;

// A progress store holding the fixture's pictures, each saved once.
struct SavedStore
{
    QTemporaryDir dir;
    AppStorage storage {std::make_shared<FileStorageBackend>(dir.path())};
    CurrentDay day;
    ProgressStore store {storage, day};
    std::vector<PictureProgress> records;
    int strokes = 0;

    SavedStore()
    {
        std::mt19937 random(7);
        for (int i = 0; i < kPictures; ++i) {
            records.push_back(inProgressRecord(random));
            store.save(id(i), records.back());
        }
        waitFor(storage.flush());
    }
    static std::string id(int i) { return "picture-" + std::to_string(i); }
    static void waitFor(QFuture<void> done)
    {
        while (!done.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        done.waitForFinished();
    }
    // A stroke of 16 more cells on the last picture played, saved.
    void saveStroke()
    {
        PictureProgress &p = records.back();
        const std::size_t from = static_cast<std::size_t>(strokes++ * 16) % p.painted.size();
        for (std::size_t i = from; i < from + 16; ++i) {
            p.painted[i] = static_cast<std::uint8_t>(!p.painted[i]);
            p.cellsDone += p.painted[i] ? 1 : -1;
        }
        store.save(id(kPictures - 1), p);
    }
};

std::size_t stateFileBytes()
{
    static const std::size_t size = [] {
        SavedStore saved;
        return encodeStateFile(saved.storage.sections()).size();
    }();
    return size;
}

// The floor of a save: the one changed record encoded, as the state file holds it.
void BM_EncodeOneRecord(benchmark::State &state)
{
    std::mt19937 random(7);
    const PictureProgress record = inProgressRecord(random);
    for (auto _ : state) {
        std::string text = toJson(record).dump();
        benchmark::DoNotOptimize(text.data());
    }
}

// One save on the interface thread: the store's rules and encoding, the storage's update (its
// write runs later, on the storage's thread).
void BM_SaveOnInterfaceThread(benchmark::State &state)
{
    SavedStore saved;
    for (auto _ : state) {
        saved.saveStroke();
        state.PauseTiming();
        SavedStore::waitFor(saved.storage.flush());
        state.ResumeTiming();
    }
}

// A save and its write to the file.
void BM_Flush(benchmark::State &state)
{
    SavedStore saved;
    for (auto _ : state) {
        saved.saveStroke();
        SavedStore::waitFor(saved.storage.flush());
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
    const QByteArray fresh = QFile::encodeName(dir.filePath("floor.json.new"));
    for (auto _ : state) {
        const int fd = ::open(fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())
            || ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(fresh.constData(), path.constData()) != 0) {
            state.SkipWithError("floor write failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(BM_WriteAndSyncFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BackendWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Flush)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeOneRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOnInterfaceThread)->Unit(benchmark::kMillisecond);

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
    const auto medianCpu = [&reporter](const char *name) {
        const auto time = reporter.median(name);
        return time ? time->cpu : 0.0;
    };
    const double save = medianCpu("BM_SaveOnInterfaceThread");
    const double record = medianCpu("BM_EncodeOneRecord");
    if (save > 0 && record > 0)
        std::printf("one save with %d pictures in progress (interface thread, CPU): save/encode one record = %.2f "
                    "(target <= 2; save %.3f ms, record %.3f ms)\n",
                    kPictures, save / record, save * 1e3, record * 1e3);
    if (flush > 0 && floor > 0 && backend > 0) {
        std::printf("state flush (%d pictures of %dx%d, %zu bytes): flush/write+fsync = %.2f (target <= 1.5; "
                    "flush %.2f ms, floor %.2f ms)\n",
                    kPictures, kSide, kSide, stateFileBytes(), flush / floor, flush * 1e3, floor * 1e3);
        std::printf("backend write alone: write/write+fsync = %.2f (%.2f ms)\n", backend / floor,
                    backend * 1e3);
    }
    return 0;
}
