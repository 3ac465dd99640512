// SIGKILL at a random moment of a scripted painting session on the real screen, repeated: the
// state file left behind opens and holds the last run whose write completed, or the one queued
// after it, never anything older or damaged.
#include "platform/await_future.h"
#include "state/app_storage.h"
#include "state/progress.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gmock/gmock.h>

#include <random>
#include <vector>

namespace cellora {
namespace {

using cellora::testing::await;

// CELLORA_PAINT_KILLS raises the count for long runs (see README).
int killCount()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("CELLORA_PAINT_KILLS", &ok);
    return ok && n > 0 ? n : 4;
}

struct Reported
{
    std::vector<std::int64_t> queued; // the painted cells of every run the store took, in order
    std::size_t written = 0; // how many of them a completed write covered
    bool ready = false;
};

// Each "queued" asks for one flush, and flushes complete in order: the n-th "written" covers the
// n-th queued run. The painted cells are no clock: in this session the count sometimes falls by
// one from one queued run to the next, so the highest count need not be the latest run.
Reported parse(const QByteArray &output)
{
    static const QRegularExpression line(QStringLiteral("^(queued|written) (\\d+)$"));
    Reported r;
    for (const QByteArray &raw : output.split('\n')) {
        const QString text = QString::fromUtf8(raw).trimmed();
        if (text == "ready")
            r.ready = true;
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch())
            continue;
        if (m.captured(1) == "queued")
            r.queued.push_back(m.captured(2).toLongLong());
        else
            ++r.written;
    }
    return r;
}

TEST(PaintKillTest, TheStateFileHoldsTheLastSavedRunAfterAKill)
{
    const unsigned seed = std::random_device {}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::string id = "heart-08";
    const int kills = killCount();
    int killedWithWrites = 0;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QStringLiteral(CELLORA_PAINT_KILL_CHILD),
                    {dir.path(), QString::fromStdString(id), QString::number(random())});
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray output;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                child.waitForReadyRead(20);
                output += child.readAllStandardOutput();
                return output.contains("ready\n") || child.state() == QProcess::NotRunning;
            },
            30000));
        ASSERT_TRUE(output.contains("ready\n")) << output.toStdString() << child.readAllStandardError().toStdString();
        // The random moment, counted from the start of painting.
        const int wait = std::uniform_int_distribution<int>(300, 3000)(random);
        QTest::qWait(wait);
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished(5000));
        output += child.readAllStandardOutput();
        const Reported reported = parse(output);

        const auto storage = await(AppStorage::open(std::make_shared<FileStorageBackend>(dir.path() + "/cellora")));
        const std::optional<nlohmann::ordered_json> section = storage->section("progress");
        const PictureProgress *record = nullptr;
        ProgressState state;
        if (section) {
            state = progressStateFromJson(*section);
            record = state.of(id);
        }
        // The file holds the run of the last completed write or one queued after it.
        const std::size_t oldest = reported.written > 0 ? reported.written - 1 : 0;
        const std::vector<std::int64_t> allowed(reported.queued.begin() + static_cast<std::ptrdiff_t>(std::min(oldest, reported.queued.size())),
                                                reported.queued.end());
        if (reported.written == 0) {
            // Nothing was written yet: whatever is there is one of the queued runs.
            if (record) {
                EXPECT_THAT(allowed, ::testing::Contains(record->cellsDone));
            }
            continue;
        }
        ++killedWithWrites;
        ASSERT_TRUE(record) << "a written run is never lost";
        EXPECT_THAT(allowed, ::testing::Contains(record->cellsDone))
            << "neither the last completed write nor a run queued after it";
        if (::testing::Test::HasFatalFailure())
            return;
    }
    // The kills must land while the game saves, or the test proves nothing.
    EXPECT_GT(killedWithWrites, kills / 2);
}

} // namespace
} // namespace cellora
