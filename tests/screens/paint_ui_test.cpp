// The real paint screen offscreen on a 5 x 5 picture, driven by mouse clicks and keys: painting,
// a mistake and its eraser, the bucket until it runs out, the finder, leaving and coming back,
// the finish; and the restore problem of a damaged saved run.
#include "game/paint_controller.h"

#include "screens/paint_screen.h"

#include "analytics/activities.h"
#include "analytics/counts_server.h"

#include "canvas/gestures.h"
#include "game/view_transform.h"
#include "state/progress.h"
#include "state/state_file.h"
#include "support/game_window.h"

#include <QDir>
#include <QTcpServer>
#include <QFile>

#include <nlohmann/json.hpp>
#include <QtQml/qqmlextensionplugin.h>

#include <gmock/gmock.h>

Q_IMPORT_QML_PLUGIN(CelloraPlugin)

namespace cellora {
namespace {

using cellora::testing::FakeHost;
using cellora::testing::GameWindow;

// starter-smile, 5 x 5, colour 1 (index 0) and colour 2 (index 1):
//   .000.
//   01010
//   00000
//   01110
//   .000.
const QString kSmile = QStringLiteral("starter-smile");

void useFixtureContent(AppScope::Options &options)
{
    options.content.assetRoot = QStringLiteral(CELLORA_FIXTURES "/content/builtin");
    // Nothing answers here: the refresh fails at once and quietly.
    options.content.contentBase = QStringLiteral("https://127.0.0.1:9/api");
}

class PaintScreenUi
{
public:
    explicit PaintScreenUi(GameWindow &game) : m_game(game) { }

    // The run is there and the page has slid into place.
    bool waitPainting()
    {
        return QTest::qWaitFor(
            [&] {
                QQuickItem *screen = m_game.item("paintScreen");
                return m_game.shows("paintBody") && run() && screen->mapToScene({0, 0}).x() == 0
                    && !run()->view().isAnimating();
            },
            10000);
    }
    PaintScreenState *state() const
    {
        QQuickItem *screen = m_game.item("paintScreen");
        return screen ? screen->findChild<PaintScreenState *>() : nullptr;
    }
    PaintRun *run() const
    {
        PaintScreenState *s = state();
        return s ? s->run() : nullptr;
    }
    PaintController &ctrl() const { return run()->controller(); }

    // The window point of the centre of cell (x, y).
    QPoint cell(int x, int y) const
    {
        QQuickItem *canvas = m_game.item("paintCanvas");
        const PointF at = run()->view().toScreen({x + 0.5, y + 0.5});
        return canvas->mapToScene(QPointF(at.x, at.y)).toPoint();
    }
    // A click on a cell; true once the run has changed. Clicks are spaced out so that two on
    // neighbouring cells never make a double tap (which zooms).
    bool click(int x, int y)
    {
        QTest::qWait(PaintGestureLayer::kDoubleTapMs + 50);
        const int revision = run()->revision();
        QTest::mouseClick(m_game.window(), Qt::LeftButton, Qt::NoModifier, cell(x, y));
        return QTest::qWaitFor([&] { return run()->revision() != revision; }, 3000);
    }
    void key(Qt::Key key) { QTest::keyClick(m_game.window(), key, Qt::NoModifier); }
    // Waits until the view is at rest after an animation.
    bool waitViewAtRest()
    {
        return QTest::qWaitFor([&] { return !run()->view().isAnimating(); }, 5000);
    }

private:
    GameWindow &m_game;
};

TEST(PaintScreenUiTest, PaintMistakesBucketFinderLeaveComeBackAndFinish)
{
    GameWindow game("/paint/" + kSmile, {"en-GB"}, {}, GameDelegate(), useFixtureContent);
    ASSERT_TRUE(game.window());
    PaintScreenUi ui(game);
    ASSERT_TRUE(ui.waitPainting());
    ASSERT_TRUE(ui.waitViewAtRest());
    QTest::qWait(50);

    // Colour 1 on a cell of colour 1.
    ui.key(Qt::Key_1);
    ASSERT_TRUE(ui.click(1, 0));
    EXPECT_EQ(ui.ctrl().cellsDone(), 1);
    EXPECT_GT(ui.ctrl().score(), 0);

    // Colour 1 on a cell of colour 2 is a mistake; the eraser (E) takes it away.
    ASSERT_TRUE(ui.click(1, 1));
    EXPECT_EQ(ui.ctrl().mistakes(), 1);
    EXPECT_EQ(ui.ctrl().wrongCells().size(), 1u);
    ui.key(Qt::Key_E);
    EXPECT_EQ(ui.ctrl().tool(), Tool::eraser);
    ASSERT_TRUE(ui.click(1, 1));
    EXPECT_TRUE(ui.ctrl().wrongCells().empty());
    game.click("paintToolBrush");
    EXPECT_EQ(ui.ctrl().tool(), Tool::brush);

    // The finder marks the nearest cell of colour 1 and zooms to it.
    game.click("paintToolFind");
    ASSERT_TRUE(ui.ctrl().finderCell().has_value());
    const int found = *ui.ctrl().finderCell();
    EXPECT_EQ(ui.ctrl().target()[static_cast<std::size_t>(found)], 0);
    EXPECT_FALSE(ui.ctrl().painted()[static_cast<std::size_t>(found)]);
    ASSERT_TRUE(ui.waitViewAtRest());
    game.keepShot("paint-finder");

    // A double click zooms in.
    const QPoint zoomAt = ui.cell(1, 0); // painted already: the clicks paint nothing
    QTest::qWait(PaintGestureLayer::kDoubleTapMs + 50);
    QTest::mouseClick(game.window(), Qt::LeftButton, Qt::NoModifier, zoomAt);
    QTest::mouseClick(game.window(), Qt::LeftButton, Qt::NoModifier, zoomAt, 50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.run()->view().scale() > ui.run()->view().fitScale() * 1.5; }));
    ASSERT_TRUE(ui.waitViewAtRest());

