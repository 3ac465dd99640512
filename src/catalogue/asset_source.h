// The catalogue copy built into the game ("assets/mock-cdn", compiled in as Qt resources under
// ":/mock-cdn"), laid out like the content server.
#pragma once

#include "catalogue/catalogue_source.h"

#include <QString>

namespace cellora {

inline constexpr const char *kBuiltInContentRoot = ":/mock-cdn";

class AssetCatalogueSource final : public CatalogueSource
{
    Q_OBJECT
public:
    // `root`: a resource or file-system folder holding "manifest.json" and "batches/".
    explicit AssetCatalogueSource(QString root = QString::fromLatin1(kBuiltInContentRoot), QObject *parent = nullptr);

    QString root() const { return m_root; }

    // The built-in content is trusted: pictures are read without the server's range rules.
    QFuture<CataloguePtr> loadCatalogue() override;
    QFuture<QByteArray> loadThumbnail(const PictureMeta &meta, bool colour) override;
    QFuture<PicturePtr> loadPicture(const PictureMeta &meta) override;

    static QString thumbPath(const PictureMeta &meta);
    static QString colourThumbPath(const PictureMeta &meta);

private:
    QString m_root;
};

} // namespace cellora
