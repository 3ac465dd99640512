// The library screen offscreen with the built-in catalogue, driven by real mouse, touch and
// key events: search and trending tags, tiles and the resume banner, the language picker, the
// grown-ups' hold and the notices.
#include "screens/language_button.h"
#include "privacy/grown_ups.h"
#include "screens/library_screen.h"
#include "state/progress.h"
#include "app/router.h"
#include "app/text_dump.h"
#include "app/theme.h"
#include "platform/await_future.h"
#include "support/game_window.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStyleHints>
#include <QRegularExpression>
#include <QUrl>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <iostream>

// Drives a running game window through synthetic input and compares two sides of the result: the
// items on screen, and the state, router, settings and storage objects behind them. A test builds
// a Library, which owns the window, and calls ready() first, because scope(), state() and the item
// lookups need the opened game and its loaded rows. GrownUps adds the steps for the hold dialog.
// Input is sent synchronously, but its effects may need the event loop, so many checks poll with a
// time limit, while fixed waits are kept for cases where nothing may happen. Failures are prepared
// by planting files in the data directory or by setting the fake host's answers.
Q_IMPORT_QML_PLUGIN(CelloraPlugin)

namespace cellora {
namespace {

using cellora::testing::FakeHost;
using cellora::testing::GameWindow;
using cellora::testing::findItem;

// Every visible item under `root` with a non-empty "pictureId": the tiles and banner shown.
void collectTiles(QQuickItem *root, QList<QQuickItem *> &tiles)
{
    // A hidden item ends the search for its whole subtree, so tiles inside a hidden parent do not
    // count as shown. The null check lets callers pass the result of a lookup that found nothing.
    if (!root || !root->isVisible())
        return;
    const QVariant id = root->property("pictureId");
    // Both properties are needed: pictureId alone does not make an item a tile. Descent stops at a
    // match, so nothing nested in a tile is collected as a second one.
    if (id.isValid() && !id.toString().isEmpty() && root->property("tileWidth").isValid()) {
        tiles.append(root);
        return;
    }
    for (QQuickItem *child : root->childItems())
        collectTiles(child, tiles);
}

// Returns the tiles depth first in the order of childItems(), and an empty list for a null root.
// The pointers belong to the scene and can dangle once the list rebuilds its rows, so they are
// best fetched right before use.
QList<QQuickItem *> tilesUnder(QQuickItem *root)
{
    QList<QQuickItem *> tiles;
    collectTiles(root, tiles);
    return tiles;
}

// Every tile that exists under `root`, shown or not.
int countTiles(QQuickItem *root)
{
    // Unlike collectTiles() this ignores visibility, accepts an empty pictureId, and goes on into
    // a tile's children. The root must not be null.
    int count = root->property("tileWidth").isValid() && root->property("pictureId").isValid() ? 1 : 0;
    for (QQuickItem *child : root->childItems())
        count += countTiles(child);
    return count;
}

// QTest's mouse functions take positions in the window, hence the mapping from the item to the
// scene. This serves tiles held as pointers, where GameWindow::centreOf() would need a name.
QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// The library open on the built-in catalogue.
struct Library
{
    // Tests use `prepare` to plant files that must be in the data directory when the game opens
    // its storage, or to set up the host. The first entry of `systemLocales` is the language the
    // game falls back to while the settings hold none.
    explicit Library(std::function<void(FakeHost &, const QString &)> prepare = {},
                     QStringList systemLocales = {"en-GB"})
        : game("/library", std::move(systemLocales), std::move(prepare), GameDelegate(),
               [](AppScope::Options &options) { options.privacyPages = QStringLiteral(CELLORA_PRIVACY_PAGES); })
    {
    }

    // Waits in stages, since the list item can be shown before its rows have tiles. Tests that
    // take the first tile without checking for an empty list rely on the last stage.
    bool ready()
    {
        return game.waitOpen() && game.waitUntilShown("libraryList")
            && QTest::qWaitFor([&] { return !tilesUnder(game.item("libraryList")).isEmpty(); }, 10000);
    }
    // Meant for use after ready() has succeeded, as the scope comes from the opened gate.
    AppScope *scope() const { return game.gate().scope(); }
    // Looks the screen up again on each call, so the result is not stale after navigation. The
    // screen must exist: there is no null check.
    LibraryState *state() const
    {
        return game.item("libraryScreen")->property("libraryState").value<LibraryState *>();
    }
    QString text(const QString &name) const { return game.item(name)->property("text").toString(); }
    // Read from the model and not from the items, so sections the list has not created items for
    // are included, in their order from top to bottom.
    QStringList sectionKinds() const
    {
        QStringList kinds;
        QAbstractItemModel *model = state()->sections();
        for (int row = 0; row < model->rowCount(); ++row)
            kinds.append(model->data(model->index(row, 0), LibrarySectionsModel::KindRole).toString());
        return kinds;
    }
    // The click gives the field the focus that the key events need. Characters are sent as
    // Latin-1, and toLatin1() yields 0 for one outside that range, so pass only text within it.
    void typeInSearch(const QString &text)
    {
        game.click("librarySearchField");
        for (const QChar c : text)
            QTest::keyClick(game.window(), c.toLatin1());
    }

