// serve, run as the real tool: a published tree downloads over HTTPS from loopback with the
// certificate the tool made, and nothing outside the tree can be asked for.
#include "cellora_pix/commands.h"
#include "content_fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest/QTest>

namespace cellora::pixtool {
namespace {

using namespace testing;

struct Reply
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
};

// Fetches one address and blocks until it is answered, with exactly the certificates in `trusted`
// accepted as authorities. An empty list therefore trusts nobody.
Reply get(const QUrl &url, const QList<QSslCertificate> &trusted)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(trusted);
    request.setSslConfiguration(tls);
    // A redirect would show up as its own status instead of being followed, so the 200 and 404
    // checks see the server's first answer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = manager.get(request);
    // The wait runs the event loop, which the request needs to make progress. A timeout only
    // records a failure, and the reply is still read below.
    EXPECT_TRUE(QTest::qWaitFor([reply] { return reply->isFinished(); }, 20000)) << url.toString().toStdString();
    // Without an HTTP answer, as after a failed handshake, the attribute is empty and status
    // becomes 0.
    Reply result {reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    // Everything needed has been copied out by now, and the reply goes before the manager that
    // made it.
    delete reply;
    return result;
}

class Serve : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeText(m_dir.filePath("src/a.pix"), pictureText("cat-01", {"01", "10"}));
        std::ostringstream out, err;
        ASSERT_EQ(runPublish({m_dir.filePath("src").toStdString(), "b1", m_dir.filePath("tree").toStdString()}, out,
                             err),
                  0)
            << err.str();
        // This file sits right beside the served tree, so "../secret.txt" would reach it if the
        // server followed the path.
        writeText(m_dir.filePath("secret.txt"), "outside the tree");

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", m_dir.filePath("data")); // where the tool keeps its certificate
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        // Port 0 lets the system pick a free port, so test runs do not collide. The real port is
        // then read from the printed address.
        m_server.start(CELLORA_PIX_BINARY, {"serve", m_dir.filePath("tree"), "--port", "0"});
        ASSERT_TRUE(m_server.waitForStarted(10000));
        // The tool prints its address and certificate, then serves until stopped.
        QByteArray printed;
        // Output can arrive in pieces, so it is collected until the last expected words are there.
        // A tool that exits early also ends the wait, and the missing address then fails the check
        // below.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                printed += m_server.readAllStandardOutput();
                return printed.contains("Press Ctrl+C") || m_server.state() == QProcess::NotRunning;
            },
            60000))
            << m_server.readAllStandardError().toStdString();
        const QString text = QString::fromUtf8(printed);
        const auto address = QRegularExpression("at (https://127\\.0\\.0\\.1:\\d+/api)/\n").match(text);
        const auto certificate = QRegularExpression("Certificate: (\\S+) ").match(text);
        ASSERT_TRUE(address.hasMatch() && certificate.hasMatch()) << text.toStdString();
        // The pattern captures the address without its last slash, as the build option prints it.
        // The slash is put back here so that relative paths can simply be appended.
        m_base = address.captured(1) + "/";
        m_trusted = QSslCertificate::fromPath(certificate.captured(1));
        ASSERT_EQ(m_trusted.size(), 1);
        EXPECT_THAT(text.toStdString(), ::testing::HasSubstr("-DCELLORA_CONTENT_BASE_URL=" + address.captured(1).toStdString()));
    }

    // The tool serves until it is stopped, so it is killed, and waiting for its end keeps it from
    // using the folder while that is removed.
    void TearDown() override
    {
        m_server.kill();
        m_server.waitForFinished(5000);
    }

    QTemporaryDir m_dir;
    QProcess m_server;
    QString m_base;
    QList<QSslCertificate> m_trusted;
};

TEST_F(Serve, PublishedFilesDownloadOverHttpsWithTheToolsCertificate)
{
    for (const char *path : {"manifest.json", "batches/b1/batch.json", "batches/b1/cat-01/image.pix",
                             "batches/b1/cat-01/thumb.png", "batches/b1/cat-01/thumb_colour.png"}) {
        const Reply reply = get(QUrl(m_base + path), m_trusted);
        EXPECT_EQ(reply.error, QNetworkReply::NoError) << path;
        EXPECT_EQ(reply.status, 200) << path;
        // Comparing with the bytes on disk shows that the tree is served unchanged, images as well
        // as JSON.
        EXPECT_EQ(reply.body, readBytes(m_dir.filePath(QString("tree/") + path))) << path;
    }
}

TEST_F(Serve, OnlyFilesOfTheTreeAreServedAndOnlyToClientsThatTrustTheCertificate)
{
    // In turn: a name that does not exist, a step out of the tree, the same step percent-encoded,
    // a folder, and the root itself. A folder gets 404 like a missing file, with no listing.
    for (const char *path : {"batches/b1/nothing.png", "../secret.txt", "%2e%2e/secret.txt", "batches/b1", ""}) {
        const Reply reply = get(QUrl(m_base + path), m_trusted);
        EXPECT_EQ(reply.status, 404) << path;
        EXPECT_TRUE(reply.body.isEmpty()) << path;
    }
    // Without trusting the tool's certificate the connection fails; the certificate is real TLS.
    const Reply untrusted = get(QUrl(m_base + "manifest.json"), {});
    // The handshake fails before any HTTP is exchanged, so there can be no body either.
    EXPECT_EQ(untrusted.error, QNetworkReply::SslHandshakeFailedError);
    EXPECT_TRUE(untrusted.body.isEmpty());
}

} // namespace
} // namespace cellora::pixtool
