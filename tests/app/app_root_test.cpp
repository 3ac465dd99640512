// The application root without pixels: routes and the router, the locale decision, the
// lifecycle's flushes and the storage gate's states.
#include "app/app_locale.h"
#include "app/app_scope.h"
#include "app/router.h"
#include "app/storage_bootstrap.h"
#include "app/theme.h"

#include "catalogue/https_test_server.h"
#include "platform/await_future.h"
#include "platform/fake_host.h"
#include "state/app_storage.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gmock/gmock.h>

namespace cellora {
namespace {

using cellora::testing::await;
using cellora::testing::FakeHost;
using cellora::testing::HttpsTestServer;
using cellora::testing::TestCertificates;

// Drives the router, the locale choice, the app scope and the storage gate directly, with a fake
// host, counted haptic clicks, a scripted storage opener and a local HTTPS server in place of the
// real surroundings. Route and locale rules are checked from tables of cases. The stateful classes
// are checked through their getters, their signals and, for the app scope, the bytes of the saved
// file. Application state changes are emitted by hand, and whatever follows asynchronously is
// polled with a time limit. Fakes and captured variables are declared before the objects that use
// them, so they are destroyed after them.
struct CountingHaptics : Haptics
{
    int clicks = 0;
    void selectionClick() override { ++clicks; }
};

TEST(Routes, ParsesTheGamesPathsAndRefusesTheRest)
{
    struct Case
    {
        const char *path;
        std::optional<Route> route;
        const char *area;
    };
    const Case cases[] = {
        {"/", Route {Route::Kind::Tab, 0, {}}, ""},
        {"/library", Route {Route::Kind::Tab, 0, {}}, "library"},
        {"/daily", Route {Route::Kind::Tab, 1, {}}, "daily"},
        {"/gallery", Route {Route::Kind::Tab, 2, {}}, "gallery"},
        {"/paint/cat-02", Route {Route::Kind::Paint, 0, "cat-02"}, ""},
        {"/complete/p20261023-002", Route {Route::Kind::Complete, 0, "p20261023-002"}, "complete"},
        {"/complete/x", Route {Route::Kind::Complete, 0, "x"}, "complete"},
        {"/paint/", std::nullopt, ""},
        {"/paint/_cat", std::nullopt, ""}, // a safe id starts with a letter or digit
        {"/paint/cat/../../etc", std::nullopt, ""},
        {"/paint/cat 2", std::nullopt, ""},
        {"/paint/cat\n", std::nullopt, ""}, // a final newline is not part of a safe id
        {"/complete/x\n", std::nullopt, "complete"},
        {"/library/", std::nullopt, ""},
        {"/Library", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"/settings", std::nullopt, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(parseRoute(QString::fromUtf8(c.path)), c.route);
        EXPECT_EQ(analyticsRoute(QString::fromUtf8(c.path)), QString::fromUtf8(c.area));
    }
    EXPECT_TRUE(parseRoute("/paint/" + QString(128, 'a')));
    EXPECT_FALSE(parseRoute("/paint/" + QString(129, 'a')));
}

TEST(RouterTest, FullScreenPagesComeAndGoAboveTheTabTheyCover)
{
    CountingHaptics haptics;
    Router router(haptics, "/");
    // The root path is turned into the path of tab 0, so the location reads "/library" and not
    // "/".
    EXPECT_EQ(router.location(), "/library");
    QSignalSpy pages(&router, &Router::pageChanged);
    // Removes the signal it reads, so a later count of 0 means that nothing has changed since.
    // Call it only after a change was emitted: takeLast() needs a non-empty list.
    const auto lastChange = [&pages] { return pages.takeLast().at(0).value<Router::PageChange>(); };

    EXPECT_TRUE(router.go("/daily"));
    EXPECT_EQ(router.currentTab(), 1);
    EXPECT_EQ(pages.count(), 0) << "tabs swap in place, without a page change";

    EXPECT_TRUE(router.go("/paint/cat"));
    EXPECT_EQ(lastChange(), Router::PageChange::Push);
    EXPECT_EQ(router.page(), "paint");
    EXPECT_EQ(router.pageId(), "cat");
    EXPECT_EQ(router.currentTab(), 1) << "the covered tab stays";
    EXPECT_EQ(router.area(), "");

    // Going from one full-screen page to another replaces it instead of stacking. After three
    // pages in a row, the single back() below therefore lands on "/daily" and not on an earlier
    // page.
    EXPECT_TRUE(router.go("/complete/cat"));
    EXPECT_EQ(lastChange(), Router::PageChange::Replace);
    EXPECT_EQ(router.area(), "complete");
    EXPECT_TRUE(router.go("/paint/dog"));
    EXPECT_EQ(lastChange(), Router::PageChange::Replace);

    // A refused path returns false and leaves location and page alone, with no signal.
    EXPECT_FALSE(router.go("/nowhere"));
    EXPECT_EQ(router.location(), "/paint/dog");
    EXPECT_EQ(pages.count(), 0);

    router.back();
    EXPECT_EQ(lastChange(), Router::PageChange::Pop);
    EXPECT_EQ(router.location(), "/daily");
    router.back(); // nothing covers the shell
    EXPECT_EQ(router.location(), "/daily");
    EXPECT_EQ(pages.count(), 0);

    // A deep link to a page covers the library.
    Router deep(haptics, "/complete/cat");
    EXPECT_EQ(deep.page(), "complete");
    EXPECT_EQ(deep.currentTab(), 0);
    deep.back();
    EXPECT_EQ(deep.location(), "/library");
}

TEST(RouterTest, TappingATabClicksAndTappingTheShownTabResetsItsBranch)
{
    CountingHaptics haptics;
    Router router(haptics);
    QSignalSpy resets(&router, &Router::branchReset);
    QSignalSpy moves(&router, &Router::locationChanged);

    // The first tap moves from the starting tab to tab 1. The second finds tab 1 already shown and
    // emits branchReset(1) instead of a move. Both click, which gives two clicks, one move and one
    // reset.
    router.selectTab(1);
    EXPECT_EQ(router.location(), "/daily");
    EXPECT_EQ(resets.count(), 0);
    router.selectTab(1);
    ASSERT_EQ(resets.count(), 1);
    EXPECT_EQ(resets.at(0).at(0).toInt(), 1);
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(haptics.clicks, 2);

    // From a full-screen page, the tab below it is not "shown": tapping it leaves the page.
    router.go("/paint/cat");
    router.selectTab(1);
    EXPECT_EQ(router.location(), "/daily");
    EXPECT_EQ(resets.count(), 1);

    // Tabs run from 0 to 2, so 3 is ignored without a click. The count of 3 is the two taps above
    // plus the one that left the paint page.
    router.selectTab(3);
    EXPECT_EQ(haptics.clicks, 3);
    EXPECT_EQ(router.location(), "/daily");
}

TEST(AppLocaleTest, SettingsLanguageWinsAndTheSystemDecidesOtherwise)
{
    struct Case
    {
        const char *settings;
        QStringList system;
        const char *tag;
    };
    // An empty settings language hands the choice to the system list, taken in order: fa-IR has no
    // match, de-AT matches by its language part and gives "de", and en-US is not reached. An empty
    // list, or one without a match, ends at en-GB.
    const Case cases[] = {
        {"", {"fa-IR", "de-AT", "en-US"}, "de"},
        {"", {"ar-EG"}, "ar"},
        {"", {}, "en-GB"},
        {"", {"xx-YY"}, "en-GB"},
        {"ar", {"en-US"}, "ar"},
        {"en-GB", {"ar-EG"}, "en-GB"},
        {"xx", {"de"}, "en-GB"}, // a stored language no longer supported: English, not the system
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.settings) + " / " + c.system.join(',').toStdString());
        EXPECT_EQ(AppLocale::resolve(QString::fromUtf8(c.settings), c.system), QString::fromUtf8(c.tag));
    }
}

TEST(AppLocaleTest, SystemLanguageChangesCountOnlyWhileNoGameLanguageIsSet)
{
    QStringList system {"fr-FR"};
    // The provider captures the list by reference, so assigning to `system` changes what the
    // locale finds the next time it asks.
    AppLocale locale([&system] { return system; });
    EXPECT_EQ(locale.requestedTag(), "fr");

    system = {"he-IL"};
    // The new list is noticed only when the locale asks again, which this event to the application
    // object brings about. sendEvent() delivers before it returns, so the tag can be checked at
    // once.
    QEvent localeChange(QEvent::LocaleChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &localeChange);
    EXPECT_EQ(locale.requestedTag(), "he");

    // German texts are among the game's assets: they come into force.
    QSignalSpy changes(&locale, &AppLocale::changed);
    locale.setLanguage("de");
    // The requested tag can be read straight away, but the language in force and its texts depend
    // on a loaded catalogue, so wait for it before reading them.
    await(locale.ready());
    EXPECT_EQ(locale.languageTag(), "de");
    EXPECT_EQ(locale.l10n()->text("main.try_again"), "Nochmal versuchen");
    EXPECT_EQ(changes.count(), 1);

    system = {"ja-JP"};
    locale.refreshSystemLocales();
    EXPECT_EQ(locale.requestedTag(), "de");

    // An empty language gives the choice back to the system list, which has been ja-JP since the
    // refresh above.
    locale.setLanguage({});
    EXPECT_EQ(locale.requestedTag(), "ja");
}

// Returns an empty array when the file cannot be opened, so a search for expected text then finds
// nothing.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(CelloraAppStateTest, LeavingTheForegroundFlushesTheStateFileAndComingBackRefreshesToday)
{
    // writeFailed() serves as the marker for a waiting change throughout this test: a blocked
    // write sets it and the next successful write clears it. While it stays true after the folder
    // is cleared, nothing has flushed; once it turns false, the file can be read.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FakeHost host;
    host.answer("dataDirectory", dir.path());
    auto storage = await(openNativeStorage(host));
    const QString file = dir.filePath("cellora/state.json");
    // A directory where the write puts its temporary file makes every write fail, so a change
    // waits in memory until the folder is cleared and something flushes again.
    const QString blocker = file + ".tmp";
    // Returns once the write has failed and the blocker is gone, so the next flush can succeed.
    // mkpath() also creates the parent folder if needed and accepts one that is already there.
    const auto changeWhileBlocked = [&](const std::function<void()> &change) {
        ASSERT_TRUE(QDir().mkpath(blocker));
        change();
        ASSERT_TRUE(QTest::qWaitFor([&] { return storage->writeFailed(); }));
        ASSERT_TRUE(QDir().rmdir(blocker));
    };

    // A content server that has nothing new: each refresh asks for its manifest.
    const TestCertificates certificates;
    HttpsTestServer content(certificates.server, certificates.serverKey);
    content.misbehave(QStringLiteral("manifest.json"), {500});

    QDateTime now(QDate(2026, 3, 7), QTime(10, 0));
    AppLocale locale([] { return QStringList {"en-GB"}; });
    AppScope::Options options;
    options.host = &host;
    // Read through a reference, so moving `now` later in the test moves the scope's clock too.
    options.now = [&now] { return now; };
    options.content.contentBase = content.base();
    options.content.fetch.ssl = certificates.clientConfiguration();
    AppScope scope(storage, locale, options);
    // The first load of the built-in copy is followed by one refresh.
    const auto &source = dynamic_cast<const CdnCatalogueSource &>(scope.catalogueSource()->source());
    // Both halves matter: the count shows that the first refresh has asked, and refreshing() that
    // it has ended. The second request counted below then belongs to coming back to the
    // foreground.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return content.requests(QStringLiteral("manifest.json")) == 1 && !source.refreshing(); }, 10000));
    // This turns sparkle off, so "sparkle":false in the file shows that this change has been
    // saved.
    changeWhileBlocked([&] { scope.settings()->toggleSparkle(); });

    // Coming back writes nothing (a flush now would succeed and clear the failure), but asks the
    // content server for news.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(QTest::qWaitFor([&] { return content.requests(QStringLiteral("manifest.json")) == 2; }, 10000));
    // Gives a write that should not happen time to finish, so that the two checks below would
    // notice it.
    QTest::qWait(100);
    EXPECT_TRUE(storage->writeFailed());
    EXPECT_FALSE(readFile(file).contains("\"sparkle\":false"));

    // Coming back on a new calendar day moves today on; the new day's daily picture is stored,
    // and the pending change with it.
    now = now.addDays(1);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(scope.currentDay()->keyText(), "2026-03-08");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !storage->writeFailed(); }));
    EXPECT_TRUE(readFile(file).contains(R"("dailySelection":{"date":"2026-03-08")"));

    // Every other state writes what is pending.
    bool first = true;
    for (const Qt::ApplicationState state :
         {Qt::ApplicationInactive, Qt::ApplicationHidden, Qt::ApplicationSuspended}) {
        SCOPED_TRACE(int(state));
        // The first pass has nothing waiting, because storing the daily picture has already saved
        // the sparkle change. The later passes need a fresh change for their flush to write.
        if (!first)
            changeWhileBlocked([&] { scope.settings()->toggleNumbers(); });
        first = false;
        // Emitting the signal reaches its receivers without changing
        // QGuiApplication::applicationState(), so the new state is found only in the argument.
        Q_EMIT qApp->applicationStateChanged(state);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !storage->writeFailed(); }));
        const QByteArray saved = readFile(file);
        EXPECT_TRUE(saved.contains("\"sparkle\":false")) << saved.toStdString();
        // Numbers flips before the second and third passes, so the expected value comes from the
        // settings instead of being fixed.
        EXPECT_TRUE(saved.contains(scope.settings()->numbers() ? "\"numbers\":true" : "\"numbers\":false"));
    }
}

