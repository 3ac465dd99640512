/*
 * Prepares a picture to leave the application: it builds file names, packs PNG bytes and texts
 * into argument maps, and renders a print page with its screen preview. The map builders take PNG
 * bytes that already exist, so renderPrintPage has to finish before its png can go to
 * printImageArgs. The anchor is optional and passes through both builders to addAnchor. Nothing
 * here keeps state between calls.
 */
#include "render/picture_export.h"

#include "common/errors.h"
#include "render/png_encoder.h"

#include <QPromise>
#include <QVariantList>
#include <QtConcurrent/QtConcurrentRun>

namespace cellora {

namespace {

bool plainFileCharacter(QChar c)
{
    // Compared by code value because QChar's own letter test also accepts letters outside ASCII,
    // such as "é".
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
}

void addAnchor(QVariantMap &args, const Anchor &anchor)
{
    // Without an anchor the key is absent from the map, not present with an empty value.
    if (anchor)
        args.insert(QStringLiteral("anchor"),
                    QVariantList{anchor->left(), anchor->top(), anchor->width(), anchor->height()});
}

} // namespace

QString exportFileName(const QString &pictureId)
{
    QString name;
    name.reserve(pictureId.size());
    // Per UTF-16 unit would turn one letter outside the basic plane into two "_".
    const QList<uint> codePoints = pictureId.toUcs4();
    for (uint cp : codePoints) {
        // A code point above 0xFFFF does not fit one QChar; the null QChar put in its place fails
        // plainFileCharacter and so becomes a single "_".
        const QChar c = cp < 0x10000 ? QChar(static_cast<char16_t>(cp)) : QChar();
        name += plainFileCharacter(c) ? c : QChar(u'_');
    }
    return QStringLiteral("Cellora-") + name + QStringLiteral(".png");
}

QString printFileName(const QString &pictureId, PicturePrintMode mode)
{
    return QStringLiteral("Cellora-") + pictureId + QLatin1Char('-') + QLatin1String(printModeName(mode))
        + QStringLiteral(".png");
}

QVariantMap exportImageArgs(const QByteArray &png, const QString &title, const QString &shareLabel,
                            const QString &pictureId, const Anchor &anchor)
{
    QVariantMap args;
    args.insert(QStringLiteral("bytes"), png);
    args.insert(QStringLiteral("title"), title);
    args.insert(QStringLiteral("shareLabel"), shareLabel);
    args.insert(QStringLiteral("filename"), exportFileName(pictureId));
    addAnchor(args, anchor);
    return args;
}

QVariantMap printImageArgs(const QByteArray &png, const QString &title, const QString &pictureId,
                           PicturePrintMode mode, const Anchor &anchor)
{
    QVariantMap args;
    args.insert(QStringLiteral("bytes"), png);
    args.insert(QStringLiteral("title"), title);
    args.insert(QStringLiteral("filename"), printFileName(pictureId, mode));
    addAnchor(args, anchor);
    return args;
}

QFuture<PrintPage> renderPrintPage(std::shared_ptr<const PixPicture> picture, PicturePrintMode mode,
                                   bool finished, int previewSide)
{
    // A failure reaches the future as the exception it is, so callers can tell its kind.
    return QtConcurrent::run([picture = std::move(picture), mode, finished, previewSide](QPromise<PrintPage> &promise) {
        try {
            // Checked inside the job, so a null picture also arrives through the future and the
            // caller has one place to handle these failures.
            if (!picture)
                throw ArgumentError("Invalid picture or frame");
            const QImage page = render::printableImage(*picture, mode, finished);
            PrintPage result;
            result.png = encodePng(page);
            if (result.png.isEmpty())
                throw StateError("The picture could not be rendered.");
            // A page is up to 3120 pixels wide: the screen gets a smaller copy, made here too.
            result.preview = page.width() > previewSide || page.height() > previewSide
                ? page.scaled(previewSide, previewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                : page;
            promise.addResult(std::move(result));
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

Anchor anchorFrom(const QVariant &box)
{
    // toRectF gives an empty rect for a value that cannot be read as a rectangle, so the size test
    // rejects that as well.
    const QRectF rect = box.toRectF();
    if (!box.isValid() || rect.width() <= 0 || rect.height() <= 0)
        return std::nullopt;
    return rect;
}

} // namespace cellora