    // Leave by the back button and come back: score, time and view are restored.
    const std::int64_t score = ui.ctrl().score();
    const double scale = ui.run()->view().scale();
    const PointF offset = ui.run()->view().offset();
    QTest::qWait(300);
    const std::int64_t elapsed = ui.ctrl().elapsedMs();
    game.click("paintBack");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !game.item("paintScreen"); }, 5000));
    AppScope *scope = game.gate().scope();
    ASSERT_TRUE(scope);
    ASSERT_TRUE(scope->progress()->state().of(kSmile.toStdString()));
    // A copy: the record changes as the run comes back and saves again.
    const PictureProgress saved = *scope->progress()->state().of(kSmile.toStdString());
    EXPECT_EQ(saved.cellsDone, 1);
    EXPECT_EQ(saved.score, score);
    EXPECT_GE(saved.elapsedMs, elapsed);
    scope->router()->go("/paint/" + kSmile);
    // A tap on a tool while the page still slides in is taken, at the place where the tool is
    // seen at that moment.
    QQuickItem *navigator = game.item("rootNavigator");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QQuickItem *bucket = game.item("paintToolBucket");
        return ui.run() && bucket && bucket->mapToScene({0, 0}).x() < game.window()->width() - bucket->width();
    }));
    EXPECT_TRUE(navigator->property("busy").toBool()) << "the page has not finished sliding in";
    game.click("paintToolBucket");
    EXPECT_EQ(ui.ctrl().tool(), Tool::bucket);
    ASSERT_TRUE(ui.waitPainting());
    EXPECT_EQ(ui.ctrl().cellsDone(), 1);
    EXPECT_EQ(ui.ctrl().score(), score);
    EXPECT_GE(ui.ctrl().elapsedMs(), saved.elapsedMs);
    EXPECT_LT(ui.ctrl().elapsedMs(), saved.elapsedMs + 2000);
    EXPECT_DOUBLE_EQ(ui.run()->view().scale(), scale);
    EXPECT_NEAR(ui.run()->view().offset().x, offset.x, 1e-6);
    EXPECT_NEAR(ui.run()->view().offset().y, offset.y, 1e-6);

    // 0 fits the picture again; then the bucket runs out after three fills.
    ui.key(Qt::Key_0);
    ASSERT_TRUE(ui.waitViewAtRest());
    ASSERT_EQ(ui.ctrl().tool(), Tool::bucket);
    ASSERT_TRUE(ui.click(0, 2)); // every cell of colour 1 is connected
    ui.key(Qt::Key_2);
    const std::pair<int, int> fills[] = {{1, 1}, {3, 1}};
    for (const auto &[x, y] : fills) {
        if (ui.ctrl().tool() != Tool::bucket)
            game.click("paintToolBucket");
        ASSERT_TRUE(ui.click(x, y));
    }
    EXPECT_EQ(ui.ctrl().bucketsLeft(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !game.item("paintToolBucket")->property("available").toBool();
    }));
    EXPECT_EQ(game.item("paintToolBucketBadgeText")->property("text").toString(), "0");
    game.click("paintToolBucket");
    EXPECT_NE(ui.ctrl().tool(), Tool::bucket);
    game.keepShot("paint-bucket-empty");

    // The last cells by brush; the last one finishes and the complete screen replaces this one.
    ASSERT_EQ(ui.ctrl().tool(), Tool::brush);
    ASSERT_TRUE(ui.click(1, 3));
    ASSERT_TRUE(ui.click(2, 3));
    ASSERT_TRUE(ui.click(3, 3));
    ui.key(Qt::Key_1); // the bottom row of colour 1 is a region of its own
    ASSERT_TRUE(ui.click(1, 4));
    ASSERT_TRUE(ui.click(2, 4));
    EXPECT_FALSE(ui.ctrl().done());
    ASSERT_TRUE(ui.click(3, 4));
    ASSERT_TRUE(ui.ctrl().done());
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.shows("completeScreen"); }, 5000));
    EXPECT_EQ(scope->router()->location(), "/complete/" + kSmile);
    const PictureProgress *finished = scope->progress()->state().of(kSmile.toStdString());
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->timesFinished, 1);
    EXPECT_GE(finished->bestStars, 1);
    QTest::qWait(200);
    EXPECT_EQ(scope->progress()->state().of(kSmile.toStdString())->timesFinished, 1) << "recorded once";
}

