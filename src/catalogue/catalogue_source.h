// Where catalogue content comes from: the built-in copy, the content server, or a test's own.
#pragma once

#include "catalogue/catalogue.h"
#include "game/fingerprint.h"
#include "pixfmt/picture.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>

#include <memory>

namespace cellora {

using CataloguePtr = std::shared_ptr<const Catalogue>;
using PicturePtr = std::shared_ptr<const PixPicture>;

// A decoded picture as the game shares it. Called where the picture is decoded, in the pool:
// its fingerprint is worked out there, so that opening the picture on the interface thread
// finds it ready instead of hashing every cell.
inline PicturePtr sharePicture(PixPicture &&picture)
{
    auto shared = std::make_shared<const PixPicture>(std::move(picture));
    pictureFingerprint(shared);
    return shared;
}

class CatalogueSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QFuture<CataloguePtr> loadCatalogue() = 0;
    virtual QFuture<CataloguePtr> refreshCatalogue() { return loadCatalogue(); }
    // PNG bytes of the uncoloured or the coloured thumbnail.
    virtual QFuture<QByteArray> loadThumbnail(const PictureMeta &meta, bool colour) = 0;
    virtual QFuture<PicturePtr> loadPicture(const PictureMeta &meta) = 0;

signals:
    // The catalogue may have changed: observers load it again.
    void changed();
};

} // namespace cellora
