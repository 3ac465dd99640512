#include "analytics/session.h"

#include "../platform/await_future.h"
#include "../platform/fake_host.h"
#include "../state/dir_snapshot.h"
#include "counts_server.h"
#include "state/app_storage.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gmock/gmock.h>

namespace cellora {
namespace {

using Json = nlohmann::json;
using cellora::testing::await;
using cellora::testing::CountsServer;
using cellora::testing::FakeHost;
using cellora::testing::TestCertificates;

const TestCertificates &certificates()
{
    // Made on first use and kept until the program ends, so the reference held by each server
    // stays valid.
    static const TestCertificates made;
    return made;
}

// One row of a drained table or of a posted body, as "activity measure value".
std::vector<std::string> rowsOf(const Json &rows)
{
    std::vector<std::string> out;
    for (const Json &row : rows)
        out.push_back(row["activity"].get<std::string>() + " " + row["measure"].get<std::string>() + " "
                      + std::to_string(row["value"].get<long long>()));
    return out;
}

class AnalyticsSessionTest : public ::testing::Test
{
protected:
    AnalyticsSessionTest()
    {
        m_host.answer(platform::analyticsDirectory, m_analytics.path());
        m_host.answer(platform::dataDirectory, m_data.path());
    }

    // A session that posts to the test server, as a build with an allowed endpoint would.
    AnalyticsConfig allowedConfig()
    {
        AnalyticsConfig config;
        config.endpoint = m_server.url();
        config.allowedEndpoints = {m_server.url().toStdString(),
                                   m_server.url("/_metrics-qa/v1/collect/cellora").toStdString()};
        // Client settings from the same certificates the server uses, so that the two can complete
        // the TLS handshake.
        config.tls = certificates().clientConfiguration();
        config.clock = &m_clock;
        config.today = [] { return std::string("2026-12-15"); };
        config.uploadLimitMs = 2000;
        return config;
    }

    std::unique_ptr<AnalyticsSession> start(AnalyticsConfig config)
    {
        // Opened by the first call only; further sessions in the same test share the storage.
        if (!m_storage)
            m_storage = await(openNativeStorage(m_host));
        auto session = createAnalyticsSession(std::move(config), *m_storage, m_host);
        // The choice is restored asynchronously. Without this wait enabled() could be read before
        // the answer is known.
        await(session->ready());
        return session;
    }

    void storeChoice(const QByteArray &bytes) { test::writeAll(choicePath(), bytes); }
    QString choicePath() const { return m_analytics.filePath(QStringLiteral("choice-v1.json")); }

    bool waitForRequests(std::size_t n)
    {
        // Runs the event loop, which is also what lets the server receive anything. Gives up after
        // 5 s, and is satisfied by more than n requests too.
        return QTest::qWaitFor([&] { return m_server.requests().size() >= n; }, 5000);
    }

    // Needs at least one recorded request, so wait for it first.
    Json lastBody() const { return Json::parse(m_server.requests().back().body.toStdString()); }

