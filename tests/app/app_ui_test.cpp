// The real QML of the application root, offscreen, driven by mouse and touch events: the
// storage gate, deep links, the tab shell's branches and right-to-left layout.
#include "app/router.h"
#include "canvas/sprites.h"
#include "platform/await_future.h"
#include "support/game_window.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <gmock/gmock.h>

// Drives the game's real QML through GameWindow, which pairs a window with a fake host, a data
// folder and recorded haptics. Each test picks a start route and, where needed, system languages,
// a setup callback for the host or data folder, and a delegate for other assets. Items are found
// by objectName, then clicked, tapped or read as properties. The gate tests stay in front of the
// storage, while the shell tests call waitOpen() first, because the scope's router, settings and
// sprites are used only after it. Changes that take time are polled for rather than checked
// straight away.
Q_IMPORT_QML_PLUGIN(CelloraPlugin)

namespace cellora {
namespace {

using cellora::testing::CountingHaptics;
using cellora::testing::FakeHost;
using cellora::testing::GameWindow;
using cellora::testing::findItem;

TEST(StorageGateUi, FailureScreenRetriesUntilTheSavedStateOpens)
{
    // The setup callback arranges the failure up front, so the very first request for the data
    // directory already fails. That request is call one in the counts below.
    GameWindow game("/", {"en-GB"}, [](FakeHost &host, const QString &) { host.fail("dataDirectory"); });
    ASSERT_TRUE(game.window());
    ASSERT_TRUE(game.waitUntilShown("gateFailure"));
    EXPECT_EQ(game.item("gateFailureText")->property("text").toString(),
              "Your saved paintings could not be opened. Please try again.");
    EXPECT_EQ(game.item("gateRetry")->property("text").toString(), "Try again");
    EXPECT_FALSE(game.shows("gateSpinner"));
    EXPECT_FALSE(game.shows("appShell")) << "nothing of the game exists before the storage is open";

    // Still failing: the screen stays, and the player can try again any number of times.
    game.click("gateRetry");
    // The call count is awaited before the failure screen, because that screen may still be up
    // from the first attempt. Waiting for the screen alone could pass before the retry had reached
    // the host.
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.host().callCount("dataDirectory") == 2; }));
    ASSERT_TRUE(game.waitUntilShown("gateFailure"));

    // The host answers now, slowly: the spinner shows while the storage opens.
    game.host().answer("dataDirectory", game.dataDir());
    // With the host on hold the answer stays back until release(), so the spinner can be seen and
    // photographed however quick the machine is.
    game.host().hold(true);
    game.click("gateRetry");
    ASSERT_TRUE(game.waitUntilShown("gateSpinner"));
    EXPECT_FALSE(game.shows("gateFailure"));
    game.keepShot("gate-spinner");
    game.host().release();

    ASSERT_TRUE(game.waitOpen());
    ASSERT_TRUE(game.waitUntilShown("appShell"));
    EXPECT_FALSE(game.shows("storageGate"));
    EXPECT_EQ(game.item("libraryWordmark")->property("text").toString(), "CELLORA");
    // Three calls in all: the start, the retry that failed and the retry that succeeded. A higher
    // number would mean that opening asks for the folder more than once per attempt.
    EXPECT_EQ(game.host().callCount("dataDirectory"), 3);
}

