// The game's command line, and a real offscreen start that renders the first screen to PNG.
#include "app/startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <functional>

using cellora::parseStartupOptions;

namespace {

// Checks the command line in two ways: by parsing argument lists directly, and by running the
// built game as a separate offscreen process and examining what it leaves behind. The process
// tests share runGame(), which waits for a normal exit with code 0. They then read the state
// files, the screenshot's pixels or the dumped texts, which dumpTexts() turns into a map by
// objectName. Each run gets a temporary data folder, which must be filled before the start,
// because the game opens its saved state while starting.
struct OptionCase
{
    QStringList args;
    bool ok;
    QString screenshot;
    QString dataDir;
    // The defaults are what the parser must yield when the option is absent, so a row names only
    // the fields that its arguments change.
    QString route = "/";
    QString dumpTexts = {};
    bool quitWhenShown = false;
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
        {{"cellora", "--route", "/gallery", "--dump-texts", "t.jsonl"}, true, {}, {}, "/gallery", "t.jsonl"},
        {{"cellora", "--route", "/paint/cat-02"}, true, {}, {}, "/paint/cat-02"},
        {{"cellora", "--route", "/nowhere"}, false, {}, {}},
        {{"cellora", "--route", "/paint/../x"}, false, {}, {}},
        {{"cellora", "--dump-texts"}, false, {}, {}},
        {{"cellora", "--quit-when-shown", "--route", "/daily"}, true, {}, {}, "/daily", {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QString error;
        const auto options = parseStartupOptions(c.args, &error);
        // This has to be an assertion that stops the test: the lines below read through the
        // optional, which must not be done when it is empty.
        ASSERT_EQ(options.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(options->screenshotPath, c.screenshot);
            EXPECT_EQ(options->dataDirectory, c.dataDir);
            EXPECT_EQ(options->route, c.route);
            EXPECT_EQ(options->dumpTextsPath, c.dumpTexts);
            EXPECT_EQ(options->quitWhenShown, c.quitWhenShown);
        } else {
            // A refused command line must also say why, so an empty message counts as a failure.
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

// Horizontal extent of the pixels in rows [top, bottom) that differ clearly from the background.
std::pair<int, int> inkColumns(const QImage &image, QRgb background, int top, int bottom)
{
    // The start values form an empty range. If no pixel qualifies, the result is {width, -1}, and
    // the caller recognises a missing title by right being less than left.
    int left = image.width(), right = -1;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The three channel differences are added up, to 765 at most, and more than 300 counts
            // as ink. Against the background (20, 15, 28), white differs by 235 + 240 + 227 = 702
            // and counts, while the tab bar's (30, 22, 41) differs by only 10 + 7 + 13 = 30. Faint
            // antialiased edges drop out in the same way.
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
    // The offscreen platform lets the game render without a display. The rest of the environment
    // is inherited.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    game.setProcessEnvironment(env);
    game.start(CELLORA_EXECUTABLE, args);
    ASSERT_TRUE(game.waitForFinished(60000)) << "the game did not exit after its screenshot";
    // The kind of exit is checked first, because the exit code means something only after a normal
    // exit.
    ASSERT_EQ(game.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(game.exitCode(), 0) << game.readAllStandardError().toStdString();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing output shows up in the caller's
    // own checks on the content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too, so no test goes on with a half-written state file.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST(StartupScreenshot, OpensTheSavedStateInTheDataDirectoryBeforeSettling)
{
    // A damaged state file with a good backup in DIR/cellora: opening at start-up must restore
    // the backup there, which shows that --data-dir reached the storage and that the screenshot
    // waited for the opening.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The option is given the parent folder "data", and the game keeps its files in "cellora"
    // beneath it. The test therefore prepares the inner folder but passes the outer one.
    const QString data = dir.filePath("data/cellora");
    ASSERT_TRUE(QDir().mkpath(data));
    const QByteArray backup
        = R"({"version":1,"sections":{"settings":{"sparkle":false,"numbers":true,"language":null}}})";
    ASSERT_TRUE(writeAll(data + "/state.json", "{\"version\": 1, \"sect"));
    ASSERT_TRUE(writeAll(data + "/state.json.bak", backup));

    runGame({"--data-dir", dir.filePath("data"), "--screenshot", dir.filePath("shot.png")});

    // The restored sections; the daily picture may have been chosen and stored beside them
    // before the screenshot was taken.
    const QJsonObject sections = QJsonDocument::fromJson(readAll(data + "/state.json"))["sections"].toObject();
    // Only the settings are compared, since other sections may be new. The backup's sparkle is
    // false, so the match comes from the restored file.
    EXPECT_EQ(sections["settings"], QJsonDocument::fromJson(backup)["sections"]["settings"]);
    EXPECT_EQ(readAll(data + "/state.json.bak"), backup);
    // The damaged file is kept under another name, exactly once, and not overwritten by the
    // restored state.
    EXPECT_EQ(QDir(data).entryList({"state.json.corrupt-*"}).size(), 1);
}

TEST(StartupScreenshot, RendersTheShellWithTheTitleInTheBundledFontOnTheThemeColours)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shot = dir.filePath("first.png");
    runGame({"--data-dir", dir.filePath("data"), "--route", "/gallery", "--screenshot", shot});

    QImage image(shot);
    ASSERT_FALSE(image.isNull());
    // A fixed format makes the pixel reads independent of how the PNG was stored. The masks below
    // drop the alpha byte, so only red, green and blue are compared.
    image = image.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(image.size(), QSize(430, 900));
    const QRgb background = qRgb(0x14, 0x0F, 0x1C);
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, background & 0xFFFFFF);
    EXPECT_EQ(image.pixel(2, 898) & 0xFFFFFF, qRgb(0x1E, 0x16, 0x29) & 0xFFFFFF) << "the tab bar";

    // The gallery's title must be drawn in the bundled NotoSans ExtraBold at 32: its ink is as
    // wide as that face measures it. A missing font falls back to another face with another
    // width.
    const QString fonts
        = QFileInfo(CELLORA_EXECUTABLE).absolutePath() + "/assets/fonts/NotoSans-ExtraBold.ttf";
    // The font file is the one beside the executable, registered here in the test's own process.
    // The expected width is thus measured from the same face that the game ships.
    const int id = QFontDatabase::addApplicationFont(fonts);
    ASSERT_GE(id, 0) << "bundled font missing: " << fonts.toStdString();
    QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
    font.setWeight(QFont::ExtraBold);
    font.setPixelSize(32);
    // Letter spacing adds up over the word, so the measuring font needs the title's -0.5 as well
    // as its weight and size, or the widths would drift apart.
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    const QRect expected = QFontMetrics(font).tightBoundingRect("Gallery");

    const auto [left, right] = inkColumns(image, background, 20, 80);
    ASSERT_GE(right, left) << "no title was drawn";
    // Both columns are inclusive, hence the + 1: ink from column 22 to column 140 is 119 pixels
    // wide. The tolerance of 3 leaves room for antialiased edges that the ink threshold cuts off
    // or lets in.
    EXPECT_NEAR(right - left + 1, expected.width(), 3);
    // The glyph's ink does not begin exactly at the text's origin. expected.left() is that offset,
    // added to the margin of 20.
    EXPECT_NEAR(left, 20 + expected.left(), 3) << "the title starts at the leading margin";
}

// The JSON lines of --dump-texts, by objectName; `prepare` fills the data folder first.
QMap<QString, QJsonObject> dumpTexts(const QStringList &args, const std::function<void(const QString &)> &prepare = {})
{
    QTemporaryDir dir;
    const QString path = dir.filePath("texts.jsonl");
    if (prepare)
        prepare(dir.filePath("data/cellora"));
    // The shared options come first and the test's own arguments follow. The dump is read before
    // this function returns, because the temporary folder is deleted with it.
    runGame(QStringList {"--data-dir", dir.filePath("data"), "--dump-texts", path} + args);
    QMap<QString, QJsonObject> texts;
    // Splitting text that ends in a line break yields an empty last piece, which is skipped. If
    // two entries carry the same objectName, the later one replaces the earlier in the map.
    for (const QByteArray &line : readAll(path).split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        texts.insert(object.value("objectName").toString(), object);
    }
    return texts;
}

TEST(StartupDumpTexts, WritesEveryVisibleTextOfTheDeepLinkedScreenWithItsBox)
{
    const QMap<QString, QJsonObject> texts = dumpTexts({"--route", "/gallery"});
    ASSERT_TRUE(texts.contains("galleryScreenTitle")) << texts.keys().join(' ').toStdString();
    EXPECT_EQ(texts["galleryScreenTitle"]["text"].toString(), "Gallery");
    EXPECT_FALSE(texts.contains("libraryScreenTitle")) << "hidden and unbuilt screens are not listed";
    EXPECT_FALSE(texts.contains("gateFailureText"));

    const std::pair<const char *, const char *> labels[]
        = {{"tabLibraryLabel", "Library"}, {"tabDailyLabel", "Daily"}, {"tabGalleryLabel", "Gallery"}};
    double previousRight = 0;
    for (const auto &[name, text] : labels) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(texts.contains(name));
        const QJsonObject entry = texts[name];
        EXPECT_EQ(entry["text"].toString(), text);
        EXPECT_FALSE(entry["elided"].toBool());
        EXPECT_FALSE(entry["overflowing"].toBool());
        const QJsonArray rect = entry["rect"].toArray();
        ASSERT_EQ(rect.size(), 4);
        // A rect is x, y, width, height. Each label must start at or after the right edge of the
        // one before, which is x plus width; the first is compared with 0.
        EXPECT_GE(rect[0].toDouble(), previousRight) << "the tabs lie side by side, left to right";
        EXPECT_GT(rect[1].toDouble(), 800) << "at the bottom of the window";
        EXPECT_LE(rect[1].toDouble() + rect[3].toDouble(), 900);
        previousRight = rect[0].toDouble() + rect[2].toDouble();
    }
}

// The notices of the library are on screen at start, inside the window and above the header,
// without any scrolling: a finished picture whose image could not be stored, and a state file
// recovered from its backup.
TEST(StartupDumpTexts, TheLibrarysNoticesAreOnScreenAtStart)
{
    // One picture, finished: cellsDone equals cellCount at 525, and finishedRunId names the same
    // run as runId. Both cases below use this state, once as the state file and once as the
    // backup.
    const QByteArray finished = R"({"version":1,"sections":{"progress":{"byId":{"balloon-13-e32-v1":{)"
        R"("painted":"rle1:AQIN","wrong":"rle1:/wIN","score":0,"combo":0,"mistakes":0,"bucketsLeft":3,)"
        R"("elapsedMs":1000,"selected":0,"cellsDone":525,"cellCount":525,"viewScale":null,"viewOffsetX":null,)"
        R"("viewOffsetY":null,"fingerprint":null,"runId":"run-1","finishedRunId":"run-1","bestStars":2,)"
        R"("bestTimeMs":1000,"bestScore":0,"timesFinished":1,"lastStars":2,"lastMistakes":0,"lastTimeMs":1000,)"
        R"("lastScore":0}},"lastPlayedId":"balloon-13-e32-v1","paintedToday":0,"countDate":null,"bonusStars":0,)"
        R"("streak":0,"longestStreak":0,"dailyDoneOn":null}}})";
    struct Case
    {
        const char *notice;
        std::function<void(const QString &)> prepare;
    };
    const Case cases[] = {
        // A file where the folder of finished images belongs: the image cannot be stored.
        {"libraryArchiveNoticeText",
         [&](const QString &data) {
             ASSERT_TRUE(QDir().mkpath(data));
             ASSERT_TRUE(writeAll(data + "/state.json", finished));
             // An empty file takes the name "completed", and a directory cannot be created where a
             // file of that name already exists.
             ASSERT_TRUE(writeAll(data + "/completed", ""));
         }},
        {"libraryRecoveredText",
         [&](const QString &data) {
             ASSERT_TRUE(QDir().mkpath(data));
             ASSERT_TRUE(writeAll(data + "/state.json", "{\"version\": 1, \"sect"));
             ASSERT_TRUE(writeAll(data + "/state.json.bak", finished));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.notice);
        const QMap<QString, QJsonObject> texts = dumpTexts({"--route", "/library"}, c.prepare);
        ASSERT_TRUE(texts.contains(c.notice)) << texts.keys().join(' ').toStdString();
        ASSERT_TRUE(texts.contains("libraryWordmark"));
        const QJsonArray notice = texts[c.notice]["rect"].toArray();
        EXPECT_GE(notice[1].toDouble(), 0) << "above the window";
        // The notice's bottom edge, y plus height, may reach the top of the wordmark but not pass
        // it. With the check that y is not negative, this places the whole height between the
        // window's top and the header.
        EXPECT_LE(notice[1].toDouble() + notice[3].toDouble(), texts["libraryWordmark"]["rect"].toArray()[1].toDouble())
            << "below the header";
    }
}

TEST(StartupDumpTexts, ShowsTheFullScreenPageOfADeepLinkAndRefusesUnknownRoutes)
{
    const QMap<QString, QJsonObject> texts = dumpTexts({"--route", "/complete/cat-02"});
    ASSERT_TRUE(texts.contains("completeTitle"));
    EXPECT_EQ(texts["completeTitle"]["text"].toString(), "Complete!");
    // Settled after the screen's timeline: the stats and every button are there for translators.
    for (const char *name : {"completeTimeLabel", "completeScoreLabel", "completeMistakesLabel", "completeSaveLabel",
                             "completeShareLabel", "completePrintLabel", "completeNextLabel", "completeBackLabel"})
        EXPECT_TRUE(texts.contains(name)) << name << " missing from: " << texts.keys().join(' ').toStdString();
    EXPECT_EQ(texts["completeNextLabel"]["text"].toString(), "Next picture");
    EXPECT_FALSE(texts.contains("tabLibraryLabel")) << "the page covers the tab bar";

    // The process is started directly here, since runGame() insists on exit code 0 and this start
    // has to be refused with code 2 and a message.
    QProcess game;
    game.start(CELLORA_EXECUTABLE, {"--route", "/nowhere"});
    ASSERT_TRUE(game.waitForFinished(60000));
    EXPECT_EQ(game.exitCode(), 2);
    EXPECT_THAT(game.readAllStandardError().toStdString(), ::testing::HasSubstr("not a route"));
}

} // namespace
