// The desktop answer to the host calls: real folders, a Pictures/Cellora folder for saved
// images, the clipboard for sharing and the system print dialog for printing.
#pragma once

#include "platform/platform_channel.h"

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QImage;
class QPrinter;

namespace cellora {

class DesktopHost : public QObject, public PlatformChannel
{
    Q_OBJECT

public:
    explicit DesktopHost(QObject *parent = nullptr);

    // Makes "dataDirectory" answer this folder (the game's --data-dir option); empty restores
    // the user's application-data folder.
    void setDataDirectoryOverride(const QString &directory);

    QFuture<QVariant> invoke(const QString &method, const QVariantMap &args = {}) override;
    QString savedImagesFolder() const override { return picturesFolder(); }
    bool sharesToClipboard() const override { return true; }

    // The requested name reduced to a plain "name.png" that cannot leave the target folder.
    static QString safeImageFileName(const QString &requested);

    // Writes the PNG into the folder (created when missing) under the safe form of the name,
    // adding " (2)", " (3)"... instead of replacing an existing file. Returns the path written.
    // Throws PlatformError.
    static QString saveImageFile(const QString &folder, const QString &requestedName, const QByteArray &png);

    // The largest rectangle of the image's proportions centred in the page.
    static QRectF fitImageRect(const QSizeF &image, const QRectF &page);

    // Prints the image on one page of an already set-up printer, fitted to the printable area.
    // Returns the rectangle drawn, in device pixels. Throws PlatformError.
    static QRectF printFitted(QPrinter &printer, const QImage &image);

    // The folder saved images go to: the user's Pictures folder + "/Cellora".
    static QString picturesFolder();

private:
    QFuture<QVariant> directory(const QString &path, const char *what) const;
    QFuture<QVariant> save(const QVariantMap &args) const;
    QFuture<QVariant> share(const QVariantMap &args) const;
    QFuture<QVariant> print(const QVariantMap &args);
    QFuture<QVariant> openAddress(const QVariantMap &args) const;

    QString m_dataDirectoryOverride;
};

} // namespace cellora
