// The built game as a player starts it (scripts/run.sh's way: no test option, only a deep link
// and --data-dir) on an X server of the test's own, driven by real input through XTest, closed
// the way a window manager closes it and quit the other ways a desktop quits it. Every way must
// keep the painting and end with status 0.
#include "x_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>

#include <csignal>
#include <memory>

using cellora::testing::WindowBox;
using cellora::testing::XSession;

namespace {

const QString kPicture = QStringLiteral("cactus-12"); // 32 x 32, in the built-in catalogue

// The game's folders: data, settings (the window's place) and the runtime directory.
struct Home
{
    QTemporaryDir dir;
    QString data() const { return dir.filePath("data"); }
    QString stateFile() const { return dir.filePath("data/cellora/state.json"); }
};

// The state file's record of the test picture; empty when there is none.
QJsonObject recordOf(const Home &home)
{
    QFile file(home.stateFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
    return state["sections"]["progress"]["byId"][kPicture].toObject();
}

// A line of the game's standard error that a QML or script error or warning prints.
QStringList interfaceProblems(const QString &stderrText)
{
    static const QRegularExpression problem(
        QStringLiteral("qrc:|\\.qml|QML|TypeError|ReferenceError|Binding loop|Error:|QQmlComponent|"
                       "Unable to assign|Cannot read property|Warning:"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const QString &line : stderrText.split('\n'))
        if (problem.match(line).hasMatch())
            found << line;
    return found;
}

// One start of the game on the session's display.
class Game
{
public:
    Game(XSession &x, const Home &home, const QStringList &extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", QString::fromStdString(x.display()));
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("XDG_CONFIG_HOME", home.dir.filePath("config"));
        env.insert("XDG_CACHE_HOME", home.dir.filePath("cache"));
        QDir().mkpath(home.dir.filePath("runtime"));
        QFile::setPermissions(home.dir.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                | QFileDevice::ExeOwner);
        env.insert("XDG_RUNTIME_DIR", home.dir.filePath("runtime"));
        env.remove("QT_QUICK_BACKEND");
        m_process.setProcessEnvironment(env);
        m_process.start(CELLORA_EXECUTABLE, QStringList{"--data-dir", home.data()} + extra);
        m_process.waitForStarted();
        m_timer.start();
    }
    ~Game()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    QProcess &process() { return m_process; }
    bool running() const { return m_process.state() == QProcess::Running; }
    // Waits up to `ms`, checking that the game is alive every 100 ms; false once it is not.
    bool liveFor(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (!running())
                return false;
            QTest::qWait(std::min<qint64>(100, ms - timer.elapsed() + 1));
        }
        return running();
    }
    bool waitEnd(int ms = 15000) { return m_process.waitForFinished(ms); }
    // The exit as the shell would show it: "status N" or "signal N".
    QString exitText() const
    {
        return m_process.exitStatus() == QProcess::NormalExit
                   ? QStringLiteral("status %1").arg(m_process.exitCode())
                   : QStringLiteral("crashed (signal)");
    }
    QString errors()
    {
        m_stderr += QString::fromUtf8(m_process.readAllStandardError());
        return m_stderr;
    }
    qint64 elapsed() const { return m_timer.elapsed(); }
    // For a failure message: how and when the game ended, and what it printed.
    std::string story()
    {
        return (running() ? QStringLiteral("still running after %1 ms").arg(elapsed())
                          : QStringLiteral("ended by itself after %1 ms, %2").arg(elapsed()).arg(exitText()))
                   .toStdString()
               + "\n" + errors().toStdString();
    }

private:
    QProcess m_process;
    QElapsedTimer m_timer;
    QString m_stderr;
};

class LivePlayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        x = XSession::start(1366, 768);
        ASSERT_TRUE(x) << "Xvfb with XTest could not start (scripts/setup.sh installs it)";
    }

    // The game's window once it is shown, and a little later the painting in it.
    unsigned long waitWindow(Game &game)
    {
        unsigned long window = 0;
        for (int i = 0; i < 150 && !window && game.running(); ++i) {
            window = x->windowOf(game.process().processId());
            if (!window)
                QTest::qWait(100);
        }
        return window;
    }