    GameWindow game;
};

TEST(LibraryUi, TypingATagWordSearchesAndATrendingTagFillsTheField)
{
    Library library;
    ASSERT_TRUE(library.ready());
    EXPECT_EQ(library.sectionKinds().first(), "row") << "nothing to resume yet";
    // Rows and tiles exist only near the view, however many pictures the rows hold.
    int entries = 0;
    for (int row = 0; row < library.state()->sections()->rowCount(); ++row)
        entries += library.state()->sections()->data(library.state()->sections()->index(row),
                                                      LibrarySectionsModel::PictureIdsRole).toStringList().size();
    // Counts hidden tiles too, because the point is how many were created. The entries count a
    // picture once for each row that lists it, so with 300 entries fewer than 100 tiles may exist.
    const int created = countTiles(library.game.item("libraryList"));
    std::cout << "tiles created: " << created << " of " << entries << " in the rows\n";
    EXPECT_LT(created, entries / 3);
    library.game.keepShot("library-english");

    library.typeInSearch("cat");
    // The query has to follow the keystrokes at once, while the sections are given time to turn
    // into results.
    EXPECT_EQ(library.state()->query(), "cat");
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.sectionKinds().value(0) == "results"; }));
    QList<QQuickItem *> found;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Each poll starts from an empty list, otherwise a second pass would add the same tiles
        // again or keep pointers to ones since removed. The lines are named libraryResults0,
        // libraryResults1 and so on, and the loop ends at the first name that does not exist.
        found.clear();
        for (int line = 0; library.game.item(QString("libraryResults%1").arg(line)); ++line)
            found += tilesUnder(library.game.item(QString("libraryResults%1").arg(line)));
        return !found.isEmpty();
    }));
    const CataloguePtr catalogue = library.scope()->catalogue()->value();
    for (QQuickItem *tile : found) {
        const PictureMeta *meta = catalogue->find(tile->property("pictureId").toString().toStdString());
        ASSERT_NE(meta, nullptr);
        // A match inside a longer word counts, so a tag such as "cats" satisfies the search for
        // "cat". Tags are compared as they are spelled, titles without regard to case.
        const bool tagged = std::any_of(meta->tags.begin(), meta->tags.end(),
                                        [](const std::string &tag) { return tag.find("cat") != std::string::npos; });
        const bool titled = QString::fromStdString(meta->title).contains("cat", Qt::CaseInsensitive);
        EXPECT_TRUE(tagged || titled) << meta->id;
    }
    // Two columns in this 430-wide window, sharing the width.
    EXPECT_NEAR(found.first()->width(), (430 - 3 * 16) / 2.0, 1);
    library.game.keepShot("library-search");

    // The cross clears the field and the query and brings the rows back.
    library.game.click("librarySearchClear");
    // Field and query are checked right after the click, with no wait, so clearing has to happen
    // within the click itself.
    EXPECT_EQ(library.state()->query(), "");
    EXPECT_EQ(library.text("librarySearchField"), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.sectionKinds().contains("row"); }));

    // A trending tag puts "#tag" in the field, is shown selected and searches.
    const QString tag = library.state()->trendingTags().first().toMap().value("tag").toString();
    // The item is named after the bare tag, while the field and the query carry it with a leading
    // "#".
    const QString tagItem = "libraryTag_" + tag;
    ASSERT_TRUE(library.game.waitUntilShown(tagItem));
    library.game.click(tagItem);
    EXPECT_EQ(library.text("librarySearchField"), "#" + tag);
    EXPECT_EQ(library.state()->query(), "#" + tag);
    EXPECT_EQ(library.game.item(tagItem)->property("color").value<QColor>(), QColor(0xFF, 0xD9, 0x3D));
    // Readable in both states: the label against the pill as it shows over the screen.
    const auto labelContrast = [&] {
        // The pill's colour may be translucent, so it is first blended over the screen's
        // background; the ratio then describes the colours as they are seen.
        const QColor fill = composite(library.game.item(tagItem)->property("color").value<QColor>(), Theme::background());
        return contrastRatio(library.game.item(tagItem + "Text")->property("color").value<QColor>(), fill);
    };
    // 4.5 to 1 is the minimum contrast that WCAG's AA level asks for normal text.
    EXPECT_GE(labelContrast(), 4.5) << "selected";
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.sectionKinds().value(0) == "results"; }));
    // Tapping it again empties the field and the query.
    library.game.click(tagItem);
    EXPECT_EQ(library.text("librarySearchField"), "");
    EXPECT_GE(labelContrast(), 4.5) << "not selected";
    EXPECT_EQ(library.state()->query(), "");
    // A finger works as the mouse does, although the tags sit in a strip that scrolls sideways.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    library.game.tap(tagItem);
    EXPECT_EQ(library.text("librarySearchField"), "#" + tag);
    EXPECT_EQ(library.state()->query(), "#" + tag);
    // Waiting past the double-click interval keeps the next tap from being paired with the
    // previous one as a double click.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    library.game.tap(tagItem);
    EXPECT_EQ(library.state()->query(), "");

    // Nothing found: the query stands in the message, isolated from the text around it.
    library.typeInSearch("xyz");
    ASSERT_TRUE(library.game.waitUntilShown("libraryNoResults"));
    // U+2068 and U+2069 are the Unicode marks that open and close an isolate whose direction comes
    // from its own first strong letter. They keep a right-to-left query from reordering the
    // quotation marks around it.
    EXPECT_EQ(library.text("libraryNoResults"), QString::fromUtf8("Nothing tagged \u201c\u2068xyz\u2069\u201d yet"));
}

// One turn of the mouse wheel (a notch down) at `at`.
void wheelDown(QQuickWindow *window, QPoint at)
{
    // Angle deltas are in eighths of a degree, so -120 is 15 degrees, the usual single notch. The
    // empty pixel delta makes it look like a plain wheel and not a touchpad, and the movement is
    // purely vertical.
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent() delivers before it returns, which lets a caller check the immediate effect in
    // the next line.
    QCoreApplication::sendEvent(window, &event);
}

