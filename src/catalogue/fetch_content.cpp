#include "catalogue/fetch_content.h"

#include "catalogue/futures.h"
#include "common/errors.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace cellora {

namespace {

// Qt keeps at most this much of a body that has not been read yet, so an answer larger than the
// cap is never held beyond the cap plus one chunk.
constexpr qint64 kReadBufferBytes = 64 * 1024;

class Download final : public QObject
{
public:
    Download(qint64 maxBytes, const FetchOptions &options)
        : m_maxBytes(maxBytes), m_timeouts(options.timeouts),
          m_ssl(options.ssl ? *options.ssl : QSslConfiguration::defaultConfiguration()), m_manager(this)
    {
        m_promise.start();
        m_phase.setSingleShot(true);
        m_total.setSingleShot(true);
        connect(&m_phase, &QTimer::timeout, this, [this] { fail(NetworkError("Content download timed out")); });
        connect(&m_total, &QTimer::timeout, this, [this] { fail(NetworkError("Content download took too long")); });
    }

    QFuture<QByteArray> future() { return m_promise.future(); }

    void start(const QUrl &url)
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        // An explicit identity encoding keeps Qt from inflating compressed bodies past the cap
        // before they are counted.
        request.setRawHeader("Accept-Encoding", "identity");
        request.setSslConfiguration(m_ssl);

        m_total.start(m_timeouts.total);
        m_phase.start(m_timeouts.connect);
        m_reply = m_manager.get(request);
        m_reply->setReadBufferSize(kReadBufferBytes);
        connect(m_reply, &QNetworkReply::encrypted, this, [this] {
            if (!m_headSeen)
                m_phase.start(m_timeouts.head);
        });
        connect(m_reply, &QNetworkReply::metaDataChanged, this, &Download::onHead);
        connect(m_reply, &QNetworkReply::readyRead, this, &Download::onBody);
        connect(m_reply, &QNetworkReply::finished, this, &Download::onFinished);
        // TLS errors are never ignored: the reply fails with them and onFinished reports it.
    }

    template<typename Error> void fail(const Error &error)
    {
        finish(std::make_exception_ptr(error));
    }

private:
    void onHead()
    {
        if (m_done || m_headSeen)
            return;
        m_headSeen = true;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return; // no HTTP answer yet; onFinished reports what went wrong
        if (status.toInt() != 200) {
            finish(std::make_exception_ptr(HttpError(status.toInt())));
            return;
        }
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_maxBytes) {
            finish(std::make_exception_ptr(FormatError("Content is too large")));
            return;
        }
        m_phase.start(m_timeouts.idle);
    }

    void onBody()
    {
        if (m_done)
            return;
        if (!m_headSeen)
            onHead();
        if (m_done)
            return;
        m_phase.start(m_timeouts.idle);
        while (m_reply->bytesAvailable() > 0) {
            // Never take more than one byte past the cap.
            const qint64 room = m_maxBytes + 1 - m_body.size();
            m_body += m_reply->read(std::min(m_reply->bytesAvailable(), room));
            if (m_body.size() > m_maxBytes) {
                finish(std::make_exception_ptr(FormatError("Content is too large")));
                return;
            }
        }
    }

    void onFinished()
    {
        if (m_done)
            return;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && status.toInt() != 200) {
            finish(std::make_exception_ptr(HttpError(status.toInt())));
            return;
        }
        if (m_reply->error() != QNetworkReply::NoError || !status.isValid()) {
            finish(std::make_exception_ptr(
                NetworkError("Content could not be fetched: " + m_reply->errorString().toStdString())));
            return;
        }
        onBody();
        if (!m_done)
            finish(nullptr);
    }

    void finish(std::exception_ptr error)
    {
        if (m_done)
            return;
        m_done = true;
        m_phase.stop();
        m_total.stop();
        // Deleting this object a moment later deletes the manager, which closes the connection
        // and drops whatever else arrives; aborting from inside the reply's own signals would
        // upset its bookkeeping.
        if (m_reply)
            m_reply->disconnect(this);
        if (error)
            settle(m_promise, error);
        else
            settle(m_promise, std::move(m_body));
        deleteLater(); // with it the manager and its connection
    }

    const qint64 m_maxBytes;
    const FetchTimeouts m_timeouts;
    const QSslConfiguration m_ssl;
    QNetworkAccessManager m_manager;
    QNetworkReply *m_reply = nullptr;
    QTimer m_phase;
    QTimer m_total;
    QPromise<QByteArray> m_promise;
    QByteArray m_body;
    bool m_headSeen = false;
    bool m_done = false;
};

} // namespace

HttpError::HttpError(int status) : std::runtime_error("Content returned " + std::to_string(status)), m_status(status) { }

QFuture<QByteArray> fetchContent(const QUrl &url, qint64 maxBytes, const FetchOptions &options)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        return failedFuture<QByteArray>(std::make_exception_ptr(ArgumentError("Content must be fetched over HTTPS")));
    auto *download = new Download(maxBytes, options);
    QFuture<QByteArray> future = download->future();
    download->start(url);
    return future;
}

} // namespace cellora
