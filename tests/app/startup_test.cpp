// The game's command line, and a real offscreen start that renders the first screen to PNG.
#include "app/startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using cellora::parseStartupOptions;

namespace {

struct OptionCase
{
    QStringList args;
    bool ok;
    QString screenshot;
    QString dataDir;
};

TEST(StartupOptions, ParsesKnownOptionsAndRejectsMistakes)
{
    const OptionCase cases[] = {
        {{"cellora"}, true, {}, {}},
        {{"cellora", "--screenshot", "a.png"}, true, "a.png", {}},
        {{"cellora", "--data-dir", "/tmp/x", "--screenshot", "b.png"}, true, "b.png", "/tmp/x"},
        {{"cellora", "--screenshot"}, false, {}, {}},
        {{"cellora", "--data-dir", ""}, false, {}, {}},
        {{"cellora", "--fullscreen"}, false, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QString error;
        const auto options = parseStartupOptions(c.args, &error);
        ASSERT_EQ(options.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(options->screenshotPath, c.screenshot);
            EXPECT_EQ(options->dataDirectory, c.dataDir);
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

// Horizontal extent of the pixels that differ clearly from the background.
std::pair<int, int> inkColumns(const QImage &image, QRgb background)
{
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAbs(qRed(p) - qRed(background)) + qAbs(qGreen(p) - qGreen(background))
                    + qAbs(qBlue(p) - qBlue(background))
                > 300) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

// Starts the real game offscreen with --screenshot and waits for it to exit.
void runGame(const QStringList &args)
{
    QProcess game;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    game.setProcessEnvironment(env);
    game.start(CELLORA_EXECUTABLE, args);
    ASSERT_TRUE(game.waitForFinished(60000)) << "the game did not exit after its screenshot";
    ASSERT_EQ(game.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(game.exitCode(), 0) << game.readAllStandardError().toStdString();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST(StartupScreenshot, OpensTheSavedStateInTheDataDirectoryBeforeSettling)
{
    // A damaged state file with a good backup in DIR/cellora: opening at start-up must restore
    // the backup there, which shows that --data-dir reached the storage and that the screenshot
    // waited for the opening.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.filePath("data/cellora");
    ASSERT_TRUE(QDir().mkpath(data));
    const QByteArray backup
        = R"({"version":1,"sections":{"settings":{"sparkle":false,"numbers":true,"language":null}}})";
    ASSERT_TRUE(writeAll(data + "/state.json", "{\"version\": 1, \"sect"));
    ASSERT_TRUE(writeAll(data + "/state.json.bak", backup));

    runGame({"--data-dir", dir.filePath("data"), "--screenshot", dir.filePath("shot.png")});

    EXPECT_EQ(readAll(data + "/state.json"), backup);
    EXPECT_EQ(readAll(data + "/state.json.bak"), backup);
    EXPECT_EQ(QDir(data).entryList({"state.json.corrupt-*"}).size(), 1);
}

TEST(StartupScreenshot, RendersTheWordmarkInTheBundledFontOnTheThemeBackground)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shot = dir.filePath("first.png");
    runGame({"--data-dir", dir.filePath("data"), "--screenshot", shot});

    QImage image(shot);
    ASSERT_FALSE(image.isNull());
    image = image.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(image.size(), QSize(430, 900));
    const QRgb background = qRgb(0x14, 0x0F, 0x1C);
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, background & 0xFFFFFF);
    EXPECT_EQ(image.pixel(429, 899) & 0xFFFFFF, background & 0xFFFFFF);

    // The wordmark must be drawn in the bundled NotoSans ExtraBold: its ink is as wide as that
    // face measures it. A missing font falls back to another face with another width.
    const QString fonts
        = QFileInfo(CELLORA_EXECUTABLE).absolutePath() + "/assets/fonts/NotoSans-ExtraBold.ttf";
    const int id = QFontDatabase::addApplicationFont(fonts);
    ASSERT_GE(id, 0) << "bundled font missing: " << fonts.toStdString();
    QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
    font.setWeight(QFont::ExtraBold);
    font.setPixelSize(48);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    const int expected = QFontMetrics(font).tightBoundingRect("CELLORA").width();

    const auto [left, right] = inkColumns(image, background);
    ASSERT_GE(right, left) << "nothing was drawn";
    EXPECT_NEAR(right - left + 1, expected, 3);
    EXPECT_NEAR((left + right) / 2.0, 215, 3) << "the wordmark is centred";
}

} // namespace
