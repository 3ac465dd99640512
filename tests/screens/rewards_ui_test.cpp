// The complete, daily and gallery screens as the player meets them: the real QML offscreen over
// the real storage, a fixed clock, and finishes written through the progress store.
#include "platform/await_future.h"
#include "screens/complete_screen.h"
#include "screens/gallery_screen.h"
#include "support/game_window.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFile>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>

#include <gmock/gmock.h>

// Runs the game's screens in a window and checks the complete, daily and gallery pages from
// outside, by item name. A test sets a clock, builds the window with its prepared data folder,
// waits until the catalogue is ready, then moves through the router and records finishes in the
// progress store. The screens react to those records, and the tests read back texts, properties,
// geometry and haptic counts. Clock and haptics belong to the test and are shared with the game by
// pointer or reference, so they are declared before it and outlive it. Animated pages need a wait
// for the timeline or the leaving page before a click.
Q_IMPORT_QML_PLUGIN(CelloraPlugin)

namespace cellora {
namespace {

using cellora::testing::FakeHost;
using cellora::testing::GameWindow;

// Counts medium impacts only. The game holds a pointer to it, so the object has to outlive the
// game, and the count runs on across several games until a test sets it back to 0.
struct KnockingHaptics : Haptics
{
    int medium = 0;
    void mediumImpact() override { ++medium; }
};

// A moment of the given day, at ten in the morning local time.
QDateTime morningOf(int day)
{
    // A QDateTime built without a zone is in local time, so morningOf(7) falls on 2026-03-07
    // wherever the test runs, and its day key does not depend on the machine's time zone.
    return QDateTime(QDate(2026, 3, day), QTime(10, 0));
}

// The game on a clock the test moves, with the given haptics.
struct Game
{
    // `now` is kept as a pointer and read later, so it must live as long as the game. `prepare`
    // and `language` are used in a callback that gets the fake host and the data folder, which is
    // where a test puts files the game is to find. A null `haptics` leaves the option as it was.
    explicit Game(const QString &route, QDateTime *now, Haptics *haptics = nullptr,
                  std::function<void(FakeHost &, const QString &)> prepare = {}, const QString &language = {})
        : window(route, {"en-GB"},
                 [prepare, language](FakeHost &host, const QString &dir) {
                     if (!language.isEmpty()) {
                         QDir().mkpath(dir + "/cellora");
                         QFile file(dir + "/cellora/state.json");
                         // The ASSERT macros return from the enclosing function, which works here
                         // because this lambda returns nothing. A failure ends the lambda, not the
                         // constructor.
                         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                         // The two raw strings join into one JSON document before %1 is filled in.
                         // For "ar" the settings section ends in "language":"ar", with sparkle and
                         // numbers both true.
                         file.write(QStringLiteral(R"({"version":1,"sections":{"settings":)"
                                                   R"({"sparkle":true,"numbers":true,"language":"%1"}}})")
                                        .arg(language)
                                        .toUtf8());
                     }
                     // Runs after the language file is written, so a `prepare` that writes
                     // state.json itself replaces that file. An empty function tests as false and
                     // is skipped.
                     if (prepare)
                         prepare(host, dir);
                 },
                 GameDelegate(),
                 [now, haptics](AppScope::Options &options) {
                     // The pointer is followed on each call, so assigning to the test's variable
                     // moves the clock of a running game. The current day still has to be
                     // refreshed to follow it.
                     options.now = [now] { return *now; };
                     if (haptics)
                         options.haptics = haptics;
                 })
    {
    }

