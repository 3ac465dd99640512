// Arbitrary bytes as the content server's whole answer over TLS on loopback (status line,
// headers, length, body; the first byte picks the size limit): the fetch either gives a body no
// larger than its limit, or fails with one of its own errors, and always ends.
#include "catalogue/fetch_content.h"
#include "common/errors.h"
#include "support/test_certificates.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using cellora::testing::TestCertificates;

// Answers each request with the bytes it was given, then closes the connection.
class RawServer final : public QTcpServer
{
public:
    explicit RawServer(const TestCertificates &certificates) : m_certificates(certificates) { }
    QByteArray answer;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(m_certificates.server);
        socket->setPrivateKey(m_certificates.serverKey);
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::errorOccurred, socket, [socket] { socket->abort(); });
        connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
            QByteArray head = socket->property("head").toByteArray() + socket->readAll();
            socket->setProperty("head", head);
            if (head.contains("\r\n\r\n") && !socket->property("answered").toBool()) {
                socket->setProperty("answered", true);
                socket->write(answer);
                socket->disconnectFromHost();
            }
        });
        socket->startServerEncryption();
    }

private:
    const TestCertificates &m_certificates;
};

struct World
{
    int argc = 1;
    char name[8] = "fuzz";
    char *argv[1] = {name};
    QCoreApplication app {argc, argv};
    TestCertificates certificates;
    RawServer server {certificates};
    cellora::FetchOptions options;

    World()
    {
        if (!server.listen(QHostAddress::LocalHost))
            std::abort();
        options.ssl = certificates.clientConfiguration();
        options.timeouts.connect = std::chrono::milliseconds(3000);
        options.timeouts.head = std::chrono::milliseconds(1000);
        options.timeouts.idle = std::chrono::milliseconds(500);
        options.timeouts.total = std::chrono::milliseconds(4000);
    }
};

World &world()
{
    static World *instance = new World; // never destroyed: the process ends with the fuzzer
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    World &w = world();
    static constexpr qint64 kLimits[] = {0, 16, 4096, 1048576};
    const qint64 limit = size > 0 ? kLimits[data[0] % 4] : 4096;
    w.server.answer = size > 0 ? QByteArray(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1))
                               : QByteArray();
    const QUrl url(QStringLiteral("https://127.0.0.1:%1/api/manifest.json").arg(w.server.serverPort()));
    QFuture<QByteArray> fetched = cellora::fetchContent(url, limit, w.options);
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(10000);
    fetched.then(&loop, [&loop](const QByteArray &) { loop.quit(); }).onFailed(&loop, [&loop] { loop.quit(); });
    if (!fetched.isFinished())
        loop.exec();
    if (!fetched.isFinished())
        std::abort(); // the fetch must end within its own time limits
    // The download and the server's socket go with their deferred deletes.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    try {
        const QByteArray body = fetched.result();
        if (body.size() > limit)
            std::abort();
    } catch (const cellora::HttpError &) {
    } catch (const cellora::NetworkError &) {
    } catch (const cellora::FormatError &) {
    }
    return 0;
}
