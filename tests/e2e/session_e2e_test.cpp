// A child's whole session on the real game: an empty data folder, today's picture found in the
// library and painted to the finish with real mouse events, the complete screen, the gallery,
// another language; then the game torn down and built again on the same folder, and the real
// `cellora` program started on it, must show what the session saved.
#include "game/paint_controller.h"

#include "screens/paint_screen.h"

#include "game/view_transform.h"
#include "state/daily_picture_provider.h"
#include "support/game_window.h"
#include "support/paint_page.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <gmock/gmock.h>

#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(CelloraPlugin)

namespace cellora {
namespace {

using cellora::testing::FakeHost;
using cellora::testing::GameWindow;

// The game as main() builds it, over `dataDir`, with the built-in catalogue. The content server
// is a closed loopback port, so the refresh fails at once and quietly, as it does offline.
std::unique_ptr<GameWindow> startGame(const QString &dataDir, const QString &route = "/")
{
    return std::make_unique<GameWindow>(
        route, QStringList {"en-GB"},
        [dataDir](FakeHost &host, const QString &) { host.answer("dataDirectory", dataDir); }, GameDelegate(),
        [](AppScope::Options &options) { options.content.contentBase = QStringLiteral("https://127.0.0.1:9/api"); });
}

QString textOf(const GameWindow &game, const QString &name)
{
    QQuickItem *item = game.item(name);
    return item ? item->property("text").toString() : QString();
}

// Every visible item under `root` with a "pictureId" and a tile's width: the library's tiles.
void collectTiles(QQuickItem *root, QList<QQuickItem *> &tiles)
{
    if (!root || !root->isVisible())
        return;
    const QVariant id = root->property("pictureId");
    if (id.isValid() && !id.toString().isEmpty() && root->property("tileWidth").isValid())
        tiles.append(root);
    for (QQuickItem *child : root->childItems())
        collectTiles(child, tiles);
}

QQuickItem *tileOf(const GameWindow &game, const QString &id)
{
    QList<QQuickItem *> tiles;
    collectTiles(game.item("libraryList"), tiles);
    for (QQuickItem *tile : tiles) {
        if (tile->property("pictureId").toString() == id)
            return tile;
    }
    return nullptr;
}

class Painter
{
public:
    explicit Painter(GameWindow &game) : m_game(game) { }

    PaintRun *run() const { return testing::paintRunOf(m_game); }
    bool waitPainting() { return testing::waitPainting(m_game, 15000); }
    QPoint cell(double x, double y) const
    {
        const PointF at = run()->view().toScreen({x + 0.5, y + 0.5});
        return m_game.item("paintCanvas")->mapToScene(QPointF(at.x, at.y)).toPoint();
    }

    // Paints every cell, colour by colour, one mouse drag along each row that still holds
    // cells of the colour. A drag never paints a cell of another colour, so it may cross them;
    // it begins on a cell of the colour, so its first tap is never a mistake. A drag of one cell
    // runs on into its neighbour, so that no two plain taps near each other make a double tap.
    bool paintAll()
    {
        PaintController &ctrl = run()->controller();
        const int width = ctrl.width();
        const int height = ctrl.height();
        const int colours = static_cast<int>(ctrl.colourTotals().size());
        for (int colour = 0; colour < colours && !ctrl.done(); ++colour) {
            if (colour < 9)
                QTest::keyClick(m_game.window(), static_cast<Qt::Key>(Qt::Key_1 + colour));
            else
                ctrl.select(colour); // the keys reach the first nine colours only
            if (!QTest::qWaitFor([&] { return ctrl.selected() == colour; }, 2000))
                return false;
            for (int y = 0; y < height && !ctrl.done(); ++y) {
                int first = -1, last = -1;
                for (int x = 0; x < width; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y * width + x);
                    if (ctrl.target()[i] == colour && !ctrl.painted()[i]) {
                        first = first < 0 ? x : first;
                        last = x;
                    }
                }
                if (first < 0)
                    continue;
                const double end = last > first ? last : (last + 1 < width ? last + 1 : last - 1);
                const int before = ctrl.cellsDone();
                QTest::mousePress(m_game.window(), Qt::LeftButton, Qt::NoModifier, cell(first, y));
                QTest::mouseMove(m_game.window(), cell((first + end) / 2, y), 10);
                QTest::mouseMove(m_game.window(), cell(end, y), 10);
                QTest::mouseRelease(m_game.window(), Qt::LeftButton, Qt::NoModifier, cell(end, y), 10);
                if (!QTest::qWaitFor([&] { return ctrl.cellsDone() > before; }, 3000)) {
                    m_game.keepShot("e2e-stuck");
                    ADD_FAILURE() << "a drag along row " << y << " from " << first << " to " << end << " colour " << colour
                                  << " at " << cell(first, y).x() << "," << cell(first, y).y() << " painted nothing; window "
                                  << m_game.window()->width() << "x" << m_game.window()->height();
                    return false;
                }
            }
        }
        return ctrl.done();
    }

private:
    GameWindow &m_game;
};

// The texts `cellora` shows at `route` over `dataDir`, by object name.
QMap<QString, QString> programTexts(const QString &dataDir, const QString &route)
{
    QTemporaryDir out;
    const QString file = out.filePath("texts.jsonl");
    QProcess game;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LANG", "en_GB.UTF-8");
    env.insert("LANGUAGE", "en_GB");
    game.setProcessEnvironment(env);
    game.start(CELLORA_EXECUTABLE, {"--data-dir", dataDir, "--route", route, "--dump-texts", file});
    QMap<QString, QString> texts;
    if (!game.waitForFinished(60000) || game.exitStatus() != QProcess::NormalExit || game.exitCode() != 0) {
        ADD_FAILURE() << route.toStdString() << ": " << game.readAllStandardError().toStdString();
        return texts;
    }
    QFile dump(file);
    if (!dump.open(QIODevice::ReadOnly))
        return texts;
    while (!dump.atEnd()) {
        const QJsonObject line = QJsonDocument::fromJson(dump.readLine()).object();
        if (!line.value("objectName").toString().isEmpty())
            texts.insert(line.value("objectName").toString(), line.value("text").toString());
    }
    return texts;
}

TEST(SessionEndToEnd, PaintTodaysPictureFromTheLibraryThenRestartAndFindEverythingKept)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QString stateFile = data.path() + "/cellora/state.json";
    ASSERT_FALSE(QFileInfo::exists(stateFile));