    // Dereferences the gate's scope without a check, so a test first waits with ready() or
    // waitOpen().
    AppScope &scope() const { return *window.gate().scope(); }
    L10n &l10n() const { return *scope().locale()->l10n(); }
    QString text(const QString &name) const
    {
        // A missing item gives a readable marker instead of a null access: text("dailyDate")
        // returns "<no dailyDate>", and the failed comparison then names the item.
        QQuickItem *item = window.item(name);
        return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(name);
    }
    bool ready() const
    {
        // The order matters: the scope is touched only after the window has opened, because &&
        // stops at a failed waitOpen(). The catalogue then has ten seconds to become ready.
        return window.waitOpen()
            && QTest::qWaitFor([&] { return scope().catalogue()->status() == AsyncStatus::Ready; }, 10000);
    }
    // The first active picture of the catalogue other than `except`.
    const PictureMeta &picture(const QString &except = {}) const
    {
        // The result is a reference to the catalogue's own entry, so it must not be used after the
        // game is gone. Copy the id or title to keep them longer.
        for (const PictureMeta *meta : scope().catalogue()->value()->activePictures()) {
            if (QString::fromStdString(meta->id) != except)
                return *meta;
        }
        // A reference cannot say "none", so an empty result is thrown and ends the test as a
        // failure.
        throw std::runtime_error("no picture");
    }
    // A finish of `meta` as the paint screen records it.
    void finish(const PictureMeta &meta, int stars, std::int64_t timeMs, std::int64_t score, std::int64_t mistakes,
                bool daily, const std::string &runId) const
    {
        PictureProgress run;
        // Both arrays need one entry per cell of the picture, and cellsDone equals cellCount, so
        // the record describes a fully painted picture.
        run.painted.assign(static_cast<std::size_t>(meta.cells), 1);
        run.wrong.assign(static_cast<std::size_t>(meta.cells), 255);
        run.cellCount = run.cellsDone = meta.cells;
        run.elapsedMs = timeMs;
        run.score = score;
        run.mistakes = mistakes;
        // The run id tells one finish from another: recording "run-1" a second time leaves the
        // shown result alone, while "run-2" counts as a new finish.
        run.runId = runId;
        // The finish is dated with the scope's current day, not with the clock variable, so after
        // moving the clock refresh the day before calling this.
        scope().progress()->recordFinish(meta.id, run, daily, stars, scope().currentDay()->key());
    }
    // Scrolls the item into the middle of its screen's scrolling area, then clicks it.
    void press(const QString &name) const
    {
        // With no such item the loop does not run and the name goes straight to click().
        QQuickItem *item = window.item(name);
        for (QQuickItem *up = item ? item->parentItem() : nullptr; up; up = up->parentItem()) {
            if (up->inherits("QQuickFlickable")) {
                // Positions are taken relative to the scrolled content, so the result does not
                // depend on how far the area is scrolled already.
                auto *content = up->property("contentItem").value<QQuickItem *>();
                const double y = item->mapToItem(content, QPointF(0, item->height() / 2)).y();
                // The furthest scroll position. The lower bound of 0 matters when the content is
                // shorter than the view: std::clamp needs its upper limit not to be below its
                // lower one.
                const double most = std::max(0.0, up->property("contentHeight").toDouble() - up->height());
                // With content 1000 high, a view of 600 and the item's middle at 900, the wish is
                // 900 - 300 = 600, cut to the furthest position, 400.
                up->setProperty("contentY", std::clamp(y - up->height() / 2, 0.0, most));
                break;
            }
        }
        window.click(name);
    }
    // Waits until no page covers the shell any more (the page's leaving animation included).
    bool shellUncovered() const
    {
        // Tests for the items' existence, not their visibility, because a page on its way out can
        // still lie over the shell and take the click.
        return QTest::qWaitFor([&] { return !window.item("paintScreen") && !window.item("completeScreen"); });
    }
    // Reads the id through the properties, as QML does. Both tests that use it wait for dailyCard
    // first.
    QString dailyId() const { return scope().property("daily").value<QObject *>()->property("pictureId").toString(); }

