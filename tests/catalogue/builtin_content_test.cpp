// The catalogue that ships inside the game: made from content/ by the content tool alone, complete
// (every picture title and tag word of the English texts), and loadable through a content server.
#include "catalogue/asset_source.h"
#include "catalogue/cdn.h"
#include "l10n/catalog.h"
#include "platform/await_future.h"
#include "state/storage_backend.h"
#include "../state/dir_snapshot.h"
#include "support/pix_serve.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <set>

namespace cellora::testing {
namespace {

// Runs the content tool as a separate process and checks what it writes from three sides: byte for
// byte against the stored assets, as a loaded catalogue, and through a server the tool itself
// runs. The first and last tests publish into temporary folders, so the source tree is read and
// not changed. The counts and batch ids expected here describe the present content and must change
// together with it.
const QString kSource = QStringLiteral(CELLORA_SOURCE_DIR);

// Runs the content tool; fails the test with its output when it fails.
void pix(const QStringList &arguments, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess tool;
    tool.setProcessEnvironment(env);
    // The binary's path is set by the build, so the tests use the tool built alongside them.
    tool.start(QStringLiteral(CELLORA_PIX_BINARY), arguments);
    ASSERT_TRUE(tool.waitForFinished(120000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

TEST(BuiltInContent, IsExactlyWhatTheToolPublishesFromTheSources)
{
    QTemporaryDir out;
    // The folder names begin with a date, so sorting by name publishes the oldest batch first:
    // 2026-10-01, then 2026-10-23, then 2026-11-20.
    const QStringList batches = QDir(kSource + "/content").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // A new batch folder needs this number raised, and its id added at the front of the list in
    // the next test.
    ASSERT_EQ(batches.size(), 3);
    for (const QString &batch : batches)
        pix({"publish", kSource + "/content/" + batch, batch, out.path()});
    // Compared inside EXPECT_TRUE so that a failure prints the hint below and not the contents of
    // both trees.
    EXPECT_TRUE(test::snapshot(out.path()) == test::snapshot(kSource + "/assets/mock-cdn"))
        << "assets/mock-cdn differs from what scripts/publish-builtin.sh makes of content/";
}

TEST(BuiltInContent, HoldsEveryPictureAndTagOfTheGamesTexts)
{
    AssetCatalogueSource source;
    const CataloguePtr catalogue = await(source.loadCatalogue());
    EXPECT_THAT(catalogue->batchIds(),
                ::testing::ElementsAre("2026-11-20-simple", "2026-10-23-collection", "2026-10-01-starter")); // newest first
    EXPECT_EQ(catalogue->pictures().size(), 142u);
    // The difference, 142 - 77 = 65, is the pictures that a newer one has replaced.
    EXPECT_EQ(catalogue->activePictures().size(), 77u);
    EXPECT_GE(catalogue->animated().size(), 8u);

    // Gathers tags from active pictures alone, so a tag left on nothing but replaced pictures
    // counts as missing below.
    std::set<std::string> activeTags;
    for (const PictureMeta *meta : catalogue->activePictures()) {
        SCOPED_TRACE(meta->id);
        EXPECT_GE(meta->tags.size(), 2u);
        EXPECT_LE(meta->tags.size(), 6u);
        activeTags.insert(meta->tags.begin(), meta->tags.end());
    }
    for (const auto &[key, entry] : englishCatalog().items()) {
        // The prefix "tag." is 4 characters long, so substr(4) leaves the bare tag; "picture." is
        // 8, which gives the 8 further down.
        if (key.starts_with("tag.")) {
            EXPECT_TRUE(activeTags.contains(key.substr(4))) << key << " is on no active picture";
        }
        if (key.starts_with("picture.")) {
            const PictureMeta *meta = catalogue->find(key.substr(8));
            // Fatal, because the next line dereferences the pointer.
            ASSERT_NE(meta, nullptr) << key;
            EXPECT_EQ(meta->title, entry["text"].get<std::string>()) << key;
        }
    }
    // Every newer version replaces its original, which stays findable for saved progress.
    for (const PictureMeta &meta : catalogue->pictures()) {
        // The id and its link must agree: a picture "x-e32-v1" has to replace exactly "x", and "x"
        // must then count as superseded.
        if (meta.id.ends_with("-e32-v1")) {
            ASSERT_TRUE(meta.replacesId.has_value()) << meta.id;
            EXPECT_EQ(*meta.replacesId + "-e32-v1", meta.id);
            EXPECT_TRUE(catalogue->isSuperseded(*meta.replacesId));
        }
    }
}

// A batch made by publish reaches the game from a content server over HTTPS, next to the
// built-in copy.
TEST(BuiltInContent, APublishedBatchLoadsFromTheContentServer)
{
    QTemporaryDir dir;
    QString text = QString::fromUtf8(test::readAll(kSource + "/content/2026-10-01-starter/heart-08.pix"));
    text.replace(QRegularExpression("\nid heart-08\n"), "\nid heart-99\n");
    test::writeAll(dir.filePath("src/heart-99.pix"), text.toUtf8());
    pix({"publish", kSource + "/content/2026-10-01-starter", "2026-10-01-starter", dir.filePath("tree")});
    pix({"publish", dir.filePath("src"), "2026-12-20-extra", dir.filePath("tree")});

    PixServe server; // its certificate is kept below data/
    ASSERT_TRUE(server.start(QStringLiteral(CELLORA_PIX_BINARY), dir.filePath("tree"), dir.filePath("data")))
        << server.printed.toStdString();

    CdnOptions options;
    options.contentBase = server.base;
    options.fetch.ssl = QSslConfiguration::defaultConfiguration();
    options.fetch.ssl->setCaCertificates(server.trusted);
    CdnCatalogueSource source(std::make_shared<MemoryStorageBackend>(), options);
    const CataloguePtr catalogue = await(source.refreshCatalogue(), 60000);
    const PictureMeta *added = catalogue->find("heart-99");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->batchId, "2026-12-20-extra");
    EXPECT_FALSE(source.isBundled(*added));
    EXPECT_EQ(await(source.loadPicture(*added), 60000)->id, "heart-99");
    EXPECT_FALSE(await(source.loadThumbnail(*added, true), 60000).isEmpty());
}

} // namespace
} // namespace cellora::testing