// An opener that answers from a script of outcomes and records the modes it was asked for.
struct ScriptedOpener
{
    std::vector<StorageOpenMode> modes;
    // Has to be set before the first attempt, since calling an empty std::function throws. It can
    // be swapped between attempts to change the outcome.
    std::function<QFuture<std::shared_ptr<AppStorage>>(StorageOpenMode)> next;

    StorageBootstrap::Opener opener()
    {
        // Captures this object, so the script must outlive the gate that holds the opener.
        return [this](StorageOpenMode mode) {
            modes.push_back(mode);
            return next(mode);
        };
    }
};

// Returns a future that has already finished with an exception of type E. The type decides the
// outcome: StorageInUseError leads the gate to InUse, a plain runtime_error to Failed. finish()
// has to come before the promise goes out of scope, because a QPromise destroyed unfinished
// cancels its future.
template<typename E> QFuture<std::shared_ptr<AppStorage>> failWith(const char *message)
{
    QPromise<std::shared_ptr<AppStorage>> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(E(message)));
    promise.finish();
    return promise.future();
}

// A ready future over a memory backend, so the gate can open without touching the disk.
QFuture<std::shared_ptr<AppStorage>> emptyStorage()
{
    return QtFuture::makeReadyFuture(std::make_shared<AppStorage>(std::make_shared<MemoryStorageBackend>()));
}

