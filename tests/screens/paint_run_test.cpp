// The paint screen's decisions without pixels: which saved run is restored, what is saved when,
// the tools and keys, the background, the finish and leaving. Time is a manual clock.
#include "game/paint_controller.h"

#include "screens/paint_screen.h"

#include "../canvas/recording_haptics.h"
#include "../game/test_pictures.h"
#include "game/effects_controller.h"
#include "game/view_transform.h"
#include "state/app_storage.h"
#include "state/current_day.h"
#include "state/progress_store.h"
#include "state/settings_store.h"

#include <QSignalSpy>
#include <QTimeZone>
#include <QtTest/QTest>

#include <gmock/gmock.h>

namespace cellora {
namespace {

using cellora::testing::makePicture;
using cellora::testing::RecordingHaptics;

// The key of the one record these tests share in the progress store. It also appears written out
// in the expected path "/complete/cat-01", so the two must change together.
const std::string kId = "cat-01";

// The run's world: a storage in memory, the real stores, and hand-driven time.
class PaintRunTest : public ::testing::Test
{
protected:
    PaintRunTest()
        : m_storage(std::make_shared<AppStorage>(std::make_shared<MemoryStorageBackend>())),
          m_day([] { return QDateTime(QDate(2026, 3, 7), QTime(10, 0), QTimeZone::utc()); }),
          m_progress(*m_storage, m_day), m_settings(*m_storage), m_timers(m_clock)
    {
        // 4 colours, 8 cells: two of each colour.
        m_picture = makePicture({"0011", "2233"}, 4, 60);
    }

    // Wires a run to the fixture's own objects. The callbacks capture this, so a run must be gone
    // before the fixture is, and each one merely counts or remembers its call for the test to
    // check.
    PaintRun::Services services()
    {
        PaintRun::Services s;
        s.progress = &m_progress;
        s.settings = &m_settings;
        s.counts = &m_counts;
        s.haptics = &m_haptics;
        s.timers = &m_timers;
        s.clock = &m_clock;
        s.tickers = &m_tickers;
        // The question is stored, not answered, so a test decides when the answer comes and
        // whether the run still exists by then.
        s.dailyPicture = [this](std::function<void(std::optional<std::string>)> done) {
            m_dailyAnswer = std::move(done);
        };
        // The same date that m_day is given in the constructor, and the one the finish test
        // expects in dailyDoneOn.
        s.today = [] { return std::string("2026-03-07"); };
        s.archive = [this](const std::string &id) { m_archived.push_back(id); };
        s.refreshDay = [this] { ++m_dayRefreshes; };
        s.flushStorage = [this] { ++m_flushes; };
        s.go = [this](const QString &path) { m_went.push_back(path); };
        s.leave = [this] { ++m_leaves; };
        return s;
    }

    // Every call builds a new run over the same stores, so opening twice in a test stands for
    // leaving the picture and coming back. The layout belongs here because a saved view is applied
    // at the first layout, and the scale checks need one.
    std::unique_ptr<PaintRun> open()
    {
        auto run = std::make_unique<PaintRun>(kId, m_picture, services());
        run->layoutCanvas(300, 200);
        return run;
    }

    // Two seconds of frames: every view animation has come to rest.
    void settle()
    {
        // 120 frames of 1/60 s. Only the tickers move: m_clock and m_timers stand still, so
        // settling neither adds painting time nor sets off a delayed save.
        for (int frame = 0; frame < 120; ++frame)
            m_tickers.frame(1.0 / 60);
    }

    // Null until something has been stored for kId. Tests that compare the record before and after
    // a step copy it first, because later saves change what the store holds.
    const PictureProgress *record() const { return m_progress.state().of(kId); }

    // Paints cell (x, y) with its own colour.
    static void paint(PaintRun &run, int x, int y)
    {
        PaintController &ctrl = run.controller();
        // Cells are stored row by row: in the 4-wide picture (1, 1) is index 1 * 4 + 1 = 5, which
        // has colour 2. No stroke end follows, so a test that wants the cell stored at once calls
        // saveNow itself.
        ctrl.select(ctrl.target()[static_cast<std::size_t>(y * ctrl.width() + x)]);
        ctrl.strokeStart(x, y);
    }