    GameWindow window;
};

TEST(CompleteScreenUi, ShowsTheSavedFinishWithAKnockPerEarnedStarAlsoAfterARestart)
{
    // Clock and haptics serve both games, so they stand outside the inner block. The block's end
    // destroys the first game before the second one starts.
    QDateTime now = morningOf(7);
    KnockingHaptics haptics;
    QString savedState;
    std::string id;
    std::string title;
    {
        Game game("/", &now, &haptics);
        ASSERT_TRUE(game.ready());
        const PictureMeta &meta = game.picture();
        // Id and title are copied because `meta` refers into the first game's catalogue, and the
        // second game needs the id.
        id = meta.id;
        title = meta.title;
        game.finish(meta, 2, 70000, 1234, 4, false, "run-1");
        game.scope().router()->go(QString::fromStdString("/complete/" + id));
        ASSERT_TRUE(game.window.waitUntilShown("completeScreen"));
        const QString painted = game.l10n().text("common.painted_today", {{"count", 1}}, 1) + " · "
            + game.l10n().picture(QString::fromStdString(id), QString::fromStdString(title));
        EXPECT_EQ(game.text("completePaintedToday"), painted);
        EXPECT_EQ(game.text("completeTimeValue"), game.l10n().duration(70000));
        EXPECT_EQ(game.text("completeScoreValue"), "1,234");
        EXPECT_EQ(game.text("completeMistakesValue"), "4");
        // Four mistakes is above the limit: a count of 3 would still have the calm colour, as the
        // rules tests check with manyMistakes().
        EXPECT_EQ(game.window.item("completeMistakesValue")->property("color").value<QColor>(), QColor(0xFF6B6B));
        EXPECT_FALSE(game.window.shows("completeDailyBonus")) << "not today's daily picture";

        // The timeline plays once: two earned stars light up and knock, the third stays dim.
        EXPECT_EQ(haptics.medium, 0);
        // Stars are numbered from 0, so completeStar1 is the second one and the last that a
        // two-star finish lights.
        ASSERT_TRUE(QTest::qWaitFor([&] { return game.window.shows("completeStar1"); }, 5000));
        auto *model = game.window.window()->findChild<CompleteScreenModel *>("completeModel");
        ASSERT_TRUE(model);
        // Knocks are counted only at the end of the timeline. Counting earlier could miss a star
        // that has not landed, or an unwanted third knock.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->progress() == 1; }, 5000));
        EXPECT_TRUE(model->celebrated());
        EXPECT_EQ(haptics.medium, 2);
        EXPECT_TRUE(game.window.shows("completeStar0"));
        EXPECT_FALSE(game.window.shows("completeStar2"));
        game.window.keepShot("complete-english");

        // A second recorded finish of the same run changes nothing on the screen.
        game.finish(meta, 3, 10, 9, 0, false, "run-1");
        // The repeated finish has more stars, a shorter time and no mistakes, so a changed score
        // here would show that the run id was not respected.
        EXPECT_EQ(game.text("completeScoreValue"), "1,234");
        // The store has to finish writing before the file is read, or the saved text could lack
        // the finish that the second game depends on.
        cellora::testing::await(game.scope().progress()->flush());
        QFile state(game.window.dataDir() + "/cellora/state.json");
        ASSERT_TRUE(state.open(QIODevice::ReadOnly));
        savedState = QString::fromUtf8(state.readAll());
    }

    // The game starts again on the same saved state, straight on the complete screen.
    haptics.medium = 0;
    // The saved text is put in place by `prepare`, and the route leads directly to the complete
    // screen, so what it shows must come from the file and not from anything in memory.
    Game again(QString::fromStdString("/complete/" + id), &now, &haptics, [&](FakeHost &, const QString &dir) {
        QDir().mkpath(dir + "/cellora");
        QFile file(dir + "/cellora/state.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(savedState.toUtf8());
    });
    ASSERT_TRUE(again.ready());
    ASSERT_TRUE(again.window.waitUntilShown("completeScreen"));
    EXPECT_EQ(again.text("completeTimeValue"), again.l10n().duration(70000));
    EXPECT_EQ(again.text("completeScoreValue"), "1,234");
    EXPECT_EQ(again.text("completeMistakesValue"), "4");
    auto *model = again.window.window()->findChild<CompleteScreenModel *>("completeModel");
    ASSERT_TRUE(model);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->progress() == 1; }, 5000));
    // A new game has a new timeline that has not celebrated yet, so the two knocks come again. The
    // count was set back to 0 above, otherwise it would read 4.
    EXPECT_EQ(haptics.medium, 2);
}

