// The request side of `serve`: what a request head asks for, and which file key a request path
// names. Pure, so that it can be checked with any bytes.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

namespace cellora::pixtool {

inline constexpr qsizetype kMaxRequestHead = 16 * 1024;

struct ServeRequest
{
    enum class Head { Incomplete, Complete };
    Head head = Head::Incomplete;
    // 0: a GET or HEAD of `path`, to be looked up; otherwise the refusal's status and reason.
    int status = 0;
    QByteArray reason;
    QByteArray method = "GET";
    QString target = QStringLiteral("-");
    QString path; // the target without its query
};

// What the bytes received so far ask for: Incomplete while the head has not ended (and is within
// kMaxRequestHead; beyond, a 431 refusal), otherwise the request or its refusal (400, 405).
ServeRequest parseRequestHead(const QByteArray &received);

// The storage-safe key a request path names below "/api/", or nothing.
std::optional<std::string> keyOfPath(const QString &path);

} // namespace cellora::pixtool