TEST(StorageGateUi, GrownUpsHoldSetsTheDamagedSaveAsideOnlyAfterTheWholeHold)
{
    // A damaged state file without a backup cannot be opened.
    GameWindow game("/", {"en-GB"}, [](FakeHost &, const QString &dir) {
        // The folder has to be made first, since QFile creates a missing file but not a missing
        // directory.
        QDir().mkpath(dir + "/cellora");
        QFile file(dir + "/cellora/state.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The JSON stops in the middle of a key, as after an interrupted write, so it cannot be
        // parsed. No state.json.bak is written beside it, which leaves nothing to restore from.
        file.write("{\"version\": 1, \"sect");
    });
    ASSERT_TRUE(game.waitUntilShown("gateSetAside"));
    game.keepShot("gate-failure");
    const QDir folder(game.dataDir() + "/cellora");
    const QPoint at = game.centreOf("gateSetAside");

    // A short press does nothing.
    QTest::mousePress(game.window(), Qt::LeftButton, Qt::NoModifier, at);
    // 300 ms falls short of the whole hold. The two seconds after the release are there to catch a
    // hold that keeps counting once the finger is up: it would complete in that time and change
    // the checks below.
    QTest::qWait(300);
    QTest::mouseRelease(game.window(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(2000);
    EXPECT_EQ(game.host().callCount("dataDirectory"), 1);
    EXPECT_EQ(game.gate().status(), StorageBootstrap::Status::Failed);
    EXPECT_TRUE(folder.entryList({"state.json.corrupt-*"}).isEmpty());

    // The whole hold moves the damaged file aside and opens the game with empty saved data.
    QTest::mousePress(game.window(), Qt::LeftButton, Qt::NoModifier, at);
    // The button stays down while waitOpen() runs the event loop, so the hold completes by itself.
    // The release comes only after the game is open, which shows that the action belongs to the
    // full hold and not to letting go.
    ASSERT_TRUE(game.waitOpen());
    QTest::mouseRelease(game.window(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(folder.entryList({"state.json.corrupt-*"}).size(), 1);
    EXPECT_TRUE(game.waitUntilShown("appShell"));
}

TEST(StorageGateUi, AnotherCopyHoldingTheDataFolderShowsANoticeThatCloses)
{
    // The folder and the first storage are declared before the window, so they are destroyed after
    // it. The folder therefore stays held for as long as the window exists.
    QTemporaryDir dir;
    FakeHost host;
    host.answer("dataDirectory", dir.path());
    auto first = cellora::testing::await(openNativeStorage(host)); // holds the folder

    // The window has a host of its own. Pointing it at the same folder makes its opening collide
    // with the storage that is already held above.
    GameWindow game("/", {"en-GB"}, [&dir](FakeHost &second, const QString &) {
        second.answer("dataDirectory", dir.path());
    });
    ASSERT_TRUE(game.waitUntilShown("gateInUse"));
    EXPECT_EQ(game.item("gateInUseText")->property("text").toString(),
              "Cellora is already open in another window.");
    EXPECT_FALSE(game.shows("gateRetry"));
    // A spy records only what is emitted after its construction, so it must exist before the
    // click. The signal is merely counted here, and the test process carries on.
    QSignalSpy quits(&game.gate(), &StorageBootstrap::quitRequested);
    game.click("gateClose");
    EXPECT_EQ(quits.count(), 1);
}

TEST(ShellUi, DeepLinkOpensTheGalleryTabDirectly)
{
    GameWindow game("/gallery");
    ASSERT_TRUE(game.waitOpen());
    ASSERT_TRUE(game.waitUntilShown("galleryScreen"));
    EXPECT_EQ(game.item("galleryScreenTitle")->property("text").toString(), "Gallery");
    // A null item means that the screen was never built, which is stronger than being hidden:
    // shows() could not tell the two apart.
    EXPECT_EQ(game.item("libraryScreen"), nullptr) << "branches are built on their first visit";
    EXPECT_TRUE(game.item("tabGallery")->property("selected").toBool());
    EXPECT_FALSE(game.item("tabLibrary")->property("selected").toBool());
    // The selected tab's pill has grown and filled with the accent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.item("tabGalleryPill")->width() == 64; }));
    EXPECT_EQ(game.item("tabGalleryPill")->property("color").value<QColor>(), QColor(0xFF, 0x6B, 0x6B));
    // The unselected pill keeps its 40 while the selected one has reached 64, so the growth
    // belongs to the selection and not to the layout of the bar.
    EXPECT_EQ(game.item("tabLibraryPill")->width(), 40);
    EXPECT_EQ(game.gate().scope()->appState()->area(), "gallery");
}

// The sprites are built once the game is on screen, before any picture opens; the tabs are
// reached with Tab, show a focus ring and switch with Space.
TEST(ShellUi, SpritesAreBuiltAtStartAndTheTabsWorkFromTheKeyboard)
{
    GameWindow game("/gallery");
    ASSERT_TRUE(game.waitOpen());
    ASSERT_TRUE(game.waitUntilShown("galleryScreen"));
    SpritesProvider *sprites = game.gate().scope()->sprites();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sprites->status() == SpritesProvider::Status::ready; }, 10000))
        << "no picture was opened, and the sprites were not built";

    // The loop ends as soon as the tab has focus. Its limit of 30 key presses turns a tab that the
    // focus chain never reaches into a failed assertion instead of an endless loop.
    for (int i = 0; i < 30 && !game.item("tabDaily")->hasActiveFocus(); ++i)
        QTest::keyClick(game.window(), Qt::Key_Tab);
    ASSERT_TRUE(game.item("tabDaily")->hasActiveFocus());
    // The border is a grouped property with an object of its own, so it is read first as a QObject
    // and then asked for its width. The 2 is the focus ring.
    EXPECT_EQ(game.item("tabDailyPill")->property("border").value<QObject *>()->property("width").toReal(), 2);
    QTest::keyClick(game.window(), Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return game.item("tabDaily")->property("selected").toBool(); }));
    EXPECT_EQ(game.gate().scope()->router()->location(), "/daily");
}

