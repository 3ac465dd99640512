/*
 * Exercises saving and opening of the state file from both ends. The first group runs AppStorage
 * over a backend that records its writes and can be told to fail or to hold them, which makes the
 * order and number of writes visible. The second opens real temporary folders seeded with good,
 * damaged, missing or odd files, then compares the folder before and after. The rest cover the
 * last save before quitting and opening through a host that names the data directory. Updates
 * change memory at once and writes follow from the event loop, so a test must await a flush or let
 * the loop run before it looks at the result.
 */
#include "state/app_storage.h"
#include "common/run_on.h"

#include "../platform/await_future.h"
#include "../platform/fake_host.h"
#include "common/errors.h"
#include "counting_backend.h"
#include "dir_snapshot.h"
#include "unwritable_folder.h"
#include "state/state_file.h"
#include "state_test_support.h"

#include <QProcess>
#include <QSignalSpy>
#include <QEventLoop>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <cmath>
#include <functional>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace cellora {
namespace {

using Json = nlohmann::ordered_json;
using cellora::testing::await;
using test::readAll;
using test::snapshot;
using test::writeAll;

// Reads written bytes back through decodeStateFile, so tests compare sections and not exact text.
// The view only borrows the bytes, and its explicit size lets zero bytes and empty input through
// unchanged.
Json sectionsOfWrite(const QByteArray &bytes)
{
    return decodeStateFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// Lets queued write steps and their continuations run.
void settle()
{
    // For cases with no future to await, above all those expecting that nothing happens. Such a
    // check only covers these 50 ms.
    QTest::qWait(50);
}

class AppStorageChainTest : public ::testing::Test
{
protected:
    // Steps start and continue from the event loop, so it keeps running while we wait.
    bool writeEntered()
    {
        // Returns false after five seconds instead of hanging, so callers assert on it before they
        // release the write.
        return QTest::qWaitFor([&] { return m_backend->waitUntilWriteEntered(0); }, 5000);
    }

    // Must stay declared before m_storage, which is constructed from it. The test keeps its own
    // reference so it can steer the backend and inspect the writes.
    std::shared_ptr<test::CountingBackend> m_backend = std::make_shared<test::CountingBackend>();
    AppStorage m_storage {m_backend};
};

TEST_F(AppStorageChainTest, BurstOfUpdatesWritesOnceWithTheLastState)
{
    // The loop never returns to the event loop, so no write step can start between updates. Ten
    // updates therefore give revision 10 but a single write holding n = 10.
    for (int i = 1; i <= 10; ++i)
        m_storage.update("progress-like", {{"n", i}});
    EXPECT_EQ(m_storage.revision(), 10);
    await(m_storage.flush());

    ASSERT_EQ(m_backend->writes().size(), 1u);
    EXPECT_EQ(sectionsOfWrite(m_backend->writes()[0]), Json({{"progress-like", {{"n", 10}}}}));
    // The saved revision jumps straight from 0 to 10, because one write covers every update made
    // before it read the sections.
    EXPECT_EQ(m_storage.savedRevision(), 10);
}

TEST_F(AppStorageChainTest, FlushWithNothingChangedWritesNothingAndCompletes)
{
    // Nothing was updated yet, so the flush has no write to wait for, but its future must still
    // finish or callers would hang.
    const QFuture<void> done = m_storage.flush();
    EXPECT_NO_THROW(await(done));
    EXPECT_TRUE(m_backend->writes().empty());

    m_storage.update("a", {{"x", 1}});
    await(m_storage.flush());
    // The second flush finds the saved revision level with the current one, so the count of writes
    // stays at 1.
    EXPECT_NO_THROW(await(m_storage.flush()));
    EXPECT_EQ(m_backend->writes().size(), 1u);
}

TEST_F(AppStorageChainTest, FailedWriteKeepsTheDataAndTheNextWriteClearsTheError)
{
    // Attached before the failing flush, so that it counts both the change to an error and the
    // later change back to none.
    QSignalSpy errorChanges(&m_storage, &AppStorage::lastErrorChanged);
    m_backend->setFailing(true);
    m_storage.update("settings", {{"sparkle", false}, {"numbers", true}, {"language", nullptr}});
    EXPECT_THROW(await(m_storage.flush()), StorageError);

    EXPECT_TRUE(m_storage.lastError().isWriteFailure());
    EXPECT_TRUE(m_storage.writeFailed());
    EXPECT_THAT(m_storage.lastErrorText().toStdString(), ::testing::HasSubstr("No space left"));
    EXPECT_EQ(m_storage.section("settings"),
              Json({{"sparkle", false}, {"numbers", true}, {"language", nullptr}}));
    // The update made revision 1 while the saved revision stays 0. That gap marks the data as
    // still to be written.
    EXPECT_EQ(m_storage.savedRevision(), 0);
    EXPECT_EQ(errorChanges.count(), 1);

    // A failed step does not block the chain: the next one writes everything held in memory.
    m_backend->setFailing(false);
    m_storage.update("other", {{"y", 2}});
    await(m_storage.flush());
    EXPECT_TRUE(m_storage.lastError().isNone());
    EXPECT_EQ(errorChanges.count(), 2);
    // Two writes were attempted but the backend lists only the one that succeeded, and it carries
    // both "settings" and "other".
    ASSERT_EQ(m_backend->writes().size(), 1u);
    EXPECT_EQ(sectionsOfWrite(m_backend->writes()[0]).size(), 2u);
}

TEST_F(AppStorageChainTest, RetryFlushAloneWritesTheFailedData)
{
    m_backend->setFailing(true);
    m_storage.update("a", {{"x", 1}});
    // No flush is called here: the update alone schedules the write, which fails while the event
    // loop runs.
    settle();
    ASSERT_TRUE(m_storage.writeFailed());

    m_backend->setFailing(false);
    // No update comes in between, so the revision is unchanged. The flush must write because the
    // last saved revision is behind, not because something new arrived.
    await(m_storage.flush());
    EXPECT_FALSE(m_storage.writeFailed());
    ASSERT_EQ(m_backend->writes().size(), 1u);
}

TEST_F(AppStorageChainTest, WritesNeverOverlapAndALaterStepReadsTheNewestSections)
{
    // With holding on, a write stays inside the backend until releaseOne lets it go. The first
    // write is caught with n = 1, then 2 and 3 arrive, and the second write starts only after the
    // release and takes n = 3. The value 2 never reaches the backend.
    m_backend->hold(true);
    m_storage.update("a", {{"n", 1}});
    ASSERT_TRUE(writeEntered());

    // While the first write is in progress, more changes arrive.
    m_storage.update("a", {{"n", 2}});
    m_storage.update("a", {{"n", 3}});
    const QFuture<void> last = m_storage.flush();
    m_backend->releaseOne();
    ASSERT_TRUE(writeEntered());
    m_backend->releaseOne();
    await(last);

    const auto writes = m_backend->writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(sectionsOfWrite(writes[0])["a"]["n"], 1);
    EXPECT_EQ(sectionsOfWrite(writes[1])["a"]["n"], 3);
    EXPECT_EQ(m_backend->maxConcurrentWrites(), 1);
    EXPECT_EQ(m_storage.savedRevision(), 3);
}

TEST_F(AppStorageChainTest, UpdateStoresAJsonCopyOfObjectsOnly)
{
    // NaN has no form in JSON text, so it is stored as null. Changing the caller's list after the
    // update must not show in the stored section, which keeps {1, 2}.
    Json value = {{"ratio", std::nan("")}, {"list", {1, 2}}};
    m_storage.update("a", value);
    value["list"].push_back(3);
    EXPECT_EQ(m_storage.section("a"), Json({{"ratio", nullptr}, {"list", {1, 2}}}));
    EXPECT_EQ(m_storage.section("missing"), std::nullopt);

    EXPECT_THROW(m_storage.update("a", Json::array()), ArgumentError);
    // The byte 0xff is never valid in UTF-8, so this value cannot be written as JSON. It has to be
    // refused here, before it could spoil every later write.
    EXPECT_THROW(m_storage.update("a", Json({{"bad", "\xff"}})), std::exception);
    // Both refused updates leave no trace: the revision is still 1 from the first call and the old
    // section stands.
    EXPECT_EQ(m_storage.revision(), 1);
    EXPECT_EQ(m_storage.section("a"), Json({{"ratio", nullptr}, {"list", {1, 2}}}));
}

// Opening from a real folder.
class AppStorageOpenTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.path() + "/" + name; }

