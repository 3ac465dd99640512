// The real paint screen while the data folder turns hostile: the disk full, the folder read-only,
// the folder removed, the state file replaced by another program. A save that cannot be written
// shows the paint screen's banner, leaves the last good save on the disk as it was, and is
// written by the retry once the disk allows it; nothing the child painted is lost, and a game
// built again on the folder finds it all.
#include "game/paint_controller.h"

#include "screens/paint_screen.h"

#include "canvas/gestures.h"
#include "game/view_transform.h"
#include "state/app_storage.h"
#include "state/progress.h"
#include "state/state_file.h"
#include "support/game_window.h"
#include "support/paint_page.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <gmock/gmock.h>

#include <csignal>
#include <functional>
#include <ostream>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(CelloraPlugin)

namespace cellora {
namespace {

using cellora::testing::FakeHost;
using cellora::testing::GameWindow;
using cellora::testing::paintRunOf;
using cellora::testing::waitPainting;

// starter-smile of the fixture catalogue, 5 x 5; its top row is .000. (colour 1).
const QString kSmile = QStringLiteral("starter-smile");

std::unique_ptr<GameWindow> startGame(const QString &dataDir)
{
    return std::make_unique<GameWindow>(
        "/paint/" + kSmile, QStringList {"en-GB"},
        [dataDir](FakeHost &host, const QString &) { host.answer("dataDirectory", dataDir); }, GameDelegate(),
        [](AppScope::Options &options) {
            options.content.assetRoot = QStringLiteral(CELLORA_FIXTURES "/content/builtin");
            options.content.contentBase = QStringLiteral("https://127.0.0.1:9/api");
        });
}

// A click on cell (x, y) of the top row with colour 1; true once the cell is painted.
bool paintCell(const GameWindow &game, int x, int y)
{
    QTest::qWait(PaintGestureLayer::kDoubleTapMs + 50);
    PaintRun *run = paintRunOf(game);
    if (!run)
        return false;
    QTest::keyClick(game.window(), Qt::Key_1);
    const PointF at = run->view().toScreen({x + 0.5, y + 0.5});
    QTest::mouseClick(game.window(), Qt::LeftButton, Qt::NoModifier,
                      game.item("paintCanvas")->mapToScene(QPointF(at.x, at.y)).toPoint());
    return QTest::qWaitFor(
        [&] { return paintRunOf(game) && paintRunOf(game)->controller().painted()[static_cast<std::size_t>(y * 5 + x)]; }, 3000);
}

// The cells done of the smile in the state file on the disk; -1 when unreadable.
int cellsDoneOnDisk(const QString &dataDir)
{
    QFile file(dataDir + "/cellora/state.json");
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QJsonObject record = QJsonDocument::fromJson(file.readAll())
                                   .object()["sections"]
                                   .toObject()["progress"]
                                   .toObject()["byId"]
                                   .toObject()[kSmile]
                                   .toObject();
    return record.contains("cellsDone") ? record["cellsDone"].toInt() : -1;
}

bool runs(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A folder of its own file system when the test may mount one (root), so that "full" and
// "read-only" are the kernel's own answers; unmounted (lazily) when the test ends.
class SmallDisk
{
public:
    explicit SmallDisk(const QString &path) : m_path(path)
    {
        m_mounted = ::geteuid() == 0 && runs("mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", path});
    }
    ~SmallDisk()
    {
        if (m_mounted)
            runs("umount", {"-l", m_path});
    }
    bool mounted() const { return m_mounted; }
    // Takes every free byte; a write then fails with ENOSPC.
    bool fill()
    {
        QFile filler(m_path + "/filler");
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) { }
        filler.close();
        // tmpfs keeps a few bytes in a partly written page; take them too.
        QFile crumbs(m_path + "/crumbs");
        if (crumbs.open(QIODevice::WriteOnly))
            while (crumbs.write("x", 1) == 1) { }
        return true;
    }
    void unfill()
    {
        QFile::remove(m_path + "/filler");
        QFile::remove(m_path + "/crumbs");
    }

private:
    QString m_path;
    bool m_mounted = false;
};

// The data folder made read-only under the running game. The owner's permissions do not stop
// root, so root lays a read-only bind mount of the folder over it (files the game holds open stay
// on the mount below; whatever it opens next meets the read-only one).
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path) : m_path(path) { }
    ~ReadOnlyFolder() { lift(); }
    bool apply()
    {
        if (::geteuid() != 0)
            return m_chmodded = ::chmod(QFile::encodeName(m_path).constData(), 0555) == 0;
        m_mounted = runs("mount", {"--bind", m_path, m_path});
        return m_mounted && runs("mount", {"-o", "remount,bind,ro", m_path});
    }
    bool lift()
    {
        bool ok = true;
        if (m_chmodded)
            ok = ::chmod(QFile::encodeName(m_path).constData(), 0755) == 0;
        if (m_mounted)
            ok = runs("umount", {"-l", m_path});
        m_chmodded = m_mounted = false;
        return ok;
    }

