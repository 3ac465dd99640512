/*
 * Parses the bytes received so far into a request or a refusal, then turns a request's path into a
 * storage key, keeping no state between calls.
 */
#include "serve_request.h"

#include "common/errors.h"
#include "state/storage_key.h"

#include <QList>

namespace cellora::pixtool {

namespace {

const QString kPrefix = QStringLiteral("/api/");

ServeRequest refused(int status, const char *reason)
{
    ServeRequest request;
    request.head = ServeRequest::Head::Complete;
    request.status = status;
    request.reason = reason;
    return request;
}

} // namespace

ServeRequest parseRequestHead(const QByteArray &received)
{
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0) {
        if (received.size() > kMaxRequestHead)
            return refused(431, "Request Header Fields Too Large");
        return {};
    }
    // The blank line found above guarantees a first "\r\n", so indexOf cannot return -1 here. A
    // doubled space yields an extra empty part and so a 400.
    const QList<QByteArray> requestLine = received.left(received.indexOf("\r\n")).split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1."))
        return refused(400, "Bad Request");
    ServeRequest request;
    request.head = ServeRequest::Head::Complete;
    request.method = requestLine[0];
    request.target = QString::fromLatin1(requestLine[1]);
    // Method and target are already set, so a 405 carries them, while 400 and 431 keep the
    // defaults "GET" and "-".
    if (request.method != "GET" && request.method != "HEAD") {
        request.status = 405;
        request.reason = "Method Not Allowed";
        return request;
    }
    request.path = request.target.section(QLatin1Char('?'), 0, 0);
    return request;
}

std::optional<std::string> keyOfPath(const QString &path)
{
    if (!path.startsWith(kPrefix))
        return std::nullopt;
    // "/api/a%20b" gives "a%20b": percent escapes are not decoded before validation.
    const std::string key = path.mid(kPrefix.size()).toStdString();
    try {
        validateStorageKey(key);
    } catch (const FormatError &) {
        return std::nullopt;
    }
    return key;
}

} // namespace cellora::pixtool
