// The daily picture holder over a real data folder: the choice lands in the state file, survives
// a catalogue refresh, follows the day and the catalogue but not progress or storage.
#include "state/daily_picture_provider.h"

#include "catalogue/futures.h"
#include "platform/await_future.h"
#include "state/app_storage.h"
#include "state/current_day.h"
#include "state/progress_store.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gmock/gmock.h>

namespace cellora {
namespace {

using Json = nlohmann::ordered_json;
using cellora::testing::await;

PictureMeta meta(std::string id, std::string batch, std::optional<std::string> replaces = std::nullopt)
{
    PictureMeta picture;
    picture.id = std::move(id);
    picture.batchId = std::move(batch);
    picture.title = "Title";
    picture.category = "cute";
    picture.width = picture.height = 2;
    picture.colours = 1;
    picture.cells = 4;
    picture.par = 60;
    picture.replacesId = std::move(replaces);
    return picture;
}

// The catalogue a test sets; setting it is what a refresh that found a new batch does.
class SetCatalogueSource final : public CatalogueSource
{
public:
    void set(std::vector<PictureMeta> pictures)
    {
        std::vector<std::string> batches;
        for (const PictureMeta &picture : pictures) {
            if (std::find(batches.begin(), batches.end(), picture.batchId) == batches.end())
                batches.push_back(picture.batchId);
        }
        m_catalogue = std::make_shared<const Catalogue>(std::move(batches), std::move(pictures));
        m_failing = false;
        Q_EMIT changed();
    }
    // Loads fail, or work again, from now on; nothing tells the holders.
    void setFailing(bool failing) { m_failing = failing; }

    QFuture<CataloguePtr> loadCatalogue() override
    {
        if (m_failing || !m_catalogue)
            return failedFuture<CataloguePtr>(std::make_exception_ptr(StateError("Catalogue unavailable")));
        return QtFuture::makeReadyFuture(m_catalogue);
    }
    QFuture<QByteArray> loadThumbnail(const PictureMeta &, bool) override
    {
        return failedFuture<QByteArray>(std::make_exception_ptr(StateError("No thumbnails here")));
    }
    QFuture<PicturePtr> loadPicture(const PictureMeta &) override
    {
        return failedFuture<PicturePtr>(std::make_exception_ptr(StateError("No pictures here")));
    }

private:
    CataloguePtr m_catalogue;
    bool m_failing = false;
};

std::vector<PictureMeta> tenPictures()
{
    std::vector<PictureMeta> pictures;
    for (int i = 0; i < 10; ++i) {
        std::string id = "p"; // appended: GCC 12 warns falsely (-Wrestrict) about "p" + std::string at -O3
        id += std::to_string(i);
        pictures.push_back(meta(id, "2025-06-01"));
    }
    return pictures;
}

PictureProgress halfPainted()
{
    PictureProgress p;
    p.cellCount = 4;
    p.cellsDone = 2;
    p.painted = {1, 1, 0, 0};
    p.wrong = {255, 255, 255, 255};
    p.elapsedMs = 5000;
    return p;
}

class DailyPictureProviderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Opens the data folder as the game does, with `stateFile` as "state.json" when given.
    void open(std::vector<PictureMeta> pictures, std::optional<Json> stateFile = std::nullopt)
    {
        if (stateFile) {
            QFile file(m_dir.filePath(QStringLiteral("state.json")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::fromStdString(stateFile->dump()));
        }
        m_storage = await(AppStorage::open(std::make_shared<FileStorageBackend>(m_dir.path())));
        m_day = std::make_unique<CurrentDay>([this] { return m_now; });
        m_progress = std::make_unique<ProgressStore>(*m_storage, *m_day);
        auto source = std::make_unique<SetCatalogueSource>();
        m_source = source.get();
        m_source->set(std::move(pictures));
        m_sources = std::make_unique<CatalogueSourceProvider>(std::move(source));
        m_catalogue = std::make_unique<CatalogueProvider>(*m_sources);
        m_daily = std::make_unique<DailyPictureProvider>(*m_storage, *m_day, *m_progress, *m_catalogue);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_daily->status() != AsyncStatus::Loading; }, 5000));
    }

    void setDay(int y, int m, int d)
    {
        m_now = QDateTime(QDate(y, m, d), QTime(12, 0), QTimeZone::utc());
        if (m_day)
            m_day->refresh();
    }

    // The "dailySelection" section of the state file on disk, once every write has landed.
    Json storedSelection()
    {
        await(m_storage->flush());
        QFile file(m_dir.filePath(QStringLiteral("state.json")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const Json state = Json::parse(file.readAll().toStdString());
        return state["sections"].value("dailySelection", Json());
    }

    // Sets the catalogue and waits until the holders have seen it.
    void refresh(std::vector<PictureMeta> pictures)
    {
        const CataloguePtr before = m_catalogue->value();
        m_source->set(std::move(pictures));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_catalogue->value() != before; }, 5000));
    }

    QTemporaryDir m_dir;
    QDateTime m_now = QDateTime(QDate(2026, 1, 1), QTime(12, 0), QTimeZone::utc());
    std::shared_ptr<AppStorage> m_storage;
    std::unique_ptr<CurrentDay> m_day;
    std::unique_ptr<ProgressStore> m_progress;
    SetCatalogueSource *m_source = nullptr;
    std::unique_ptr<CatalogueSourceProvider> m_sources;
    std::unique_ptr<CatalogueProvider> m_catalogue;
    std::unique_ptr<DailyPictureProvider> m_daily;
};