// Whether a visible text of the window reads `text` (a tooltip shows in the window's overlay).
bool showsText(QQuickItem *item, const QString &text)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return false;
    if (item->property("text").toString() == text && item->inherits("QQuickText"))
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.begin(), children.end(), [&](QQuickItem *child) { return showsText(child, text); });
}

// On a desktop: the back button's tooltip under the mouse; Tab through the tools and chips with a
// focus ring and Space pressing them; the clock stopped while the print options are open.
TEST(PaintScreenUiTest, BackTooltipKeyboardToolsAndChipsAndNoClockWhilePrinting)
{
    GameWindow game("/paint/" + kSmile, {"en-GB"}, {}, GameDelegate(), useFixtureContent);
    ASSERT_TRUE(game.window());
    PaintScreenUi ui(game);
    ASSERT_TRUE(ui.waitPainting());
    ASSERT_TRUE(ui.waitViewAtRest());

    QTest::mouseMove(game.window(), game.centreOf("paintBack"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsText(game.window()->contentItem(), "Back to Library"); }, 3000))
        << "the back button's tooltip";
    QTest::mouseMove(game.window(), game.centreOf("paintCanvas"));

    // Tab reaches the bucket and the colour chips; each shows its ring; Space presses it.
    const auto tabTo = [&](const QString &name) {
        for (int i = 0; i < 40; ++i) {
            if (game.item(name)->hasActiveFocus())
                return true;
            QTest::keyClick(game.window(), Qt::Key_Tab);
        }
        return false;
    };
    ASSERT_TRUE(tabTo("paintToolBucket"));
    EXPECT_TRUE(game.shows("paintToolBucketFocusRing"));
    QTest::keyClick(game.window(), Qt::Key_Space);
    EXPECT_EQ(ui.ctrl().tool(), Tool::bucket);
    ASSERT_TRUE(tabTo("paletteChip2"));
    EXPECT_TRUE(game.shows("paletteChip2FocusRing"));
    EXPECT_FALSE(game.shows("paintToolBucketFocusRing"));
    QTest::keyClick(game.window(), Qt::Key_Space);
    EXPECT_EQ(ui.ctrl().selected(), 1);

    // A drag that starts on a chip and is held past the press delay scrolls, and selects nothing.
    const QPoint chip1 = game.centreOf("paletteChip1");
    QTest::mousePress(game.window(), Qt::LeftButton, Qt::NoModifier, chip1);
    QTest::qWait(200);
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(game.window(), chip1 + QPoint(10 * step, 0));
    QTest::mouseRelease(game.window(), Qt::LeftButton, Qt::NoModifier, chip1 + QPoint(60, 0));
    EXPECT_EQ(ui.ctrl().selected(), 1) << "the drag chose colour 1";
    // A plain click on it still selects it.
    QTest::qWait(400);
    game.click("paletteChip1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui.ctrl().selected() == 0; }, 2000));

    // The print options stop the run's clock until they close.
    game.click("paintToolPrint");
    ASSERT_TRUE(game.waitUntilShown("printCancel"));
    const qint64 opened = ui.ctrl().elapsedMs();
    QTest::qWait(600);
    EXPECT_EQ(ui.ctrl().elapsedMs(), opened) << "the clock ran behind the print options";
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.item("printCancel")->isEnabled(); }));
    game.click("printCancel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !game.shows("printCancel"); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui.ctrl().elapsedMs() > opened + 100; }, 3000))
        << "the clock runs again";
}