    // Each call makes its own backend, so a second call competes for the folder like another copy
    // of the program. The folder stays locked while the returned storage is alive.
    std::shared_ptr<AppStorage> open()
    {
        return await(AppStorage::open(std::make_shared<FileStorageBackend>(m_dir.path())));
    }

    static QByteArray fileWith(const Json &sections)
    {
        return QByteArray::fromStdString(encodeStateFile(sections));
    }

    QTemporaryDir m_dir;
    // The two saves differ in all three settings, so a test can tell which file was opened.
    const QByteArray m_good
        = fileWith({{"settings", {{"sparkle", false}, {"numbers", true}, {"language", "de"}}}});
    const QByteArray m_older
        = fileWith({{"settings", {{"sparkle", true}, {"numbers", false}, {"language", nullptr}}}});
};

TEST_F(AppStorageOpenTest, MissingFileOpensEmptyAndWritesNothing)
{
    const auto storage = open();
    EXPECT_TRUE(storage->sections().empty());
    EXPECT_TRUE(storage->lastError().isNone());
    // Leaves time for an unwanted write to show up before the folder is checked.
    settle();
    EXPECT_TRUE(snapshot(m_dir.path()).empty());
}

TEST_F(AppStorageOpenTest, GoodFileOpensWithItsSections)
{
    writeAll(path("state.json"), m_good);
    writeAll(path("state.json.bak"), m_older);
    const auto storage = open();
    EXPECT_EQ(storage->section("settings"), sectionsOfWrite(m_good)["settings"]);
    EXPECT_TRUE(storage->lastError().isNone());
    // Loading does not count as an update, so a freshly opened file has nothing to save.
    EXPECT_EQ(storage->revision(), 0);
}

