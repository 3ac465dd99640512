// Every language on every screen, in one window that switches language, size and route in
// place: no text is cut off or spills out of its box (long picture titles in tiles aside), and
// right-to-left languages point their arrows and order their number-only texts their way.
// (The controller first: it has a member that Qt's keywords would take.)
#include "game/paint_controller.h"
#include "app/text_dump.h"
#include "l10n/locale.h"
#include "platform/await_future.h"
#include "screens/paint_screen.h"
#include "support/game_window.h"

#include <QFile>
#include <QRegularExpression>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(CelloraPlugin)

namespace cellora {
namespace {

using cellora::testing::GameWindow;

// The game over the built-in pictures on a fixed day; nothing answers for the content server.
struct PlayedGame
{
    PlayedGame()
        : window("/library", {"en-GB"}, {}, GameDelegate(), [this](AppScope::Options &options) {
              options.content.contentBase = QStringLiteral("https://127.0.0.1:9/api");
              options.now = [this] { return now; };
          })
    {
    }

    AppScope &scope() const { return *window.gate().scope(); }
    bool ready() const
    {
        return window.waitOpen()
            && QTest::qWaitFor([&] { return scope().catalogue()->status() == AsyncStatus::Ready; }, 10000);
    }
    QString dailyId() const
    {
        QObject *daily = scope().property("daily").value<QObject *>();
        return daily ? daily->property("pictureId").toString() : QString();
    }
    // The in-force language is `tag` (English tags: as the game names them).
    bool speak(const QString &tag) const
    {
        scope().settings()->setLanguageText(tag);
        return QTest::qWaitFor([&] { return scope().locale()->languageTag() == tag; }, 5000);
    }
    bool go(const QString &route) const { return scope().router()->go(route); }
    PaintScreenState *paint() const
    {
        QQuickItem *screen = window.item("paintScreen");
        return screen ? screen->findChild<PaintScreenState *>() : nullptr;
    }
    bool waitPainting() const
    {
        return QTest::qWaitFor([&] { return paint() && paint()->run() && window.shows("paintBody"); }, 10000);
    }
    // Paints about `share` of the picture's cells with their own colours, then leaves, which
    // saves the run: a painting in progress, as a player leaves it.
    void paintAndLeave(double share) const
    {
        PaintController &controller = paint()->run()->controller();
        const auto &target = controller.target();
        const int width = controller.width();
        const auto cells = static_cast<int>(target.size());
        int painted = 0;
        for (int i = 0; i < cells && painted < cells * share; ++i) {
            if (target[static_cast<std::size_t>(i)] == 255)
                continue;
            controller.select(target[static_cast<std::size_t>(i)]);
            controller.strokeStart(i % width, i / width);
            ++painted;
        }
        paint()->run()->back();
    }
    void finish(const PictureMeta &meta, bool daily) const
    {
        PictureProgress run;
        run.painted.assign(static_cast<std::size_t>(meta.cells), 1);
        run.wrong.assign(static_cast<std::size_t>(meta.cells), 255);
        run.cellCount = run.cellsDone = meta.cells;
        run.elapsedMs = 95000;
        run.score = 12840;
        run.mistakes = 3;
        run.runId = "run-" + meta.id;
        scope().progress()->recordFinish(meta.id, run, daily, 3, scope().currentDay()->key());
    }
    const PictureMeta *active(const QString &prefix, const QStringList &except = {}) const
    {
        for (const PictureMeta *meta : scope().catalogue()->value()->activePictures()) {
            const QString id = QString::fromStdString(meta->id);
            if (id.startsWith(prefix) && !except.contains(id))
                return meta;
        }
        return nullptr;
    }