TEST(ShellUi, SwitchingTabsKeepsEachBranchAndItsState)
{
    GameWindow game("/");
    ASSERT_TRUE(game.waitOpen());
    ASSERT_TRUE(game.waitUntilShown("libraryScreen"));
    // A QPointer becomes null when its item is deleted. That lets the later checks tell a branch
    // that was only hidden from one that was destroyed and built again.
    QPointer<QQuickItem> library = game.item("libraryScreen");
    // The value is set on this one object, so a freshly built library screen would not carry the
    // 480 that is read back below.
    library->setProperty("scrolledTo", 480); // stands for the screen's own state
    QTest::qWait(400); // let the pill settle for the picture
    game.keepShot("shell-english");

    game.click("tabDaily");
    ASSERT_TRUE(game.waitUntilShown("dailyScreen"));
    EXPECT_FALSE(library->isVisible());
    QPointer<QQuickItem> daily = game.item("dailyScreen");

    // This switch goes through touch while the others use the mouse, so both kinds of input are
    // seen to reach the tabs.
    game.tap("tabLibrary");
    ASSERT_TRUE(game.waitUntilShown("libraryScreen"));
    EXPECT_FALSE(daily->isVisible());
    ASSERT_TRUE(library) << "the library branch was rebuilt";
    EXPECT_EQ(game.item("libraryScreen"), library.data());
    EXPECT_EQ(library->property("scrolledTo").toInt(), 480);

    // Tapping the shown tab changes nothing visible.
    game.click("tabLibrary");
    EXPECT_EQ(game.item("libraryScreen"), library.data());
    EXPECT_TRUE(library->isVisible());
    // The three are the daily tab, the tapped library tab and the library tab clicked while
    // already shown. A press on the current tab is thus still felt, although nothing changes on
    // screen.
    EXPECT_EQ(game.haptics().clicks, 3);

    game.click("tabDaily");
    ASSERT_TRUE(game.waitUntilShown("dailyScreen"));
    EXPECT_EQ(game.item("dailyScreen"), daily.data());
}

TEST(ShellUi, FullScreenPagesCoverTheShellAndLeaveItAsItWas)
{
    GameWindow game("/");
    ASSERT_TRUE(game.waitOpen());
    ASSERT_TRUE(game.waitUntilShown("libraryScreen"));
    QPointer<QQuickItem> library = game.item("libraryScreen");
    Router *router = game.gate().scope()->router();

    router->go("/paint/cat-02");
    ASSERT_TRUE(game.waitUntilShown("paintScreen"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !game.shows("tabBar"); })) << "the page covers the tab bar";

    router->go("/complete/cat-02");
    ASSERT_TRUE(game.waitUntilShown("completeScreen"));
    // Waiting for a null item checks that the paint page is gone and not just covered. It matters
    // for the next step: Escape must lead to the shell, not back to the painting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !game.item("paintScreen"); }))
        << "the complete page replaced it";

    QTest::keyClick(game.window(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !game.item("completeScreen"); }));
    EXPECT_TRUE(game.shows("tabBar"));
    EXPECT_EQ(game.item("libraryScreen"), library.data());
    // The game was started at "/", yet the location to return to is the library's own path.
    EXPECT_EQ(router->location(), "/library");
}