TEST(CompleteScreenUi, NextPictureOpensAnotherPictureAndBackGoesToTheLibrary)
{
    QDateTime now = morningOf(7);
    Game game("/", &now);
    ASSERT_TRUE(game.ready());
    const PictureMeta &meta = game.picture();
    const QString id = QString::fromStdString(meta.id);
    // This is the only finished picture, and unfinished ones are preferred, so whichever one the
    // random choice lands on, it cannot be this one.
    game.finish(meta, 3, 30000, 10, 0, false, "run-1");
    game.scope().router()->go("/complete/" + id);
    ASSERT_TRUE(game.window.waitUntilShown("completeNext"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.window.item("completeNext")->isEnabled(); }));
    // Wait for the buttons to fade up before pressing.
    auto *model = game.window.window()->findChild<CompleteScreenModel *>("completeModel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->progress() == 1; }, 5000));
    game.press("completeNext");
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.scope().router()->page() == "paint"; }));
    EXPECT_NE(game.scope().router()->pageId(), id) << "an unfinished picture comes first";

    game.scope().router()->go("/complete/" + id);
    ASSERT_TRUE(game.window.waitUntilShown("completeBack"));
    // The complete screen was left for the paint screen in between, so the model found earlier
    // must not be used again. The wait below also covers the case that the new one was not found.
    model = game.window.window()->findChild<CompleteScreenModel *>("completeModel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model && model->progress() == 1; }, 5000));
    // The paint page may still be leaving and would cover the button, so its item has to be gone
    // before the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !game.window.item("paintScreen"); }));
    game.press("completeBack");
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.scope().router()->location() == "/library"; }));
}

// A picture that cannot open: the load problem at its natural height, whole on screen, and a
// retry that loads the picture again.
TEST(CompleteScreenUi, APictureThatCannotOpenShowsTheProblemAndItsRetryLoadsAgain)
{
    QDateTime now = morningOf(7);
    Game game("/complete/no-such-picture", &now);
    ASSERT_TRUE(game.ready());
    ASSERT_TRUE(game.window.waitUntilShown("completePictureProblem"));
    QQuickItem *problem = game.window.item("completePictureProblem");
    QQuickItem *retry = game.window.item("completePictureProblemRetry");
    ASSERT_TRUE(problem && retry);
    EXPECT_EQ(game.text("completePictureProblemMessage"), "The picture could not open.");
    // Every part of it has room: the box is as high as its column, the retry inside it.
    EXPECT_GT(problem->height(), 200);
    // Both rectangles are mapped to scene coordinates, since the box and its button have different
    // parents and their own positions could not be compared.
    const QRectF box = problem->mapRectToScene(QRectF(0, 0, problem->width(), problem->height()));
    const QRectF button = retry->mapRectToScene(QRectF(0, 0, retry->width(), retry->height()));
    EXPECT_TRUE(box.contains(button)) << "retry at y " << button.y() << " outside the box of height " << box.height();

    PictureEntry *entry = game.scope().pictures()->entry("no-such-picture");
    // Counting starts just before the press, so changes from the first load are not taken for the
    // retry's.
    int changes = 0;
    QObject::connect(entry, &PictureEntry::changed, [&] { ++changes; });
    game.press("completePictureProblemRetry");
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes > 0; }, 5000)) << "the retry loads the picture again";
    // The id is unknown to the catalogue, so loading again cannot succeed and the problem stays on
    // screen.
    EXPECT_EQ(entry->status(), AsyncStatus::Failed);
    EXPECT_TRUE(game.window.shows("completePictureProblem"));
}