    // No test here advances this clock, so rows do not age while the real-time waits run.
    ManualClock m_clock {1000};
    QTemporaryDir m_data;
    QTemporaryDir m_analytics;
    FakeHost m_host;
    CountsServer m_server {certificates()};
    std::shared_ptr<AppStorage> m_storage;
};

// As shipped, and with any endpoint that is not one of the two allowed: nothing is counted,
// no preference is read or written, no request is made, whatever the player does.
TEST_F(AnalyticsSessionTest, InertWithoutAnAllowedEndpoint)
{
    // A clear yes is on disk, so only the endpoint can be what keeps these sessions off.
    storeChoice(R"({"version":1,"consent":true,"day":"2026-01-31"})");
    const auto before = test::snapshot(m_analytics.path());
    AnalyticsConfig shipped = builtAnalyticsConfig();
    ASSERT_TRUE(shipped.endpoint.isEmpty());
    AnalyticsConfig unknown = allowedConfig();
    // The server really listens there and would record a request, but the path is not on the
    // allowed list.
    unknown.endpoint = m_server.url("/somewhere/else");

    for (AnalyticsConfig config : {shipped, unknown}) {
        SCOPED_TRACE(config.endpoint.toStdString());
        // With 10 ms ticks and uploads every 20 ms, the wait of 100 ms below leaves room for
        // several uploads if the session were active.
        config.tickMs = 10;
        config.uploadEveryMs = 20;
        auto session = start(config);
        session->lifecycle(true);
        session->area(QStringLiteral("library"));
        session->openPainting("picture-chick-01");
        session->startPainting();
        session->counts().action(CountControl::draw);
        session->counts().progress();
        session->counts().complete();
        session->leavePainting();
        session->area(QStringLiteral("gallery"));
        session->lifecycle(false);
        session->flush();
        QTest::qWait(100);
        EXPECT_FALSE(session->enabled());
        EXPECT_TRUE(session->counts().drain().empty());
    }
    // The folder was not even asked for, so the choice file cannot have been looked up through the
    // host.
    EXPECT_EQ(m_host.callCount(platform::analyticsDirectory), 0);
    EXPECT_EQ(test::snapshot(m_analytics.path()), before);
    EXPECT_TRUE(m_server.requests().empty());
}

TEST_F(AnalyticsSessionTest, AStoredYesSwitchesCountingOnAndPostsTheRows)
{
    storeChoice(R"({"version":1,"consent":true,"day":"2026-01-31"})");
    auto session = start(allowedConfig());
    ASSERT_TRUE(session->enabled());
    // Switching on stores today.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return decodeAnalyticsChoice(test::readAll(choicePath()).toStdString()).day == "2026-12-15"; }, 5000));

    session->area(QStringLiteral("library"));
    session->flush();
    ASSERT_TRUE(waitForRequests(1));
    const CountsServer::Request &request = m_server.requests().back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/_metrics/v1/collect/cellora");
    EXPECT_THAT(request.headers.value("content-type").toStdString(), ::testing::StartsWith("application/json"));
    // The HTTP stack always names an agent; its fixed generic one tells nothing about the game or
    // the device.
    EXPECT_EQ(request.headers.value("user-agent", "Mozilla/5.0"), "Mozilla/5.0");
    const Json body = lastBody();
    EXPECT_EQ(body["schema"], 1);
    EXPECT_EQ(body["platform"], "linux");
    // The first two rows come from switching on at start. From 31 January to 15 December is far
    // more than a week, hence "return_later".
    EXPECT_THAT(rowsOf(body["rows"]),
                ::testing::ElementsAre("app app_open 1", "app return_later 1", "library area_open 1"));
}

TEST_F(AnalyticsSessionTest, AnythingButAClearYesLeavesCountingOff)
{
    // The last file is valid apart from its size: the padding takes it past the 4096 bytes that
    // are still read.
    const QByteArray files[] = {
        R"({"version":2,"consent":true,"day":"2026-01-31"})",
        R"({"version":1,"consent":"true","day":"2026-01-31"})",
        R"({"version":1,"consent":true,"day":"2026-01-31","pad":")" + QByteArray(5000, ' ') + "\"}",
    };
    for (const QByteArray &file : files) {
        SCOPED_TRACE(file.left(60).toStdString());
        storeChoice(file);
        auto session = start(allowedConfig());
        EXPECT_FALSE(session->enabled());
        session->area(QStringLiteral("library"));
        session->flush();
    }
    // No folder from the host: restoring fails quietly.
    m_host.fail(platform::analyticsDirectory);
    EXPECT_FALSE(start(allowedConfig())->enabled());
    // Gives a stray request time to arrive before the server is found empty.
    QTest::qWait(50);
    EXPECT_TRUE(m_server.requests().empty());
}

// The choice file is the only consent control: once a grown-up deletes it, counting stays off,
// and no copy of an earlier choice is kept beside it to bring consent back.
TEST_F(AnalyticsSessionTest, DeletingTheChoiceFileSwitchesCountingOff)
{
    storeChoice(R"({"version":1,"consent":true,"day":"2026-01-31"})");
    {
        auto session = start(allowedConfig());
        ASSERT_TRUE(session->enabled());
        // Switching on saves the choice twice (again, then with today); wait for the second.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return decodeAnalyticsChoice(test::readAll(choicePath()).toStdString()).day == "2026-12-15"; },
            5000));
    }
    EXPECT_EQ(QDir(m_analytics.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"choice-v1.json"});

    ASSERT_TRUE(QFile::remove(choicePath()));
    EXPECT_FALSE(start(allowedConfig())->enabled());

    // A backup that an earlier version left beside the file is no consent either, and the next
    // save removes it.
    test::writeAll(choicePath() + ".bak", R"({"version":1,"consent":true,"day":"2026-01-31"})");
    EXPECT_FALSE(start(allowedConfig())->enabled());
    FileAnalyticsPreferences preferences(m_analytics.path());
    await(preferences.save(AnalyticsChoice {}));
    EXPECT_EQ(QDir(m_analytics.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"choice-v1.json"});
    EXPECT_FALSE(await(preferences.read()).consent);
}

