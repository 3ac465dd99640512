// The catalogue's holders over real sources: the built-in copy alone and the content server.
#include "catalogue/content_server_fixture.h"
#include "catalogue/providers.h"
#include "platform/await_future.h"

#include <QSignalSpy>

namespace cellora::testing {
namespace {

// Reads the status through the Qt property of that name, so one helper serves both the catalogue
// holder and a picture entry. The wait keeps the event loop running, and false means that ten
// seconds passed without the wanted status.
bool settled(const QObject &holder, AsyncStatus::Status wanted)
{
    return QTest::qWaitFor([&] { return holder.property("status").value<AsyncStatus::Status>() == wanted; }, 10000);
}

using ProvidersTest = ContentServerTest;

TEST_F(ProvidersTest, SourceHolderLoadsThenRefreshesAndTheCatalogueFollows)
{
    CatalogueSourceProvider sources(m_backend, options());
    CatalogueProvider catalogue(sources);
    ASSERT_TRUE(settled(catalogue, AsyncStatus::Ready));
    // The refresh that the source holder started brings the server's batch.
    ASSERT_TRUE(QTest::qWaitFor([&] { return catalogue.value()->find("p1") != nullptr; }, 10000));
    EXPECT_EQ(m_server->requests(QStringLiteral("manifest.json")), 1);
    EXPECT_EQ(catalogue.error(), QString());
}

TEST_F(ProvidersTest, FailedRefreshLeavesTheCatalogueReadable)
{
    // Set before the source holder exists, because the refresh it starts must already meet the
    // 500.
    m_server->misbehave(QStringLiteral("manifest.json"), {500});
    CatalogueSourceProvider sources(m_backend, options());
    CatalogueProvider catalogue(sources);
    ASSERT_TRUE(settled(catalogue, AsyncStatus::Ready));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server->requests(QStringLiteral("manifest.json")) == 1; }, 10000));
    // The count above only proves that the request reached the server. The pause leaves the client
    // time to handle the answer, so that the checks below see the state after the failure.
    QTest::qWait(50);
    EXPECT_EQ(catalogue.status(), AsyncStatus::Ready);
    // p1 comes only from the server and starter-heart from the built-in copy, so the pair shows
    // that the failed refresh neither added nor removed anything.
    EXPECT_EQ(catalogue.value()->find("p1"), nullptr);
    EXPECT_NE(catalogue.value()->find("starter-heart"), nullptr);
}

TEST_F(ProvidersTest, CatalogueHolderCarriesAFailedFirstLoad)
{
    CatalogueSourceProvider sources(
        std::make_unique<AssetCatalogueSource>(QStringLiteral(CELLORA_FIXTURES "/content/missing")));
    CatalogueProvider catalogue(sources);
    ASSERT_TRUE(settled(catalogue, AsyncStatus::Failed));
    EXPECT_TRUE(catalogue.error().startsWith(QStringLiteral("Missing built-in content")));

    PictureProvider pictures(catalogue, sources);
    PictureEntry *entry = pictures.entry(QStringLiteral("starter-heart"));
    ASSERT_TRUE(settled(*entry, AsyncStatus::Failed));
    // The entry passes on the catalogue's own error; "Unknown picture" is for an id that a loaded
    // catalogue lacks.
    EXPECT_EQ(entry->error(), catalogue.error());
}

TEST_F(ProvidersTest, PicturesByIdWaitForTheCatalogueAndStay)
{
    CatalogueSourceProvider sources(m_backend, options());
    CatalogueProvider catalogue(sources);
    PictureProvider pictures(catalogue, sources);
    // Asked for before the catalogue is there.
    PictureEntry *heart = pictures.entry(QStringLiteral("starter-heart"));
    // Checked before any wait runs the event loop, so entry() has to return at once with a loading
    // entry.
    EXPECT_EQ(heart->status(), AsyncStatus::Loading);
    ASSERT_TRUE(settled(*heart, AsyncStatus::Ready));
    EXPECT_EQ(heart->picture()->id, "starter-heart");
    // Asking again for the same id gives the same entry object, not a second one.
    EXPECT_EQ(pictures.entry(QStringLiteral("starter-heart")), heart);

    PictureEntry *unknown = pictures.entry(QStringLiteral("nope"));
    ASSERT_TRUE(settled(*unknown, AsyncStatus::Failed));
    EXPECT_EQ(unknown->error(), QStringLiteral("Unknown picture nope"));

    // A server picture once the refresh has brought it; it stays through later refreshes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return catalogue.value()->find("p1") != nullptr; }, 10000));
    PictureEntry *p1 = pictures.entry(QStringLiteral("p1"));
    ASSERT_TRUE(settled(*p1, AsyncStatus::Ready));
    const PicturePtr loaded = p1->picture();

    // An id that only a later refresh brings: its failed entry loads once the catalogue has it.
    PictureEntry *late = pictures.entry(QStringLiteral("p9"));
    // The failure has to be seen before p9 is published, or the Ready below would not prove a
    // recovery. entry() is not called again: the same object goes from Failed to Ready.
    ASSERT_TRUE(settled(*late, AsyncStatus::Failed));
    publish("s2", {"p9"});
    await(sources.source().refreshCatalogue());
    ASSERT_TRUE(settled(*late, AsyncStatus::Ready));
    EXPECT_EQ(late->picture()->id, "p9");
    EXPECT_EQ(p1->picture(), loaded);
    // Still one image download after two refreshes.
    EXPECT_EQ(m_server->requests(QStringLiteral("batches/s1/p1/image.pix")), 1);
}

} // namespace
} // namespace cellora::testing
