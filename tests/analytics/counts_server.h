// A counts endpoint for the tests: HTTPS on loopback, records every request with its headers and
// body, and answers with the status it is told (204 unless told otherwise), or not at all.
#pragma once

#include "support/test_certificates.h"

#include <QHash>
#include <QSslSocket>
#include <QTcpServer>

#include <stdexcept>
#include <vector>

namespace cellora::testing {

// Each connection becomes a TLS socket whose data goes to onData(), which gathers bytes per socket
// until a request is complete, records it and then answers. It runs on Qt's event loop, so a test
// must let the loop run before it looks at requests().
class CountsServer : public QTcpServer
{
public:
    struct Request
    {
        QByteArray method, path, body;
        QHash<QByteArray, QByteArray> headers; // lower-case names
    };

    explicit CountsServer(const TestCertificates &certificates) : m_certificates(certificates)
    {
        // No port is given, so the system picks a free one; url() reads it back.
        if (!listen(QHostAddress::LocalHost))
            throw std::runtime_error("cannot listen on loopback");
    }

    QString url(const char *path = "/_metrics/v1/collect/cellora") const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(serverPort()).arg(QLatin1String(path));
    }

    // 0: never answer.
    void answerWith(int status) { m_status = status; }
    // This is the live list: a reference to one of its elements can dangle once another request
    // arrives.
    const std::vector<Request> &requests() const { return m_requests; }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        startTlsServerSocket(this, descriptor, m_certificates.server, m_certificates.serverKey,
                             [this](QSslSocket *socket) { onData(socket); });
    }

private:
    void onData(QSslSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        // TLS data may come in pieces. Until the blank line is there the bytes stay in the buffer,
        // and each later call parses from the start.
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        Request request;
        // Splitting at '\n' leaves a '\r' on each line, which trimmed() removes.
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < headEnd + 4 + length)
            return; // the body is still coming
        request.body = buffer.mid(headEnd + 4, length);
        // `buffer` refers into this hash and dangles from here on, so the body is copied out
        // first.
        m_buffers.remove(socket);
        m_requests.push_back(request);
        if (m_status == 0)
            return;
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(m_status) + " Status\r\nConnection: close\r\n";
        // The target is this server too, so a client that follows the redirect shows up as one
        // more request.
        if (m_status == 302 || m_status == 307)
            answer += "Location: " + url("/elsewhere").toLatin1() + "\r\n";
        answer += "Content-Length: 0\r\n\r\n";
        socket->write(answer);
        socket->disconnectFromHost();
    }

    // Held by reference: the certificates must outlive the server.
    const TestCertificates &m_certificates;
    int m_status = 204;
    std::vector<Request> m_requests;
    QHash<QSslSocket *, QByteArray> m_buffers;
};

} // namespace cellora::testing
