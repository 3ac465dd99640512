// serve DIR [--port N]: a published content tree over HTTPS on the loopback address, for playing
// against a local content server during development. It serves files and nothing else; in
// production a published tree is plain static files behind any HTTPS host.
#include "commands.h"
#include "qt_support.h"
#include "serve_request.h"

#include "common/errors.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>

#include <charconv>
#include <iostream>
#include <ostream>

namespace cellora::pixtool {

namespace {

// Checks the arguments, obtains a TLS key and certificate, then listens and hands control to Qt's
// event loop, where socket signals drive the rest. Each connection gets its own encrypted socket,
// which gathers decrypted bytes until the request head is complete, maps its path to a file,
// writes one response and closes. The state of a request lives in properties on its socket, so the
// server object holds just the root, the identity and the log. The limit below is in milliseconds
// and covers a whole connection, since its timer is started once and incoming data does not
// restart it.
constexpr int kIdleMs = 10000;

// What the TLS handshake needs, plus the certificate's path, which is kept because runServe prints
// it for the user to install.
struct Identity
{
    QString certificatePath;
    QSslCertificate certificate;
    QSslKey key;
};

// The certificate of the loopback server: made once with the openssl tool, kept in the user's
// data folder and made again when it is missing, unreadable or about to expire.
Identity loadOrMakeIdentity()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/cellora-pix");
    Identity identity;
    identity.certificatePath = dir + QStringLiteral("/serve-cert.pem");
    const QString keyPath = dir + QStringLiteral("/serve-key.pem");
    // Fills `identity` through the captured reference and tells whether it is usable. A failed
    // call may leave it partly filled; the second call, after openssl has run, overwrites those
    // fields.
    const auto load = [&]() {
        QFile certFile(identity.certificatePath);
        QFile keyFile(keyPath);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return false;
        const QList<QSslCertificate> certs = QSslCertificate::fromData(certFile.readAll(), QSsl::Pem);
        // The algorithm has to match the elliptic-curve key requested from openssl below; a key of
        // another kind would load as null and count as unusable.
        identity.key = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
        if (certs.isEmpty() || identity.key.isNull())
            return false;
        identity.certificate = certs.first();
        // The week's margin keeps a server from starting with a certificate about to lapse: one
        // made for 365 days is reused for about 358, then replaced.
        return identity.certificate.expiryDate() > QDateTime::currentDateTimeUtc().addDays(7);
    };
    if (load())
        return identity;
    if (!QDir().mkpath(dir))
        throw StateError("cannot make the folder " + dir.toStdString());
    // Done before openssl runs, so the private key is created inside a folder that other users
    // cannot enter, even before its own mode is set below.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::remove(keyPath);
    QFile::remove(identity.certificatePath);
    QProcess openssl;
    // Puts openssl's error output into the same stream as its normal output, so that readAll()
    // below can quote it in the exception.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    // "-nodes" leaves the key without a passphrase, which load() relies on as it passes none. The
    // subjectAltName lists both names a client may connect by, because clients match the host
    // against it.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("365"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=cellora-pix serve 127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"), QStringLiteral("-keyout"),
                   keyPath, QStringLiteral("-out"), identity.certificatePath});
    // waitForFinished() also returns false when openssl cannot be started or takes more than 60
    // seconds; the exit code means something only after a normal exit.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0)
        throw StateError("the openssl tool could not make a certificate (is Debian's openssl installed?): "
                         + openssl.readAll().trimmed().toStdString());
    QFile::setPermissions(keyPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!load())
        throw StateError("the certificate made by openssl could not be read");
    return identity;
}

