// The built-in catalogue compiled into the game: it loads, and every picture and thumbnail in
// it is what its entry says.
#include "catalogue/asset_source.h"
#include "catalogue/content_rules.h"
#include "common/errors.h"
#include "platform/await_future.h"

#include <gmock/gmock.h>

namespace cellora::testing {
namespace {

// Goes through the game's resources with a source on its default root, then through one on a
// fixture folder. The first test follows each entry to its picture file, its parsed form and both
// thumbnails; the second asks for a picture that has an entry but no files. Loads answer through
// futures, and await turns a future into its result or rethrows the load's exception.
TEST(AssetSourceTest, BuiltInCopyLoadsAndEveryPictureMatchesItsEntry)
{
    AssetCatalogueSource source; // ":/mock-cdn", the game's own resources
    const CataloguePtr catalogue = await(source.loadCatalogue());
    ASSERT_FALSE(catalogue->activePictures().empty());
    ASSERT_FALSE(catalogue->batchIds().empty());
    for (const PictureMeta &meta : catalogue->pictures()) {
        // Names the picture in any failure below, since one loop covers the whole catalogue.
        SCOPED_TRACE(meta.batchId + "/" + meta.id);
        const PicturePtr picture = await(source.loadPicture(meta));
        // parsePicture wants the raw text and loadPicture gives a finished picture, so the file is
        // read directly under the source's root.
        const std::string text = [&] {
            QFile file(source.root() + QStringLiteral("/batches/") + QString::fromStdString(meta.batchId + "/" + meta.id)
                       + QStringLiteral("/image.pix"));
            file.open(QIODevice::ReadOnly);
            return file.readAll().toStdString();
        }();
        EXPECT_NO_THROW(parsePicture(meta, text));
        EXPECT_NO_THROW(checkPictureRules(meta));
        for (bool colour : {false, true}) {
            const QByteArray png = await(source.loadThumbnail(meta, colour));
            EXPECT_NO_THROW(checkThumbnailHeader(std::string_view(png.constData(), static_cast<std::size_t>(png.size()))))
                << (colour ? "thumb_colour.png" : "thumb.png");
        }
    }
}

TEST(AssetSourceTest, MissingFilesFailTheirLoad)
{
    AssetCatalogueSource source(QStringLiteral(CELLORA_FIXTURES "/content/builtin"));
    const CataloguePtr catalogue = await(source.loadCatalogue());
    PictureMeta ghost = *catalogue->find("starter-heart");
    ghost.id = "ghost";
    EXPECT_THROW(await(source.loadPicture(ghost)), StateError);
    EXPECT_THROW(await(source.loadThumbnail(ghost, true)), StateError);
}

} // namespace
} // namespace cellora::testing
