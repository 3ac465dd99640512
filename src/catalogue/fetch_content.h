// Downloads of content files over HTTPS: certificate checks, no redirects, a size cap enforced on
// the declared length and while the body streams, and time-outs for every phase.
#pragma once

#include <QByteArray>
#include <QFuture>
#include <QSslConfiguration>
#include <QUrl>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace cellora {

// The server answered with a status other than 200: "Content returned " + status.
class HttpError : public std::runtime_error
{
public:
    HttpError(int status);
    int status() const { return m_status; }

private:
    int m_status;
};

// No answer: refused or failed connection, TLS failure, a time-out.
class NetworkError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct FetchTimeouts
{
    std::chrono::milliseconds connect{8000}; // until the TLS handshake is done
    std::chrono::milliseconds head{8000}; // from then until the response head has arrived
    std::chrono::milliseconds idle{15000}; // longest silence while the body streams
    std::chrono::milliseconds total{180000}; // the whole download, however it trickles
};

struct FetchOptions
{
    // Whom to trust; none: the system's certificate authorities, read at the first download
    // (the TLS library and the system's list are not needed to start the game).
    std::optional<QSslConfiguration> ssl;
    FetchTimeouts timeouts;
};

// GETs `url` (https only) with its own connection, closed when the download ends either way.
// Fails with HttpError, NetworkError, FormatError "Content is too large" (declared or received
// length above `maxBytes`; the body is abandoned at once), or ArgumentError for a URL that is
// not https. Call on a thread with an event loop; the future completes on it.
QFuture<QByteArray> fetchContent(const QUrl &url, qint64 maxBytes, const FetchOptions &options = {});

} // namespace cellora
