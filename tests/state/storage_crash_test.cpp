#include "../platform/await_future.h"
#include "crash_state.h"
#include "dir_snapshot.h"
#include "unwritable_folder.h"
#include "state/app_storage.h"
#include "state/state_file.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gmock/gmock.h>

#include <iostream>
#include <optional>

#include <random>

#include <csignal>

namespace cellora {
namespace {

using cellora::testing::await;

// CELLORA_CRASH_KILLS raises the count for long runs (see README).
int killCount()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("CELLORA_CRASH_KILLS", &ok);
    return ok && n > 0 ? n : 200;
}

// The highest save number the child reported as complete, or `fallback` when it reported none.
std::int64_t lastReported(const QByteArray &output, std::int64_t fallback, bool *openFailed)
{
    std::int64_t last = fallback;
    static const QRegularExpression line(QStringLiteral("^(opened|saved) (-?\\d+)$"));
    for (const QByteArray &raw : output.split('\n')) {
        if (raw.startsWith("open-failed") || raw.startsWith("write-failed"))
            *openFailed = true;
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(raw));
        if (match.hasMatch())
            last = std::max<std::int64_t>(last, match.captured(2).toLongLong());
    }
    return last;
}

TEST(StorageCrashTest, EveryKillLeavesACompleteStateAndItsBackup)
{
    QTemporaryDir dir;
    const QString data = dir.path() + "/cellora";
    const unsigned seed = std::random_device {}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(0, 40);

    const int kills = killCount();
    std::int64_t known = 0; // the save number on disk after the previous kill
    int killedWhileSaving = 0;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        QProcess child;
        child.start(QStringLiteral(CELLORA_CRASH_CHILD), {data});
        ASSERT_TRUE(child.waitForStarted(5000));
        // Start-up and the first save take longer than many saves on a busy machine; the
        // random moment is counted from the first completed save, so that the kills land while
        // saving.
        QByteArray output;
        while (!output.contains("saved") && !output.contains("failed") && child.waitForReadyRead(5000))
            output += child.readAllStandardOutput();
        QThread::msleep(static_cast<unsigned long>(delayMs(random)));
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.state() == QProcess::NotRunning || child.waitForFinished(5000));
        output += child.readAllStandardOutput();

        bool failed = false;
        const std::int64_t reported = lastReported(output, known, &failed);
        ASSERT_FALSE(failed) << output.toStdString() << child.readAllStandardError().toStdString();
        killedWhileSaving += reported > known ? 1 : 0;

        // The folder opens, without recovery, to the last reported save or the one in flight.
        const auto storage = await(AppStorage::open(std::make_shared<FileStorageBackend>(data)));
        EXPECT_FALSE(storage->recovered());
        const std::optional<nlohmann::ordered_json> section = storage->section(test::kCrashSection);
        const std::int64_t n = section ? test::crashNumber(*section).value_or(-1) : 0;
        ASSERT_TRUE(n == reported || n == reported + 1) << "on disk " << n << ", reported " << reported;

        // From the second save on there is always a complete backup one save behind (or, when
        // the kill fell between the two renames, the backup is all there is).
        if (n >= 2) {
            FileStorageBackend backend(data);
            const std::optional<QByteArray> backup = backend.readBackup("state.json");
            ASSERT_TRUE(backup.has_value());
            const auto sections = decodeStateFile(backup->toStdString());
            const std::int64_t b = test::crashNumber(sections.at(test::kCrashSection)).value_or(-1);
            EXPECT_TRUE(b == n - 1 || b == n) << "backup " << b << ", state " << n;
        }
        known = n;
        if (::testing::Test::HasFatalFailure())
            return;
    }
    // The kills must actually land during saving, or the test proves nothing.
    EXPECT_GT(known, kills);
    EXPECT_GT(killedWhileSaving, kills / 2);
    RecordProperty("saves", static_cast<int>(known));
}

// CELLORA_LOCK_KILLS raises the count of kills while opening for long runs.
int lockKillCount()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("CELLORA_LOCK_KILLS", &ok);
    return ok && n > 0 ? n : 6;
}

// A copy killed at any moment of opening (before, while and after it takes the lock, before its
// first write), on a disk that takes writes and on a full one, never keeps the next start out:
// it opens the save every time.
TEST(StorageCrashTest, KillsWhileOpeningNeverLockTheNextStartOut)
{
    const QByteArray good = R"({"version":1,"sections":{"settings":{"sparkle":true,"numbers":false,"language":"de"}}})";
    QTemporaryDir dir;
    const unsigned seed = std::random_device {}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(0, 60);
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full disk" : "disk with room");
        const QString data = dir.path() + (full ? "/full" : "/roomy");
        std::optional<test::UnwritableFolder> disk;
        if (full) {
            disk.emplace(data, test::UnwritableFolder::Full, std::map<QString, QByteArray> {{"state.json", good}});
            if (!disk->ready()) {
                std::cout << "full disk skipped: " << disk->why() << "\n";
                continue;
            }
        } else {
            test::writeAll(data + "/state.json", good);
        }
        int heldWhenKilled = 0;
        const int kills = lockKillCount();
        for (int kill = 0; kill < kills; ++kill) {
            SCOPED_TRACE("kill " + std::to_string(kill));
            QProcess child;
            child.start(QStringLiteral(CELLORA_OPEN_CHILD), {data, QStringLiteral("512"), QStringLiteral("hold")});
            ASSERT_TRUE(child.waitForStarted(5000));
            // Every other kill waits until the child holds the lock; the rest fall anywhere in
            // its start.
            if (kill % 2 == 0)
                child.waitForReadyRead(10000);
            QThread::msleep(static_cast<unsigned long>(delayMs(random)));
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
            ASSERT_TRUE(child.waitForFinished(5000));
            heldWhenKilled += child.readAllStandardOutput().startsWith("opened") ? 1 : 0;
            const auto storage = await(AppStorage::open(std::make_shared<FileStorageBackend>(data)));
            EXPECT_FALSE(storage->recovered());
            EXPECT_EQ(storage->section("settings")->at("language"), "de");
        }
        EXPECT_GE(heldWhenKilled, kills / 2) << "the kills must land while the lock is held";
        RecordProperty(full ? "full_disk_kills_while_locked" : "kills_while_locked", heldWhenKilled);
        std::cout << (full ? "full disk: " : "disk with room: ") << heldWhenKilled << " of " << kills
                  << " kills while the lock was held\n";
    }
}

} // namespace
} // namespace cellora
