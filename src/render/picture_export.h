// What the save, share and print controls send to the host: the file names and the argument
// maps of "saveImage", "shareImage" and "printImage".
#pragma once

#include "render/picture_renderer.h"

#include <QByteArray>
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

// A box from QML: a rect with a positive size, else none (the control has not been laid out).
Anchor anchorFrom(const QVariant &box);

} // namespace cellora
