// Peak memory of opening a large legal state file (20 in-progress 512 x 512 pictures painted in
// runs of one or two cells, close to the largest masks a record can hold), as a multiple of the
// file's size. Each opening runs in a child process of its own so that its peak
// is its own; the floor is the peak of a child that opens an empty folder.
#include "state/app_storage.h"
#include "state/state_file.h"
#include "state_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>


namespace {

using namespace cellora;

// The process's peak resident size in KiB. Not getrusage(): its peak survives exec, so a child
// would report its parent's.
long peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Opens the folder and prints the process's peak resident size in KiB and the number of
// sections it found.
int openAndReport(const QString &folder)
{
    AppStorage::open(std::make_shared<FileStorageBackend>(folder))
        .then(QCoreApplication::instance(),
              [](std::shared_ptr<AppStorage> storage) {
                  std::printf("%ld %zu\n", peakResidentKiB(), storage->sections().size());
                  QCoreApplication::exit(0);
              })
        .onFailed(QCoreApplication::instance(), [](const std::exception &error) {
            std::fprintf(stderr, "open failed: %s\n", error.what());
            QCoreApplication::exit(1);
        });
    return QCoreApplication::exec();
}

// The child's peak in KiB, or -1 when it failed or did not find the expected sections.
long peakOfChild(const QString &program, const QString &folder, int sections)
{
    QProcess child;
    child.start(program, {QStringLiteral("--open"), folder});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return -1;
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 2 || fields[1].toInt() != sections)
        return -1;
    return fields[0].toLong(); // -1 when the peak could not be read
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--open") == 0)
        return openAndReport(QString::fromLocal8Bit(argv[2]));

    QTemporaryDir empty;
    QTemporaryDir full;
    const std::string bytes = encodeStateFile({{"progress", bench::progressSectionWithRuns(2)}});
    QFile file(full.filePath(QStringLiteral("state.json")));
    if (!file.open(QIODevice::WriteOnly)
        || file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        return 1;
    file.close();

    const QString self = QCoreApplication::applicationFilePath();
    const long floor = peakOfChild(self, empty.path(), 0);
    const long peak = peakOfChild(self, full.path(), 1);
    if (floor < 0 || peak < 0) {
        std::fprintf(stderr, "a child failed to open its folder\n");
        return 1;
    }
    const double fileKiB = static_cast<double>(bytes.size()) / 1024.0;
    std::printf("state open (%d pictures of %dx%d, %.1f MiB): peak over an empty open = %.1f MiB, "
                "%.2f x the file (target <= 4; floor %.1f MiB, peak %.1f MiB)\n",
                bench::kPictures, bench::kSide, bench::kSide, fileKiB / 1024.0, (peak - floor) / 1024.0,
                static_cast<double>(peak - floor) / fileKiB, floor / 1024.0, peak / 1024.0);
    return 0;
}
