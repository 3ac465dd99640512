/*
 * Reads content from a folder or Qt resource tree through QFile, inside tasks given to
 * runInPool(). loadCatalogue() goes from manifest.json to the batch ids, then to the batch.json of
 * each, and builds one Catalogue; a bad entry throws and gives up the whole load. Thumbnails come
 * back as raw bytes, while pictures are parsed from image.pix. The tasks capture strings instead
 * of this object or the metadata, so they do not depend on the lifetime of either.
 */
#include "catalogue/asset_source.h"

#include "catalogue/content_rules.h"
#include "catalogue/futures.h"
#include "catalogue/text_order.h"
#include "common/errors.h"
#include "pixfmt/parser.h"

#include <QFile>

#include <algorithm>

namespace cellora {

namespace {

using Json = nlohmann::ordered_json;

// Throws StateError when the file cannot be opened. An empty file gives an empty array, which is
// left to the caller to judge.
QByteArray readAsset(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StateError("Missing built-in content " + path.toStdString());
    return file.readAll();
}

// The path is relative to the root and ends in a slash: batch "b1" with picture "cat" gives
// "batches/b1/cat/".
QString pictureFolder(const PictureMeta &meta)
{
    return QStringLiteral("batches/") + QString::fromStdString(meta.batchId) + QLatin1Char('/')
        + QString::fromStdString(meta.id) + QLatin1Char('/');
}

Catalogue readCatalogue(const QString &root)
{
    const QByteArray manifestBytes = readAsset(root + QStringLiteral("/manifest.json"));
    const Json manifest = parseContentObject(manifestBytes.toStdString(), "Unsupported content manifest");
    const auto list = manifest.find("batches");
    if (list == manifest.end() || !list->is_array())
        throw FormatError("Unsupported content manifest");
    std::vector<std::string> ids;
    for (const Json &entry : *list) {
        // find() is meant for objects, so any other entry gets end() as a placeholder; the test
        // below rejects it before the iterator is dereferenced.
        const auto id = entry.is_object() ? entry.find("id") : entry.end();
        // The ids name folders, so they must be safe even here.
        if (!entry.is_object() || id == entry.end() || !id->is_string() || !isSafeContentId(id->get<std::string>()))
            throw FormatError("Invalid manifest batch");
        ids.push_back(id->get<std::string>());
    }
    // The swapped arguments sort in descending order, since Catalogue::newest() takes the first
    // batch that still has an active picture. Ids compare as text, so "b9" comes before "b10".
    std::sort(ids.begin(), ids.end(), [](const std::string &a, const std::string &b) { return utf16Less(b, a); });

    std::vector<PictureMeta> pictures;
    for (const std::string &id : ids) {
        const QByteArray batchBytes
            = readAsset(root + QStringLiteral("/batches/") + QString::fromStdString(id) + QStringLiteral("/batch.json"));
        const Json batch = parseContentObject(batchBytes.toStdString(), "Incomplete content batch");
        const auto batchPictures = batch.find("pictures");
        if (batchPictures == batch.end() || !batchPictures->is_array())
            throw FormatError("Incomplete content batch");
        for (const Json &object : *batchPictures) {
            // The batch id comes from the manifest, not from the batch file, so it matches the
            // folder that was read.
            PictureMeta meta = PictureMeta::fromJson(id, object);
            // The picture id becomes a folder name in pictureFolder(), hence the same check as for
            // batch ids.
            if (!isSafeContentId(meta.id))
                throw FormatError("Unsafe picture id");
            pictures.push_back(std::move(meta));
        }
    }
    return Catalogue(std::move(ids), std::move(pictures));
}

} // namespace

AssetCatalogueSource::AssetCatalogueSource(QString root, QObject *parent) : CatalogueSource(parent), m_root(std::move(root)) { }

QString AssetCatalogueSource::thumbPath(const PictureMeta &meta)
{
    return pictureFolder(meta) + QStringLiteral("thumb.png");
}

QString AssetCatalogueSource::colourThumbPath(const PictureMeta &meta)
{
    return pictureFolder(meta) + QStringLiteral("thumb_colour.png");
}

QFuture<CataloguePtr> AssetCatalogueSource::loadCatalogue()
{
    return runInPool([root = m_root]() -> CataloguePtr { return std::make_shared<const Catalogue>(readCatalogue(root)); });
}

QFuture<QByteArray> AssetCatalogueSource::loadThumbnail(const PictureMeta &meta, bool colour)
{
    const QString path = m_root + QLatin1Char('/') + (colour ? colourThumbPath(meta) : thumbPath(meta));
    return runInPool([path] { return readAsset(path); });
}

QFuture<PicturePtr> AssetCatalogueSource::loadPicture(const PictureMeta &meta)
{
    const QString path = m_root + QLatin1Char('/') + pictureFolder(meta) + QStringLiteral("image.pix");
    return runInPool([path]() -> PicturePtr {
        const QByteArray bytes = readAsset(path);
        // The view does not own its data, so `bytes` has to stay alive while parsePix() reads.
        return sharePicture(parsePix(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
    });
}

} // namespace cellora