TEST_F(AppStorageOpenTest, OnlyTheBackupLeftOpensFromItWithoutWarningOrRewrite)
{
    writeAll(path("state.json.bak"), m_older);
    const auto before = snapshot(m_dir.path());
    const auto storage = open();
    EXPECT_EQ(storage->section("settings"), sectionsOfWrite(m_older)["settings"]);
    EXPECT_TRUE(storage->lastError().isNone());
    settle();
    // Reading from the backup alone must not create state.json: the folder stays exactly as it was
    // found.
    EXPECT_EQ(snapshot(m_dir.path()), before);
}

TEST_F(AppStorageOpenTest, DamagedFileIsRecoveredFromTheBackup)
{
    // Each entry breaks a different rule: incomplete JSON, an unknown version, a setting of the
    // wrong type, text that is not UTF-8, and an empty file. An empty file counts as damage,
    // whereas a missing one opens from the backup without a warning.
    const QByteArray damaged[] = {
        "{\"version\":1,\"sections\":{\"settings\":", // cut short
        fileWith(Json::object()).replace("\"version\":1", "\"version\":2"),
        fileWith({{"settings", {{"sparkle", "yes"}, {"numbers", true}}}}),
        QByteArray("{\"version\":1,\"sections\":{\"a\":{\"t\":\"\xff\"}}}"),
        QByteArray(),
    };
    for (const QByteArray &bytes : damaged) {
        SCOPED_TRACE(bytes.toStdString());
        // The swap gives each round a fresh folder. The used one passes to the local object and is
        // removed when the round ends.
        QTemporaryDir dir;
        m_dir.swap(dir);
        writeAll(path("state.json"), bytes);
        writeAll(path("state.json.bak"), m_older);

        const auto storage = open();
        EXPECT_EQ(storage->section("settings"), sectionsOfWrite(m_older)["settings"]);
        EXPECT_TRUE(storage->lastError().isRecoveryWarning());
        EXPECT_TRUE(storage->recovered());
        EXPECT_EQ(storage->lastErrorText(),
                  "The latest save was damaged. Your previous complete save was recovered.");

        const auto files = snapshot(m_dir.path());
        // Recovery writes the backup's content to state.json and leaves the backup in place, so
        // both end up equal.
        EXPECT_EQ(files.at("state.json"), m_older.toStdString());
        EXPECT_EQ(files.at("state.json.bak"), m_older.toStdString());
        // The end of the name varies, so the damaged file is found by its prefix.
        const auto corrupt = std::find_if(files.begin(), files.end(), [](const auto &f) {
            return f.first.rfind("state.json.corrupt-", 0) == 0;
        });
        ASSERT_NE(corrupt, files.end());
        EXPECT_EQ(corrupt->second, bytes.toStdString());
        // Exactly the save, its backup and the damaged file: no temporary file may be left behind.
        EXPECT_EQ(files.size(), 3u);
    }
}