// An Arabic catalogue among test assets under `root`: the English texts, with Arabic tab labels
// and every plural form Arabic needs.
void writeArabicCatalogue(const QString &root)
{
    nlohmann::json catalogue = englishCatalog();
    // The bound entry refers to the value inside the catalogue, so writing to it changes the
    // catalogue itself.
    for (auto &[key, entry] : catalogue.items()) {
        if (entry["text"].is_object()) {
            // The text is copied before the loop, which adds keys to the same object and also
            // writes "other" again. Every Arabic category gets this one English text, so the
            // validity check below finds no form missing.
            const nlohmann::json other = entry["text"]["other"];
            for (const std::string &category : pluralCategories("ar"))
                entry["text"][category] = other;
        }
    }
    catalogue["shell.library"]["text"] = "المكتبة";
    catalogue["shell.daily"]["text"] = "اليومية";
    catalogue["shell.gallery"]["text"] = "المعرض";
    ASSERT_TRUE(validCatalog(catalogue, "ar"));
    QDir().mkpath(root + "/assets/l10n");
    QFile file(root + "/assets/l10n/ar.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(catalogue.dump()));
}

TEST(ShellUi, ArabicLaysTheShellOutRightToLeftAndSwitchesAtOnce)
{
    // The player chose Arabic; the system speaks English.
    QTemporaryDir assets;
    // The catalogue must be on disk before the window is made, since the window gets its assets
    // from this folder through the delegate.
    writeArabicCatalogue(assets.path());
    GameWindow game(
        "/", {"en-GB"},
        [](FakeHost &, const QString &dir) {
            QDir().mkpath(dir + "/cellora");
            QFile file(dir + "/cellora/state.json");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(
                R"({"version":1,"sections":{"settings":{"sparkle":true,"numbers":true,"language":"ar"}}})");
        },
        GameDelegate(assets.path() + "/"));
    ASSERT_TRUE(game.waitOpen());
    ASSERT_TRUE(game.waitUntilShown("appShell"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.gate().locale()->rtl(); }));
    EXPECT_EQ(game.item("tabLibraryLabel")->property("text").toString(), "المكتبة");
    const auto x = [&](const char *name) { return game.centreOf(name).x(); };
    // The tab positions are waited for separately, because the items may be laid out again only
    // after the locale has changed its direction. The lambda measures afresh on each poll.
    ASSERT_TRUE(QTest::qWaitFor([&] { return x("tabLibrary") > x("tabGallery"); }));
    EXPECT_GT(x("tabLibrary"), x("tabDaily"));
    EXPECT_GT(x("tabDaily"), x("tabGallery"));
    QQuickItem *title = game.item("libraryWordmark");
    // The effective alignment is the one after mirroring. It differs from the declared alignment
    // when the layout is turned around, so it shows that the text itself is mirrored and not only
    // its position.
    EXPECT_EQ(title->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignRight));
    QTest::qWait(400); // let the pill settle for the picture
    game.keepShot("shell-arabic");

    // Choosing English turns the layout around at once.
    game.gate().scope()->settings()->setLanguageText("en-GB");
    // Direction and label are read without any wait, so both must already have changed when the
    // settings call returns. Only the positions of the tabs are given time.
    EXPECT_FALSE(game.gate().locale()->rtl());
    EXPECT_EQ(game.item("tabLibraryLabel")->property("text").toString(), "Library");
    ASSERT_TRUE(QTest::qWaitFor([&] { return x("tabLibrary") < x("tabGallery"); }));
    EXPECT_EQ(title->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignLeft));
}

TEST(StorageGateUi, SystemArabicMirrorsTheGateBeforeAnySettingsExist)
{
    QTemporaryDir assets;
    writeArabicCatalogue(assets.path());
    // Both languages run against the same assets, so only the system language can cause the
    // difference. The failing data directory keeps the gate on screen and no saved language is
    // ever read.
    for (const QString &system : {QString("ar-EG"), QString("en-US")}) {
        SCOPED_TRACE(system.toStdString());
        GameWindow game(
            "/", {system}, [](FakeHost &host, const QString &) { host.fail("dataDirectory"); },
            GameDelegate(assets.path() + "/"));
        ASSERT_TRUE(game.waitUntilShown("gateSetAside"));
        // The hold bar grows from the leading edge: the right one in Arabic.
        const QQuickItem *bar = game.item("gateSetAsideProgress");
        const bool rtl = system.startsWith("ar");
        ASSERT_TRUE(QTest::qWaitFor([&] { return game.gate().locale()->rtl() == rtl; }));
        // Nothing is being held, so the bar has no width yet. Anchored to the right edge it then
        // starts at x equal to the button's full width, and anchored to the left edge at 0.
        EXPECT_EQ(bar->x(), rtl ? game.item("gateSetAside")->width() : 0);
    }
}

} // namespace
} // namespace cellora