    // Colour 1 with the brush, across the canvas: some cells of colour 1, some others.
    void paintStrokes(const WindowBox &box, int count)
    {
        x->key("b");
        x->key("1");
        const int left = box.x + box.width / 6, right = box.x + box.width * 2 / 3;
        for (int i = 0; i < count; ++i) {
            const int y = box.y + box.height * (30 + 5 * (i % 8)) / 100;
            x->drag(left, y, right, y + 3);
            QTest::qWait(150);
        }
    }

    std::unique_ptr<XSession> x;
};

// A player's minute and more on the paint screen, then the window manager's close, and a start
// again on the same folder that finds the painting kept. The game used to crash ten seconds
// after every start.
TEST_F(LivePlayer, PaintsForAMinuteClosesAndFindsThePaintingAgain)
{
    Home home;
    {
        Game game(*x, home, {"--route", "/paint/" + kPicture});
        const unsigned long window = waitWindow(game);
        ASSERT_NE(window, 0u) << "no window: " << game.story();
        WindowBox box = x->box(window);
        // The first start's window: landscape, within the screen.
        EXPECT_GT(box.width, box.height);
        EXPECT_LE(box.x + box.width, 1366);
        EXPECT_LE(box.y + box.height, 768);
        x->moveTo(box.x + box.width / 2, box.y + box.height / 2);
        x->focus(window);
        ASSERT_TRUE(game.liveFor(3000)) << game.story();
        const qint64 paintStart = game.elapsed();

        // Strokes until the first save shows the painting is there (a loaded machine may take
        // a while to open it).
        for (int i = 0; i < 20 && recordOf(home).isEmpty(); ++i) {
            paintStrokes(box, 1);
            ASSERT_TRUE(game.liveFor(800)) << game.story();
        }
        ASSERT_FALSE(recordOf(home).isEmpty()) << "nothing painted: " << game.story();

        // A bucket fill: the bucket, colour 1, and taps over the lower half until one fills
        // (the state file's count of buckets left says so; each stroke's end saves). The taps
        // are spaced out so that two never make a double tap, which zooms.
        x->key("1");
        const int right = box.x + box.width;
        bool filled = false;
        for (int step = 0; step < 60 && !filled; ++step) {
            // The bucket tool is the third of the column at the right edge.
            x->click(right - 35, box.y + 239);
            const int row = box.y + box.height * (50 + 5 * (step % 5)) / 100;
            x->click(box.x + box.width / 6 + (step / 5) * box.width / 24, row);
            ASSERT_TRUE(game.liveFor(450)) << game.story();
            filled = recordOf(home).value("bucketsLeft").toInt(3) < 3;
        }
        EXPECT_TRUE(filled) << "no bucket fill landed";

        paintStrokes(box, 6);
        // Wheel zoom in and out again, and a pan with the middle button.
        x->wheel(box.x + box.width / 3, box.y + box.height / 2, 6);
        ASSERT_TRUE(game.liveFor(600)) << game.story();
        x->drag(box.x + box.width / 3, box.y + box.height / 2, box.x + box.width / 2, box.y + box.height / 3, 2);
        ASSERT_TRUE(game.liveFor(600)) << game.story();
        x->wheel(box.x + box.width / 3, box.y + box.height / 2, -6);
        ASSERT_TRUE(game.liveFor(600)) << game.story();
        x->key("0"); // fit again

        // Three sizes, a window manager's resize each, and strokes in each.
        const WindowBox sizes[] = {{100, 60, 700, 560}, {20, 20, 1300, 720}, {200, 40, 900, 680}};
        for (const WindowBox &size : sizes) {
            x->moveResize(window, size.x, size.y, size.width, size.height);
            ASSERT_TRUE(game.liveFor(1500)) << "after the resize to " << size.width << "x" << size.height << ": "
                                            << game.story();
            box = x->box(window);
            EXPECT_EQ(box.width, size.width);
            EXPECT_EQ(box.height, size.height);
            x->key("0");
            paintStrokes(box, 3);
        }

        // The rest of the minute (and past the old ten-second crash): a stroke now and then.
        while (game.elapsed() - paintStart < 62000) {
            ASSERT_TRUE(game.liveFor(2500)) << game.story();
            paintStrokes(box, 1);
        }

        // Escape to the library, then the window manager's close.
        x->key("Escape");
        ASSERT_TRUE(game.liveFor(2000)) << game.story();
        x->requestClose(window);
        ASSERT_TRUE(game.waitEnd()) << "the close request did not end the game: " << game.story();
        EXPECT_EQ(game.exitText().toStdString(), "status 0") << game.story();
        EXPECT_THAT(interfaceProblems(game.errors()), ::testing::IsEmpty()) << game.errors().toStdString();
    }
    const QJsonObject painted = recordOf(home);
    ASSERT_FALSE(painted.isEmpty()) << "no record of the painting in the state file";
    EXPECT_GT(painted["cellsDone"].toInt(), 0);
    EXPECT_LT(painted["bucketsLeft"].toInt(), 3);

    // Again on the same folder: the library offers the painting back, and the game lives
    // past its first ten seconds before the close.
    {
        Game game(*x, home);
        const unsigned long window = waitWindow(game);
        ASSERT_NE(window, 0u) << "no window: " << game.story();
        ASSERT_TRUE(game.liveFor(20000)) << game.story();
        x->requestClose(window);
        ASSERT_TRUE(game.waitEnd()) << "the close request did not end the game: " << game.story();
        EXPECT_EQ(game.exitText().toStdString(), "status 0") << game.story();
        EXPECT_THAT(interfaceProblems(game.errors()), ::testing::IsEmpty()) << game.errors().toStdString();
    }
    EXPECT_EQ(recordOf(home)["cellsDone"], painted["cellsDone"]);
    // The resume banner, read from the library's texts.
    QProcess dump;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    dump.setProcessEnvironment(env);
    const QString texts = home.dir.filePath("texts.jsonl");
    dump.start(CELLORA_EXECUTABLE, {"--data-dir", home.data(), "--dump-texts", texts});
    ASSERT_TRUE(dump.waitForFinished(30000));
    ASSERT_EQ(dump.exitCode(), 0);
    QFile file(texts);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_THAT(file.readAll().toStdString(), ::testing::HasSubstr("Resume your painting?"));
}