// The desktop host saves into a folder it knows and shares to the clipboard: the player is told
// where the picture went and that it was copied, in a message clear of the buttons needed next.
TEST(CompleteScreenUi, SaveNamesTheFolderAndShareSaysItCopiedClearOfTheButtons)
{
    QDateTime now = morningOf(7);
    // The folder lies under the home folder on purpose: the message is expected to shorten that
    // part to "~".
    const QString folder = QDir::homePath() + "/Pictures/Cellora";
    Game game("/", &now, nullptr, [folder](FakeHost &host, const QString &) {
        host.answer("saveImage", true);
        host.answer("shareImage", true);
        host.describeImages(folder, true);
    });
    ASSERT_TRUE(game.ready());
    const PictureMeta &meta = game.picture();
    game.finish(meta, 3, 30000, 10, 0, false, "run-1");
    game.scope().router()->go(QString::fromStdString("/complete/" + meta.id));
    ASSERT_TRUE(game.window.waitUntilShown("completeSave"));
    auto *model = game.window.window()->findChild<CompleteScreenModel *>("completeModel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->progress() == 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.window.item("completeSave")->property("active").toBool(); }));

    // Scene rectangle of a named item. A missing item gives an empty rectangle, which intersects
    // nothing.
    const auto boxOf = [&](const QString &name) {
        QQuickItem *item = game.window.item(name);
        return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
    };
    // A popup is not a visual item, so it is searched for as a plain object. It counts only once
    // it reports itself opened, and null otherwise, which lets the same function serve as a wait
    // condition and as access to the message.
    const auto shownMessage = [&](const char *name) -> QObject * {
        QObject *popup = game.window.window()->findChild<QObject *>(name);
        return popup && popup->property("opened").toBool() ? popup : nullptr;
    };
    const auto messageBox = [](QObject *popup) {
        return QRectF(popup->property("x").toReal(), popup->property("y").toReal(), popup->property("width").toReal(),
                      popup->property("height").toReal());
    };

    game.press("completeSave");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownMessage("completeSaveMessage"); }, 5000));
    QObject *saved = shownMessage("completeSaveMessage");
    // The folder is isolated from the text around it, as every inserted value is.
    EXPECT_EQ(saved->property("text").toString(), QString::fromUtf8("Picture saved in \u2068~/Pictures/Cellora\u2069."));
    // The button just pressed is left out of the list; the ones the player may want next must stay
    // free. The share check below swaps completeShare for completeSave in the same way.
    for (const char *next : {"completeShare", "completePrint", "completeNext", "completeBack"})
        EXPECT_FALSE(messageBox(saved).intersects(boxOf(next))) << next << " is covered";
    game.window.keepShot("complete-saved-english");

    game.press("completeShare");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownMessage("completeShareMessage"); }, 5000));
    QObject *copied = shownMessage("completeShareMessage");
    EXPECT_EQ(copied->property("text").toString(), "Picture copied. You can paste it now.");
    for (const char *next : {"completeSave", "completePrint", "completeNext", "completeBack"})
        EXPECT_FALSE(messageBox(copied).intersects(boxOf(next))) << next << " is covered";
}

TEST(DailyScreenUi, TodaysPictureItsButtonAndTheStreakOverTwoDays)
{
    QDateTime now = morningOf(7);
    Game game("/daily", &now);
    ASSERT_TRUE(game.ready());
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.window.shows("dailyCard"); }, 10000));
    const QString id = game.dailyId();
    const PictureMeta &meta = *game.scope().catalogue()->value()->find(id.toStdString());
    EXPECT_EQ(game.text("dailyDate"), game.l10n().date(QStringLiteral("2026-03-07")));
    EXPECT_EQ(game.text("dailyPictureTitle"), game.l10n().picture(id, QString::fromStdString(meta.title)));
    EXPECT_EQ(game.window.item("dailyButton")->property("label").toString(), "Paint today's picture");
    EXPECT_FALSE(game.window.shows("dailyStars"));
    EXPECT_EQ(game.text("dailyStreakValue"), "0");

    // Finished today and again the next day: a streak of two.
    game.finish(meta, 3, 40000, 200, 0, true, "day-1");
    // Assigning the clock changes nothing on screen by itself. refresh() makes the game look at
    // the new date, and the waits below let the date and the card follow.
    now = morningOf(8);
    game.scope().currentDay()->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.text("dailyDate") == game.l10n().date(QStringLiteral("2026-03-08")); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.window.shows("dailyCard"); }, 10000));
    // The id is read again because the daily picture belongs to the day, and the finish below has
    // to be recorded for the picture of the 8th.
    const QString secondId = game.dailyId();
    const PictureMeta &second = *game.scope().catalogue()->value()->find(secondId.toStdString());
    EXPECT_EQ(game.window.item("dailyButton")->property("label").toString(), "Paint today's picture")
        << "yesterday's finish does not count for today";
    // Marked as daily on the day after the first finish, which makes 7 and 8 March two days in a
    // row: a current and a longest streak of 2.
    game.finish(second, 2, 50000, 150, 1, true, "day-2");

    EXPECT_EQ(game.text("dailyStreakValue"), "2");
    EXPECT_EQ(game.text("dailyLongestStreakValue"), "2");
    EXPECT_EQ(game.window.item("dailyButton")->property("label").toString(), "Paint it again");
    EXPECT_TRUE(game.window.shows("dailyStars"));
    EXPECT_EQ(game.window.item("dailyStars")->property("count").toInt(), 2);
    EXPECT_EQ(game.text("dailyExplanation"), "Done for today. Come back tomorrow to keep the streak going.");
    QTest::qWait(500); // the thumbnail, for the picture
    game.window.keepShot("daily-english");

    // The card opens the finished picture as it is; the button starts a fresh run first.
    game.press("dailyPictureTitle");
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.scope().router()->location() == "/paint/" + secondId; }));
    // Opening from the card leaves the painted cells alone, so the record is still full. After the
    // button, further down, it is empty.
    EXPECT_EQ(game.scope().progress()->state().of(secondId.toStdString())->cellsDone, second.cells);
    game.scope().router()->back();
    ASSERT_TRUE(game.shellUncovered());
    game.press("dailyButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.scope().router()->location() == "/paint/" + secondId; }));
    // Looked up after the button was pressed, so it shows the fresh run: no cells done, while the
    // best stars and the number of finishes stay.
    const PictureProgress &record = *game.scope().progress()->state().of(secondId.toStdString());
    EXPECT_EQ(record.cellsDone, 0);
    EXPECT_EQ(record.bestStars, 2);
    EXPECT_EQ(record.timesFinished, 1);
}