// The suffix match is case-sensitive, so "a.PNG" falls through to the generic binary type.
QByteArray contentType(const QString &path)
{
    if (path.endsWith(QLatin1String(".json")))
        return "application/json";
    if (path.endsWith(QLatin1String(".png")))
        return "image/png";
    if (path.endsWith(QLatin1String(".pix")))
        return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

// Takes over each accepted descriptor itself instead of using QTcpServer's queue of pending
// connections. `root` must be a canonical path, as fileFor() compares canonical paths against it,
// and the log stream must outlive the server.
class ContentServer : public QTcpServer
{
public:
    ContentServer(QString root, Identity identity, std::ostream &log)
        : m_root(std::move(root)), m_identity(std::move(identity)), m_log(log)
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            // The socket did not take the descriptor and no signals are connected yet, so nothing
            // else would delete it before the server itself goes.
            delete socket;
            return;
        }
        socket->setLocalCertificate(m_identity.certificate);
        socket->setPrivateKey(m_identity.key);
        socket->setProtocol(QSsl::TlsV1_2OrLater);
        // A child of the socket, so it is destroyed with it and cannot fire on a deleted one.
        auto *idle = new QTimer(socket);
        idle->setSingleShot(true);
        idle->start(kIdleMs);
        connect(idle, &QTimer::timeout, socket, &QSslSocket::abort);
        // The common end of every connection: a finished answer, a timeout and an abort all lead
        // to the disconnected state. deleteLater() waits for the event loop, so the socket is not
        // destroyed inside its own signal handler.
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::errorOccurred, socket, [socket] { socket->abort(); });
        connect(socket, &QSslSocket::sslErrors, socket, [socket] { socket->abort(); });
        // Connected before encryption starts so that no data is missed; on an encrypted socket
        // this signal announces decrypted bytes.
        connect(socket, &QSslSocket::readyRead, socket, [this, socket] { read(socket); });
        socket->startServerEncryption();
    }

private:
    void read(QSslSocket *socket)
    {
        // One answer per connection: whatever arrives after it is drained and dropped, so a second
        // request sent on the same connection is not served.
        if (socket->property("answered").toBool()) {
            socket->readAll();
            return;
        }
        // A head may arrive in pieces. With "GET /api/mani" first and the rest later, the first
        // part is stored in the property and the whole is parsed again from its start on the next
        // signal.
        const QByteArray head = socket->property("head").toByteArray() + socket->readAll();
        const ServeRequest request = parseRequestHead(head);
        if (request.head == ServeRequest::Head::Incomplete) {
            socket->setProperty("head", head);
            return;
        }
        // A non-zero status means the parser has already settled the reply, so the path is not
        // looked up.
        if (request.status != 0) {
            answer(socket, request.method, request.target, request.status, request.reason, {}, {});
            return;
        }
        const QByteArray &method = request.method;
        const QString &target = request.target;
        const std::optional<QString> file = fileFor(request.path);
        if (!file) {
            answer(socket, method, target, 404, "Not Found", {}, {});
            return;
        }
        QFile content(*file);
        if (!content.open(QIODevice::ReadOnly)) {
            answer(socket, method, target, 404, "Not Found", {}, {});
            return;
        }
        answer(socket, method, target, 200, "OK", contentType(*file), content.readAll());
    }

    // The file of a request path under the root, or nothing: only "/api/" + a storage-safe key
    // that names a regular file inside the tree.
    std::optional<QString> fileFor(const QString &path) const
    {
        const std::optional<std::string> key = keyOfPath(path);
        if (!key)
            return std::nullopt;
        const QFileInfo info(QDir(m_root).filePath(qstr(*key)));
        if (!info.isFile())
            return std::nullopt;
        // Resolves symbolic links and "..", so a link inside the tree that points outside it is
        // judged by its real target. The added slash matters: with root "/srv/tree", the file
        // "/srv/tree-old/a" shares the prefix but not "/srv/tree/".
        const QString canonical = info.canonicalFilePath();
        if (!canonical.startsWith(m_root + QLatin1Char('/')))
            return std::nullopt;
        return canonical;
    }

    // Writes the full response, marks the socket answered, clears the stored head and starts
    // closing. Errors pass an empty type and body, which gives no Content-Type and a length of 0.
    void answer(QSslSocket *socket, const QByteArray &method, const QString &target, int status,
                const QByteArray &reason, const QByteArray &type, const QByteArray &body)
    {
        QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\n";
        if (!type.isEmpty())
            response += "Content-Type: " + type + "\r\n";
        response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        response += "Cache-Control: no-cache\r\nConnection: close\r\n\r\n";
        // HEAD gets the same headers as GET, including the length of the body it leaves out.
        if (method != "HEAD")
            response += body;
        socket->setProperty("answered", true);
        socket->setProperty("head", QVariant());
        socket->write(response);
        // Closes only after the buffered response has been written, unlike abort(), which would
        // discard it.
        socket->disconnectFromHost();
        m_log << method.toStdString() << " " << target.toStdString() << " " << status << std::endl;
    }

    QString m_root;
    Identity m_identity;
    std::ostream &m_log;
};

} // namespace