private:
    QString m_path;
    bool m_chmodded = false;
    bool m_mounted = false;
};

// A file-size limit, the full disk any user can make: writes past it fail with EFBIG (the
// signal it would raise is ignored, as a full disk raises none).
class FileSizeLimit
{
public:
    bool apply(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_applied = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        return m_applied;
    }
    void lift()
    {
        if (m_applied)
            ::setrlimit(RLIMIT_FSIZE, &m_saved);
        if (m_applied)
            std::signal(SIGXFSZ, m_handler);
        m_applied = false;
    }
    ~FileSizeLimit() { lift(); }

private:
    rlimit m_saved {};
    void (*m_handler)(int) = SIG_DFL;
    bool m_applied = false;
};

enum class Hostility {
    DiskFull,
    DiskFullOverTheSpare,
    FileSizeLimit,
    ReadOnly,
    FolderRemoved,
    StateFileReplaced
};

struct HostileCase
{
    const char *name;
    Hostility kind;
    bool banner; // the save cannot be written: the paint screen says so
};

void PrintTo(const HostileCase &c, std::ostream *out)
{
    *out << c.name;
}

class HostileDiskTest : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P(HostileDiskTest, NothingPaintedIsLostAndTheRightNoticeShows)
{
    const HostileCase c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString dataDir = folder.path();
    SmallDisk disk(dataDir);
    const bool fullDisk = c.kind == Hostility::DiskFull || c.kind == Hostility::DiskFullOverTheSpare;
    if (fullDisk && !disk.mounted())
        GTEST_SKIP() << "a small file system of its own needs root (the file-size limit case stands in)";
    FileSizeLimit limit;
    ReadOnlyFolder readOnly(dataDir + "/cellora");

    std::unique_ptr<GameWindow> game = startGame(dataDir);
    ASSERT_TRUE(game->window());
    ASSERT_TRUE(waitPainting(*game));
    AppScope *scope = game->gate().scope();
    AppStorage *storage = scope->storage();
    const auto allWritten = [&] {
        return QTest::qWaitFor([&] { return storage->savedRevision() == storage->revision(); }, 5000);
    };

    // A first cell, saved.
    ASSERT_TRUE(paintCell(*game, 1, 0));
    ASSERT_TRUE(allWritten());
    ASSERT_EQ(cellsDoneOnDisk(dataDir), 1);

    // The folder turns hostile; two more cells.
    const QString cellora = dataDir + "/cellora";
    switch (c.kind) {
    case Hostility::DiskFull:
        // Without a spare the save has no room of its own to write into.
        QFile::remove(cellora + "/state.json.spare");
        ASSERT_TRUE(disk.fill());
        break;
    case Hostility::DiskFullOverTheSpare: {
        // A save writes over the spare (the save before the backup), so it needs no free room.
        // One more save first, so that there is one.
        const auto progress = storage->section("progress");
        ASSERT_TRUE(progress);
        storage->update("progress", *progress);
        ASSERT_TRUE(allWritten());
        ASSERT_TRUE(QFile::exists(cellora + "/state.json.spare"));
        ASSERT_TRUE(disk.fill());
        break;
    }
    case Hostility::FileSizeLimit:
        ASSERT_TRUE(limit.apply(16));
        break;
    case Hostility::ReadOnly: {
        const bool applied = readOnly.apply();
        // Root needs a read-only mount, which a container may not allow.
        if (!applied && ::geteuid() == 0)
            GTEST_SKIP() << "root may not mount a read-only view of the folder here";
        ASSERT_TRUE(applied);
        break;
    }
    case Hostility::FolderRemoved:
        ASSERT_TRUE(QDir(cellora).removeRecursively());
        break;
    case Hostility::StateFileReplaced: {
        // Another program puts an old copy of its own in place, atomically.
        QSaveFile other(cellora + "/state.json");
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write(R"({"version":1,"sections":{"settings":{"sparkle":false,"numbers":true,"language":null}}})");
        ASSERT_TRUE(other.commit());
        break;
    }
    }
    ASSERT_TRUE(paintCell(*game, 2, 0));
    ASSERT_TRUE(paintCell(*game, 3, 0));
    ASSERT_EQ(paintRunOf(*game)->controller().cellsDone(), 3);