TEST(GalleryScreenUi, AFinishedPictureAppearsAndReplayStartsAFreshRunKeepingTheBest)
{
    QDateTime now = morningOf(7);
    Game game("/gallery", &now);
    ASSERT_TRUE(game.ready());
    ASSERT_TRUE(game.window.waitUntilShown("galleryEmpty"));
    EXPECT_EQ(game.text("galleryFinishedValue"), "0");
    game.window.keepShot("gallery-empty-english");

    const PictureMeta &meta = game.picture();
    const QString id = QString::fromStdString(meta.id);
    // The two runs are each better in something: the first in time and score, the second in stars.
    // The best values are kept separately, so the gallery shows 3 stars with 65000 ms and a score
    // of 700, and counts one finished picture, not two.
    game.finish(meta, 2, 65000, 700, 1, false, "run-1");
    game.finish(meta, 3, 90000, 400, 0, false, "run-2");
    ASSERT_TRUE(game.window.waitUntilShown("galleryTile0"));
    EXPECT_FALSE(game.window.shows("galleryEmpty"));
    EXPECT_EQ(game.text("galleryFinishedValue"), "1");
    EXPECT_EQ(game.text("galleryStarsValue"), "3");
    EXPECT_EQ(game.text("galleryTile0Title"), game.l10n().picture(id, QString::fromStdString(meta.title)));
    EXPECT_EQ(game.text("galleryTile0Time"), game.l10n().duration(65000));
    EXPECT_EQ(game.window.item("galleryTile1"), nullptr);

    game.press("galleryTile0");
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.window.shows("galleryReplay"); }));
    // The count of 2 is the number of finishes, not of stars; time and score both come from the
    // first run.
    EXPECT_EQ(game.text("gallerySheetBest"),
              game.l10n().text("common.best_result",
                               {{"time", game.l10n().duration(65000)}, {"score", 700}, {"count", 2}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.window.shows("gallerySheetPicture"); }, 10000));
    QTest::qWait(300);
    game.window.keepShot("gallery-sheet-english");

    game.press("galleryReplay");
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.scope().router()->location() == "/paint/" + id; }));
    // The sheet has to close when the paint page opens, or it would still lie over the gallery on
    // the way back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !game.window.shows("galleryReplay"); })) << "the sheet closed";
    const PictureProgress &record = *game.scope().progress()->state().of(meta.id);
    EXPECT_EQ(record.cellsDone, 0);
    EXPECT_EQ(record.bestStars, 3);
    // The restart clears the cells but keeps the best time, so the tile can show the same result
    // afterwards.
    EXPECT_EQ(record.bestTimeMs, 65000);
    EXPECT_EQ(record.timesFinished, 2);
    game.scope().router()->back();
    ASSERT_TRUE(game.shellUncovered());
    ASSERT_TRUE(game.window.waitUntilShown("galleryTile0")) << "the gallery keeps the best results";
    EXPECT_EQ(game.text("galleryTile0Time"), game.l10n().duration(65000));
}

TEST(GalleryScreenUi, OpenLibraryOnTheEmptyGallerySwitchesTabs)
{
    QDateTime now = morningOf(7);
    Game game("/gallery", &now);
    // Waiting for the window is enough, because this test takes nothing from the catalogue.
    ASSERT_TRUE(game.window.waitOpen());
    ASSERT_TRUE(game.window.waitUntilShown("galleryOpenLibrary"));
    game.press("galleryOpenLibrary");
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.scope().router()->location() == "/library"; }));
}