    // The order of these members matters, since they are initialised in it: the stores take a
    // reference to *m_storage, m_progress also uses m_day, and m_timers uses m_clock. Each must
    // come after what it is built from.
    std::shared_ptr<AppStorage> m_storage;
    CurrentDay m_day;
    ProgressStore m_progress;
    SettingsStore m_settings;
    GameplayCounters m_counts;
    RecordingHaptics m_haptics;
    ManualClock m_clock {1000};
    ManualTimerSource m_timers;
    ManualTickerSource m_tickers;
    std::shared_ptr<const PixPicture> m_picture;
    // Empty until a run asks for the daily picture, so testing it for truth shows that the finish
    // got as far as asking.
    std::function<void(std::optional<std::string>)> m_dailyAnswer;
    std::vector<std::string> m_archived;
    std::vector<QString> m_went;
    int m_dayRefreshes = 0;
    int m_flushes = 0;
    int m_leaves = 0;
};

TEST_F(PaintRunTest, OpeningRestoresOnlyARunInProgress)
{
    // A run in progress with a view of its own.
    {
        auto run = open();
        paint(*run, 0, 0);
        paint(*run, 1, 0);
        run->view().zoomToCell({1, 1}, 150);
        settle();
        // The zoom has to be clearly away from the fitted scale, or the check on the restored view
        // below would also pass for a run that had ignored it.
        ASSERT_GT(run->view().scale(), run->view().fitScale() + 1);
        // Stores the run right away. The delayed save would never come, as nothing here advances
        // m_timers.
        run->saveNow();
    }
    ASSERT_EQ(record()->cellsDone, 2);
    const double savedScale = *record()->viewScale;
    const std::string runId = *record()->runId;
    {
        auto run = open();
        EXPECT_EQ(run->controller().cellsDone(), 2);
        EXPECT_EQ(run->controller().runId(), runId);
        EXPECT_DOUBLE_EQ(run->view().scale(), savedScale) << "the saved view applies at the first layout";
        EXPECT_FALSE(run->restoreProblem());
    }

    // Finished and untouched records both start afresh, with three buckets and the fitted view.
    struct Case
    {
        const char *name;
        std::function<void(PictureProgress &)> change;
    };
    // The finished case has one bucket left, so finding three after opening can only come from a
    // fresh run. The untouched case already has three, and there the new run id and the fitted
    // view tell the difference.
    const Case cases[] = {
        {"finished", [](PictureProgress &p) { p.painted.assign(8, 1), p.cellsDone = 8, p.bucketsLeft = 1; }},
        {"untouched", [](PictureProgress &p) { p.painted.assign(8, 0), p.cellsDone = 0, p.mistakes = 0,
                                                   p.elapsedMs = 0, p.bucketsLeft = 3; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PictureProgress stored = *record();
        // Put a saved zoom in the record on purpose: the fitted scale after opening then shows
        // that the view was ignored, not that there was none.
        stored.viewScale = savedScale;
        c.change(stored);
        m_progress.save(kId, stored);
        auto run = open();
        EXPECT_EQ(run->controller().cellsDone(), 0);
        EXPECT_EQ(run->controller().bucketsLeft(), 3);
        EXPECT_NE(run->controller().runId(), runId);
        EXPECT_DOUBLE_EQ(run->view().scale(), run->view().fitScale());
    }
}

TEST_F(PaintRunTest, SavesAtMostEveryOneAndAHalfSecondsWhilePaintingPlusEveryStrokeEnd)
{
    auto run = open();
    QSignalSpy saves(&m_progress, &ProgressStore::changed);
    // One change every 100 ms for 3 s: the first starts a 1.5 s wait that the rest ride on.
    for (int step = 0; step < 30; ++step) {
        // Paints at steps 0, 5, 10, 15, 20 and 25, which are the four cells of the top row and
        // then (0, 1) and (1, 1): six cells. The steps between only change the colour.
        if (step % 5 == 0)
            paint(*run, (step / 5) % 4, step / 20);
        else
            run->controller().select(step % 4);
        m_timers.advance(100);
    }
    // The change at 0 ms starts the first wait, which ends at 1500 ms. The change at step 15, also
    // at 1500 ms but after that save, starts the second, which ends with the last advance at 3000
    // ms.
    EXPECT_EQ(saves.count(), 2) << "saved at 1.5 s and 3 s, not on every change";
    EXPECT_EQ(record()->cellsDone, 6);

    paint(*run, 2, 1);
    run->saveNow(); // a stroke ends
    EXPECT_EQ(saves.count(), 3);
    EXPECT_EQ(record()->cellsDone, 7);
    ASSERT_TRUE(run->savePending()) << "the change's own delayed save still comes";
    m_timers.advance(1500);
    EXPECT_EQ(saves.count(), 4);
    m_timers.advance(5000);
    EXPECT_EQ(m_timers.pendingCount(), 0) << "no change, no save";
}

TEST_F(PaintRunTest, AnUnreadableSavedRunIsKeptUntilStartAgain)
{
    PictureProgress damaged;
    // One painted cell and a matching cellsDone make this a run in progress. A finished or
    // untouched record would just start afresh and never reach the restore problem.
    damaged.painted = {1, 0, 0, 0, 0, 0, 0, 0};
    damaged.wrong.assign(8, 255);
    damaged.cellCount = 8;
    damaged.cellsDone = 1;
    damaged.fingerprint = "0000000000000000";
    damaged.runId = "old-run";
    m_progress.save(kId, damaged);
    const PictureProgress stored = *record();
    {
        auto run = open();
        ASSERT_TRUE(run->restoreProblem());
        EXPECT_FALSE(run->key(Qt::Key_2)) << "no shortcuts on the restore problem";
        // From here to the end of the block the run gets every occasion to save: a change, a
        // stroke end, the delayed save's time, the background and finally its destruction.
        paint(*run, 0, 0);
        run->saveNow();
        m_timers.advance(2000);
        run->lifecycle(false);
    }
    // A run that is destroyed hands its state to the store one task later. Without this turn of
    // the event loop the comparison would come too early to notice such a save.
    QTest::qWait(0);
    EXPECT_EQ(*record(), stored) << "going back without Start again leaves the record as it was";

    auto run = open();
    ASSERT_TRUE(run->restoreProblem());
    run->startAgain();
    EXPECT_FALSE(run->restoreProblem());
    // No timer has been advanced since startAgain, so the reset is stored at once and not by the
    // delayed save.
    EXPECT_EQ(record()->cellsDone, 0) << "Start again resets the stored run";
    paint(*run, 3, 1);
    run->saveNow();
    EXPECT_EQ(record()->cellsDone, 1);
    EXPECT_EQ(record()->runId, run->controller().runId());
}

TEST_F(PaintRunTest, TheBackgroundPausesTheTimerSavesAndFlushes)
{
    auto run = open();
    paint(*run, 0, 0);
    m_clock.advance(4000);
    run->lifecycle(false);
    EXPECT_EQ(run->controller().elapsedMs(), 4000);
    EXPECT_EQ(record()->elapsedMs, 4000);
    EXPECT_EQ(m_flushes, 1);

    m_clock.advance(60000);
    // The 60 seconds away are left out for good: after the return, 500 ms more give 4000 + 500 =
    // 4500.
    EXPECT_EQ(run->controller().elapsedMs(), 4000) << "no time passes in the background";
    run->lifecycle(true);
    EXPECT_EQ(m_dayRefreshes, 1);
    m_clock.advance(500);
    EXPECT_EQ(run->controller().elapsedMs(), 4500);

    // After the finish, coming back leaves the timer stopped.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            paint(*run, x, y);
    ASSERT_TRUE(run->done());
    const std::int64_t final = run->controller().elapsedMs();
    run->lifecycle(false);
    run->lifecycle(true);
    m_clock.advance(1000);
    EXPECT_EQ(run->controller().elapsedMs(), final);
}

TEST_F(PaintRunTest, ToolButtonsAndKeys)
{
    auto run = open();
    PaintController &ctrl = run->controller();

    // Bucket and eraser toggle back to the brush with a click each; the brush stays.
    run->tap(PaintRun::Bucket);
    EXPECT_TRUE(run->isActive(PaintRun::Bucket));
    EXPECT_FALSE(run->isActive(PaintRun::Brush));
    run->tap(PaintRun::Bucket);
    EXPECT_TRUE(run->isActive(PaintRun::Brush));
    run->tap(PaintRun::Eraser);
    EXPECT_EQ(ctrl.tool(), Tool::eraser);
    EXPECT_TRUE(run->key(Qt::Key_B));
    EXPECT_EQ(ctrl.tool(), Tool::brush);
    EXPECT_TRUE(run->key(Qt::Key_E));
    EXPECT_TRUE(run->key(Qt::Key_E));
    EXPECT_EQ(ctrl.tool(), Tool::brush);
    // One click for each of the three taps. The B and E keys change the tool without any.
    EXPECT_EQ(m_haptics.selection, 3);

    // Three fills use the buckets up; then the button does nothing.
    for (int fill = 0; fill < 3; ++fill) {
        ASSERT_TRUE(run->isEnabled(PaintRun::Bucket));
        // Tapping the bucket while it is active would switch back to the brush, so it is tapped
        // only when another tool is selected.
        if (ctrl.tool() != Tool::bucket)
            run->tap(PaintRun::Bucket);
        ctrl.select(fill);
        // Gives (0, 0), (2, 0) and (0, 1), which are cells of colours 0, 1 and 2, matching the
        // colour selected just before.
        ctrl.strokeStart(2 * (fill % 2), fill / 2);
    }
    EXPECT_EQ(ctrl.bucketsLeft(), 0);
    EXPECT_FALSE(run->isEnabled(PaintRun::Bucket));
    const int clicks = m_haptics.selection;
    run->tap(PaintRun::Bucket);
    EXPECT_NE(ctrl.tool(), Tool::bucket);
    EXPECT_EQ(m_haptics.selection, clicks);

    // Digits select the palette entries that exist, and only those.
    EXPECT_TRUE(run->key(Qt::Key_4));
    EXPECT_EQ(ctrl.selected(), 3);
    run->key(Qt::Key_5);
    EXPECT_EQ(ctrl.selected(), 3) << "a 4-colour picture has no colour 5";

    // The settings' switches, by button and by key.
    const bool numbers = m_settings.numbers();
    const bool sparkle = m_settings.sparkle();
    run->tap(PaintRun::Numbers);
    EXPECT_EQ(m_settings.numbers(), !numbers);
    EXPECT_EQ(run->isActive(PaintRun::Numbers), !numbers);
    run->key(Qt::Key_N);
    run->key(Qt::Key_S);
    EXPECT_EQ(m_settings.numbers(), numbers);
    EXPECT_EQ(m_settings.sparkle(), !sparkle);
    EXPECT_EQ(run->effects().sparkle(), !sparkle);

    // Fit by button and by 0.
    run->view().zoomToCell({0.5, 0.5}, 150);
    settle();
    ASSERT_GT(run->view().scale(), run->view().fitScale());
    run->key(Qt::Key_0);
    settle();
    EXPECT_DOUBLE_EQ(run->view().scale(), run->view().fitScale());
    EXPECT_FALSE(run->key(Qt::Key_Q));

    // Escape goes back, saving first.
    paint(*run, 2, 1);
    run->key(Qt::Key_Escape);
    EXPECT_EQ(m_leaves, 1);
    EXPECT_EQ(record()->cellsDone, ctrl.cellsDone());
}

TEST_F(PaintRunTest, FindZoomsToTheNearestCellOfTheSelectedColour)
{
    // A small canvas: the fitted scale is below 22, so the finder zooms to 30.
    auto run = std::make_unique<PaintRun>(kId, m_picture, services());
    // Laid out here and not through open(), whose 300 by 200 canvas is larger.
    run->layoutCanvas(100, 60);
    ASSERT_LT(run->view().scale(), 22);
    paint(*run, 2, 0);
    run->controller().select(1);
    run->tap(PaintRun::Find);
    // Index 3 is (3, 0). The colour is index 1, called colour 2 in the message because the palette
    // is counted from one for the player.
    ASSERT_EQ(run->controller().finderCell(), 3) << "the other cell of colour 2";
    EXPECT_EQ(m_haptics.light, 1);
    settle();
    EXPECT_DOUBLE_EQ(run->view().scale(), 30);

    // Nothing left of the colour: nothing happens.
    paint(*run, 3, 0);
    run->controller().select(1);
    run->tap(PaintRun::Find);
    EXPECT_EQ(m_haptics.light, 1);
}

TEST_F(PaintRunTest, TheLastCellRecordsTheFinishOnceAndMovesOnAfterOneAndAHalfSeconds)
{
    auto run = open();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            paint(*run, x, y);
    ASSERT_TRUE(run->done());
    EXPECT_EQ(m_haptics.heavy, 1);
    // The change made by the last cell leaves no delayed save waiting, so none can come between
    // the finish and its record.
    EXPECT_FALSE(run->savePending());
    ASSERT_TRUE(m_dailyAnswer) << "the finish waits for today's daily picture";
    // The record may not exist at all yet, since neither a timer nor saveNow has stored anything.
    EXPECT_EQ(record() ? record()->timesFinished : 0, 0);

    m_dailyAnswer(kId);
    EXPECT_EQ(record()->timesFinished, 1);
    EXPECT_EQ(m_progress.state().dailyDoneOn, "2026-03-07") << "recorded as today's daily picture";
    EXPECT_EQ(m_archived, std::vector<std::string> {kId});
    m_timers.advance(1499);
    EXPECT_TRUE(m_went.empty());
    m_timers.advance(1);
    EXPECT_EQ(m_went, std::vector<QString> {"/complete/cat-01"});

    // Later changes neither record again nor save over the finished record.
    const PictureProgress finishedRecord = *record();
    run->controller().select(1);
    run->saveNow();
    run->lifecycle(false);
    EXPECT_EQ(*record(), finishedRecord);
    EXPECT_EQ(m_archived.size(), 1u);
}

TEST_F(PaintRunTest, ARunLeftBeforeTheDailyAnswerRecordsNothing)
{
    auto run = open();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            paint(*run, x, y);
    ASSERT_TRUE(m_dailyAnswer);
    run.reset();
    // The fixture still holds the callback although its run is gone, so answering must not reach
    // into the destroyed run.
    m_dailyAnswer(std::nullopt);
    QTest::qWait(0);
    EXPECT_TRUE(m_archived.empty());
    EXPECT_TRUE(m_went.empty());
    EXPECT_EQ(record() ? record()->timesFinished : 0, 0);
}

TEST_F(PaintRunTest, LeavingHandsTheRunToTheStoreOneTaskLater)
{
    auto run = open();
    paint(*run, 0, 0);
    // Time passes after the last change, so the 700 ms expected below show that the state is taken
    // when the run is destroyed, not when the cell was painted.
    m_clock.advance(700);
    run.reset();
    EXPECT_EQ(record(), nullptr) << "taken now, stored one task later";
    QTest::qWait(0);
    ASSERT_NE(record(), nullptr);
    EXPECT_EQ(record()->cellsDone, 1);
    EXPECT_EQ(record()->elapsedMs, 700);
}

} // namespace
} // namespace cellora