// Returns 2 for bad arguments and 1 when the folder, TLS, the certificate or the port stops it.
// Once listening, it blocks in the event loop, which keeps the local server object alive. A
// QCoreApplication must already exist.
int runServe(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    std::vector<std::string> dirs;
    int port = 8443;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A "--port" with nothing after it fails this test and is reported as incomplete by the
        // next branch. If the option is repeated, the last value wins.
        if (args[i] == "--port" && i + 1 < args.size()) {
            const std::string &text = args[++i];
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
            // Comparing `end` rejects trailing characters such as "80x"; 70000 parses but fails
            // the range check, and a number too big for an int sets `ec`.
            if (ec != std::errc() || end != text.data() + text.size() || text.empty() || port < 0
                || port > 65535) {
                err << "serve: --port needs a number from 0 to 65535, not \"" << text << "\"\n"
                    << kServeUsage;
                return 2;
            }
        } else if (args[i].starts_with("--")) {
            err << "serve: unknown or incomplete option \"" << args[i] << "\"\n" << kServeUsage;
            return 2;
        } else {
            dirs.push_back(args[i]);
        }
    }
    if (dirs.size() != 1) {
        err << kServeUsage;
        return 2;
    }
    const QFileInfo root(qstr(dirs[0]));
    if (!root.isDir() || !QFileInfo::exists(root.filePath() + QStringLiteral("/manifest.json"))) {
        err << "serve: \"" << dirs[0] << "\" is no published tree (no manifest.json in it)\n";
        return 1;
    }
    if (!QSslSocket::supportsSsl()) {
        err << "serve: this Qt has no TLS support\n";
        return 1;
    }
    Identity identity;
    try {
        identity = loadOrMakeIdentity();
    } catch (const std::exception &e) {
        err << "serve: " << e.what() << "\n";
        return 1;
    }
    // Path and expiry are copied out here because the identity is moved into the server next.
    const QString certificatePath = identity.certificatePath;
    const QString expiry = identity.certificate.expiryDate().toString(Qt::ISODate);
    ContentServer server(root.canonicalFilePath(), std::move(identity), out);
    if (!server.listen(QHostAddress::LocalHost, static_cast<quint16>(port))) {
        err << "serve: cannot listen on 127.0.0.1:" << port << " (" << server.errorString().toStdString()
            << ")\n";
        return 1;
    }
    // Asks the server for its port instead of using `port`, since with "--port 0" the system picks
    // a free one.
    const std::string address = "https://127.0.0.1:" + std::to_string(server.serverPort()) + "/api";
    const std::string cert = certificatePath.toStdString();
    out << "Serving " << root.canonicalFilePath().toStdString() << " at " << address << "/\n"
        << "Certificate: " << cert << " (for 127.0.0.1 and localhost, valid until " << expiry.toStdString()
        << ")\n"
        << "To play against it, trust the certificate and build the game with this content address:\n"
        << "  sudo cp " << cert << " /usr/local/share/ca-certificates/cellora-pix-serve.crt"
        << " && sudo update-ca-certificates\n"
        << "  cmake -B build -DCELLORA_CONTENT_BASE_URL=" << address << " && cmake --build build\n"
        << "Afterwards remove it: sudo rm /usr/local/share/ca-certificates/cellora-pix-serve.crt"
        << " && sudo update-ca-certificates --fresh\n"
        << "Press Ctrl+C to stop." << std::endl;
    return QCoreApplication::exec();
}

} // namespace cellora::pixtool