TEST(GalleryScreenUi, ArchiveNoticeShowsAFailedImageAndRetryStoresIt)
{
    // A file where the folder of finished images belongs makes every image write fail.
    QDateTime now = morningOf(7);
    // The blocker is a plain file with the name of the folder. It closes when the lambda ends and
    // stays on disk until the test removes it.
    Game game("/gallery", &now, nullptr, [](FakeHost &, const QString &dir) {
        QDir().mkpath(dir + "/cellora");
        QFile blocker(dir + "/cellora/completed");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    });
    ASSERT_TRUE(game.ready());
    ASSERT_TRUE(game.window.waitUntilShown("galleryEmpty"));
    EXPECT_FALSE(game.window.shows("galleryArchiveNotice"));
    const PictureMeta &meta = game.picture();
    game.finish(meta, 1, 1000, 10, 0, false, "run-1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.window.shows("galleryArchiveNotice"); }, 10000));
    EXPECT_EQ(game.text("galleryArchiveNoticeText"),
              "Your picture is finished. Its local image could not be saved yet.");
    // The same failed image must also be announced on the complete screen, not only in the
    // gallery.
    game.scope().router()->go(QString::fromStdString("/complete/" + meta.id));
    ASSERT_TRUE(game.window.waitUntilShown("completeArchiveNotice"));
    game.scope().router()->back();
    ASSERT_TRUE(game.shellUncovered());

    // The cause has to go before the retry is pressed, since a folder cannot be made while a file
    // has its name.
    ASSERT_TRUE(QFile::remove(game.window.dataDir() + "/cellora/completed"));
    game.press("galleryArchiveNoticeRetry");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !game.window.shows("galleryArchiveNotice"); }, 10000));
    EXPECT_TRUE(QFile::exists(game.window.dataDir() + QString::fromStdString("/cellora/completed/" + meta.id + ".png")));
}

// The gallery's sheet for a finished picture whose file cannot be read: the load problem at its
// natural height, whole inside the sheet, and its retry loads the picture again. The tile is
// opened from the keyboard.
TEST(GalleryScreenUi, ThePictureSheetShowsTheLoadProblemWithARetryAndTilesWorkFromTheKeyboard)
{
    // The test catalogue, with one picture file broken and no server to fetch it from.
    QTemporaryDir content;
    const QString fixtures = QStringLiteral(CELLORA_FIXTURES "/content/builtin");
    // Copies the whole tree with its relative paths, so the fixtures themselves stay untouched
    // while one picture in the copy is broken.
    for (QDirIterator it(fixtures, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString from = it.next();
        const QString to = content.filePath(QDir(fixtures).relativeFilePath(from));
        QDir().mkpath(QFileInfo(to).absolutePath());
        ASSERT_TRUE(QFile::copy(from, to));
    }
    const QString broken = content.filePath("batches/starter/starter-heart/image.pix");
    // The copy is removed rather than overwritten, so writing the broken one does not depend on
    // permissions taken over from the fixture.
    QFile::remove(broken);
    {
        // The inner block closes the file, so its content is on disk before the game starts
        // reading.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    QDateTime now = morningOf(7);
    // Uses GameWindow directly, because Game has no way to change the content options. The lambda
    // captures by reference, so `now` and `content` are declared before the window.
    GameWindow window("/gallery", {"en-GB"}, {}, GameDelegate(), [&](AppScope::Options &options) {
        options.now = [&now] { return now; };
        options.content.assetRoot = content.path();
        options.content.contentBase = QStringLiteral("https://127.0.0.1:9/api");
    });
    ASSERT_TRUE(window.waitOpen());
    AppScope &scope = *window.gate().scope();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scope.catalogue()->status() == AsyncStatus::Ready; }, 10000));
    const PictureMeta *meta = scope.catalogue()->value()->find("starter-heart");
    ASSERT_TRUE(meta);
    // The same full record that Game::finish() builds, needed so that the picture gets a gallery
    // tile although its file is unreadable.
    PictureProgress run;
    run.painted.assign(static_cast<std::size_t>(meta->cells), 1);
    run.wrong.assign(static_cast<std::size_t>(meta->cells), 255);
    run.cellCount = run.cellsDone = meta->cells;
    run.elapsedMs = 1000;
    run.runId = "run-1";
    scope.progress()->recordFinish(meta->id, run, false, 2, scope.currentDay()->key());
    ASSERT_TRUE(window.waitUntilShown("galleryTile0"));

    // Tab goes on until the tile has the focus, with 30 steps as a limit so that a tile the
    // keyboard cannot reach fails the next check instead of looping forever.
    for (int i = 0; i < 30 && !window.item("galleryTile0")->hasActiveFocus(); ++i)
        QTest::keyClick(window.window(), Qt::Key_Tab);
    ASSERT_TRUE(window.item("galleryTile0")->hasActiveFocus());
    // The border is a grouped property, so it is read as an object with its own width. A width of
    // 3 is the visible sign of the focus.
    EXPECT_EQ(window.item("galleryTile0")->property("border").value<QObject *>()->property("width").toReal(), 3);
    QTest::keyClick(window.window(), Qt::Key_Return);
    ASSERT_TRUE(window.waitUntilShown("gallerySheetProblem"));
    QQuickItem *problem = window.item("gallerySheetProblem");
    QQuickItem *retry = window.item("gallerySheetProblemRetry");
    EXPECT_EQ(window.item("gallerySheetProblemMessage")->property("text").toString(), "This picture could not open.");
    EXPECT_GT(problem->height(), 200);
    const QRectF box = problem->mapRectToScene(QRectF(0, 0, problem->width(), problem->height()));
    const QRectF button = retry->mapRectToScene(QRectF(0, 0, retry->width(), retry->height()));
    EXPECT_TRUE(box.contains(button)) << "retry at y " << button.y() << " outside the box of height " << box.height();
    window.keepShot("gallery-sheet-problem");

    PictureEntry *entry = scope.pictures()->entry("starter-heart");
    int changes = 0;
    QObject::connect(entry, &PictureEntry::changed, [&] { ++changes; });
    QTest::qWait(400); // the sheet has slid up
    window.click("gallerySheetProblemRetry");
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes > 0; }, 5000)) << "the retry loads the picture again";
}