    QDateTime now {QDate(2027, 1, 1), QTime(10, 0)};
    GameWindow window;
};

// The screens' texts that are cut off or larger than their boxes. Long picture titles may end
// in an ellipsis in the tiles (library rows and results, gallery grid): every other text must
// show whole.
QStringList cutTexts(QQuickWindow *window)
{
    static const QRegularExpression tileTitle(QStringLiteral("^(tile_.+|galleryTile\\d+)Title$"));
    QStringList cut;
    for (const VisibleText &text : visibleTexts(window)) {
        if (!text.elided && !text.overflowing)
            continue;
        if (tileTitle.match(text.objectName).hasMatch())
            continue;
        cut.append(QStringLiteral("%1 \"%2\"%3%4 %5x%6")
                       .arg(text.objectName.isEmpty() ? QStringLiteral("(unnamed)") : text.objectName, text.text,
                            text.elided ? QStringLiteral(" elided") : QString(),
                            text.overflowing ? QStringLiteral(" overflowing") : QString())
                       .arg(text.rect.width())
                       .arg(text.rect.height()));
    }
    return cut;
}

TEST(LanguagesUi, EveryRouteInEveryLanguageShowsItsTextsWhole)
{
    PlayedGame game;
    ASSERT_TRUE(game.ready());
    QQuickWindow *window = game.window.window();
    ASSERT_NE(window, nullptr);

    // The played save: the daily picture finished today (a streak), another picture finished,
    // and the hot air balloon (the longest title in several languages) partly painted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !game.dailyId().isEmpty(); }, 5000));
    const QString daily = game.dailyId();
    const PictureMeta *inProgress = game.active("balloon-13", {daily});
    ASSERT_NE(inProgress, nullptr);
    const QString painting = QString::fromStdString(inProgress->id);
    const PictureMeta *finished = game.active("", {daily, painting});
    ASSERT_NE(finished, nullptr);
    game.finish(*game.scope().catalogue()->value()->find(daily.toStdString()), true);
    game.finish(*finished, false);
    ASSERT_TRUE(game.go("/paint/" + painting));
    ASSERT_TRUE(game.waitPainting());
    game.paintAndLeave(0.4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !game.window.item("paintScreen"); }, 5000));
    ASSERT_EQ(game.scope().progress()->state().streak, 1);
    ASSERT_NE(game.scope().progress()->state().resumableEntry(), nullptr);
    // For people who look at the screens: the played save, to start the game with.
    if (const QString shots = qEnvironmentVariable("CELLORA_TEST_SHOTS"); !shots.isEmpty()) {
        cellora::testing::await(game.scope().storage()->flush());
        QFile::remove(shots + "/played-state.json");
        QFile::copy(game.window.dataDir() + "/cellora/state.json", shots + "/played-state.json");
    }

    struct Route
    {
        QString path;
        const char *shown; // an item the route shows once it is there
        int settleMs; // the screen's own entrance (the complete screen's timeline)
        const char *scroller; // the screen's vertical list, paged through to its end
    };
    const Route routes[] = {
        {"/library", "libraryResume", 400, "libraryList"},
        {"/daily", "dailyCard", 400, "dailyScroller"},
        {"/gallery", "galleryGrid", 400, "galleryScroller"},
        {"/paint/" + painting, "paintBody", 1200, nullptr},
        {"/complete/" + QString::fromStdString(finished->id), "completeNext", 3800, "completeScroller"},
    };
    const QSize sizes[] = {{430, 900}, {1280, 800}};
    QStringList tags;
    for (const std::string &tag : supportedLanguageTags())
        tags.append(QString::fromStdString(tag));

    QStringList failures;
    int screens = 0;
    for (const Route &route : routes) {
        for (const QSize &size : sizes) {
            window->resize(size);
            ASSERT_TRUE(game.speak("en-GB"));
            game.go("/library");
            ASSERT_TRUE(QTest::qWaitFor([&] { return !game.window.item("paintScreen") && !game.window.item("completeScreen"); }, 5000));
            ASSERT_TRUE(game.go(route.path)) << route.path.toStdString();
            ASSERT_TRUE(game.window.waitUntilShown(route.shown)) << route.path.toStdString();
            QTest::qWait(route.settleMs);
            for (const QString &tag : tags) {
                ASSERT_TRUE(game.speak(tag)) << tag.toStdString();
                // What is still cut once the screen has settled (numbers roll into their new
                // digits, for one): each check lays out and draws the frame the player sees.
                QStringList cut;
                const auto settledCuts = [&] {
                    (void)QTest::qWaitFor(
                        [&] {
                            (void)window->grabWindow();
                            cut = cutTexts(window);
                            return cut.isEmpty();
                        },
                        1000);
                    return cut;
                };
                QStringList seen = settledCuts();
                // The rest of the screen, a page at a time, and back to the top.
                if (QQuickItem *list = route.scroller ? game.window.item(route.scroller) : nullptr) {
                    const double top = list->property("originY").toDouble();
                    const double end = top + list->property("contentHeight").toDouble() - list->height();
                    for (double y = top + list->height() * 0.8; y < end + list->height() * 0.8; y += list->height() * 0.8) {
                        list->setProperty("contentY", std::min(y, end));
                        for (const QString &text : settledCuts()) {
                            if (!seen.contains(text))
                                seen.append(text);
                        }
                    }
                    list->setProperty("contentY", top);
                }
                ++screens;
                for (const QString &text : seen)
                    failures.append(QStringLiteral("%1 %2 %3x%4: %5")
                                        .arg(tag, route.path)
                                        .arg(size.width())
                                        .arg(size.height())
                                        .arg(text));
            }
        }
    }
    EXPECT_EQ(screens, 5 * 2 * 38);
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " cut texts:\n" << failures.join('\n').toStdString();
}