// On a desktop: the wheel scrolls what is under the pointer, and every control is reached with
// Tab and pressed with Space or Return.
TEST(LibraryUi, TheWheelScrollsWhatIsUnderThePointerAndTabReachesEveryControl)
{
    Library library;
    ASSERT_TRUE(library.ready());
    GameWindow &game = library.game;
    QQuickItem *list = game.item("libraryList");
    QQuickItem *row = game.item("libraryRowTiles");
    ASSERT_TRUE(row);
    // Both start positions are kept, to compare with after each turn and to put back before the
    // keyboard part.
    const qreal pageY = list->property("contentY").toReal();
    const qreal rowX = row->property("contentX").toReal();
    // The wheel turns vertically, yet over a row it has to move the row's contentX and leave the
    // page's contentY exactly where it was.
    wheelDown(game.window(), row->mapToScene({row->width() / 2, row->height() / 2}).toPoint());
    EXPECT_GT(row->property("contentX").toReal(), rowX) << "the row moves sideways";
    EXPECT_EQ(list->property("contentY").toReal(), pageY) << "the page stays";
    wheelDown(game.window(), game.centreOf("libraryWordmark"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->property("contentY").toReal() > pageY; }, 2000))
        << "the page scrolls elsewhere";
    // Undoes the scrolling, so the walk with Tab does not start from a view that the wheel moved.
    list->setProperty("contentY", pageY);
    row->setProperty("contentX", rowX);

    // Tab from the start: every kind of control takes the focus in turn, the search field lets
    // it go again.
    QStringList reached;
    QString tag;
    // Forty presses are a limit chosen to pass the controls checked below; a screen with many more
    // stops before them would need a higher one.
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(game.window(), Qt::Key_Tab);
        QQuickItem *focused = game.window()->activeFocusItem();
        // The focus can sit on an unnamed inner item of a control, so the nearest named ancestor
        // stands for it. An empty name is recorded when there is none.
        while (focused && focused->objectName().isEmpty())
            focused = focused->parentItem();
        const QString name = focused ? focused->objectName() : QString();
        reached.append(name);
        if (tag.isEmpty() && name.startsWith("libraryTag_"))
            tag = name;
        // The ring is checked at the moment the button holds the focus. `border` is a grouped
        // property, so its width is read through the object it returns.
        if (name == "libraryGrownUps") {
            EXPECT_TRUE(game.item("libraryGrownUpsFocusRing")->property("border").value<QObject *>()->property("width").toReal() > 0);
        }
    }
    for (const char *name : {"libraryLanguageButton", "libraryGrownUps", "librarySearchField"})
        EXPECT_TRUE(reached.contains(name)) << name << " not reached: " << reached.join(' ').toStdString();
    EXPECT_FALSE(tag.isEmpty()) << reached.join(' ').toStdString();
    // A tag reached after the search field shows that the field gave the focus up. A missing name
    // gives index -1, so with no tag reached this fails; a search field that was not reached is
    // caught by the loop above.
    EXPECT_GT(reached.lastIndexOf(QRegularExpression("libraryTag_.*")), reached.indexOf("librarySearchField"))
        << "Tab leaves the search field";

    // A tag pressed with Space searches for it.
    for (int i = 0; i < 400 && game.window()->activeFocusItem() != game.item(tag); ++i)
        QTest::keyClick(game.window(), Qt::Key_Tab);
    // The loop before this ends either on the tag or after 400 presses; this tells the two apart
    // before Space is sent to whatever has the focus.
    ASSERT_EQ(game.window()->activeFocusItem(), game.item(tag));
    QTest::keyClick(game.window(), Qt::Key_Space);
    // Cutting the prefix off the item's name gives back the tag: "libraryTag_cute" becomes "cute",
    // and the expected query is "#cute".
    EXPECT_EQ(library.state()->query(), "#" + tag.mid(QString("libraryTag_").size()));
    QTest::keyClick(game.window(), Qt::Key_Space);
    EXPECT_EQ(library.state()->query(), "");

    // A tile reached with Tab shows its ring, and Return opens it.
    QQuickItem *focusedTile = nullptr;
    for (int i = 0; i < 60 && !focusedTile; ++i) {
        QTest::keyClick(game.window(), Qt::Key_Tab);
        // The focused item may be a part inside the tile, so the walk goes up until an ancestor
        // has a tileWidth. If none does, the outer loop presses Tab again.
        for (QQuickItem *up = game.window()->activeFocusItem(); up; up = up->parentItem()) {
            if (up->property("tileWidth").isValid()) {
                focusedTile = up;
                break;
            }
        }
    }
    ASSERT_TRUE(focusedTile) << "no tile reached";
    // Searched for under this tile and not in the whole window, so a card of the same name
    // elsewhere cannot be taken for it.
    QQuickItem *card = findItem(focusedTile, focusedTile->objectName() + "Card");
    ASSERT_TRUE(card);
    EXPECT_GT(card->property("border").value<QObject *>()->property("width").toReal(), 0);
    // Read before Return is pressed, because opening the painting may remove the tile.
    const QString id = focusedTile->property("pictureId").toString();
    QTest::keyClick(game.window(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return library.scope()->router()->location() == "/paint/" + id; }, 3000));
}

TEST(LibraryUi, AWideWindowShowsFourColumnsOfResults)
{
    Library library;
    ASSERT_TRUE(library.ready());
    // The window is widened before the search, so the results are laid out for 600 and not for the
    // 430 of the other tests, where two columns are expected.
    library.game.window()->resize(600, 900);
    library.typeInSearch("a");
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.sectionKinds().value(0) == "results"; }));
    EXPECT_EQ(library.state()->columns(), 4);
    QQuickItem *firstLine = library.game.item("libraryResults0");
    ASSERT_NE(firstLine, nullptr);
    // A full first line needs at least four matches in the catalogue, which is why the search is a
    // single common letter.
    EXPECT_EQ(tilesUnder(firstLine).size(), 4);
}

TEST(LibraryUi, ATileAndTheResumeBannerOpenThePainting)
{
    Library library;
    ASSERT_TRUE(library.ready());
    Router *router = library.scope()->router();

    // An unfinished painting of 37 of 120 cells. Checked first: a visit to the paint screen
    // saves a run of its own, which would then be the newest one to resume.
    const std::string id = library.scope()->catalogue()->value()->activePictures().back()->id;
    // The progress is written by hand: the first 37 entries of `painted` are 1 and the other 83
    // are 0, in step with cellsDone. Keep the two in agreement when changing the numbers, as the
    // banner's percentage is checked below.
    PictureProgress run;
    run.cellCount = 120;
    run.cellsDone = 37;
    run.painted.assign(120, 0);
    std::fill_n(run.painted.begin(), 37, 1);
    run.wrong.assign(120, 255);
    library.scope()->progress()->save(id, run);
    ASSERT_TRUE(library.game.waitUntilShown("libraryResume"));
    EXPECT_EQ(library.text("libraryResumeTitle"), "Resume your painting?");
    const CataloguePtr catalogue = library.scope()->catalogue()->value();
    // The expected title goes through the same translation call with the catalogue's title as its
    // second argument, so the check does not depend on which picture happens to be last.
    const QString title = library.scope()->locale()->l10n()->picture(
        QString::fromStdString(id), QString::fromStdString(catalogue->find(id)->title));
    // 37 of 120 is 30.83 percent, shown rounded as 31%. The title sits in an isolate that finds
    // its own direction (U+2068), the percentage in a left-to-right one (U+2066). Passing both
    // values to one arg() call keeps a percent sign in the title from being read as a placeholder.
    EXPECT_EQ(library.text("libraryResumeDetail"),
              QString::fromUtf8("\u2068%1\u2069 \u00b7 \u2066%2\u2069 done").arg(title, "31%"));
    library.game.click("libraryResume");
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->location() == "/paint/" + QString::fromStdString(id); }));
    router->back();
    // The route alone is not enough: while the paint screen still exists it could take the click
    // meant for a tile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->location() == "/library" && !library.game.item("paintScreen"); }));

    // Fetched only now, after the return to the library, since tiles from before the visit may
    // have been replaced.
    QQuickItem *tile = tilesUnder(library.game.item("libraryList")).first();
    const QString tileId = tile->property("pictureId").toString();
    QTest::mouseClick(library.game.window(), Qt::LeftButton, Qt::NoModifier, centreOf(tile));
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->location() == "/paint/" + tileId; }));
}