TEST(PaintScreenUiTest, ADamagedSavedRunShowsTheRestoreProblemAndStartAgainWorks)
{
    PictureProgress damaged;
    damaged.painted = std::vector<std::uint8_t>(25, 0);
    damaged.painted[1] = 1;
    damaged.wrong = std::vector<std::uint8_t>(25, 255);
    damaged.cellCount = 21;
    damaged.cellsDone = 1;
    damaged.score = 7;
    damaged.runId = "old-run";
    damaged.fingerprint = "not-this-picture"; // saved from another version of the picture
    ProgressState state;
    state.byId.push_back({kSmile.toStdString(), damaged});
    const std::string bytes = encodeStateFile(nlohmann::ordered_json {{"progress", toJson(state)}});
    auto writeState = [bytes](FakeHost &, const QString &dir) {
        QDir().mkpath(dir + "/cellora");
        QFile file(dir + "/cellora/state.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    };
    GameWindow game("/paint/" + kSmile, {"en-GB"}, writeState, GameDelegate(), useFixtureContent);
    ASSERT_TRUE(game.waitUntilShown("paintRestoreProblem"));
    EXPECT_FALSE(game.shows("paintBody"));
    game.keepShot("paint-restore-problem");
    AppScope *scope = game.gate().scope();
    ASSERT_TRUE(scope);
    const PictureProgress before = *scope->progress()->state().of(kSmile.toStdString());
    EXPECT_EQ(before.score, 7);

    // No shortcut works on this view: Escape, a digit, a tool letter and Fit change nothing.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_2, Qt::Key_E, Qt::Key_N, Qt::Key_0})
        QTest::keyClick(game.window(), key);
    QTest::qWait(300);
    ASSERT_EQ(scope->router()->page().toStdString(), "paint");
    EXPECT_TRUE(game.shows("paintRestoreProblem"));
    EXPECT_TRUE(scope->settings()->numbers());

    // "Start again": the fresh run shows and is saved from now on.
    QQuickItem *problem = game.item("paintRestoreProblem");
    ASSERT_TRUE(QMetaObject::invokeMethod(problem, "retry"));
    ASSERT_TRUE(game.waitUntilShown("paintBody"));
    PaintScreenUi ui(game);
    ASSERT_TRUE(ui.waitPainting());
    ASSERT_TRUE(ui.waitViewAtRest());
    ui.key(Qt::Key_1);
    ASSERT_TRUE(ui.click(2, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const PictureProgress *now = scope->progress()->state().of(kSmile.toStdString());
        return now && now->cellsDone == 1 && now->runId != before.runId && now->painted[2] == 1;
    }, 3000));
}

// A picture that takes for ever to come (its server takes the connection and never answers)
// keeps the spinner, with the way back beside it.
TEST(PaintScreenUiTest, AWaitingPictureShowsTheWayBackBesideTheSpinner)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const auto savedContent = [](FakeHost &, const QString &dir) {
        const nlohmann::ordered_json entry {{"id", "drip-01"}, {"title", "Dripping"}, {"category", "cute"},
                                            {"tags", nlohmann::ordered_json::array()}, {"width", 2},
                                            {"height", 1}, {"colours", 1}, {"cells", 2}, {"frames", 1},
                                            {"fps", 0}, {"animated", false}, {"par", 60}};
        const nlohmann::ordered_json saved {
            {"manifest", {{"version", 1}, {"batches", {{{"id", "2027-slow"}, {"count", 1}}}}}},
            {"batches", {{"2027-slow", {{"id", "2027-slow"}, {"count", 1}, {"pictures", {entry}}}}}}};
        QDir().mkpath(dir + "/cellora/content");
        QFile file(dir + "/cellora/content/catalogue.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(saved.dump()));
    };
    const quint16 port = silent.serverPort();
    GameWindow game("/paint/drip-01", {"en-GB"}, savedContent, GameDelegate(), [port](AppScope::Options &options) {
        useFixtureContent(options);
        options.content.contentBase = QStringLiteral("https://127.0.0.1:%1/api").arg(port);
    });
    ASSERT_TRUE(game.waitUntilShown("paintLoading"));
    ASSERT_TRUE(game.waitUntilShown("paintLoadingBack"));
    game.keepShot("paint-loading-back");
    game.click("paintLoadingBack");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !game.item("paintScreen"); }, 5000));
    EXPECT_EQ(game.gate().scope()->router()->location(), "/library");
}

