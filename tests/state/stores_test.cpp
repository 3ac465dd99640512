/*
 * Checks the day clock and the settings and progress stores on top of the shared storage. A
 * hand-moved time feeds the clock, whose change of day makes the progress store roll its daily
 * counters over. Store changes go into named sections of the storage, which counts them in a
 * revision and writes them out; tests wait for flush before looking at written bytes. Much of the
 * checking is about when nothing may be written: on construction, on a repeated finish, on a new
 * day, and when the stored section cannot be read.
 */
#include "state/app_storage.h"
#include "state/current_day.h"
#include "state/progress_store.h"
#include "state/settings_store.h"

#include "../platform/await_future.h"
#include "common/errors.h"
#include "counting_backend.h"
#include "dir_snapshot.h"
#include "state/state_file.h"
#include "state_test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <functional>

#include <gmock/gmock.h>

namespace cellora {
namespace {

using Json = nlohmann::ordered_json;
using cellora::testing::await;

const QTimeZone kUtc = QTimeZone::utc();

QDateTime at(int y, int m, int d, int h, int min, int s, int ms, const QTimeZone &zone = kUtc)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), zone);
}

// A time source that tests move by hand.
struct ManualTime
{
    // Moving this does not notify the clock. It sees the new time only when its timer fires or
    // refresh is called.
    QDateTime now;
    CurrentDay::TimeSource source()
    {
        // The returned function keeps a pointer to this object, so the object must outlive the
        // clock using it and must not be moved.
        return [this] { return now; };
    }
};

// A two-cell picture with the first cellsDone cells painted: 0 gives {0, 0}, 1 gives {1, 0}, and 2
// gives {1, 1}, which is complete. Calls that leave out runId all describe the same run.
PictureProgress run(std::int64_t cellsDone, const char *runId = "run-1")
{
    PictureProgress p;
    p.cellCount = 2;
    p.cellsDone = cellsDone;
    p.painted = {static_cast<std::uint8_t>(cellsDone >= 1), static_cast<std::uint8_t>(cellsDone >= 2)};
    p.wrong = {255, 255};
    p.elapsedMs = 1000;
    p.score = 40;
    p.runId = runId;
    return p;
}

TEST(CurrentDayTest, TimerWaitsUntilFiftyMillisecondsAfterTheNextLocalMidnight)
{
    const QTimeZone berlin("Europe/Berlin");
    const QTimeZone santiago("America/Santiago");
    ASSERT_TRUE(berlin.isValid());
    ASSERT_TRUE(santiago.isValid());
    const qint64 hour = 3600 * 1000;
    const struct
    {
        const char *name;
        QDateTime now;
        // Real milliseconds to the next day plus the 50 ms margin: at 23:59:59.000 that is 1000 +
        // 50 = 1050. Days with a clock change show that the wait cannot be taken from wall-clock
        // hours alone.
        qint64 expected;
    } cases[] = {
        {"last second", at(2026, 3, 7, 23, 59, 59, 0), 1050},
        {"midnight itself", at(2026, 3, 7, 0, 0, 0, 0), 24 * hour + 50},
        {"noon", at(2026, 3, 7, 12, 0, 0, 0), 12 * hour + 50},
        {"year end", at(2026, 12, 31, 23, 0, 0, 0), hour + 50},
        {"23-hour day", at(2026, 3, 29, 0, 0, 0, 0, berlin), 23 * hour + 50},
        {"25-hour day", at(2026, 10, 25, 0, 0, 0, 0, berlin), 25 * hour + 50},
        // Clocks go from 24:00 to 01:00 here: the new day starts one real hour later.
        {"midnight skipped", at(2024, 9, 7, 23, 0, 0, 0, santiago), hour + 50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CurrentDay::msUntilNextDay(c.now), c.expected);
    }
}

TEST(CurrentDayTest, MovesOnAtMidnightAndOnRefresh)
{
    ManualTime time {at(2026, 3, 7, 23, 59, 59, 900)};
    CurrentDay day(time.source());
    QSignalSpy changes(&day, &CurrentDay::changed);
    EXPECT_EQ(day.key(), "2026-03-07");
    EXPECT_TRUE(day.timer().isActive());
    // 100 ms remain until midnight, plus the 50 ms margin.
    EXPECT_EQ(day.timer().interval(), 150);

    // The armed timer itself moves the day on.
    time.now = at(2026, 3, 8, 0, 0, 0, 50);
    // Runs the event loop until the real timer fires after about 150 ms. The manual time had to be
    // moved first, because the clock reads it at that moment.
    ASSERT_TRUE(changes.wait(2000));
    EXPECT_EQ(day.key(), "2026-03-08");
    // It is already 50 ms past midnight, so the margin cancels out and exactly 24 hours are left.
    EXPECT_EQ(day.timer().interval(), 24 * 3600 * 1000);

    // Back in the foreground on the same day: nothing changes.
    time.now = at(2026, 3, 8, 9, 0, 0, 0);
    day.refresh();
    EXPECT_EQ(changes.count(), 1);
    // ...and days later: one change to the new day.
    time.now = at(2026, 3, 11, 9, 0, 0, 0);
    day.refresh();
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(day.key(), "2026-03-11");
    // A refresh also arms the timer again: from 09:00 there are 15 hours to midnight, plus the
    // margin.
    EXPECT_EQ(day.timer().interval(), 15 * 3600 * 1000 + 50);
}