// Text items and the key each must show.
const std::pair<const char *, const char *> kVisibleTexts[] = {
    {"librarySearchField", "library_screen.search_tags_e_g_cute"},
    {"libraryGrownUpsLabel", "settings.for_grown_ups"},
    {"tabLibraryLabel", "shell.library"},
    {"tabDailyLabel", "shell.daily"},
    {"tabGalleryLabel", "shell.gallery"},
};

// Records the English texts, then goes through German, Arabic and back to the system language in
// one window. Each stage depends on the one before it, both for the language in force and for the
// row that is checked in the sheet.
TEST(LibraryUi, ThePickerSwitchesEveryTextAtOnceAndArabicIsMirrored)
{
    Library library;
    ASSERT_TRUE(library.ready());
    GameWindow &game = library.game;
    // The search field is empty here, so its visible words are its placeholder; the other items
    // have none and give their text.
    const auto shown = [&](const char *name) {
        QQuickItem *item = game.item(name);
        const QString placeholder = item->property("placeholderText").toString();
        return placeholder.isEmpty() ? item->property("text").toString() : placeholder;
    };
    // Taken from the model, so titles of rows that are scrolled out of view are compared too.
    const auto rowTitles = [&] {
        QStringList titles;
        QAbstractItemModel *model = library.state()->sections();
        for (int row = 0; row < model->rowCount(); ++row)
            titles.append(model->data(model->index(row, 0), LibrarySectionsModel::TitleRole).toString());
        return titles;
    };
    QMap<QString, QString> english;
    for (const auto &[name, key] : kVisibleTexts)
        english[name] = shown(name);
    const QStringList englishRows = rowTitles();
    EXPECT_EQ(englishRows.first(), "New");

    // The sheet: the system row is checked while the settings hold no language.
    game.click("libraryLanguageButton");
    ASSERT_TRUE(game.waitUntilShown("libraryLanguageButtonSheet"));
    EXPECT_TRUE(game.shows("languageRow_systemCheck"));
    EXPECT_EQ(game.item("languageRow_de")->property("name").toString(), "Deutsch");
    game.click("languageRow_de");
    EXPECT_EQ(library.scope()->settings()->languageText(), "de");
    // The setting changes at once, but the locale may follow later, so the translations are
    // fetched only after the tag has changed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.scope()->locale()->languageTag() == "de"; }));
    L10n *german = library.scope()->locale()->l10n();
    for (const auto &[name, key] : kVisibleTexts) {
        SCOPED_TRACE(name);
        EXPECT_EQ(shown(name), german->text(key));
        // This also demands that the translation differs from the English. A key whose German text
        // is the same word would fail here, so keep such keys out of kVisibleTexts.
        EXPECT_NE(shown(name), english[name]);
    }
    const QStringList germanRows = rowTitles();
    // The titles are compared by index below, so a different number of rows has to stop the test
    // first.
    ASSERT_EQ(germanRows.size(), englishRows.size());
    EXPECT_EQ(germanRows.first(), german->text("library_screen.new"));
    for (qsizetype i = 0; i < germanRows.size(); ++i)
        EXPECT_NE(germanRows[i], englishRows[i]) << englishRows[i].toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !game.shows("libraryLanguageButtonSheet"); }));
    // Gives the closing sheet time to settle before the picture is kept.
    QTest::qWait(300);
    game.keepShot("library-german");

    // The heading and the system row follow the language; the names stay in their own.
    game.click("libraryLanguageButton");
    ASSERT_TRUE(game.waitUntilShown("libraryLanguageButtonSheet"));
    EXPECT_EQ(game.item("libraryLanguageButtonHeading")->property("text").toString(), german->text("common.language"));
    EXPECT_EQ(game.item("languageRow_system")->property("name").toString(), german->text("common.system"));
    EXPECT_TRUE(game.shows("languageRow_deCheck"));
    EXPECT_FALSE(game.shows("languageRow_systemCheck"));
    // Arabic is further down the list.
    QQuickItem *sheetList = game.item("libraryLanguageButtonList");
    ASSERT_NE(sheetList, nullptr);
    // The 26th row starts at 25 * 52 = 1300 from the first one. With contentY at 1040 it stands
    // 260 below the top of the list.
    sheetList->setProperty("contentY", 20 * 52); // rows are 52 high; Arabic is the 26th

    ASSERT_TRUE(game.waitUntilShown("languageRow_ar"));
    EXPECT_EQ(game.item("languageRow_ar")->property("name").toString(), QString::fromUtf8("العربية"));

    // Looks the item up again on each call, so a poll sees the position after the layout has
    // turned.
    const auto x = [&](const char *name) { return game.centreOf(name).x(); };
    // The order before the switch is checked as well; without it the mirrored check below could
    // pass on a layout that had not moved.
    EXPECT_LT(x("libraryWordmark"), x("libraryStars"));
    game.click("languageRow_ar");
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.scope()->locale()->rtl(); }));
    L10n *arabic = library.scope()->locale()->l10n();
    for (const auto &[name, key] : kVisibleTexts) {
        SCOPED_TRACE(name);
        EXPECT_EQ(shown(name), arabic->text(key));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return x("libraryWordmark") > x("libraryStars"); })) << "mirrored";
    EXPECT_GT(x("libraryGrownUps"), 0);
    // 215 is the middle of the 430-wide window.
    EXPECT_LT(x("libraryGrownUps"), 215) << "the grown-ups button moved to the left";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !game.shows("libraryLanguageButtonSheet"); }));
    QTest::qWait(300);
    game.keepShot("library-arabic");

    // "System language" clears the stored choice.
    game.click("libraryLanguageButton");
    ASSERT_TRUE(game.waitUntilShown("languageRow_system"));
    QTest::qWait(300);
    game.keepShot("library-language-sheet-arabic");
    game.click("languageRow_system");
    // An empty text is how the settings say that no language was chosen; the locale then falls
    // back to en-GB, the system locale Library passes by default.
    EXPECT_EQ(library.scope()->settings()->languageText(), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.scope()->locale()->languageTag() == "en-GB"; }));
    // English was loaded at start, so it came in during the tap and turned the layout back
    // left to right, which rebuilds the sheet's rows; the sheet closes all the same.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !game.shows("libraryLanguageButtonSheet"); }));
}

