// The archive of finished pictures over a real data folder, the real renderer and a real HTTPS
// content server: written once per finished picture, damaged files replaced, failures recorded
// and cleared by a retry.
#include "state/artwork_providers.h"

#include "catalogue/content_server_fixture.h"
#include "common/errors.h"
#include "pixfmt/parser.h"
#include "platform/await_future.h"
#include "state/app_storage.h"
#include "state/archive_image.h"
#include "state/current_day.h"
#include "state/progress_store.h"
#include "state_test_support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimeZone>

namespace cellora::testing {
namespace {

// The published pictures are 4 x 3 cells.
PictureProgress finishedRun(const char *runId)
{
    PictureProgress p;
    p.cellCount = 12;
    p.cellsDone = 12;
    p.painted.assign(12, 1);
    p.wrong.assign(12, 255);
    p.elapsedMs = 30000;
    p.score = 120;
    p.runId = runId;
    return p;
}

PictureProgress startedRun()
{
    PictureProgress p;
    p.cellCount = 12;
    p.cellsDone = 1;
    p.painted.assign(12, 0);
    p.painted[0] = 1;
    p.wrong.assign(12, 255);
    return p;
}

class CompletedArtworkTest : public ContentServerTest
{
protected:
    void SetUp() override
    {
        ContentServerTest::SetUp();
        m_storage = std::make_shared<AppStorage>(m_backend);
        m_day = std::make_unique<CurrentDay>(
            [] { return QDateTime(QDate(2026, 3, 7), QTime(12, 0), QTimeZone::utc()); });
        m_progress = std::make_unique<ProgressStore>(*m_storage, *m_day);
        m_sources = std::make_unique<CatalogueSourceProvider>(m_backend, options());
        m_catalogue = std::make_unique<CatalogueProvider>(*m_sources);
        m_archive = std::make_unique<CompletedArtworkProvider>(*m_storage, *m_progress, *m_catalogue, *m_sources);
        m_errors = std::make_unique<ArtworkArchiveErrorProvider>(*m_archive);
        // The server's batch arrives with the refresh that follows the first load.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_catalogue->status() == AsyncStatus::Ready && m_catalogue->value()->find("p1"); }, 10000));
    }

    void TearDown() override
    {
        // Writes of the state file go on in the storage's own thread; let them land first.
        await(m_storage->flush());
    }

    void finish(const char *id, const char *runId = "run-1")
    {
        m_progress->recordFinish(id, finishedRun(runId), false, 3, "2026-03-07");
    }

    void startReconciliation()
    {
        m_reconciliation = std::make_unique<CompletedArtworkReconciliationProvider>(*m_archive, *m_progress, *m_catalogue);
    }

    bool reconciled()
    {
        return QTest::qWaitFor([&] { return m_reconciliation->status() == AsyncStatus::Ready; }, 10000);
    }

    QString imagePath(const char *id) const
    {
        return m_dir.filePath(QStringLiteral("completed/%1.png").arg(QLatin1String(id)));
    }

    QByteArray storedImage(const char *id) const
    {
        QFile file(imagePath(id));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool storedImageValid(const char *id) const
    {
        const QByteArray bytes = storedImage(id);
        return validArchive(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    }

    void storeBytes(const char *id, const QByteArray &bytes)
    {
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("completed")));
        QFile file(imagePath(id));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    std::shared_ptr<AppStorage> m_storage;
    std::unique_ptr<CurrentDay> m_day;
    std::unique_ptr<ProgressStore> m_progress;
    std::unique_ptr<CatalogueSourceProvider> m_sources;
    std::unique_ptr<CatalogueProvider> m_catalogue;
    std::unique_ptr<CompletedArtworkProvider> m_archive;
    std::unique_ptr<ArtworkArchiveErrorProvider> m_errors;
    std::unique_ptr<CompletedArtworkReconciliationProvider> m_reconciliation;
};

TEST_F(CompletedArtworkTest, FinishingWritesTheImageOnce)
{
    finish("p1");
    // Two saves at once share one.
    const QFuture<void> first = m_archive->save(QStringLiteral("p1"));
    const QFuture<void> second = m_archive->save(QStringLiteral("p1"));
    await(first);
    await(second);
    EXPECT_EQ(m_archive->pathFor(QStringLiteral("p1")), QStringLiteral("completed/p1.png"));
    ASSERT_TRUE(storedImageValid("p1"));
    // 4 x 3 cells of 256 pixels: the real renderer's artwork.
    EXPECT_EQ(QImage::fromData(storedImage("p1"), "PNG").size(), QSize(1024, 768));
    EXPECT_FALSE(QFile::exists(imagePath("p1") + QStringLiteral(".bak"))); // written once

    // Finishing it again finds the valid file and writes nothing: a second write would have
    // moved the first file to ".bak".
    finish("p1", "run-2");
    await(m_archive->save(QStringLiteral("p1")));
    EXPECT_FALSE(QFile::exists(imagePath("p1") + QStringLiteral(".bak")));
    EXPECT_FALSE(m_errors->hasFailure());
}

TEST_F(CompletedArtworkTest, RefusesWhatIsNotAFinishedPicture)
{
    m_progress->save("p2", startedRun());
    EXPECT_EQ(test::thrownMessage<StateError>([&] { await(m_archive->save(QStringLiteral("p2"))); }),
              "Only finished pictures can be archived");
    finish("p1");
    // The picture must be the one named.
    auto picture = std::make_shared<PixPicture>(parsePix(pixText("p2", 4, 3)));
    EXPECT_EQ(test::thrownMessage<StateError>([&] { await(m_archive->save(picture, QStringLiteral("p1"))); }),
              "Only finished pictures can be archived");
    EXPECT_FALSE(QFile::exists(imagePath("p1")));
    EXPECT_FALSE(QFile::exists(imagePath("p2")));
    EXPECT_EQ(test::thrownMessage<ArgumentError>([&] { m_archive->pathFor(QStringLiteral("../state")); }),
              "Invalid id");

    m_archive->archive().close();
    EXPECT_EQ(test::thrownMessage<StateError>([&] { await(m_archive->save(QStringLiteral("p1"))); }),
              "Archive is closed");
    EXPECT_FALSE(m_errors->hasFailure());
}

TEST_F(CompletedArtworkTest, DiscardedWhileSavingTheWriteStillEnds)
{
    auto picture = std::make_shared<PixPicture>(parsePix(pixText("p1", 4, 3)));
    auto archive = std::make_unique<CompletedArtworkArchive>(m_backend, [](const QString &) { return true; });
    const QFuture<void> saving = archive->save(picture, QStringLiteral("p1"));
    archive.reset();
    EXPECT_TRUE(waitFor(saving));
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedImageValid("p1"); }, 10000));
}

