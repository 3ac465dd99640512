// What the save, share and print controls send to the host: the file names and the argument
// maps of "saveImage", "shareImage" and "printImage".
#pragma once

#include "render/picture_renderer.h"

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace cellora {

// "Cellora-" + the id with every character outside A-Z, a-z, 0-9, "_" and "-" made "_" + ".png".
QString exportFileName(const QString &pictureId);
// "Cellora-" + the id unchanged + "-" + the mode's name + ".png".
QString printFileName(const QString &pictureId, PicturePrintMode mode);

// The box of the control (export) or the sheet (print) in window coordinates, when it has one.
using Anchor = std::optional<QRectF>;

// "bytes", "title", "shareLabel", "filename" and, with an anchor, "anchor" (left, top, width,
// height).
QVariantMap exportImageArgs(const QByteArray &png, const QString &title, const QString &shareLabel,
                            const QString &pictureId, const Anchor &anchor);
// "bytes", "title", "filename" and, with an anchor, "anchor".
QVariantMap printImageArgs(const QByteArray &png, const QString &title, const QString &pictureId,
                           PicturePrintMode mode, const Anchor &anchor);

// One rendered page: the PNG that is printed and a smaller image of it for the screen.
struct PrintPage
{
    QByteArray png;
    QImage preview;
};

// Renders the page on the thread pool; the preview is at most `previewSide` on its longest side.
// Fails as renderPrintablePicture does.
QFuture<PrintPage> renderPrintPage(std::shared_ptr<const PixPicture> picture, PicturePrintMode mode,
                                   bool finished, int previewSide = 1200);

// A box from QML: a rect with a positive size, else none (the control has not been laid out).
Anchor anchorFrom(const QVariant &box);

} // namespace cellora