// Declaration order matters here: the storage is built from the backend and the clock from the
// manual time. Destruction runs in reverse, so the clock goes before the time it reads.
class StoresTest : public ::testing::Test
{
protected:
    std::shared_ptr<test::CountingBackend> m_backend = std::make_shared<test::CountingBackend>();
    AppStorage m_storage {m_backend};
    ManualTime m_time {at(2026, 3, 7, 10, 0, 0, 0)};
    CurrentDay m_day {m_time.source()};
};

TEST_F(StoresTest, SettingsStartAtDefaultsAndEveryChangeWritesTheWholeSection)
{
    SettingsStore settings(m_storage);
    EXPECT_EQ(settings.settings(), Settings {});
    await(m_storage.flush());
    // Merely creating the store must not save the defaults.
    EXPECT_TRUE(m_backend->writes().empty());

    QSignalSpy changes(&settings, &SettingsStore::changed);
    settings.toggleSparkle();
    EXPECT_FALSE(settings.sparkle());
    settings.toggleSparkle();
    EXPECT_TRUE(settings.sparkle());
    // Two toggles end at the starting value but still count as two changes, so each one is passed
    // on to the storage.
    EXPECT_EQ(m_storage.revision(), 2);
    settings.toggleNumbers();
    settings.setLanguage("de");
    EXPECT_EQ(m_storage.section("settings"),
              Json({{"sparkle", true}, {"numbers", false}, {"language", "de"}}));
    // Clearing the language stores an explicit null; the key stays in the section.
    settings.setLanguage(std::nullopt);
    EXPECT_EQ(m_storage.section("settings"),
              Json({{"sparkle", true}, {"numbers", false}, {"language", nullptr}}));
    // Two sparkle toggles, one numbers toggle and two language changes.
    EXPECT_EQ(changes.count(), 5);

    // A new store reads back what the old one wrote.
    settings.setLanguageText("fr");
    SettingsStore reread(m_storage);
    EXPECT_EQ(reread.settings(), settings.settings());
}

TEST_F(StoresTest, ProgressChangesReachTheFileAndRulesThatChangeNothingWriteNothing)
{
    QTemporaryDir dir;
    auto storage = await(AppStorage::open(std::make_shared<FileStorageBackend>(dir.path())));
    ProgressStore store(*storage, m_day);
    ProgressState initial;
    initial.countDate = "2026-03-07";
    EXPECT_EQ(store.state(), initial);
    EXPECT_EQ(storage->revision(), 0);

    store.save("cat", run(1));
    // The file is read directly below, so the pending write has to finish first.
    await(store.flush());
    const QByteArray file = test::readAll(dir.path() + "/state.json");
    const Json sections = decodeStateFile(file.toStdString());
    EXPECT_EQ(progressStateFromJson(sections["progress"]), store.state());
    ASSERT_NE(store.state().of("cat"), nullptr);

    const qint64 revision = storage->revision();
    store.resetForReplay("unknown");
    // run(1) has one of its two cells painted, so it is refused before anything reaches the
    // storage.
    EXPECT_EQ(
        test::thrownMessage<ArgumentError>([&] { store.recordFinish("cat", run(1), false, 2, m_day.key()); }),
        "Only complete pictures can be recorded");
    EXPECT_EQ(storage->revision(), revision);

    // Accepted because both cells are painted. It uses the run id "run-1", which the next call
    // repeats to show that a run is counted once.
    store.recordFinish("cat", run(2), false, 2, m_day.key());
    EXPECT_EQ(storage->revision(), revision + 1);
    store.recordFinish("cat", run(2), false, 3, m_day.key()); // the same run again
    EXPECT_EQ(storage->revision(), revision + 1);
    EXPECT_EQ(store.state().of("cat")->timesFinished, 1);
    EXPECT_EQ(store.state().paintedToday, 1);
}