// With an allowed endpoint and a stored yes, a painting session of real events posts the rows
// that its moments count, as soon as the painting is left.
// While the print sheet is open the keyboard is the sheet's: the digits and letters do not change
// the painting beneath, and Escape closes the sheet only; then the painting has the keys again.
TEST(PaintScreenUiTest, ThePrintSheetOwnsTheKeyboard)
{
    GameWindow game("/paint/" + kSmile, {"en-GB"}, {}, GameDelegate(), useFixtureContent);
    PaintScreenUi ui(game);
    ASSERT_TRUE(ui.waitPainting());
    AppScope *scope = game.gate().scope();
    const int selected = ui.ctrl().selected();
    const Tool tool = ui.ctrl().tool();
    const double scale = ui.run()->view().scale();

    game.click("paintToolPrint");
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.shows("printSheetTitle"); }, 10000));
    QTest::qWait(300); // risen into place
    for (Qt::Key key : {Qt::Key_2, Qt::Key_3, Qt::Key_E, Qt::Key_N, Qt::Key_S, Qt::Key_F, Qt::Key_0})
        ui.key(key);
    QTest::qWait(100);
    EXPECT_EQ(ui.ctrl().selected(), selected);
    EXPECT_EQ(ui.ctrl().tool(), tool);
    EXPECT_TRUE(scope->settings()->numbers());
    EXPECT_EQ(ui.run()->view().scale(), scale);
    EXPECT_TRUE(game.shows("printSheetTitle"));

    ui.key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !game.shows("printSheetTitle"); }, 5000));
    QTest::qWait(300);
    ASSERT_EQ(scope->router()->page().toStdString(), "paint") << "Escape left the painting under the sheet";
    EXPECT_TRUE(game.shows("paintBody"));
    ui.key(Qt::Key_E);
    EXPECT_EQ(ui.ctrl().tool(), Tool::eraser) << "the paint screen has the keys again";
    ui.key(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return scope->router()->page() != "paint"; }, 5000));
}