TEST_F(DailyPictureProviderTest, ChoiceIsStoredAndSurvivesARefreshDuringTheDay)
{
    open(tenPictures());
    ASSERT_EQ(m_daily->status(), AsyncStatus::Ready);
    EXPECT_EQ(m_daily->pictureId(), QStringLiteral("p3"));
    EXPECT_TRUE(m_daily->isDaily(QStringLiteral("p3")));
    EXPECT_EQ(storedSelection(), Json({{"date", "2026-01-01"}, {"id", "p3"}}));

    // A batch released today arrives: tomorrow it would be the pool, today nothing moves and the
    // kept choice is not written again.
    const qint64 revision = m_storage->revision();
    QSignalSpy changes(m_daily.get(), &DailyPictureProvider::changed);
    std::vector<PictureMeta> refreshed = tenPictures();
    refreshed.push_back(meta("fresh", "2026-01-01-extra"));
    refresh(refreshed);
    EXPECT_EQ(m_daily->pictureId(), QStringLiteral("p3"));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(m_storage->revision(), revision);

    setDay(2026, 1, 2);
    EXPECT_EQ(m_daily->pictureId(), QStringLiteral("fresh"));
    EXPECT_EQ(storedSelection(), Json({{"date", "2026-01-02"}, {"id", "fresh"}}));
}

TEST_F(DailyPictureProviderTest, YesterdaysStoredChoiceIsReplaced)
{
    setDay(2025, 12, 31);
    open(tenPictures(), Json {{"version", 1}, {"sections", {{"dailySelection", {{"date", "2025-12-30"}, {"id", "p0"}}}}}});
    EXPECT_EQ(m_daily->pictureId(), QStringLiteral("p6"));
    EXPECT_EQ(storedSelection(), Json({{"date", "2025-12-31"}, {"id", "p6"}}));
}

TEST_F(DailyPictureProviderTest, FollowsTheCatalogueButNotProgressOrStorage)
{
    open({meta("old", "2026-01-01"), meta("other", "2026-01-01")},
         Json {{"version", 1}, {"sections", {{"dailySelection", {{"date", "2026-01-01"}, {"id", "old"}}}}}});
    EXPECT_EQ(m_daily->pictureId(), QStringLiteral("old"));

    // A new version of today's picture arrives while the player is painting it: it stays.
    m_progress->save("old", halfPainted());
    refresh({meta("old", "2026-01-01"), meta("other", "2026-01-01"), meta("new", "2026-01-01", "old")});
    EXPECT_EQ(m_daily->pictureId(), QStringLiteral("old"));

    // Starting again leaves "old" untouched, but the holder does not follow progress, nor the
    // storage.
    QSignalSpy changes(m_daily.get(), &DailyPictureProvider::changed);
    m_progress->resetForReplay("old");
    m_storage->update("settings", Json {{"sparkle", false}, {"numbers", true}, {"language", nullptr}});
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(m_daily->pictureId(), QStringLiteral("old"));

    // The next catalogue change reads the progress: the untouched, replaced "old" moves to its
    // released replacement, and the move is stored.
    refresh({meta("old", "2026-01-01"), meta("other", "2026-01-01"), meta("new", "2026-01-01", "old"),
             meta("later", "2026-06-01")});
    EXPECT_EQ(m_daily->pictureId(), QStringLiteral("new"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(storedSelection(), Json({{"date", "2026-01-01"}, {"id", "new"}}));
}

TEST_F(DailyPictureProviderTest, FailuresAreCarriedAndReloadRecovers)
{
    open(tenPictures());
    m_source->setFailing(true);
    m_catalogue->reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_daily->status() == AsyncStatus::Failed; }, 5000));
    EXPECT_EQ(m_daily->error(), QStringLiteral("Catalogue unavailable"));
    EXPECT_EQ(m_daily->pictureId(), QString());

    m_source->setFailing(false);
    m_daily->reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_daily->status() == AsyncStatus::Ready; }, 5000));
    EXPECT_EQ(m_daily->pictureId(), QStringLiteral("p3"));

    refresh({});
    EXPECT_EQ(m_daily->status(), AsyncStatus::Failed);
    EXPECT_EQ(m_daily->error(), QStringLiteral("No pictures available"));
}

} // namespace
} // namespace cellora