TEST(StorageBootstrapTest, FailureOffersRetryAndSettingAsideAndOnlyTheOpenGateHasAScope)
{
    ScriptedOpener script;
    script.next = [](StorageOpenMode) { return failWith<std::runtime_error>("Unsupported saved data"); };
    AppLocale locale([] { return QStringList {"en-GB"}; });
    FakeHost host;
    AppScope::Options options;
    options.host = &host;
    StorageBootstrap gate(script.opener(), locale, options);
    // The first attempt's future completes after a failure too; the outcome is read from status().
    await(gate.firstAttempt());
    EXPECT_EQ(gate.status(), StorageBootstrap::Status::Failed);
    EXPECT_EQ(gate.failure(), "Unsupported saved data");
    EXPECT_EQ(gate.scope(), nullptr);
    gate.quit(); // only the in-use notice closes the game
    gate.retry();
    EXPECT_NE(gate.status(), StorageBootstrap::Status::Open);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.status() == StorageBootstrap::Status::Failed; }));

    script.next = [](StorageOpenMode mode) {
        return mode == StorageOpenMode::SetDamagedAside
            ? emptyStorage()
            : failWith<std::runtime_error>("Unsupported saved data");
    };
    gate.setDamagedAside();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.status() == StorageBootstrap::Status::Open; }));
    ASSERT_NE(gate.scope(), nullptr);
    // The two Normal entries are the first attempt and the retry, the third is the setting aside.
    // quit() on the failure screen opened nothing.
    EXPECT_EQ(
        script.modes,
        (std::vector {StorageOpenMode::Normal, StorageOpenMode::Normal, StorageOpenMode::SetDamagedAside}));
    gate.retry(); // nothing to retry once open
    EXPECT_EQ(script.modes.size(), 3u);
}