// A save re-encodes only the record it changes; the file must still hold, byte for byte, what
// encoding the whole state gives.
TEST_F(StoresTest, EverySaveWritesExactlyTheBytesOfTheWholeStateEncoded)
{
    QTemporaryDir dir;
    auto storage = await(AppStorage::open(std::make_shared<FileStorageBackend>(dir.path())));
    ProgressStore store(*storage, m_day);
    const auto expectWholeState = [&](const char *step) {
        SCOPED_TRACE(step);
        // Without this wait the file could still hold the bytes of an earlier step.
        await(store.flush());
        Json sections = storage->sections();
        // Dumping and parsing again gives the state in the form it has after being read from text,
        // independent of any cached encoding.
        const Json progress = Json::parse(toJson(store.state()).dump());
        EXPECT_EQ(storage->section("progress"), progress);
        sections["progress"] = progress;
        // Comparing text and not just values also catches a wrong record order or a stale piece of
        // a kept encoding.
        EXPECT_EQ(test::readAll(dir.path() + "/state.json").toStdString(), encodeStateFile(sections));
    };
    store.save("cat", run(1));
    expectWholeState("first record");
    store.save("owl", run(1, "run-2"));
    store.save("fox", run(0, "run-3"));
    expectWholeState("three records");
    store.save("cat", run(2)); // changed and moved last
    expectWholeState("a record saved again");
    store.recordFinish("owl", run(2, "run-2"), false, 3, m_day.key());
    expectWholeState("a finish");
    store.resetForReplay("fox");
    expectWholeState("a replay");
    // The clock jumps from 7 to 9 March, so the refresh below is a real day change.
    m_time.now = at(2026, 3, 9, 10, 0, 0, 0);
    m_day.refresh(); // read back from the storage, the kept encodings dropped
    store.save("owl", run(1, "run-4"));
    expectWholeState("a save on a new day");
}

TEST_F(StoresTest, NewDayRollsTheDailyCountersOverWithoutWriting)
{
    ProgressStore store(m_storage, m_day);
    store.recordFinish("daily", run(2), true, 3, m_day.key());
    EXPECT_EQ(store.state().paintedToday, 1);
    EXPECT_EQ(store.state().streak, 1);
    const qint64 revision = m_storage.revision();

    QSignalSpy changes(&store, &ProgressStore::changed);
    m_time.now = at(2026, 3, 8, 0, 0, 0, 60);
    m_day.refresh();
    // One signal for the rollover, even though several fields change with it.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(store.state().paintedToday, 0);
    EXPECT_EQ(store.state().streak, 1); // yesterday's daily still counts
    EXPECT_EQ(store.state().countDate, "2026-03-08");
    // Only the daily figures roll over; what is recorded per picture stays.
    EXPECT_EQ(store.state().of("daily")->timesFinished, 1);

    m_time.now = at(2026, 3, 10, 8, 0, 0, 0);
    m_day.refresh();
    // The last daily was on 7 March, and on 10 March neither today nor yesterday has one, so the
    // streak ends while the longest streak is kept.
    EXPECT_EQ(store.state().streak, 0);
    EXPECT_EQ(store.state().longestStreak, 1);
    // The rollover stays in memory. It can be worked out again from the stored section, so a new
    // day alone causes no save.
    EXPECT_EQ(m_storage.revision(), revision);
}

TEST_F(StoresTest, UnreadableProgressSectionMakesTheValueAnErrorThatNeverWrites)
{
    // A number stands where the records by id belong, which is valid JSON but not a readable
    // progress state.
    const Json unreadable = {{"byId", 5}};
    m_storage.update("progress", unreadable);
    await(m_storage.flush());
    // Counted after the flush, so that planting the bad section is not mistaken for a write by the
    // store.
    const std::size_t writes = m_backend->writes().size();
    const qint64 revision = m_storage.revision();

    ProgressStore store(m_storage, m_day);
    EXPECT_TRUE(store.hasError());
    EXPECT_FALSE(store.error().isEmpty());

    // Every write would put an almost empty state over the stored section: all are refused.
    const std::function<void()> writesOfTheStore[] = {
        [&] { store.save("cat", run(1)); },
        [&] { store.recordFinish("cat", run(2), true, 3, m_day.key()); },
        [&] { store.resetForReplay("cat"); },
    };
    for (const auto &write : writesOfTheStore)
        EXPECT_EQ(test::thrownMessage<StateError>(write), "Saved progress could not be read");
    EXPECT_TRUE(store.hasError());

    // A new day recomputes from the stored section, which is still unreadable and untouched.
    m_time.now = at(2026, 3, 8, 9, 0, 0, 0);
    m_day.refresh();
    EXPECT_TRUE(store.hasError());
    EXPECT_THROW(store.save("cat", run(1)), StateError);

    // Lets any write that slipped through finish, so the counts below would reveal it.
    await(store.flush());
    EXPECT_EQ(m_storage.revision(), revision);
    EXPECT_EQ(m_backend->writes().size(), writes);
    EXPECT_EQ(m_storage.section("progress"), unreadable);
}

} // namespace
} // namespace cellora