TEST(LanguagesUi, RightToLeftLanguagesPointTheirArrowsAndNumberOnlyTextsTheirWay)
{
    PlayedGame game;
    ASSERT_TRUE(game.ready());
    // The first tile of the first row, "New".
    const auto newest = game.scope().catalogue()->value()->newest();
    ASSERT_FALSE(newest.empty());
    const PictureMeta *picture = newest.front();
    const QString id = QString::fromStdString(picture->id);
    game.finish(*picture, false);
    const QString rlm = QStringLiteral("\u200F");
    const QString arrowBack = QStringLiteral("\ue5c4");
    const QString arrowForward = QStringLiteral("\ue5c8");
    const auto property = [&](const QString &name, const char *key) {
        QQuickItem *item = game.window.item(name);
        return item ? item->property(key) : QVariant();
    };

    struct Case
    {
        QString tag;
        bool rtl;
        QString digitOne; // colour 1 in the language's digits
    };
    for (const Case &k : {Case{"en-GB", false, "1"}, Case{"ar", true, QString::fromUtf8("\u0661")},
                          Case{"he", true, "1"}, Case{"ur", true, "1"}}) {
        SCOPED_TRACE(k.tag.toStdString());
        ASSERT_TRUE(game.speak(k.tag));
        L10n *l10n = game.scope().locale()->l10n();
        ASSERT_EQ(l10n->rtl(), k.rtl);

        // The tile's "32 × 32 · easy" under its title: right to left and aligned to the right.
        game.go("/library");
        const QString details = "tile_" + id + "Details";
        ASSERT_TRUE(game.window.waitUntilShown(details));
        EXPECT_EQ(property(details, "text").toString().startsWith(rlm), k.rtl);
        (void)game.window.window()->grabWindow();
        EXPECT_EQ(property(details, "effectiveHorizontalAlignment").toInt(), k.rtl ? Qt::AlignRight : Qt::AlignLeft);

        // Back points to the leading edge; the palette names its chips in the language's digits.
        ASSERT_TRUE(game.go("/paint/" + id));
        ASSERT_TRUE(game.waitPainting());
        EXPECT_EQ(property("paintBack", "icon").toString(), k.rtl ? arrowForward : arrowBack);
        QQuickItem *strip = game.window.item("paletteStrip");
        ASSERT_NE(strip, nullptr);
        QString chip;
        ASSERT_TRUE(QMetaObject::invokeMethod(strip, "chipName", Q_RETURN_ARG(QString, chip), Q_ARG(int, 0)));
        EXPECT_EQ(chip, l10n->text("common.palette_a11y", {{"number", 1}}));
        EXPECT_TRUE(chip.contains(QStringLiteral("\u2066") + k.digitOne + QStringLiteral("\u2069"))) << chip.toStdString();

        // Onwards points to the trailing edge.
        ASSERT_TRUE(game.go("/complete/" + id));
        ASSERT_TRUE(game.window.waitUntilShown("completeNext"));
        EXPECT_EQ(property("completeNext", "icon").toString(), k.rtl ? arrowBack : arrowForward);
        game.window.keepShot("complete-" + k.tag);
    }
}

} // namespace
} // namespace cellora
