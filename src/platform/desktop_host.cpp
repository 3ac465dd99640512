/*
 * Answers the game's host calls by method name. invoke() picks a private handler, and whatever the
 * handler throws while it is being set up comes back as a failed future. Folder creation and image
 * saving run on a worker thread, while clipboard, browser and print dialog work stays on the
 * calling thread. Image bytes are decoded as PNG before they are saved, shared or printed. The
 * static helpers for names, files and page geometry use no object state, so the save worker does
 * not depend on the host staying alive.
 */
#include "platform/desktop_host.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace cellora {

namespace {

// The stem limit leaves room for the copy number: 120 characters + " (10000)" + ".png" is 132 at
// most.
constexpr qsizetype maxStemLength = 120;
constexpr int maxNumberedCopies = 10000;

// The type is compared exactly because toByteArray() would also convert a string. A missing key
// yields an invalid variant and fails the same way.
QByteArray pngBytes(const QVariantMap &args)
{
    const QVariant value = args.value(QString::fromLatin1(platform::bytesKey));
    if (value.typeId() != QMetaType::QByteArray)
        throw PlatformError("Missing image bytes");
    return value.toByteArray();
}

// Checks the signature before handing the bytes to the decoder, so that text or another
// image format never reaches the user's folders under a ".png" name.
QImage decodePng(const QByteArray &bytes)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (!bytes.startsWith(signature))
        throw PlatformError("Image bytes are not a PNG file");
    QImage image;
    // A correct signature can still be followed by damaged data, so the image must decode as well.
    if (!image.loadFromData(bytes, "PNG") || image.isNull())
        throw PlatformError("Image bytes are not a PNG file");
    return image;
}