    QString id;
    int stars = 0;
    QMap<QString, QString> german; // the texts the German screens must show, by object name
    {
        std::unique_ptr<GameWindow> game = startGame(data.path());
        ASSERT_TRUE(game->window());
        ASSERT_TRUE(game->waitOpen());
        AppScope *scope = game->gate().scope();
        ASSERT_TRUE(scope);
        ASSERT_TRUE(game->waitUntilShown("libraryList"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return scope->daily()->picture().has_value(); }, 10000));
        id = QString::fromStdString(scope->daily()->picture()->id);
        const QString title = QString::fromStdString(scope->daily()->picture()->title);

        // Today's picture, found by typing its title into the library's search.
        game->click("librarySearchField");
        for (const QChar c : title)
            QTest::keyClick(game->window(), c.toLatin1());
        ASSERT_TRUE(QTest::qWaitFor([&] { return tileOf(*game, id) != nullptr; }, 5000)) << title.toStdString();
        // Each typed letter filters the rows again: tap the tile once the last filter has laid it
        // out, inside the window and at the same place over a few polls.
        QQuickItem *tile = nullptr;
        QPointF tileCentre;
        int steady = 0;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QQuickItem *now = tileOf(*game, id);
                const QPointF centre = now ? now->mapToScene(QPointF(now->width() / 2, now->height() / 2)) : QPointF();
                const bool inside = now && now->isVisible() && centre.x() > 0 && centre.y() > 0
                                    && centre.x() < game->window()->width() && centre.y() < game->window()->height();
                steady = inside && now == tile && centre == tileCentre ? steady + 1 : 0;
                tile = now;
                tileCentre = centre;
                return steady >= 3;
            },
            5000))
            << title.toStdString();
        QTest::mouseClick(game->window(), Qt::LeftButton, Qt::NoModifier,
                          tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2)).toPoint());

        Painter painter(*game);
        ASSERT_TRUE(painter.waitPainting());
        EXPECT_EQ(scope->router()->location(), "/paint/" + id);
        ASSERT_TRUE(painter.paintAll());
        stars = painter.run()->controller().stars();
        EXPECT_EQ(painter.run()->controller().mistakes(), 0);

        ASSERT_TRUE(game->waitUntilShown("completeScreen"));
        EXPECT_EQ(scope->router()->location(), "/complete/" + id);
        ASSERT_TRUE(game->waitUntilShown("completeDailyBonus"));
        game->keepShot("e2e-complete");
        const PictureProgress *finished = scope->progress()->state().of(id.toStdString());
        ASSERT_TRUE(finished);
        EXPECT_EQ(finished->timesFinished, 1);
        EXPECT_EQ(finished->bestStars, stars);
        EXPECT_EQ(scope->progress()->state().streak, 1);
        EXPECT_EQ(scope->progress()->state().bonusStars, 1);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return QFileInfo::exists(data.path() + "/cellora/completed/" + id + ".png"); }, 10000));

        // Back to the library (the button is below the fold: scrolled to first), then the
        // gallery tab: the picture with its stars and the streak.
        QQuickItem *scroller = game->item("completeScroller");
        ASSERT_TRUE(scroller);
        scroller->setProperty("contentY", std::max(0.0, scroller->property("contentHeight").toDouble() - scroller->height()));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const QPoint at = game->centreOf("completeBack");
            return at.y() > 0 && at.y() < game->window()->height()
                && !game->item("rootNavigator")->property("busy").toBool();
        }, 3000));
        game->click("completeBack");
        ASSERT_TRUE(QTest::qWaitFor([&] { return scope->router()->location() == "/library" && !game->item("completeScreen"); }, 5000));
        game->click("tabGallery");
        ASSERT_TRUE(game->waitUntilShown("galleryTile0"));
        EXPECT_FALSE(game->item("galleryTile1"));
        EXPECT_EQ(textOf(*game, "galleryTile0Title"), title);
        EXPECT_EQ(textOf(*game, "galleryFinishedValue"), "1");
        // The totals count the daily picture's bonus star beside the picture's own.
        EXPECT_EQ(textOf(*game, "galleryStarsValue"), QString::number(stars + 1));
        EXPECT_EQ(textOf(*game, "galleryBestStreakValue"), "1");
        game->keepShot("e2e-gallery");

        // Another language from the library's picker.
        game->click("tabLibrary");
        ASSERT_TRUE(game->waitUntilShown("libraryLanguageButton"));
        game->click("libraryLanguageButton");
        ASSERT_TRUE(game->waitUntilShown("libraryLanguageButtonSheet"));
        // Once the sheet has faded in: a tap during its entrance may land on the dimmed library.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return game->item("libraryLanguageButtonSheet")->parentItem()->opacity() == 1.0; }, 3000));
        game->keepShot("e2e-language-sheet");
        game->click("languageRow_de");
        ASSERT_TRUE(QTest::qWaitFor([&] { return scope->locale()->languageTag() == "de"; }, 5000));
        L10n *l10n = scope->locale()->l10n();
        german = {{"galleryScreenTitle", l10n->text("gallery_screen.gallery")},
                  {"tabGalleryLabel", l10n->text("shell.gallery")},
                  {"tabLibraryLabel", l10n->text("shell.library")},
                  {"librarySearchField", l10n->text("library_screen.search_tags_e_g_cute")}};
        ASSERT_NE(german["tabGalleryLabel"], "Gallery");

        // Every change is on the disk without waiting for the quit's last flush: a game killed
        // now would lose nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return scope->storage()->savedRevision() == scope->storage()->revision() && !scope->storage()->writeFailed();
        }, 5000));
    }
    ASSERT_TRUE(QFileInfo::exists(stateFile));

    // Restart: the whole root built again on the same folder.
    {
        std::unique_ptr<GameWindow> game = startGame(data.path(), "/gallery");
        ASSERT_TRUE(game->window());
        ASSERT_TRUE(game->waitOpen());
        AppScope *scope = game->gate().scope();
        ASSERT_TRUE(QTest::qWaitFor([&] { return scope->locale()->languageTag() == "de"; }, 5000));
        EXPECT_EQ(scope->settings()->languageText(), "de");
        ASSERT_TRUE(game->waitUntilShown("galleryTile0"));
        EXPECT_EQ(textOf(*game, "galleryStarsValue"), QString::number(stars + 1));
        EXPECT_EQ(textOf(*game, "galleryBestStreakValue"), "1");
        EXPECT_EQ(textOf(*game, "galleryScreenTitle"), german["galleryScreenTitle"]);
        const ProgressState &progress = scope->progress()->state();
        EXPECT_EQ(progress.streak, 1);
        EXPECT_EQ(progress.bonusStars, 1);
        ASSERT_TRUE(progress.of(id.toStdString()));
        EXPECT_EQ(progress.of(id.toStdString())->bestStars, stars);

        game->click("tabDaily");
        ASSERT_TRUE(game->waitUntilShown("dailyStreakValue"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return textOf(*game, "dailyStreakValue") == "1"; }, 5000));
    }

    // The real program on the same folder, in an English system: German, the stars, the streak.
    const QMap<QString, QString> gallery = programTexts(data.path(), "/gallery");
    EXPECT_EQ(gallery.value("galleryScreenTitle"), german["galleryScreenTitle"]);
    EXPECT_EQ(gallery.value("tabGalleryLabel"), german["tabGalleryLabel"]);
    EXPECT_EQ(gallery.value("galleryFinishedValue"), "1");
    EXPECT_EQ(gallery.value("galleryStarsValue"), QString::number(stars + 1));
    EXPECT_EQ(gallery.value("galleryBestStreakValue"), "1");
    const QMap<QString, QString> daily = programTexts(data.path(), "/daily");
    EXPECT_EQ(daily.value("dailyStreakValue"), "1");
    const QMap<QString, QString> library = programTexts(data.path(), "/library");
    EXPECT_EQ(library.value("tabLibraryLabel"), german["tabLibraryLabel"]);
    EXPECT_EQ(library.value("libraryStarsText"), QString::number(stars + 1));
    EXPECT_EQ(library.value("libraryStreakText"), "1");
}

} // namespace
} // namespace cellora
