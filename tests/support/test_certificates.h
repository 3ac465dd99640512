// Certificates for the tests' own HTTPS servers on loopback: a test authority, a server
// certificate it signed for 127.0.0.1, and a self-signed one that nobody trusts. Made with the
// openssl command when a test starts, valid for two days, trusted only by the test's own TLS
// configuration.
#pragma once

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>

#include <stdexcept>

namespace cellora::testing {

class TestCertificates
{
public:
    TestCertificates()
    {
        if (!m_dir.isValid())
            throw std::runtime_error("no temporary folder for the certificates");
        const QString ec = QStringLiteral("ec_paramgen_curve:prime256v1");
        openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", ec, "-nodes", "-keyout", path("ca.key"), "-out",
                 path("ca.pem"), "-days", "2", "-subj", "/CN=Cellora Test CA", "-addext",
                 "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
        openssl({"req", "-newkey", "ec", "-pkeyopt", ec, "-nodes", "-keyout", path("server.key"), "-out",
                 path("server.csr"), "-subj", "/CN=127.0.0.1"});
        QFile ext(path("server.ext"));
        if (!ext.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the certificate extensions");
        ext.write("basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n");
        ext.close();
        openssl({"x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
                 "-CAcreateserial", "-out", path("server.pem"), "-days", "2", "-extfile",
                 path("server.ext")});
        openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", ec, "-nodes", "-keyout", path("rogue.key"),
                 "-out", path("rogue.pem"), "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                 "subjectAltName=IP:127.0.0.1"});
        ca = load(path("ca.pem"));
        server = load(path("server.pem"));
        serverKey = loadKey(path("server.key"));
        rogue = load(path("rogue.pem"));
        rogueKey = loadKey(path("rogue.key"));
    }

    // Trusts the test authority and nothing else.
    QSslConfiguration clientConfiguration() const
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setCaCertificates({ca});
        return config;
    }

    QSslCertificate ca, server, rogue;
    QSslKey serverKey, rogueKey;

private:
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    static void openssl(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral("openssl"), arguments);
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0)
            throw std::runtime_error("openssl failed: " + process.readAllStandardError().toStdString());
    }

    static QSslCertificate load(const QString &file)
    {
        const auto certificates = QSslCertificate::fromPath(file);
        if (certificates.size() != 1)
            throw std::runtime_error("unreadable certificate " + file.toStdString());
        return certificates.front();
    }

    static QSslKey loadKey(const QString &file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("unreadable key " + file.toStdString());
        QSslKey key(&f, QSsl::Ec);
        if (key.isNull())
            throw std::runtime_error("unreadable key " + file.toStdString());
        return key;
    }

    QTemporaryDir m_dir;
};

// Takes an accepted connection of a test server as a TLS server socket with `certificate`, owned
// by `parent` and deleted when the client goes; `onData` runs for every arrival of bytes.
// Returns nullptr when the descriptor could not be taken.
template<typename OnData>
QSslSocket *startTlsServerSocket(QObject *parent, qintptr descriptor, const QSslCertificate &certificate,
                                 const QSslKey &key, OnData onData)
{
    auto *socket = new QSslSocket(parent);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return nullptr;
    }
    socket->setLocalCertificate(certificate);
    socket->setPrivateKey(key);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QSslSocket::errorOccurred, socket, [socket] { socket->deleteLater(); });
    QObject::connect(socket, &QSslSocket::readyRead, socket, [socket, onData] { onData(socket); });
    socket->startServerEncryption();
    return socket;
}

} // namespace cellora::testing