TEST(PaintScreenUiTest, APaintingSessionPostsItsCounts)
{
    using cellora::testing::CountsServer;
    using cellora::testing::TestCertificates;
    static const TestCertificates certificates;
    CountsServer server(certificates);
    QTemporaryDir analyticsDir;
    auto storeChoice = [&](FakeHost &host, const QString &) {
        host.answer("analyticsDirectory", analyticsDir.path());
        QFile choice(analyticsDir.filePath("choice-v1.json"));
        ASSERT_TRUE(choice.open(QIODevice::WriteOnly));
        choice.write(R"({"version":1,"consent":true,"day":"2026-12-14"})");
    };
    auto configure = [&](AppScope::Options &options) {
        useFixtureContent(options);
        options.analytics.endpoint = server.url();
        options.analytics.allowedEndpoints = {server.url().toStdString()};
        options.analytics.tls = certificates.clientConfiguration();
        options.analytics.today = [] { return std::string("2026-12-15"); };
        options.analytics.uploadEveryMs = 600000; // only leaving the painting posts here
    };
    GameWindow game("/library", {"en-GB"}, storeChoice, GameDelegate(), configure);
    ASSERT_TRUE(game.waitOpen());
    AppScope *scope = game.gate().scope();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scope->analytics()->enabled(); }, 5000));

    scope->router()->go("/paint/" + kSmile);
    PaintScreenUi ui(game);
    ASSERT_TRUE(ui.waitPainting());
    ASSERT_TRUE(ui.waitViewAtRest());
    ASSERT_TRUE(ui.click(1, 0)); // colour 1 is selected at the start
    game.click("paintToolBucket");
    ASSERT_EQ(ui.ctrl().tool(), Tool::bucket);

    // Print from the paint screen: the numbered page of this unfinished picture goes to the
    // host; counting pauses while the sheet is open and goes on after it closed.
    game.host().answer("printImage", true);
    game.click("paintToolPrint");
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.shows("printPreview"); }, 10000));
    EXPECT_FALSE(game.shows("printChipColour")) << "not finished before: no finished-picture page";
    QTest::qWait(300); // the sheet has risen into place
    game.click("printSend");
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.host().callCount("printImage") == 1; }, 10000));
    EXPECT_EQ(game.host().calls().constLast().args.value("filename").toString(),
              "Cellora-" + kSmile + "-numbered.png");
    ASSERT_TRUE(QTest::qWaitFor([&] { return game.item("printCancel")->isEnabled(); }, 5000));
    game.click("printCancel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !game.shows("printSheetTitle"); }, 5000));
    ui.key(Qt::Key_E);
    ASSERT_EQ(ui.ctrl().tool(), Tool::eraser) << "the paint screen has the keys again";

    game.click("paintBack");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().empty(); }, 5000));

    const PictureMeta *meta = scope->catalogue()->value()->find(kSmile.toStdString());
    ASSERT_TRUE(meta);
    const std::string activity = pictureActivity(meta->id, meta->category, meta->width, meta->height);
    const nlohmann::json body = nlohmann::json::parse(server.requests().front().body.toStdString());
    std::vector<std::string> rows;
    for (const auto &row : body["rows"])
        rows.push_back(row["activity"].get<std::string>() + " " + row["measure"].get<std::string>() + " "
                       + row["stage"].get<std::string>() + " " + row["control"].get<std::string>() + " "
                       + std::to_string(row["value"].get<long long>()));
    EXPECT_THAT(rows, ::testing::IsSupersetOf(std::vector<std::string> {
                          "app app_open none none 1",
                          "app return_next_day none none 1",
                          // the library again on coming back from the painting
                          "library area_open none none 2",
                          activity + " activity_open opened none 1",
                          activity + " activity_start started none 1",
                          activity + " first_action acted none 1",
                          activity + " control_use acted draw 1",
                          activity + " progress progressed none 1",
                          activity + " control_use progressed fill 1",
                          activity + " control_use progressed save 1", // print
                          activity + " control_use progressed erase 1", // counted again after it
                          activity + " control_use progressed back 1",
                          activity + " activity_leave progressed none 1",
                      }));

    // A picture that cannot load: the attempt counts its load error and is left with the
    // screen, although painting never started.
    // (one upload at a time: the first must have ended for the next leave to post)
    ASSERT_TRUE(QTest::qWaitFor([&] { return !game.item("paintScreen") && !scope->analytics()->uploading(); }, 5000));
    scope->router()->go("/paint/no-such-picture");
    ASSERT_TRUE(game.waitUntilShown("paintLoadProblem"));
    scope->router()->back();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 2; }, 5000));
    std::vector<std::string> failed;
    const nlohmann::json second = nlohmann::json::parse(server.requests().back().body.toStdString());
    for (const auto &row : second["rows"])
        failed.push_back(row["activity"].get<std::string>() + " " + row["measure"].get<std::string>() + " "
                         + row["stage"].get<std::string>());
    const std::string unknown = pictureActivity({}, {}, 0, 0);
    EXPECT_THAT(failed, ::testing::IsSupersetOf(std::vector<std::string> {
                            unknown + " activity_open opened", unknown + " load_error opened",
                            unknown + " activity_leave opened"}));
}

} // namespace
} // namespace cellora