TEST_F(CompletedArtworkTest, DamagedImagesAreReplacedByReconciliation)
{
    finish("p1");
    startReconciliation();
    ASSERT_TRUE(reconciled());
    ASSERT_TRUE(storedImageValid("p1"));
    const QByteArray good = storedImage("p1");

    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"zero-length", QByteArray()},
        {"truncated", good.first(good.size() / 2)},
        {"1025 x 10", pngBytes(1025, 10)},
        {"not a PNG", QByteArray("PIX 1\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        storeBytes("p1", c.bytes);
        ASSERT_FALSE(storedImageValid("p1"));
        m_reconciliation->retry();
        ASSERT_TRUE(reconciled());
        EXPECT_TRUE(storedImageValid("p1"));
        EXPECT_EQ(storedImage("p1"), good);
    }
    EXPECT_FALSE(m_errors->hasFailure());
}

TEST_F(CompletedArtworkTest, UnloadablePictureIsRecordedAndARetryClearsIt)
{
    // The picture file was never downloaded, and the network is gone.
    m_server->misbehave(QStringLiteral("batches/s1/p1/image.pix"), {503});
    finish("p1");
    EXPECT_EQ(test::thrownMessage<StateError>([&] { await(m_archive->save(QStringLiteral("p1"))); }),
              "Source artwork unavailable");
    ASSERT_TRUE(m_errors->hasFailure());
    EXPECT_EQ(m_errors->pictureId(), QStringLiteral("p1"));
    EXPECT_EQ(m_errors->text(), QString::fromUtf8(ArtworkArchiveFailure::text));
    EXPECT_FALSE(QFile::exists(imagePath("p1")));

    // Reconciliation fails again: a new failure, so observers hear of it again.
    QSignalSpy notices(m_errors.get(), &ArtworkArchiveErrorProvider::changed);
    startReconciliation();
    ASSERT_TRUE(reconciled());
    EXPECT_EQ(notices.count(), 1);
    EXPECT_EQ(m_errors->pictureId(), QStringLiteral("p1"));

    // The network is back: Retry writes the image and clears the notice.
    m_server->heal(QStringLiteral("batches/s1/p1/image.pix"));
    m_reconciliation->retry();
    ASSERT_TRUE(reconciled());
    EXPECT_TRUE(storedImageValid("p1"));
    EXPECT_FALSE(m_errors->hasFailure());
}

TEST_F(CompletedArtworkTest, ReconciliationRunsAgainOnlyWhenTheFinishedSetChanges)
{
    finish("p1");
    startReconciliation();
    ASSERT_TRUE(reconciled());
    EXPECT_EQ(m_reconciliation->finishedKey(), QStringLiteral("p1"));
    const int runs = m_reconciliation->runs();

    // Painting and finishing a picture again change progress, not the set of finished pictures.
    m_progress->save("p2", startedRun());
    finish("p1", "run-2");
    EXPECT_EQ(m_reconciliation->runs(), runs);

    finish("p2");
    EXPECT_EQ(m_reconciliation->runs(), runs + 1);
    EXPECT_EQ(m_reconciliation->finishedKey(), QStringLiteral("p1") + QChar(u'\0') + QStringLiteral("p2"));
    ASSERT_TRUE(reconciled());
    EXPECT_TRUE(storedImageValid("p2"));
}

TEST_F(CompletedArtworkTest, WriteFailureIsRecordedUntilTheSamePictureSaves)
{
    finish("p1");
    finish("p2");
    // A file where the archive's folder belongs: every write fails.
    QFile blocker(m_dir.filePath(QStringLiteral("completed")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(await(m_archive->save(QStringLiteral("p1"))), StorageError);
    ASSERT_TRUE(m_errors->hasFailure());
    EXPECT_EQ(m_errors->pictureId(), QStringLiteral("p1"));
    EXPECT_THROW(await(m_archive->save(QStringLiteral("p2"))), StorageError);
    EXPECT_EQ(m_errors->pictureId(), QStringLiteral("p2")); // the later failure names its picture

    ASSERT_TRUE(QFile::remove(m_dir.filePath(QStringLiteral("completed"))));
    await(m_archive->save(QStringLiteral("p1")));
    EXPECT_TRUE(m_errors->hasFailure()); // another picture's success leaves p2's failure
    await(m_archive->save(QStringLiteral("p2")));
    EXPECT_FALSE(m_errors->hasFailure());
    EXPECT_TRUE(storedImageValid("p1"));
    EXPECT_TRUE(storedImageValid("p2"));
}

} // namespace
} // namespace cellora::testing
