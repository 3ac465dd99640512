// Memory: the game's peak resident memory while a child paints the largest picture the format
// allows (512 x 512 cells, 36 colours), against the same game idle on the library,
// measured in the same run, on the OpenGL and on the software scene graph of a virtual X server
// (the program starts its own with xvfb-run when there is no display). Each session is a
// process of its own (this program started again as a child) over the real QML, the real
// storage and the picture in the data folder's content cache, as a refresh from the content
// server leaves it; its peak is the kernel's count at its end (wait4). The real `cellora` idle
// on the library is measured too, to show the child stands for it.
#include "game/paint_controller.h"

#include "screens/paint_screen.h"

#include "game/view_transform.h"
#include "support/game_window.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

Q_IMPORT_QML_PLUGIN(CelloraPlugin)

extern char **environ;

namespace {

using namespace cellora;

const QString kBatch = QStringLiteral("2026-01-01-memory");
const QString kId = QStringLiteral("memory-512");
constexpr int kSide = 512;
constexpr int kColours = 36;

// Blocks of 16 x 16 cells whose colour steps along both axes: every colour has many regions,
// and a row crosses all 36 colours.
std::string bigPicture(const QString &id, int side)
{
    std::string text = "PIX 1\nid " + id.toStdString() + "\ntitle Memory\ncategory bench\ntags bench\nsize "
        + std::to_string(side) + " " + std::to_string(side) + "\nframes 1\npar 3600\npalette";
    for (int i = 0; i < kColours; ++i) {
        char entry[9];
        std::snprintf(entry, sizeof entry, " #%06X", (i * 0x3B5D1F + 0x102030) & 0xFFFFFF);
        text += entry;
    }
    text += "\n\n";
    const std::string alphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            text += alphabet[static_cast<std::size_t>((x / 16 + 5 * (y / 16)) % kColours)];
        text += '\n';
    }
    return text;
}

bool run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, args);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A data folder whose content cache holds a published batch with the big picture, as a refresh
// from the content server leaves it: "content/catalogue.json" and the batch's files. The picture
// is "memory-512" (512 x 512) unless another side is given; then its id is "memory-SIDE".
bool prepareDataFolder(const QString &dataDir, int side = kSide)
{
    const QString id = QStringLiteral("memory-%1").arg(side);
    QTemporaryDir work;
    QDir().mkpath(work.filePath("src"));
    QFile source(work.filePath("src/" + id + ".pix"));
    const std::string text = bigPicture(id, side);
    if (!source.open(QIODevice::WriteOnly) || source.write(text.data(), qint64(text.size())) != qint64(text.size()))
        return false;
    source.close();
    const QString published = work.filePath("out");
    if (!run(QStringLiteral(CELLORA_PIX_EXECUTABLE), {"publish", work.filePath("src"), kBatch, published}))
        return false;
    const QString content = dataDir + "/cellora/content";
    QDir().mkpath(content + "/batches/" + kBatch + "/" + id);
    for (const char *file : {"image.pix", "thumb.png", "thumb_colour.png"}) {
        if (!QFile::copy(published + "/batches/" + kBatch + "/" + id + "/" + QLatin1String(file),
                         content + "/batches/" + kBatch + "/" + id + "/" + QLatin1String(file)))
            return false;
    }
    QFile manifest(published + "/manifest.json");
    QFile batch(published + "/batches/" + kBatch + "/batch.json");
    if (!manifest.open(QIODevice::ReadOnly) || !batch.open(QIODevice::ReadOnly))
        return false;
    QJsonObject batches;
    batches[kBatch] = QJsonDocument::fromJson(batch.readAll()).object();
    const QJsonObject saved {{"manifest", QJsonDocument::fromJson(manifest.readAll()).object()}, {"batches", batches}};
    QFile catalogue(content + "/catalogue.json");
    return catalogue.open(QIODevice::WriteOnly)
        && catalogue.write(QJsonDocument(saved).toJson(QJsonDocument::Compact)) > 0;
}

// Peak resident memory of one child process in MiB, or -1 when it failed.
double peakMiB(const std::string &program, const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s %s failed (status %d)\n", program.c_str(), args.empty() ? "" : args[0].c_str(), status);
        return -1;
    }
    return double(usage.ru_maxrss) / 1024.0; // kibibytes on Linux
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// --- the child: one session of the game ---------------------------------------------------

PaintRun *runOf(const cellora::testing::GameWindow &game)
{
    QQuickItem *screen = game.item("paintScreen");
    PaintScreenState *state = screen ? screen->findChild<PaintScreenState *>() : nullptr;
    return state && state->status() == PaintScreenState::Painting ? state->run() : nullptr;
}