TEST(StorageBootstrapTest, AnotherCopyHoldingTheDataFolderIsANoticeWithoutRetry)
{
    ScriptedOpener script;
    script.next = [](StorageOpenMode) { return failWith<StorageInUseError>("The data folder is in use"); };
    AppLocale locale([] { return QStringList {"en-GB"}; });
    FakeHost host;
    AppScope::Options options;
    options.host = &host;
    StorageBootstrap gate(script.opener(), locale, options);
    QSignalSpy quits(&gate, &StorageBootstrap::quitRequested);
    await(gate.firstAttempt());
    EXPECT_EQ(gate.status(), StorageBootstrap::Status::InUse);
    // Neither call may reach the opener while another copy holds the folder, so the list of modes
    // stays at the one first attempt.
    gate.retry();
    gate.setDamagedAside();
    EXPECT_EQ(script.modes.size(), 1u);
    // The gate only emits the request; closing the application is left to whoever receives the
    // signal.
    gate.quit();
    EXPECT_EQ(quits.count(), 1);
}

// Every text colour of the theme against what it is drawn on reaches 4.5:1, the chips and
// pills in each of their states included.
TEST(ThemeContrast, EveryTextAndBackgroundPairIsReadable)
{
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    const std::vector<ContrastPair> pairs = contrastPairs(buildTheme());
    EXPECT_GT(pairs.size(), 30u);
    for (const ContrastPair &pair : pairs)
        EXPECT_GE(contrastRatio(pair.text, pair.background), 4.5)
            << pair.name << ": " << pair.text.name().toStdString() << " on " << pair.background.name().toStdString();
}

} // namespace
} // namespace cellora