TEST(LibraryUi, LanguageChoicesAreTheSupportedLanguagesInTheirOwnNames)
{
    Library library;
    ASSERT_TRUE(library.ready());
    // The model is used directly, without the sheet. It needs both the settings, which hold the
    // choice, and the translations, which name the system row.
    LanguageChoices choices;
    choices.setSettings(library.scope()->settings());
    choices.setL10n(library.scope()->locale()->l10n());
    ASSERT_EQ(choices.rowCount(), 39) << "the system row and 38 languages";
    const auto cell = [&](int row, int role) { return choices.data(choices.index(row), role); };
    EXPECT_EQ(cell(0, LanguageChoices::TagRole).toString(), "");
    EXPECT_EQ(cell(0, LanguageChoices::NameRole).toString(), "System language");
    EXPECT_TRUE(cell(0, LanguageChoices::CheckedRole).toBool());
    QStringList names;
    // Starts at 1 because row 0 is the system row, whose name is translated and is not a
    // language's own.
    for (int row = 1; row < choices.rowCount(); ++row)
        names.append(cell(row, LanguageChoices::NameRole).toString());
    EXPECT_THAT(names, ::testing::IsSupersetOf({QString("Deutsch"), QString::fromUtf8("日本語")}));

    // Choosing the stored language again stores the same tag.
    choices.choose("de");
    choices.choose("de");
    EXPECT_EQ(library.scope()->settings()->languageText(), "de");
    EXPECT_FALSE(cell(0, LanguageChoices::CheckedRole).toBool());
    // Counting the marks catches two rows checked at once, which a look at the German row alone
    // would miss.
    int checked = 0;
    for (int row = 0; row < choices.rowCount(); ++row) {
        if (cell(row, LanguageChoices::CheckedRole).toBool()) {
            ++checked;
            EXPECT_EQ(cell(row, LanguageChoices::NameRole).toString(), "Deutsch");
        }
    }
    EXPECT_EQ(checked, 1);
}

TEST(PrivacyDialogState, OnlyThePrimaryButtonAloneOrSpaceAndEnterHoldAndASecondPressDoesNotRestart)
{
    // The hold logic runs here without a window: the test calls the handlers itself and needs the
    // event loop only for the time to pass.
    PrivacyDialogState lock;
    // The argument is the set of buttons that are down, so left and right together is not the
    // primary button alone.
    lock.pointerPressed(Qt::LeftButton | Qt::RightButton);
    lock.pointerPressed(Qt::RightButton);
    EXPECT_FALSE(lock.holding());
    // The return value says whether the key was taken; false leaves it to others.
    EXPECT_FALSE(lock.keyPressed(Qt::Key_A)) << "other keys pass on";
    EXPECT_FALSE(lock.holding());

    EXPECT_TRUE(lock.keyPressed(Qt::Key_Return));
    EXPECT_TRUE(lock.holding());
    // A held key repeats its press and release; neither ends nor restarts the hold.
    EXPECT_TRUE(lock.keyReleased(Qt::Key_Return, true));
    EXPECT_TRUE(lock.holding());
    // The hold began with Return about 1000 ms before the second press. Counted from Return it
    // ends at 2000 ms, inside the limit of 1000 + 1600 = 2600; restarted by the press it would end
    // at 3000 and the wait would fail.
    QTest::qWait(1000);
    lock.pointerPressed(Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return lock.unlocked(); }, 1600)) << "the first press still counts";
    EXPECT_FALSE(lock.holding());

    // Unlocked for good: a new hold does not start, a release changes nothing.
    lock.start();
    // Once unlocked, start() has no effect, and a release of a hold key is still taken without
    // locking again.
    EXPECT_FALSE(lock.holding());
    EXPECT_TRUE(lock.keyReleased(Qt::Key_Space));
    EXPECT_TRUE(lock.unlocked());
}

// The grown-ups' dialog over the library, with the host answering the address opener.
struct GrownUps : Library
{
    using Library::Library;

    // Leaves the dialog open and locked, with the hold button on screen. It returns false if any
    // step times out, so callers assert on it.
    bool openDialog()
    {
        if (!ready())
            return false;
        game.click("libraryGrownUps");
        return game.waitUntilShown("privacyHold");
    }
    // Judged by the summary being on screen, that is, by what a player would see and not by the
    // dialog's state object.
    bool unlocked() const { return game.shows("privacySummary"); }
    void hold(Qt::MouseButton button, int ms)
    {
        // The point is worked out before the press. A hold that unlocks may take the button away,
        // and the release must still go to the same place.
        const QPoint at = game.centreOf("privacyHold");
        QTest::mousePress(game.window(), button, Qt::NoModifier, at);
        QTest::qWait(ms);
        QTest::mouseRelease(game.window(), button, Qt::NoModifier, at);
    }
};