// Ctrl+Q and the signals of a logout, a kill and a terminal's Ctrl+C: each right after a
// stroke, whose save must reach the file, and each with status 0.
TEST_F(LivePlayer, EveryWayOfQuittingKeepsTheLastStroke)
{
    const struct
    {
        const char *name;
        int signal; // 0: Ctrl+Q
    } ways[] = {{"Ctrl+Q", 0}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        Home home;
        Game game(*x, home, {"--route", "/paint/" + kPicture});
        const unsigned long window = waitWindow(game);
        ASSERT_NE(window, 0u) << "no window: " << game.story();
        const WindowBox box = x->box(window);
        x->moveTo(box.x + box.width / 2, box.y + box.height / 2);
        x->focus(window);
        ASSERT_TRUE(game.liveFor(3000)) << game.story();
        paintStrokes(box, 4);
        ASSERT_TRUE(game.liveFor(2500)) << game.story(); // saved by now
        const QJsonObject before = recordOf(home);
        ASSERT_FALSE(before.isEmpty());
        // A stroke under way, whose cells only the quitting can save: the screen saves at most
        // every 1.5 s while the child paints.
        const int y = box.y + box.height * 72 / 100;
        x->moveTo(box.x + box.width / 6, y);
        x->button(1, true);
        for (int step = 1; step <= 16; ++step) {
            QTest::qWait(15);
            x->moveTo(box.x + box.width / 6 + step * box.width / 32, y);
        }
        if (way.signal == 0)
            x->key("q", true);
        else
            ::kill(static_cast<pid_t>(game.process().processId()), way.signal);
        ASSERT_TRUE(game.waitEnd(10000)) << way.name << " did not end the game: " << game.story();
        EXPECT_EQ(game.exitText().toStdString(), "status 0") << game.story();
        EXPECT_THAT(interfaceProblems(game.errors()), ::testing::IsEmpty()) << game.errors().toStdString();
        x->button(1, false);
        const QJsonObject after = recordOf(home);
        EXPECT_GT(before["cellsDone"].toInt(), 0) << "the painting was not in the state file";
        EXPECT_GT(after["cellsDone"].toInt() + after["mistakes"].toInt(),
                  before["cellsDone"].toInt() + before["mistakes"].toInt())
            << "the cells of the last stroke were lost";
    }
}

} // namespace