TEST_F(AppStorageOpenTest, RecoveryWarningLastsUntilTheNextSuccessfulWrite)
{
    writeAll(path("state.json"), "garbage");
    writeAll(path("state.json.bak"), m_older);
    const auto storage = open();
    ASSERT_TRUE(storage->recovered());
    // Attached after opening, so the only change it counts is the warning being cleared.
    QSignalSpy changes(storage.get(), &AppStorage::lastErrorChanged);
    storage->update("b", {{"x", 1}});
    await(storage->flush());
    EXPECT_TRUE(storage->lastError().isNone());
    EXPECT_EQ(changes.count(), 1);
    // The restored save is now the backup of the new one.
    EXPECT_EQ(readAll(path("state.json.bak")), m_older);
}

TEST_F(AppStorageOpenTest, DamageWithoutAGoodBackupFailsAndMovesNothing)
{
    // When a backup exists, its error is the one reported. In the second case the primary alone
    // would give "Unsupported saved data", but the backup parses and fails on sparkle being 1
    // instead of a boolean, hence "Invalid saved settings".
    const struct
    {
        const char *primary;
        const char *backup; // nullptr: no backup
        const char *error;
    } cases[] = {
        {"not json", "also not json", "Unsupported saved data"},
        {"not json", R"({"version":1,"sections":{"settings":{"sparkle":1,"numbers":true}}})",
         "Invalid saved settings"},
        {R"({"version":2,"sections":{}})", nullptr, "Unsupported saved data"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.primary);
        QTemporaryDir dir;
        m_dir.swap(dir);
        writeAll(path("state.json"), c.primary);
        if (c.backup != nullptr)
            writeAll(path("state.json.bak"), c.backup);
        const auto before = snapshot(m_dir.path());
        EXPECT_EQ(test::thrownMessage<FormatError>([&] { open(); }), c.error);
        // With nothing good to open, both files must keep their names and bytes, so that a later
        // start can still find them.
        EXPECT_EQ(snapshot(m_dir.path()), before);
    }
}

TEST_F(AppStorageOpenTest, UnreadableFileFailsWithoutTryingTheBackup)
{
    // A file where the data folder should be: the disk refuses, nothing is damaged.
    writeAll(path("blocker"), "not a folder");
    const auto before = snapshot(m_dir.path());
    // The error type matters here: StorageError means the disk refused, while FormatError would
    // mean the content was damaged.
    EXPECT_THROW(await(AppStorage::open(std::make_shared<FileStorageBackend>(path("blocker")))),
                 StorageError);
    EXPECT_EQ(snapshot(m_dir.path()), before);
}