TEST(LibraryUi, OnlyATwoSecondHoldOpensTheGrownUpsCorner)
{
    GrownUps corner;
    ASSERT_TRUE(corner.openDialog());
    GameWindow &game = corner.game;
    EXPECT_EQ(corner.text("privacyHoldLabel"), "Hold for grown-ups");
    EXPECT_EQ(corner.text("privacyAction"), "Close");
    EXPECT_TRUE(game.item("privacyHold")->hasActiveFocus()) << "the hold button takes the focus";

    // A quick tap, a hold of 1.9 s, and a right-button hold of 2.1 s all leave it locked.
    corner.hold(Qt::LeftButton, 50);
    // Follows the short tap directly: neither alone reaches two seconds, and together they come to
    // 1950 ms, still short of it.
    corner.hold(Qt::LeftButton, 1900);
    // If the release had not stopped the hold, it would complete in this pause, as 1900 + 300 is
    // more than 2000 ms.
    QTest::qWait(300);
    EXPECT_FALSE(corner.unlocked());
    corner.hold(Qt::RightButton, 2100);
    EXPECT_FALSE(corner.unlocked());

    // Held down, it unlocks after two seconds while still held.
    const QPoint at = game.centreOf("privacyHold");
    QTest::mousePress(game.window(), Qt::LeftButton, Qt::NoModifier, at);
    // Polled with the button still down and released only afterwards, so the unlocking cannot be
    // owed to the release. The limit of 2600 ms leaves 600 for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return corner.unlocked(); }, 2600));
    QTest::mouseRelease(game.window(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(corner.text("privacyAction"), "Done");
    EXPECT_EQ(corner.text("privacySummary"),
              "Paintings stay on your device. No accounts, ads or gameplay analytics.");
    // Without a web address, the page installed with the game; its path is not shown.
    const QString address = corner.scope()->privacy()->address();
    ASSERT_TRUE(address.endsWith("/privacy.html")) << address.toStdString();
    EXPECT_TRUE(QFileInfo(QUrl(address).toLocalFile()).isFile());
    EXPECT_FALSE(game.shows("privacyAddress"));
    QTest::qWait(300);
    game.keepShot("library-grown-ups");

    // The link asks the host to open the address; when nothing opens, the address shows.
    game.host().answer("openUrl", false);
    game.click("privacyPolicyLink");
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.host().callCount("openUrl") == 1; }));
    // The host gets the full address, while the message below shows the plain local path made from
    // it.
    EXPECT_EQ(game.host().calls().last().args.value("url").toString(), address);
    ASSERT_TRUE(game.waitUntilShown("transientMessageText"));
    EXPECT_EQ(corner.text("transientMessageText"), QUrl(address).toLocalFile()) << "a path a grown-up can open";
    EXPECT_TRUE(game.shows("privacySummary")) << "the dialog stays open";

    // Closed and opened again, it is locked.
    game.click("privacyAction");
    // The old content has to be gone before the button is pressed again, or the next wait could
    // find the hold button of the closing dialog.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !game.item("privacyDialogContent"); }));
    game.click("libraryGrownUps");
    ASSERT_TRUE(game.waitUntilShown("privacyHold"));
    EXPECT_FALSE(corner.unlocked());
}

// A file that cannot be opened gives the same empty result as an empty one, so callers have to
// check the content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The privacy page says what the game does, in every language the game speaks; the dialog opens
// the one of the player's language and shows no local path.
TEST(LibraryUi, ThePrivacyPageIsTrueAndInThePlayersLanguage)
{
    // Two levels above the fixtures is the root of the sources. The pages are read from there, and
    // the installed copy is checked at the end through the address the dialog opens.
    const QString root = QStringLiteral(CELLORA_FIXTURES "/../..");
    const QString english = QString::fromUtf8(readFile(root + "/src/privacy/privacy.html"));
    // These sentences are fixed on purpose: the page must mention them while the game behaves this
    // way. A rewording of the page needs the same change here.
    EXPECT_THAT(english.toStdString(), ::testing::HasSubstr("Pictures folder"));
    EXPECT_THAT(english.toStdString(), ::testing::HasSubstr("copies the picture to the clipboard"));
    EXPECT_THAT(english.toStdString(), ::testing::HasSubstr("not behind the grown-ups' button"));
    EXPECT_THAT(english.toStdString(), ::testing::Not(::testing::HasSubstr("only when a grown-up")));
    const QStringList languages = QDir(root + "/assets/l10n").entryList({"*.json"});
    // A wrong path would give an empty list, and the loop below would then pass without checking a
    // single page.
    ASSERT_GT(languages.size(), 30);
    for (const QString &file : languages) {
        // Drops the five characters of ".json", so "de.json" gives the tag "de".
        const QString tag = file.chopped(5);
        // English has no page with a tag in its name; its page is privacy.html, read above.
        if (tag == "en")
            continue;
        SCOPED_TRACE(tag.toStdString());
        const QString page = QString::fromUtf8(readFile(root + "/src/privacy/privacy." + tag + ".html"));
        ASSERT_FALSE(page.isEmpty());
        // The closing bracket is left out of the search, so further attributes may follow the
        // language.
        EXPECT_TRUE(page.contains("<html lang=\"" + tag + "\""));
        EXPECT_TRUE(page.contains("Cellora")) << "the folder's name";
        EXPECT_NE(page, english);
        // The page of a language is chosen by its tag, or by its first subtag.
        EXPECT_TRUE(PrivacyPolicy::pageFor(root + "/src/privacy", tag).endsWith("/privacy." + tag + ".html"));
    }
    // There is no exact page for "de-AT" to find, so the part before the hyphen decides. For
    // "en-GB" the result is the page without a tag.
    EXPECT_TRUE(PrivacyPolicy::pageFor(root + "/src/privacy", "de-AT").endsWith("/privacy.de.html"));
    EXPECT_TRUE(PrivacyPolicy::pageFor(root + "/src/privacy", "en-GB").endsWith("/privacy.html"));

    // An empty `prepare` and a German system locale: the game starts in German without the
    // language being picked.
    GrownUps corner({}, {"de-DE"});
    ASSERT_TRUE(corner.openDialog());
    GameWindow &game = corner.game;
    const QPoint at = game.centreOf("privacyHold");
    QTest::mousePress(game.window(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return corner.unlocked(); }, 2600));
    QTest::mouseRelease(game.window(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_FALSE(game.shows("privacyAddress"));
    QTest::qWait(300);
    // Goes through all texts on screen, not just the address field, so a local address would be
    // found wherever it appeared.
    for (const VisibleText &text : visibleTexts(game.window()))
        EXPECT_FALSE(text.text.contains("file:")) << text.objectName.toStdString();
    game.host().answer("openUrl", true);
    game.click("privacyPolicyLink");
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.host().callCount("openUrl") == 1; }));
    const QString opened = game.host().calls().last().args.value("url").toString();
    EXPECT_TRUE(opened.endsWith("/privacy.de.html")) << opened.toStdString();
    EXPECT_TRUE(QFileInfo(QUrl(opened).toLocalFile()).isFile()) << "installed with the game";
    game.keepShot("library-grown-ups-german");
}