// Runs the work on a pool thread and stores its result, or the exception it threw with its type
// kept, in the returned future. The work must own or copy what it uses, since the caller returns
// at once.
template<typename Work> QFuture<QVariant> runInBackground(Work work)
{
    return QtConcurrent::run([work = std::move(work)](QPromise<QVariant> &promise) {
        try {
            promise.addResult(work());
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

} // namespace

DesktopHost::DesktopHost(QObject *parent) : QObject(parent) { }

void DesktopHost::setDataDirectoryOverride(const QString &directory)
{
    // Made absolute now, so that a later change of the working directory cannot move the data
    // folder.
    m_dataDirectoryOverride = directory.isEmpty() ? QString() : QFileInfo(directory).absoluteFilePath();
}

QFuture<QVariant> DesktopHost::invoke(const QString &method, const QVariantMap &args)
{
    // Argument checks throw before any future exists. Catching here means callers have one place
    // to look for errors: the future.
    try {
        if (method == QLatin1String(platform::dataDirectory)) {
            const QString path = m_dataDirectoryOverride.isEmpty()
                ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                : m_dataDirectoryOverride;
            return directory(path, "data");
        }
        // The data directory override does not apply here; the settings folder stays in the user's
        // configuration location.
        if (method == QLatin1String(platform::analyticsDirectory))
            return directory(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation), "settings");
        if (method == QLatin1String(platform::saveImage))
            return save(args);
        if (method == QLatin1String(platform::shareImage))
            return share(args);
        if (method == QLatin1String(platform::printImage))
            return print(args);
        if (method == QLatin1String(platform::openUrl))
            return openAddress(args);
        return platformFailure(QStringLiteral("Unknown host method: %1").arg(method));
    } catch (...) {
        return platformFailure(std::current_exception());
    }
}

// `what` is captured as a bare pointer and read later on the worker, so pass a string literal or
// something that lives as long.
QFuture<QVariant> DesktopHost::directory(const QString &path, const char *what) const
{
    // An empty answer is the caller's "no directory" case, so it is passed on as it is.
    if (path.isEmpty())
        return platformAnswer(QVariant());
    return runInBackground([path, what]() -> QVariant {
        // mkpath() also succeeds when the folder already exists, so repeated calls are harmless.
        if (!QDir().mkpath(path))
            throw PlatformError(QStringLiteral("Could not create the %1 folder %2")
                                    .arg(QLatin1String(what), path)
                                    .toStdString());
        return path;
    });
}

QString DesktopHost::picturesFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        return {};
    return pictures + QStringLiteral("/Cellora");
}

QFuture<QVariant> DesktopHost::save(const QVariantMap &args) const
{
    // Arguments and the target folder are settled before the worker starts; the lambda holds
    // copies and does only the decoding and disk work.
    const QByteArray bytes = pngBytes(args);
    const QString name = args.value(QString::fromLatin1(platform::filenameKey)).toString();
    const QString folder = picturesFolder();
    if (folder.isEmpty())
        throw PlatformError("No pictures folder");
    return runInBackground([bytes, name, folder]() -> QVariant {
        saveImageFile(folder, name, bytes);
        // The caller learns only that the save succeeded; the path, which may carry a copy number,
        // is dropped.
        return true;
    });
}

QFuture<QVariant> DesktopHost::share(const QVariantMap &args) const
{
    const QImage image = decodePng(pngBytes(args));
    // The clipboard belongs to the interface thread, which is why sharing is not sent to a worker.
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        throw PlatformError("No clipboard");
    clipboard->setImage(image);
    return platformAnswer(true);
}

QFuture<QVariant> DesktopHost::openAddress(const QVariantMap &args) const
{
    // Only web pages and local pages: this call hands the address to whatever the desktop
    // associates with its scheme.
    const QUrl url(args.value(QString::fromLatin1(platform::urlKey)).toString(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && !url.isLocalFile()))
        throw PlatformError("Only https and local addresses can be opened");
    // A desktop that declines the address gives an answer of false, not a failed future.
    return platformAnswer(QDesktopServices::openUrl(url));
}

QFuture<QVariant> DesktopHost::print(const QVariantMap &args)
{
    const QImage image = decodePng(pngBytes(args));
    // QPrintDialog is a widget and needs a QApplication; a plain QGuiApplication is not enough.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr)
        throw PlatformError("Printing needs the widget application");

    const QString title = args.value(QString::fromLatin1(platform::titleKey)).toString();
    const QString fileName = args.value(QString::fromLatin1(platform::filenameKey)).toString();

    // The dialog keeps only a raw pointer to the printer, and this function returns while the
    // dialog is still open. The finished handler therefore shares ownership of both printer and
    // promise.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(title.isEmpty() ? fileName : title);
    auto promise = std::make_shared<QPromise<QVariant>>();
    promise->start();
    QFuture<QVariant> future = promise->future();

    // Opened without a nested event loop: the answer arrives when the dialog closes.
    auto *dialog = new QPrintDialog(printer.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (!title.isEmpty())
        dialog->setWindowTitle(title);
    connect(dialog, &QDialog::finished, this, [printer, promise, image](int result) {
        // Accepting prints and answers true, cancelling answers false, and a printing error fails
        // the future. finish() follows in every case, because a waiting caller would otherwise
        // never be told.
        try {
            if (result == QDialog::Accepted) {
                printFitted(*printer, image);
                promise->addResult(true);
            } else {
                promise->addResult(false);
            }
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    dialog->open();
    return future;
}

// Works in order: drop the folders, replace unsafe characters, strip the extension, trim dots,
// shorten, then add ".png". For example "art/.cat pic.PNG" becomes ".cat pic.PNG", ".cat_pic.PNG",
// ".cat_pic", "cat_pic" and finally "cat_pic.png".
QString DesktopHost::safeImageFileName(const QString &requested)
{
    QString name = requested;
    // Both separators count on every platform. A missing one gives -1, so the maximum is the last
    // separator present.
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);

    for (QChar &c : name) {
        const char16_t u = c.unicode();
        const bool safe = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')
            || u == '_' || u == '-' || u == '.';
        if (!safe)
            c = QLatin1Char('_');
    }
    // Removed in any letter case so the extension is not doubled; another one stays, and "cat.jpg"
    // becomes "cat.jpg.png".
    if (name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        name.chop(4);
    // No hidden files, no "." or ".." and no dots left dangling before the extension.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    name.truncate(maxStemLength);
    // Names made only of dots, or just ".png", end up empty here and get the default.
    if (name.isEmpty())
        name = QStringLiteral("Cellora");
    return name + QStringLiteral(".png");
}

QString DesktopHost::saveImageFile(const QString &folder, const QString &requestedName, const QByteArray &png)
{
    // Decoded only as a check; the original bytes are written, not a re-encoded image.
    decodePng(png);
    if (!QDir().mkpath(folder))
        throw PlatformError(QStringLiteral("Could not create %1").arg(folder).toStdString());

    const QString safe = safeImageFileName(requestedName);
    // The safe name always ends in ".png", so cutting four characters leaves the stem. It holds no
    // percent sign either, so the second arg() below cannot replace anything inside it.
    const QString stem = safe.chopped(4);
    for (int copy = 1; copy <= maxNumberedCopies; ++copy) {
        const QString name = copy == 1 ? safe : QStringLiteral("%1 (%2).png").arg(stem).arg(copy);
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        // NewOnly creates the file exclusively, so a file that appears meanwhile is never replaced.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // An existing path means the name is taken and the next number is tried. Any other
            // failure, such as a read-only folder, would repeat for every number, so it ends the
            // loop.
            if (QFileInfo::exists(path))
                continue;
            throw PlatformError(
                QStringLiteral("Could not create %1: %2").arg(path, file.errorString()).toStdString());
        }
        // flush() brings out errors of buffered data, such as a full disk, which close() would not
        // report. The reason is read before close() clears it, and the partial file is removed.
        if (file.write(png) != png.size() || !file.flush()) {
            const QString why = file.errorString();
            file.close();
            file.remove();
            throw PlatformError(QStringLiteral("Could not write %1: %2").arg(path, why).toStdString());
        }
        file.close();
        return path;
    }
    throw PlatformError("Too many saved copies of this picture");
}

// A 200 x 100 image on a 1000 x 1000 page scales to 1000 x 500 and is placed at (0, 250). An empty
// image or page gives an empty rectangle.
QRectF DesktopHost::fitImageRect(const QSizeF &image, const QRectF &page)
{
    if (image.isEmpty() || page.isEmpty())
        return {};
    const QSizeF fitted = image.scaled(page.size(), Qt::KeepAspectRatio);
    return QRectF(page.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
}

QRectF DesktopHost::printFitted(QPrinter &printer, const QImage &image)
{
    if (image.isNull())
        throw PlatformError("Nothing to print");
    QPainter painter;
    if (!painter.begin(&printer))
        throw PlatformError("The printer could not be started");
    // The painter's origin is the top-left corner of the printable area.
    const QRectF page(QPointF(0, 0), QSizeF(painter.viewport().size()));
    const QRectF target = fitImageRect(QSizeF(image.size()), page);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    // end() is called explicitly because the destructor could not report a failure to finish the
    // job.
    if (!painter.end())
        throw PlatformError("Printing failed");
    return target;
}

} // namespace cellora