// Things that no save ever wrote are damage: the backup opens, and the thing is kept aside
// without being followed or read.
TEST_F(AppStorageOpenTest, PipesAndLinksAtTheStateFileAreRecoveredFrom)
{
    // Each kind defeats a plain read in its own way. Opening a pipe waits for a writer, /dev/zero
    // never ends, and a link to nothing looks like a missing file when it is followed.
    const struct
    {
        const char *name;
        std::function<int(const char *)> make;
    } cases[] = {
        {"pipe", [](const char *p) { return ::mkfifo(p, 0644); }},
        {"link to an endless device", [](const char *p) { return ::symlink("/dev/zero", p); }},
        {"dangling link", [](const char *p) { return ::symlink("gone.json", p); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        m_dir.swap(dir);
        writeAll(path("state.json.bak"), m_older);
        ASSERT_EQ(c.make(QFile::encodeName(path("state.json")).constData()), 0);

        const auto storage = open();
        EXPECT_TRUE(storage->recovered());
        EXPECT_EQ(storage->section("settings"), sectionsOfWrite(m_older)["settings"]);
        const auto files = snapshot(m_dir.path());
        EXPECT_EQ(files.at("state.json"), m_older.toStdString());
        EXPECT_EQ(files.at("state.json.bak"), m_older.toStdString());
        ASSERT_EQ(files.size(), 3u);
        // By name, "state.json" sorts before "state.json.bak" and that before
        // "state.json.corrupt-", so the last entry is the thing set aside.
        EXPECT_EQ(std::prev(files.end())->first.rfind("state.json.corrupt-", 0), 0u);
        EXPECT_NE(std::prev(files.end())->second, m_older.toStdString());
    }
}

// A state file far larger than any save, with a good backup: before it was refused by size, the
// reader ran out of memory while decoding it and the game could not start at all.
TEST_F(AppStorageOpenTest, HugeFileOpensFromTheBackupUnderAMemoryLimit)
{
    {
        // The text is well-formed JSON from start to end, so only its size can get it refused.
        // Each block adds 2 x 65536 = 131072 bytes until the limit is passed, and the inner scope
        // closes the file before anything opens it.
        QFile huge(path("state.json"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        huge.write(R"({"version":1,"sections":{"x":{"a":[0)");
        const QByteArray zeros = QByteArray(",0").repeated(1 << 16);
        while (huge.size() <= kMaxStoredFileBytes)
            ASSERT_EQ(huge.write(zeros), zeros.size());
        huge.write("]}}}");
    }
    writeAll(path("state.json.bak"), m_older);

    QProcess child;
    // Opening happens in a child process, so running out of memory shows as a bad exit status and
    // does not end the test run.
    child.start(QStringLiteral(CELLORA_OPEN_CHILD), {m_dir.path(), QStringLiteral("512")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAllStandardError().toStdString();
    EXPECT_EQ(output.trimmed().toStdString(),
              "opened recovered=1 sections=" + sectionsOfWrite(m_older).dump());
    EXPECT_EQ(readAll(path("state.json")), m_older);
}

// Recovery does not depend on the disk accepting the restoring write: the child plays on with
// the recovered save, and the write-back happens with the next save.
TEST_F(AppStorageOpenTest, RecoveryOpensEvenWhenTheRestoringWriteFails)
{
    writeAll(path("state.json"), "damaged");
    writeAll(path("state.json.bak"), m_older);
    // A folder where the temporary file goes makes every write fail, even for root.
    QDir().mkpath(path("state.json.tmp/blocker"));

    const auto storage = open();
    EXPECT_TRUE(storage->recovered());
    EXPECT_EQ(storage->section("settings"), sectionsOfWrite(m_older)["settings"]);
    // The damaged file was already moved aside when the restoring write failed, so there is no
    // state.json now and the backup is the only good copy.
    EXPECT_FALSE(QFileInfo::exists(path("state.json")));
    EXPECT_EQ(readAll(path("state.json.bak")), m_older);

    // There was no update since opening, yet the flush tries to write: recovered sections count as
    // unsaved until they reach state.json.
    EXPECT_THROW(await(storage->flush()), StorageError);
    EXPECT_TRUE(storage->writeFailed());

    QDir(path("state.json.tmp")).removeRecursively();
    await(storage->flush());
    EXPECT_EQ(sectionsOfWrite(readAll(path("state.json"))), sectionsOfWrite(m_older));
    // The late write-back must not cost the backup, even though there was no state.json to take
    // its place.
    EXPECT_EQ(readAll(path("state.json.bak")), m_older);
}

TEST_F(AppStorageOpenTest, ASecondCopyIsTurnedAwayWithoutTouchingAnything)
{
    writeAll(path("state.json"), m_good);
    auto first = open();
    const auto before = snapshot(m_dir.path());
    EXPECT_THROW(open(), StorageInUseError);
    // Setting files aside would move them from under the running copy, so this mode has to respect
    // the lock as well.
    EXPECT_THROW(await(AppStorage::open(std::make_shared<FileStorageBackend>(m_dir.path()),
                                        StorageOpenMode::SetDamagedAside)),
                 StorageInUseError);
    EXPECT_EQ(snapshot(m_dir.path()), before);

    // Closing the first lets the next one in.
    first.reset();
    // The storage opened here is a temporary, so its lock is gone again at the end of the
    // statement.
    EXPECT_EQ(open()->section("settings"), sectionsOfWrite(m_good)["settings"]);
}

// The lock belongs to the process: however the holder ends, the next start gets in.
TEST_F(AppStorageOpenTest, TheLockEndsWithTheProcessHoweverItEnds)
{
    writeAll(path("state.json"), m_good);
    // SIGKILL cannot be caught, so no cleanup code in the child gets to run. The lock must end
    // without any.
    for (const int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(signal);
        QProcess child;
        child.start(QStringLiteral(CELLORA_OPEN_CHILD), {m_dir.path(), QStringLiteral("512"), QStringLiteral("hold")});
        // The child prints only once it has opened the folder, so from here on it is known to hold
        // the lock.
        ASSERT_TRUE(child.waitForReadyRead(30000)) << child.readAllStandardError().toStdString();
        EXPECT_THAT(child.readAllStandardOutput().toStdString(), ::testing::StartsWith("opened"));
        EXPECT_THROW(open(), StorageInUseError);
        ::kill(static_cast<pid_t>(child.processId()), signal);
        // The signal is only a request until the process has ended, so the test waits for that
        // before it tries the folder again.
        ASSERT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(open()->section("settings"), sectionsOfWrite(m_good)["settings"]);
    }
}

// Whatever an earlier version left as its lock file (or a crash left half made) means nothing.
TEST_F(AppStorageOpenTest, AnOldLockFileNeverKeepsTheChildOut)
{
    writeAll(path("state.json"), m_good);
    // The last two entries name processes that really are running on this host: the test itself
    // and process 1. Judging the lock by a process id in the file would take them for live
    // holders.
    const QByteArray leftovers[] = {
        "",
        "\x01\xff garbage",
        QByteArray::number(::getpid()) + "\ncellora\n" + QSysInfo::machineHostName().toUtf8() + "\n",
        "1\ninit\n" + QSysInfo::machineHostName().toUtf8() + "\n",
    };
    for (const QByteArray &leftover : leftovers) {
        SCOPED_TRACE(leftover.toStdString());
        writeAll(path("cellora.lock"), leftover);
        EXPECT_EQ(open()->section("settings"), sectionsOfWrite(m_good)["settings"]);
        // The content is neither read as a claim nor rewritten, so it must come back byte for
        // byte.
        EXPECT_EQ(readAll(path("cellora.lock")), leftover);
    }
}

// Opening only reads: a folder on a read-only or full disk opens with its save, and the game
// plays on with the failed writes reported.
TEST_F(AppStorageOpenTest, AGoodSaveOpensWhereNothingCanBeWritten)
{
    for (const auto kind : {test::UnwritableFolder::ReadOnly, test::UnwritableFolder::Full}) {
        SCOPED_TRACE(kind == test::UnwritableFolder::ReadOnly ? "read-only" : "full");
        test::UnwritableFolder folder(m_dir.path() + "/disk", kind, {{"state.json", m_good}});
        // Some machines cannot provide such a folder. The skip leaves the whole test, so the kinds
        // after it are not tried either.
        if (!folder.ready())
            GTEST_SKIP() << folder.why();
        const auto storage = await(AppStorage::open(std::make_shared<FileStorageBackend>(folder.path())));
        EXPECT_EQ(storage->section("settings"), sectionsOfWrite(m_good)["settings"]);
        storage->update("settings", {{"sparkle", true}, {"numbers", true}, {"language", "fr"}});
        EXPECT_THROW(await(storage->flush()), StorageError);
        EXPECT_TRUE(storage->writeFailed());
        // The failed write does not undo the update: memory holds "fr" although the disk still has
        // "de".
        EXPECT_EQ(storage->section("settings")->at("language"), "fr");
    }
}

TEST_F(AppStorageOpenTest, SettingDamageAsideStartsEmptyAndKeepsBothFiles)
{
    // Returns the storage without keeping it, so a caller that drops the result frees the folder
    // at once.
    const auto openSettingAside = [this] {
        return await(AppStorage::open(std::make_shared<FileStorageBackend>(m_dir.path()),
                                      StorageOpenMode::SetDamagedAside));
    };
    // Readable saves open as usual in this mode.
    writeAll(path("state.json"), "damaged");
    writeAll(path("state.json.bak"), m_older);
    EXPECT_TRUE(openSettingAside()->recovered());

    QTemporaryDir dir;
    m_dir.swap(dir);
    writeAll(path("state.json"), "damaged");
    writeAll(path("state.json.bak"), "damaged too");
    const auto storage = openSettingAside();
    EXPECT_TRUE(storage->sections().empty());
    // Starting empty is not a recovery, so the message about a recovered save must not appear.
    EXPECT_FALSE(storage->recovered());
    std::vector<std::string> kept;
    // Neither original name is left, and both files survive under separate names. Which one got
    // which name is not fixed, so contents are compared in any order.
    for (const auto &[name, content] : snapshot(m_dir.path())) {
        EXPECT_EQ(name.rfind("state.json.corrupt-", 0), 0u) << name;
        kept.push_back(content);
    }
    EXPECT_THAT(kept, ::testing::UnorderedElementsAre("damaged", "damaged too"));

    storage->update("a", {{"x", 1}});
    await(storage->flush());
    EXPECT_EQ(sectionsOfWrite(readAll(path("state.json"))), Json({{"a", {{"x", 1}}}}));
}

TEST(AppStorageExitTest, AFailedLastSaveIsLoggedAndReported)
{
    // The message handler must be a plain function pointer, so its lambda cannot capture; a static
    // can be used without capturing. Clearing it keeps a repeated run from seeing old entries.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { warnings << text; });
    auto backend = std::make_shared<test::CountingBackend>();
    AppStorage storage(backend);
    storage.update("a", {{"x", 1}});
    // The update's write has not started, since the event loop has not run yet, so this still
    // makes it fail.
    backend->setFailing(true);
    EXPECT_FALSE(storage.flushBeforeExit());
    backend->setFailing(false);
    EXPECT_TRUE(storage.flushBeforeExit());
    // The file is current now: quitting again does not run the event loop at all.
    bool ranQueued = false;
    // Serves as a marker: the call would run if flushBeforeExit turned the event loop, so the flag
    // staying false shows that it returned at once.
    QMetaObject::invokeMethod(&storage, [&ranQueued] { ranQueued = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(storage.flushBeforeExit());
    EXPECT_FALSE(ranQueued);
    // Delivers the marker call while the flag it refers to still exists.
    QCoreApplication::processEvents();
    // Put back before the first ASSERT, which would leave the test early and keep the handler
    // installed.
    qInstallMessageHandler(previous);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_THAT(warnings[0].toStdString(), ::testing::HasSubstr("last save before quitting failed"));
}

TEST(OpenNativeStorageTest, HostWithoutADirectoryFails)
{
    testing::FakeHost host;
    // No value, an empty string and a number are all refused alike. The number 42 would convert to
    // the text "42", so the answer's type has to be checked and not just its text.
    for (const QVariant &answer : {QVariant(), QVariant(QString()), QVariant(42)}) {
        SCOPED_TRACE(answer.toString().toStdString());
        host.answer(platform::dataDirectory, answer);
        EXPECT_EQ(test::thrownMessage<StateError>([&] { await(openNativeStorage(host)); }),
                  "No application data directory");
    }
    // A failure of the host itself keeps its own type and message and is not turned into the
    // missing-directory error.
    host.fail(platform::dataDirectory, "channel gone");
    EXPECT_EQ(test::thrownMessage<PlatformError>([&] { await(openNativeStorage(host)); }), "channel gone");
}

TEST(OpenNativeStorageTest, OpensTheCelloraFolderAndWritesOnTheFirstUpdate)
{
    QTemporaryDir dir;
    testing::FakeHost host;
    host.answer(platform::dataDirectory, dir.path());
    const auto storage = await(openNativeStorage(host));
    EXPECT_EQ(host.callCount(platform::dataDirectory), 1);
    // The folder is there to be locked, and empty until the first save.
    EXPECT_TRUE(QFileInfo(dir.path() + "/cellora").isDir());
    EXPECT_TRUE(test::snapshot(dir.path() + "/cellora").empty());

    storage->update("a", {{"x", 1}});
    await(storage->flush());
    EXPECT_EQ(sectionsOfWrite(readAll(dir.path() + "/cellora/state.json")), Json({{"a", {{"x", 1}}}}));
}

// Opening continues on the interface thread after a thread-pool step that often ends while the
// continuation is still being attached; Qt's own then(context) crashed on this about one start in
// ten. Openings chained one after another inside the event loop meet that moment many times.
TEST(OpenNativeStorageTest, ChainedOpeningsSurviveStepsThatEndAtOnce)
{
    QTemporaryDir dir;
    testing::FakeHost host;
    host.answer(platform::dataDirectory, dir.path());
    QEventLoop loop;
    int opened = 0;
    // Held in a named std::function so the callback can refer to it by reference. It stays alive
    // until loop.exec() returns.
    std::function<void()> next = [&] {
        if (opened == 500)
            return loop.quit();
        whenFinished(openNativeStorage(host), &loop, [&](QFuture<std::shared_ptr<AppStorage>> done) {
            // A failed opening holds no result, and asking for one would throw inside the
            // callback. Counting first lets a failure stop the loop, so the test fails on the
            // final count instead of hanging.
            if (done.isValid() && done.resultCount() == 1 && done.result())
                ++opened;
            else
                return loop.quit();
            // Queued and not called directly, so this callback returns first and drops its
            // storage. All openings use the same folder, and the next would find it still locked.
            // It also keeps 500 rounds from nesting on the stack.
            QMetaObject::invokeMethod(&loop, next, Qt::QueuedConnection);
        });
    };
    // The first round is queued too, because a quit before exec() starts would have no effect.
    QMetaObject::invokeMethod(&loop, next, Qt::QueuedConnection);
    loop.exec();
    EXPECT_EQ(opened, 500);
}

} // namespace
} // namespace cellora