// Each screen in Arabic, laid out right to left, for people to look at.
TEST(RewardScreensUi, ArabicScreensAreMirrored)
{
    QDateTime now = morningOf(7);
    // The system locale stays en-GB; Arabic comes from the saved settings that the constructor
    // writes.
    Game game("/daily", &now, nullptr, {}, "ar");
    ASSERT_TRUE(game.ready());
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.scope().locale()->rtl(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.window.shows("dailyCard"); }, 10000));
    const PictureMeta &daily = *game.scope().catalogue()->value()->find(game.dailyId().toStdString());
    game.finish(daily, 2, 50000, 1500, 5, true, "day-1");
    // Mirroring swaps left and right only: centred text stays centred, while the title, aligned to
    // the start of the line, moves to the right.
    EXPECT_EQ(game.window.item("dailyExplanation")->property("effectiveHorizontalAlignment").toInt(),
              int(Qt::AlignHCenter));
    EXPECT_EQ(game.window.item("dailyScreenTitle")->property("effectiveHorizontalAlignment").toInt(),
              int(Qt::AlignRight));
    QTest::qWait(300);
    game.window.keepShot("daily-arabic");

    game.scope().router()->selectTab(2);
    ASSERT_TRUE(game.window.waitUntilShown("galleryTile0"));
    QTest::qWait(300);
    game.window.keepShot("gallery-arabic");
    game.press("galleryTile0");
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.window.shows("galleryReplay"); }));
    QTest::qWait(500);
    game.window.keepShot("gallery-sheet-arabic");
    // Closes the sheet through its model, so that it does not lie over the complete screen opened
    // next.
    game.window.window()->findChild<GalleryScreenModel *>("galleryModel")->setSheetId(QString());

    game.scope().router()->go(QString::fromStdString("/complete/" + daily.id));
    ASSERT_TRUE(game.window.waitUntilShown("completeScreen"));
    auto *model = game.window.window()->findChild<CompleteScreenModel *>("completeModel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model && model->progress() == 1; }, 5000));
    // The finish was recorded as daily on the current day, which is what brings the bonus out; the
    // ordinary finish in the first test must not show it.
    EXPECT_TRUE(game.window.shows("completeDailyBonus")) << "today's daily picture";
    game.window.keepShot("complete-arabic");
}

} // namespace
} // namespace cellora