int childSession(const QString &mode, const QString &dataDir)
{
    const QString route = mode == "paint" ? "/paint/" + kId : QStringLiteral("/library");
    cellora::testing::GameWindow game(
        route, {"en-GB"}, [dataDir](cellora::testing::FakeHost &host, const QString &) { host.answer("dataDirectory", dataDir); },
        GameDelegate(), [](AppScope::Options &options) { options.content.contentBase = QStringLiteral("https://127.0.0.1:9/api"); });
    if (!game.window() || !game.waitOpen())
        return 3;
    QQuickWindow *window = game.window();
    if (mode != "paint") {
        if (!QTest::qWaitFor([&] { return game.shows("libraryList"); }, 30000))
            return 4;
        QTest::qWait(3000); // thumbnails, sprites and the archive's check settle
        return 0;
    }
    if (!QTest::qWaitFor([&] { return runOf(game) && game.shows("paintBody") && !runOf(game)->view().isAnimating(); }, 60000))
        return 4;
    QTest::qWait(600); // the page's slide
    PaintRun &run = *runOf(game);
    PaintController &ctrl = run.controller();
    const auto at = [&](double x, double y) {
        const PointF p = run.view().toScreen({x, y});
        return game.item("paintCanvas")->mapToScene(QPointF(p.x, p.y)).toPoint();
    };
    // Three bucket fills, then drags along rows in every colour (each crosses all 36 colours
    // and paints the cells of the stroke's colour), with sparkles on.
    for (int fill = 0; fill < 3; ++fill) {
        QTest::keyClick(window, Qt::Key_B);
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at(8 + 16 * fill, 8 + 48 * fill));
        QTest::qWait(350);
    }
    for (int stroke = 0; stroke < 240; ++stroke) {
        ctrl.select(stroke % kColours);
        const double y = 0.5 + (stroke * 37) % kSide;
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at(16.0 * (stroke % kColours) + 1, y));
        QTest::mouseMove(window, at(kSide / 2.0, y), 8);
        QTest::mouseMove(window, at(kSide - 0.5, y), 8);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at(kSide - 0.5, y), 8);
    }
    std::printf("painted %d of %d cells\n", ctrl.cellsDone(), kSide * kSide);
    // Zoomed in and back, then leaving saves the whole run.
    QTest::keyClick(window, Qt::Key_F);
    QTest::qWait(1000);
    QTest::keyClick(window, Qt::Key_0);
    QTest::qWait(800);
    QTest::keyClick(window, Qt::Key_Escape);
    AppStorage *storage = game.gate().scope()->storage();
    if (!QTest::qWaitFor([&] { return !game.item("paintScreen") && storage->savedRevision() == storage->revision(); }, 20000))
        return 5;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::string(argv[1]) == "--child") {
        QGuiApplication app(argc, argv);
        return childSession(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    // --prepare DIR SIDE: only the data folder, for the frame benchmark (frames_bench.py).
    if (argc == 4 && std::string(argv[1]) == "--prepare") {
        QCoreApplication app(argc, argv);
        return prepareDataFolder(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3])) ? 0 : 1;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::vector<char *> again {const_cast<char *>("xvfb-run"), const_cast<char *>("-a"), const_cast<char *>("-s"),
                                   const_cast<char *>("-screen 0 1920x1080x24")};
        for (int i = 0; i < argc; ++i)
            again.push_back(argv[i]);
        again.push_back(nullptr);
        execvp("xvfb-run", again.data());
        std::perror("xvfb-run");
        return 1;
    }
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    for (const char *scene : {"opengl", "software"}) {
        // The children inherit the choice.
        qunsetenv("QT_QUICK_BACKEND");
        qunsetenv("QSG_RHI_BACKEND");
        qputenv(std::string(scene) == "software" ? "QT_QUICK_BACKEND" : "QSG_RHI_BACKEND", scene);
        std::vector<double> idle, painting, program;
        for (int i = 0; i < repeats; ++i) {
            // A fresh folder each time, so that every painting session starts on an unpainted run.
            QTemporaryDir data;
            if (!prepareDataFolder(data.path())) {
                std::fprintf(stderr, "could not prepare the data folder with the 512 x 512 picture\n");
                return 1;
            }
            const std::string dir = data.path().toStdString();
            program.push_back(
                peakMiB(CELLORA_EXECUTABLE, {"--data-dir", dir, "--route", "/library", "--quit-when-shown"}));
            idle.push_back(peakMiB(self, {"--child", "idle", dir}));
            painting.push_back(peakMiB(self, {"--child", "paint", dir}));
            if (idle.back() < 0 || painting.back() < 0 || program.back() < 0)
                return 1;
            std::printf("%s, run %d: idle on the library %.1f MiB, painting %.1f MiB, cellora on the library %.1f MiB\n",
                        scene, i + 1, idle.back(), painting.back(), program.back());
        }
        const double floor = median(idle);
        const double peak = median(painting);
        std::printf("%s: peak resident memory painting 512 x 512, 36 colours: %.1f MiB against %.1f MiB idle "
                    "on the library: %.1f MiB more (target <= 64), ratio %.2f; cellora idle on the library %.1f MiB "
                    "(medians of %d runs)\n",
                    scene, peak, floor, peak - floor, peak / floor, median(program), repeats);
    }
    return 0;
}