TEST(LibraryUi, SpaceHeldForTwoSecondsUnlocksAndClosingDuringAHoldLeavesNothingRunning)
{
    GrownUps corner;
    ASSERT_TRUE(corner.openDialog());
    GameWindow &game = corner.game;

    // Released early: nothing; Tab away during a hold cancels it.
    QTest::keyPress(game.window(), Qt::Key_Space);
    // Half of the needed time, so the release ends a hold that is well under way.
    QTest::qWait(1000);
    QTest::keyRelease(game.window(), Qt::Key_Space);
    QTest::keyPress(game.window(), Qt::Key_Enter);
    QTest::qWait(500);
    QTest::keyClick(game.window(), Qt::Key_Tab);
    // Together with the 500 ms before Tab this makes 2300 ms. Had the hold survived the loss of
    // focus, it would have unlocked by now.
    QTest::qWait(1800);
    EXPECT_FALSE(corner.unlocked());

    // Closing during a hold: reopened, it is locked and stays so.
    game.click("libraryGrownUps"); // outside the dialog: closes it
    ASSERT_TRUE(QTest::qWaitFor([&] { return !game.item("privacyDialogContent"); }));
    game.click("libraryGrownUps");
    ASSERT_TRUE(game.waitUntilShown("privacyHold"));
    QTest::keyPress(game.window(), Qt::Key_Space);
    // Long enough for the hold to be running when the dialog closes. Space is released only after
    // the content has gone, so the dialog gets no release that could end the hold for it.
    QTest::qWait(200);
    game.click("libraryGrownUps");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !game.item("privacyDialogContent"); }));
    QTest::keyRelease(game.window(), Qt::Key_Space);
    game.click("libraryGrownUps");
    ASSERT_TRUE(game.waitUntilShown("privacyHold"));
    // Longer than a whole hold: a timer left over from the closed dialog, or a hold taken up again
    // on reopening, would unlock within this time.
    QTest::qWait(2200);
    EXPECT_FALSE(corner.unlocked());

    // Space held for two seconds unlocks.
    ASSERT_TRUE(game.item("privacyHold")->hasActiveFocus());
    // The button was just seen to have the focus, so this press starts a hold from nothing and
    // shows that the refusals above did not come from a key that is ignored.
    QTest::keyPress(game.window(), Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return corner.unlocked(); }, 2600));
    QTest::keyRelease(game.window(), Qt::Key_Space);
}

TEST(LibraryUi, TheRecoveryNoticeShowsUntilOk)
{
    // A damaged state file beside a valid backup: the storage opens from the backup.
    Library library([](FakeHost &, const QString &dir) {
        // mkpath() creates missing parent folders and succeeds if the folder is already there.
        QDir().mkpath(dir + "/cellora");
        QFile damaged(dir + "/cellora/state.json");
        // In a lambda, ASSERT_TRUE leaves only the lambda. The failure is recorded, but the test
        // body goes on with the game started anyway.
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        // The text breaks off inside a string, so it cannot be parsed as JSON, while the backup is
        // a complete document with no sections.
        damaged.write("{\"version\": 1, \"sect");
        QFile backup(dir + "/cellora/state.json.bak");
        ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
        backup.write(R"({"version":1,"sections":{}})");
    });
    ASSERT_TRUE(library.ready());
    ASSERT_TRUE(library.game.waitUntilShown("libraryRecovered"));
    EXPECT_EQ(library.text("libraryRecoveredText"),
              "The latest save was damaged. Your previous complete save was recovered.");
    // On screen from the start, above the header, without scrolling.
    QQuickItem *banner = library.game.item("libraryRecovered");
    EXPECT_GE(banner->mapToScene({0, 0}).y(), 0);
    // The bottom edge of the banner must not be lower than the top edge of the wordmark. Both are
    // in window coordinates, where y grows downwards.
    EXPECT_LE(banner->mapToScene({0, banner->height()}).y(), library.game.item("libraryWordmark")->mapToScene({0, 0}).y());
    EXPECT_TRUE(library.game.item("libraryRecoveredOk")->mapToScene({0, 0}).y() >= 0);
    library.game.keepShot("library-recovered");
    library.game.click("libraryRecoveredOk");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !library.game.shows("libraryRecovered"); }));
    EXPECT_TRUE(library.scope()->storage()->recovered()) << "the storage still holds the warning";
    // Raises the storage's signal once more while its warning still stands. The notice must stay
    // away, so pressing OK has to be remembered apart from the storage.
    library.scope()->storage()->lastErrorChanged();
    EXPECT_FALSE(library.game.shows("libraryRecovered"));
}

TEST(LibraryUi, TheArchiveNoticeShowsAFinishedPictureWithoutItsImageAndRetryStoresIt)
{
    // A file where the folder of finished images belongs makes every image write fail.
    Library library([](FakeHost &, const QString &dir) {
        QDir().mkpath(dir + "/cellora");
        QFile blocker(dir + "/cellora/completed");
        // Opening for writing creates the empty file, and the QFile closes it when the lambda
        // ends. A folder cannot be created at a path that a file occupies.
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    });
    ASSERT_TRUE(library.ready());
    // The blocked folder alone gives no notice; it takes a finished picture whose image cannot be
    // stored.
    EXPECT_FALSE(library.game.shows("libraryArchiveNotice"));
    const PictureMeta &meta = *library.scope()->catalogue()->value()->activePictures().front();
    PictureProgress run;
    // A complete run for this picture: one entry per cell, all painted, and as many cells done as
    // there are.
    run.painted.assign(static_cast<std::size_t>(meta.cells), 1);
    run.wrong.assign(static_cast<std::size_t>(meta.cells), 255);
    run.cellCount = run.cellsDone = meta.cells;
    run.elapsedMs = 1000;
    run.runId = "run-1";
    library.scope()->progress()->recordFinish(meta.id, run, false, 2, library.scope()->currentDay()->key());

    ASSERT_TRUE(QTest::qWaitFor([&] { return library.game.shows("libraryArchiveNotice"); }, 10000));
    EXPECT_EQ(library.text("libraryArchiveNoticeText"),
              "Your picture is finished. Its local image could not be saved yet.");
    // It stands at the top of the list, above the header and inside the window.
    QQuickItem *notice = library.game.item("libraryArchiveNotice");
    QQuickItem *header = library.game.item("libraryWordmark");
    ASSERT_TRUE(header);
    // Polled because the notice arrives above rows that are already laid out, so the list may need
    // a moment to bring it into view.
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice->mapToScene({0, 0}).y() >= 0; })) << "scrolled into view";
    EXPECT_LE(notice->mapToScene({0, notice->height()}).y(), header->mapToScene({0, 0}).y());
    library.game.keepShot("library-archive-notice");

    // Takes the obstacle away, so that the retry can create the folder and write the image.
    ASSERT_TRUE(QFile::remove(library.game.dataDir() + "/cellora/completed"));
    library.game.tap("libraryArchiveNoticeRetry");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !library.game.shows("libraryArchiveNotice"); }, 10000));
    // The notice going away is not proof enough, so the image itself is looked for, under the
    // picture's id.
    EXPECT_TRUE(QFile::exists(library.game.dataDir() + QString::fromStdString("/cellora/completed/" + meta.id + ".png")));
}

