// The calls the game makes to its native host (directories, saving, sharing and printing
// images), and the ready-made futures that hosts answer with.
#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <exception>
#include <stdexcept>

namespace cellora {

// A failure reported by the host side; it travels inside the failed future of a call.
class PlatformError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace platform {

inline constexpr char channelName[] = "com.quillmere.cellora/platform";

// Method names.
inline constexpr char dataDirectory[] = "dataDirectory";
inline constexpr char analyticsDirectory[] = "analyticsDirectory";
inline constexpr char saveImage[] = "saveImage";
inline constexpr char shareImage[] = "shareImage";
inline constexpr char printImage[] = "printImage";
// Opens an address (the privacy policy) in the system browser; answers true when it was opened.
inline constexpr char openUrl[] = "openUrl";

// Argument keys of the image calls.
inline constexpr char bytesKey[] = "bytes"; // QByteArray, one PNG file
inline constexpr char titleKey[] = "title"; // QString
inline constexpr char shareLabelKey[] = "shareLabel"; // QString
inline constexpr char filenameKey[] = "filename"; // QString
inline constexpr char anchorKey[] = "anchor"; // QVariantList of four doubles, optional
inline constexpr char urlKey[] = "url"; // QString, the address to open

} // namespace platform

// The host side of the game. invoke() may be called only from the interface thread; the
// future completes there or on a worker, so callers continue with then(context, ...).
class PlatformChannel
{
public:
    virtual ~PlatformChannel() = default;
    virtual QFuture<QVariant> invoke(const QString &method, const QVariantMap &args = {}) = 0;

    // What the host does with an image, so that the game can say so: the folder a saved image
    // lands in (empty when the host does not tell), and whether sharing copies the image to the
    // clipboard instead of opening a share sheet that speaks for itself.
    virtual QString savedImagesFolder() const { return {}; }
    virtual bool sharesToClipboard() const { return false; }
};

// A future that already holds a host answer.
inline QFuture<QVariant> platformAnswer(const QVariant &value)
{
    return QtFuture::makeReadyFuture(value);
}

// A future that already failed with the given error.
inline QFuture<QVariant> platformFailure(std::exception_ptr error)
{
    QPromise<QVariant> promise;
    QFuture<QVariant> future = promise.future();
    promise.start();
    promise.setException(error);
    promise.finish();
    return future;
}

inline QFuture<QVariant> platformFailure(const QString &message)
{
    return platformFailure(std::make_exception_ptr(PlatformError(message.toStdString())));
}

} // namespace cellora
