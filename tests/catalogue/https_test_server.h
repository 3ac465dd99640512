// A real HTTPS server on loopback for the content tests: serves a content tree under "/api/" and
// misbehaves on demand. Its certificates come from TestCertificates.
#pragma once

#include "support/test_certificates.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace cellora::testing {

class HttpsTestServer : public QTcpServer
{
public:
    enum class Mode {
        Normal, // status, Content-Length and the body
        DeclaredTooLarge, // status 200 and a Content-Length of `declared`, then the body
        Growing, // status 200 without a length, then endless chunks until the client goes
        Stalled, // status 200, a Content-Length larger than the body, then silence
    };
    struct Answer
    {
        Answer(int status_ = 200, Mode mode_ = Mode::Normal, QByteArray body_ = {}, qint64 declared_ = 0)
            : status(status_), mode(mode_), body(std::move(body_)), declared(declared_)
        {
        }
        int status;
        Mode mode;
        QByteArray body;
        qint64 declared;
    };

    HttpsTestServer(QSslCertificate certificate, QSslKey key)
        : m_certificate(std::move(certificate)), m_key(std::move(key))
    {
        if (!listen(QHostAddress::LocalHost))
            throw std::runtime_error("cannot listen on loopback");
    }

    QString base() const { return QStringLiteral("https://127.0.0.1:%1/api").arg(serverPort()); }

    // The content tree: path below "/api/" -> body served with status 200.
    void put(const QString &path, const QByteArray &body) { m_files.insert(path, body); }
    void remove(const QString &path) { m_files.remove(path); }
    // Answers `path` this way until heal(path).
    void misbehave(const QString &path, Answer answer) { m_special.insert(path, std::move(answer)); }
    void heal(const QString &path) { m_special.remove(path); }
    void useCertificate(QSslCertificate certificate, QSslKey key)
    {
        m_certificate = std::move(certificate);
        m_key = std::move(key);
    }

    int requests(const QString &path) const { return m_requests.value(path); }
    int totalRequests() const
    {
        int total = 0;
        for (int n : m_requests)
            total += n;
        return total;
    }
    // Bytes written by Growing answers, to show the client stopped reading early.
    qint64 grownBytes() const { return m_grown; }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        startTlsServerSocket(this, descriptor, m_certificate, m_key,
                             [this](QSslSocket *socket) { onRequest(socket); });
    }

private:
    void onRequest(QSslSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        m_buffers.remove(socket);
        QString path = requestLine.size() >= 2 ? QString::fromLatin1(requestLine[1]) : QString();
        if (!path.startsWith(QStringLiteral("/api/"))) {
            respond(socket, Answer {404});
            return;
        }
        path = path.mid(5);
        m_requests[path] += 1;
        if (m_special.contains(path))
            respond(socket, m_special.value(path));
        else if (m_files.contains(path))
            respond(socket, Answer {200, Mode::Normal, m_files.value(path)});
        else
            respond(socket, Answer {404});
    }

    void respond(QSslSocket *socket, const Answer &answer)
    {
        QByteArray head
            = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\nConnection: close\r\n";
        if (answer.status == 302)
            head += "Location: https://127.0.0.1:1/elsewhere\r\n";
        switch (answer.mode) {
        case Mode::Normal:
            socket->write(head + "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n"
                          + answer.body);
            socket->disconnectFromHost();
            break;
        case Mode::DeclaredTooLarge:
            socket->write(head + "Content-Length: " + QByteArray::number(answer.declared) + "\r\n\r\n"
                          + answer.body);
            break;
        case Mode::Stalled:
            socket->write(head + "Content-Length: " + QByteArray::number(answer.body.size() + 1000)
                          + "\r\n\r\n" + answer.body);
            break; // and nothing more
        case Mode::Growing: {
            socket->write(head + "\r\n");
            auto *timer = new QTimer(socket);
            QPointer<QSslSocket> guard(socket);
            connect(timer, &QTimer::timeout, socket, [this, guard, timer] {
                // Bounded, so a client that never stops cannot keep the test busy forever.
                if (!guard || m_grown > 64 * 1024 * 1024) {
                    timer->stop();
                    return;
                }
                if (guard->bytesToWrite() > 256 * 1024)
                    return;
                const QByteArray chunk(64 * 1024, 'x');
                guard->write(chunk);
                m_grown += chunk.size();
            });
            timer->start(0);
            break;
        }
        }
    }

    QSslCertificate m_certificate;
    QSslKey m_key;
    QHash<QString, QByteArray> m_files;
    QHash<QString, Answer> m_special;
    QHash<QString, int> m_requests;
    QHash<QSslSocket *, QByteArray> m_buffers;
    qint64 m_grown = 0;
};

} // namespace cellora::testing