// A finished picture without its image at start: the notice is on screen from the first
// moment, every time, without any scrolling.
TEST(LibraryUi, TheArchiveNoticeOfAnEarlierFinishIsOnScreenAtStart)
{
    // Builds a `prepare` function that blocks the image folder and, unless `state` is empty,
    // plants a saved state. The bytes are captured by value, because the function may outlive the
    // argument it was made from.
    const auto blocked = [](const QByteArray &state) {
        return [state](FakeHost &, const QString &dir) {
            QDir().mkpath(dir + "/cellora");
            QFile blocker(dir + "/cellora/completed");
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            if (!state.isEmpty()) {
                QFile file(dir + "/cellora/state.json");
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(state);
            }
        };
    };
    QByteArray state;
    {
        // The block ends the first game before the next ones start; only the bytes of its state
        // file are carried over.
        Library first(blocked({}));
        ASSERT_TRUE(first.ready());
        const PictureMeta &meta = *first.scope()->catalogue()->value()->activePictures().front();
        PictureProgress run;
        run.painted.assign(static_cast<std::size_t>(meta.cells), 1);
        run.wrong.assign(static_cast<std::size_t>(meta.cells), 255);
        run.cellCount = run.cellsDone = meta.cells;
        run.elapsedMs = 1000;
        run.runId = "run-1";
        first.scope()->progress()->recordFinish(meta.id, run, false, 2, first.scope()->currentDay()->key());
        // Waits until the progress is written out, since the state file is read from disk right
        // afterwards.
        cellora::testing::await(first.scope()->progress()->flush());
        QFile saved(first.game.dataDir() + "/cellora/state.json");
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        state = saved.readAll();
    }
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        // The folder is blocked again, so the image cannot be stored at this start either and the
        // notice has a reason to stay.
        Library library(blocked(state));
        ASSERT_TRUE(library.ready());
        ASSERT_TRUE(QTest::qWaitFor([&] { return library.game.shows("libraryArchiveNotice"); }, 10000));
        // A shift of the list shortly after the notice appears would show in the positions read
        // after this pause.
        QTest::qWait(300);
        QQuickItem *notice = library.game.item("libraryArchiveNotice");
        EXPECT_GE(notice->mapToScene({0, 0}).y(), 0) << "above the window";
        EXPECT_LE(notice->mapToScene({0, notice->height()}).y(),
                  library.game.item("libraryWordmark")->mapToScene({0, 0}).y());
        // The top of a list view is at originY, which need not be 0 once items are added above
        // others, so contentY is compared with that.
        EXPECT_EQ(library.game.item("libraryList")->property("contentY").toReal(),
                  library.game.item("libraryList")->property("originY").toReal())
            << "the list was not scrolled";
    }
}

TEST(LibraryUi, ARefreshThatCannotReachTheServerSaysThePlayerCanKeepPainting)
{
    Library library;
    ASSERT_TRUE(library.ready());
    library.state()->refresh();
    ASSERT_TRUE(library.game.waitUntilShown("transientMessageText"));
    EXPECT_EQ(library.text("transientMessageText"), "You can keep painting offline. Pull down to try again.");
    // By the time the message is on screen the refresh must have ended, or the busy state would
    // outlast the failure.
    EXPECT_FALSE(library.state()->refreshing());
    EXPECT_TRUE(library.game.shows("libraryList")) << "the rows keep the catalogue already loaded";
}

// The difficulty word printed on every tile finds every picture of that difficulty, typed in
// the language in force, as "easy" does.
TEST(LibraryUi, TypingTheTilesDifficultyWordFindsThatDifficulty)
{
    Library library({}, {"de"});
    ASSERT_TRUE(library.ready());
    // The language comes from the system locale alone, and it must be in force before the German
    // word is typed.
    ASSERT_EQ(library.scope()->locale()->languageTag(), "de");
    const auto found = [&] {
        QStringList ids;
        QAbstractItemModel *model = library.state()->sections();
        // Gathers the ids of all sections in order and puts the count in front, so a failed
        // comparison shows at once whether pictures are missing, doubled or merely in another
        // order.
        for (int row = 0; row < model->rowCount(); ++row)
            ids += model->data(model->index(row, 0), LibrarySectionsModel::PictureIdsRole).toStringList();
        return QString::number(ids.size()) + ": " + ids.join(' ');
    };
    QStringList easy;
    // The expected list keeps the catalogue's order, so the search has to return the pictures in
    // that order as well.
    for (const PictureMeta *meta : library.scope()->catalogue()->value()->activePictures()) {
        if (meta->difficultyTag() == "easy")
            easy.append(QString::fromStdString(meta->id));
    }
    // With no easy pictures both sides could be empty and equal; this makes sure there is
    // something to find.
    ASSERT_GT(easy.size(), 10);
    const QString allEasy = QString::number(easy.size()) + ": " + easy.join(' ');
    L10n *german = library.scope()->locale()->l10n();
    ASSERT_EQ(german->text("difficulty.easy"), "Leicht");
    // Typed in lower case although the tiles' word is "Leicht", so the match must not depend on
    // case.
    library.typeInSearch("leicht");
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.state()->property("query").toString() == "leicht"; }));
    EXPECT_EQ(found().toStdString(), allEasy.toStdString());
    // Set directly, without the field. The English tag has to give the same pictures while German
    // is in force, and found() is read at once, so the sections must already match the new query.
    library.state()->setQuery("easy");
    EXPECT_EQ(found().toStdString(), allEasy.toStdString());
}

} // namespace
} // namespace cellora
