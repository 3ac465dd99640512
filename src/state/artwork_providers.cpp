/*
 * Keeps the archive of finished artwork in step with progress: pictures are looked up in the
 * catalogue, loaded from the source and handed to the archive. Saving by id and reconciliation
 * share one loading path, which waits while the catalogue is still loading. Reconciliation runs at
 * construction, on request, when the set of finished ids changes and when the catalogue becomes
 * ready; a newer run cancels the older one. A small relay passes on the archive's failure notices.
 */
#include "state/artwork_providers.h"

#include "catalogue/futures.h"
#include "catalogue/text_order.h"
#include "common/errors.h"
#include "state/app_storage.h"
#include "state/progress_store.h"

#include <algorithm>

namespace cellora {

namespace {

using PicturePtr = std::shared_ptr<const PixPicture>;

// The finished ids as one string, sorted so that the order of finished() does not matter: b then a
// gives a, NUL, b. Comparing two keys shows whether the set changed, and run() splits the key back
// into ids.
QString finishedKeyOf(const ProgressState &state)
{
    std::vector<std::string> ids;
    for (const ProgressEntry *entry : state.finished())
        ids.push_back(entry->id);
    std::sort(ids.begin(), ids.end(), utf16Less);
    QStringList parts;
    for (const std::string &id : ids)
        parts.append(QString::fromStdString(id));
    return parts.join(QChar(u'\0'));
}

} // namespace

CompletedArtworkProvider::CompletedArtworkProvider(AppStorage &storage, ProgressStore &progress,
                                                   CatalogueProvider &catalogue, CatalogueSourceProvider &sources,
                                                   QObject *parent)
    : QObject(parent), m_progress(progress), m_catalogue(catalogue), m_source(sources.source()),
      m_archive(std::make_unique<CompletedArtworkArchive>(storage.backend(), [this](const QString &id) {
          // Read from the live progress state each time the archive asks; an id with no record
          // counts as unfinished.
          const PictureProgress *record = m_progress.state().of(id.toStdString());
          return record && record->timesFinished > 0;
      }))
{
}

CompletedArtworkProvider::~CompletedArtworkProvider() = default;

QFuture<void> CompletedArtworkProvider::save(PicturePtr picture, const QString &id)
{
    return m_archive->save(std::move(picture), id);
}

QFuture<void> CompletedArtworkProvider::save(const QString &id)
{
    auto promise = startedPromise<void>();
    whenFinished(loadPicture(id), this, [this, id, promise](QFuture<PicturePtr> loaded) {
        std::exception_ptr error;
        const auto picture = resultOf(loaded, &error);
        if (!picture) {
            // Without the picture there is nothing to save: the notice offers the retry.
            if (!m_archive->isClosed())
                m_archive->recordFailure(id);
            promise->setException(error);
            promise->finish();
            return;
        }
        // loadPicture() succeeds only with a non-null picture, so the result is passed on without
        // another test.
        whenFinished(m_archive->save(*picture, id), this, [promise](QFuture<void> saved) {
            try {
                saved.waitForFinished();
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
    });
    return promise->future();
}

QFuture<PicturePtr> CompletedArtworkProvider::loadPicture(const QString &id)
{
    auto promise = startedPromise<PicturePtr>();
    loadWhenCatalogueReady(id, promise);
    return promise->future();
}

// Calls itself again after a catalogue notice, so the promise is settled only once the status is
// Ready or Failed.
void CompletedArtworkProvider::loadWhenCatalogueReady(const QString &id, SharedPromise<PicturePtr> promise)
{
    switch (m_catalogue.status()) {
    case AsyncStatus::Loading: {
        // A loading catalogue sends its change notice when it is done.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(&m_catalogue, &CatalogueProvider::changed, this, [this, connection, id, promise] {
            // One notice is enough: left connected, a later change would start another load for
            // the same promise. If the status is still Loading, the call below connects afresh.
            // The handle is shared because connect() returns it only after the lambda is made.
            disconnect(*connection);
            loadWhenCatalogueReady(id, promise);
        });
        return;
    }
    case AsyncStatus::Failed:
        settle(*promise, std::make_exception_ptr(StateError(m_catalogue.error().toStdString())));
        return;
    case AsyncStatus::Ready:
        break;
    }
    const PictureMeta *meta = m_catalogue.value()->find(id.toStdString());
    if (!meta) {
        settle(*promise, std::make_exception_ptr(StateError("Source artwork unavailable")));
        return;
    }
    whenFinished(m_source.loadPicture(*meta), this, [promise](QFuture<PicturePtr> loaded) {
        std::exception_ptr error;
        // The first test asks whether loading gave a result, the second whether that result points
        // to a picture.
        if (auto picture = resultOf(loaded, &error); picture && *picture)
            settle(*promise, *picture);
        else
            settle(*promise, std::make_exception_ptr(StateError("Source artwork unavailable")));
    });
}

// Refers to the archive inside the given provider, which must therefore outlive this object.
ArtworkArchiveErrorProvider::ArtworkArchiveErrorProvider(CompletedArtworkProvider &archive, QObject *parent)
    : QObject(parent), m_archive(archive.archive())
{
    connect(&m_archive, &CompletedArtworkArchive::failureChanged, this, &ArtworkArchiveErrorProvider::changed);
}

CompletedArtworkReconciliationProvider::CompletedArtworkReconciliationProvider(CompletedArtworkProvider &archive,
                                                                               ProgressStore &progress,
                                                                               CatalogueProvider &catalogue,
                                                                               QObject *parent)
    : QObject(parent), m_archive(archive), m_progress(progress), m_catalogue(catalogue),
      m_key(finishedKeyOf(progress.state()))
{
    connect(&m_progress, &ProgressStore::changed, this, &CompletedArtworkReconciliationProvider::progressChanged);
    // A new catalogue may know a picture that could not be loaded before.
    connect(&m_catalogue, &CatalogueProvider::changed, this, [this] {
        if (m_catalogue.status() == AsyncStatus::Ready)
            run();
    });
    run();
}

// The flag is shared with the running reconcile, so it can still be read after this object is
// gone.
CompletedArtworkReconciliationProvider::~CompletedArtworkReconciliationProvider()
{
    if (m_stop)
        *m_stop = true;
}

// Runs even when the finished set is unchanged, unlike progressChanged().
void CompletedArtworkReconciliationProvider::retry()
{
    run();
}

void CompletedArtworkReconciliationProvider::progressChanged()
{
    // Saving a run changes progress many times a minute; only a newly finished picture matters.
    QString key = finishedKeyOf(m_progress.state());
    if (key == m_key)
        return;
    m_key = std::move(key);
    run();
}

void CompletedArtworkReconciliationProvider::run()
{
    if (m_stop)
        *m_stop = true; // the run in progress stops before its next id
    // A fresh flag for each run: clearing the old one would let the cancelled run continue.
    auto stop = std::make_shared<bool>(false);
    m_stop = stop;
    const quint64 generation = ++m_generation;
    ++m_runs;
    // Restarting while already loading without an error changes neither, so no notice is sent.
    if (m_status != AsyncStatus::Loading || !m_error.isEmpty()) {
        m_status = AsyncStatus::Loading;
        m_error.clear();
        Q_EMIT changed();
    }
    // Splitting an empty string would give one empty id instead of none.
    const QStringList ids = m_key.isEmpty() ? QStringList() : m_key.split(QChar(u'\0'));
    CompletedArtworkProvider *archive = &m_archive;
    QFuture<void> done = m_archive.archive().reconcile(
        ids, [archive](const QString &id) { return archive->loadPicture(id); }, [stop] { return *stop; });
    whenFinished(done, this, [this, generation](QFuture<void> finished) {
        // A superseded run may still finish later: if run 2 replaces run 1, the captured 1 no
        // longer equals m_generation and that outcome is dropped.
        if (generation != m_generation)
            return;
        try {
            finished.waitForFinished();
            m_status = AsyncStatus::Ready;
        } catch (const std::exception &error) {
            m_status = AsyncStatus::Failed;
            m_error = QString::fromUtf8(error.what());
        }
        Q_EMIT changed();
    });
}

} // namespace cellora