// At most one upload at a time; anything but 204 (a 200, a redirect, silence past the limit) is a
// failure whose rows are dropped, never sent twice, and never a redirect followed.
TEST_F(AnalyticsSessionTest, UploadsSucceedOnlyWith204AndAreSentAtMostOnce)
{
    // The day before the configured today, so the first upload carries "return_next_day".
    storeChoice(R"({"version":1,"consent":true,"day":"2026-12-14"})");
    AnalyticsConfig config = allowedConfig();
    // Short, so that the case where the server stays silent ends well within the 5 s the spy
    // waits.
    config.uploadLimitMs = 300;
    auto session = start(config);
    ASSERT_TRUE(session->enabled());
    // Set up before the first flush so that no ending is missed. The signal's argument tells
    // whether the upload succeeded.
    QSignalSpy ended(session.get(), &AnalyticsSession::uploadEnded);

    session->flush(); // app_open and return_next_day
    ASSERT_TRUE(waitForRequests(1));
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_TRUE(ended.takeFirst().at(0).toBool());

    session->flush(); // nothing left: no request
    QTest::qWait(50);
    EXPECT_EQ(m_server.requests().size(), 1u);

    // Each failure counts a different area, so a row carried over from an earlier upload would
    // stand out in the next body. Status 0 makes the server stay silent until the session's own
    // limit ends the upload.
    const struct
    {
        int status;
        const char *area;
    } failures[] = {{200, "daily"}, {302, "gallery"}, {0, "complete"}};
    std::size_t requests = 1;
    for (const auto &failure : failures) {
        SCOPED_TRACE(failure.status);
        m_server.answerWith(failure.status);
        session->area(QString::fromLatin1(failure.area));
        session->flush();
        session->flush(); // one in flight: does nothing
        ASSERT_TRUE(ended.wait(5000));
        EXPECT_FALSE(ended.takeFirst().at(0).toBool());
        // Exactly one more request per round: the second flush sent nothing, and the redirect
        // caused no further request.
        EXPECT_EQ(m_server.requests().size(), ++requests);
        EXPECT_THAT(rowsOf(lastBody()["rows"]),
                    ::testing::ElementsAre(std::string(failure.area) + " area_open 1"));
    }
    // Nothing of the failed uploads comes back.
    m_server.answerWith(204);
    session->area(QStringLiteral("library"));
    session->flush();
    ASSERT_TRUE(ended.wait(5000));
    // A 204 after three failures brings only the new row, so the rows lost before were not queued
    // anywhere.
    EXPECT_THAT(rowsOf(lastBody()["rows"]), ::testing::ElementsAre("library area_open 1"));
    for (const CountsServer::Request &request : m_server.requests())
        EXPECT_EQ(request.path, "/_metrics/v1/collect/cellora");
}

TEST_F(AnalyticsSessionTest, LeavingAPaintingAndGoingToTheBackgroundUploadAtOnce)
{
    storeChoice(R"({"version":1,"consent":true,"day":"2026-12-15"})");
    auto session = start(allowedConfig());
    ASSERT_TRUE(session->enabled());
    session->openPainting("picture-chick-01");
    session->startPainting();
    session->leavePainting();
    // There was no flush(): leaving the painting has to start the upload itself.
    ASSERT_TRUE(waitForRequests(1));
    // The start-up rows travel in the same body, so only a subset is checked.
    EXPECT_THAT(rowsOf(lastBody()["rows"]),
                ::testing::IsSupersetOf({"picture-chick-01 activity_open 1", "picture-chick-01 activity_start 1"}));
    // Only one upload runs at a time. If the first were still under way, going to the background
    // could not start another and the wait for a second request would fail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session->uploading(); }, 5000));

    session->area(QStringLiteral("gallery"));
    session->lifecycle(false);
    ASSERT_TRUE(waitForRequests(2));
    EXPECT_THAT(rowsOf(lastBody()["rows"]), ::testing::Contains("gallery area_open 1"));
}

TEST_F(AnalyticsSessionTest, AnAreaCountsOnceUntilAPaintingIsOpened)
{
    storeChoice(R"({"version":1,"consent":true,"day":"2026-12-15"})");
    auto session = start(allowedConfig());
    ASSERT_TRUE(session->enabled());
    // Removes the start-up rows, so only the calls below are left to count.
    session->counts().drain();
    session->area(QStringLiteral("library"));
    session->area(QStringLiteral("library"));
    session->area(QStringLiteral("paint")); // not an area that is counted
    session->openPainting("picture-chick-01");
    session->area(QStringLiteral("library"));
    // Three calls name the library but the value is 2: the repeat directly after the first is
    // ignored, and opening a painting lets the area count again. Both counts share a key and so
    // end up in one row.
    EXPECT_THAT(rowsOf(session->counts().drain()), ::testing::Contains("library area_open 2"));
}

} // namespace
} // namespace cellora