    if (c.banner) {
        ASSERT_TRUE(game->waitUntilShown("paintSaveProblem"));
        game->keepShot(QString("hostile-%1").arg(c.name));
        // Painting goes on, the last good save is untouched, and the store holds the new cells.
        EXPECT_EQ(scope->progress()->state().of(kSmile.toStdString())->cellsDone, 3);
        EXPECT_EQ(cellsDoneOnDisk(dataDir), 1);
        ASSERT_TRUE(paintCell(*game, 1, 2));

        // The disk allows it again: the retry writes everything and the banner goes.
        limit.lift();
        disk.unfill();
        ASSERT_TRUE(readOnly.lift());
        game->click("paintSaveRetry");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !game->shows("paintSaveProblem"); }, 5000));
        ASSERT_TRUE(allWritten());
        EXPECT_EQ(cellsDoneOnDisk(dataDir), 4);
    } else {
        ASSERT_TRUE(allWritten());
        EXPECT_FALSE(game->shows("paintSaveProblem"));
        EXPECT_FALSE(storage->writeFailed());
        EXPECT_EQ(cellsDoneOnDisk(dataDir), 3);
    }
    const int painted = paintRunOf(*game)->controller().cellsDone();

    // The game built again on the folder has every cell.
    game.reset();
    game = startGame(dataDir);
    ASSERT_TRUE(game->window());
    ASSERT_TRUE(waitPainting(*game));
    EXPECT_EQ(paintRunOf(*game)->controller().cellsDone(), painted);
    EXPECT_FALSE(game->gate().scope()->storage()->recovered());
    game.reset();
}

// The real program under a file-size limit (ulimit -f) smaller than its state file: the save
// fails like one on a full disk instead of the kernel ending the game, and the file on the disk
// stays as it was.
TEST(HostileDiskProgramTest, AFileSizeLimitNeitherEndsTheGameNorDamagesTheSave)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    PictureProgress run;
    run.painted.assign(256, 0);
    run.painted[3] = 1;
    run.wrong.assign(256, 255);
    run.cellCount = 130;
    run.cellsDone = 1;
    run.score = 5;
    ProgressState state;
    state.byId.push_back({"heart-08", run});
    state.lastPlayedId = "heart-08";
    const std::string bytes = encodeStateFile(nlohmann::ordered_json {{"progress", toJson(state)}});
    ASSERT_GT(bytes.size(), 200u);
    QDir().mkpath(folder.path() + "/cellora");
    QFile file(folder.path() + "/cellora/state.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), qint64(bytes.size()));
    file.close();

    // The daily screen chooses today's picture and writes the choice, so the state file is
    // written (whole) at least once, and again when the game quits.
    QProcess game;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    game.setProcessEnvironment(env);
    game.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    game.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_DFL); // as a shell leaves it, whatever this test's own is
        rlimit limit {200, 200};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    game.start(CELLORA_EXECUTABLE, {"--data-dir", folder.path(), "--route", "/daily", "--quit-when-shown"});
    ASSERT_TRUE(game.waitForFinished(60000));
    EXPECT_EQ(game.exitStatus(), QProcess::NormalExit) << "ended by a signal";
    EXPECT_EQ(game.exitCode(), 0);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), bytes);
}

std::string caseName(const ::testing::TestParamInfo<HostileCase> &info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(DataFolder, HostileDiskTest,
                         ::testing::Values(HostileCase {"DiskFull", Hostility::DiskFull, true},
                                           HostileCase {"DiskFullOverTheSpare", Hostility::DiskFullOverTheSpare, false},
                                           HostileCase {"FileSizeLimit", Hostility::FileSizeLimit, true},
                                           HostileCase {"ReadOnly", Hostility::ReadOnly, true},
                                           HostileCase {"FolderRemoved", Hostility::FolderRemoved, false},
                                           HostileCase {"StateFileReplaced", Hostility::StateFileReplaced, false}),
                         caseName);

} // namespace
} // namespace cellora
