/*
 * Runs the first load, the catalogue value and the pictures as linked asynchronous stages. When
 * the source signals a change, the catalogue is loaded again, and its own change notice makes
 * PictureProvider recheck the entries it has created. Overlapping loads are sorted out by
 * generation counters: a result counts only if its holder's counter has not moved since that load
 * began.
 */
#include "catalogue/providers.h"

#include "catalogue/futures.h"
#include "common/errors.h"
#include "state/storage_backend.h"

namespace cellora {

CatalogueSourceProvider::CatalogueSourceProvider(std::shared_ptr<StorageBackend> backend, CdnOptions options,
                                                 FirstRefresh firstRefresh, QObject *parent)
    : CatalogueSourceProvider(std::make_unique<CdnCatalogueSource>(std::move(backend), std::move(options)),
                              firstRefresh, parent)
{
}

// With AfterFirstLoad the release flag starts out true, so the first load alone decides when the
// refresh begins.
CatalogueSourceProvider::CatalogueSourceProvider(std::unique_ptr<CatalogueSource> source, FirstRefresh firstRefresh,
                                                 QObject *parent)
    : QObject(parent), m_source(std::move(source)), m_released(firstRefresh == FirstRefresh::AfterFirstLoad)
{
    start();
}

CatalogueSourceProvider::~CatalogueSourceProvider() = default;

void CatalogueSourceProvider::start()
{
    whenFinished(m_source->loadCatalogue(), this, [this](QFuture<CataloguePtr> loaded) {
        std::exception_ptr error;
        // A failed first load leaves m_loaded false, so a later releaseRefresh() starts no refresh
        // either.
        if (!resultOf(loaded, &error))
            return; // the catalogue holder carries the failure
        m_loaded = true;
        refreshWhenDue();
    });
}

void CatalogueSourceProvider::releaseRefresh()
{
    m_released = true;
    refreshWhenDue();
}

// The load and the release may come in either order; whichever comes last passes the check, and
// m_refreshStarted keeps later calls from refreshing again.
void CatalogueSourceProvider::refreshWhenDue()
{
    if (!m_loaded || !m_released || m_refreshStarted)
        return;
    m_refreshStarted = true;
    // A failed refresh leaves the catalogue as it was; nothing to do here.
    m_source->refreshCatalogue();
}

CatalogueProvider::CatalogueProvider(CatalogueSourceProvider &sources, QObject *parent)
    : QObject(parent), m_source(sources.source())
{
    connect(&m_source, &CatalogueSource::changed, this, &CatalogueProvider::reload);
    reload();
}

void CatalogueProvider::reload()
{
    // If a second reload starts before the first ends, they hold generations 1 and 2, and result 1
    // is dropped even when it arrives last. The status stays as it was meanwhile, so readers keep
    // a Ready catalogue.
    const quint64 generation = ++m_generation;
    whenFinished(m_source.loadCatalogue(), this, [this, generation](QFuture<CataloguePtr> loaded) {
        if (generation != m_generation)
            return; // a newer load is on its way
        std::exception_ptr error;
        if (auto catalogue = resultOf(loaded, &error)) {
            // Compared before the members are overwritten. After a failure the status is not
            // Ready, so getting the same catalogue back is still announced.
            const bool same = m_status == AsyncStatus::Ready && m_value == *catalogue;
            m_value = *catalogue;
            m_status = AsyncStatus::Ready;
            m_error.clear();
            if (same)
                return;
        } else {
            m_status = AsyncStatus::Failed;
            m_error = errorText(error);
        }
        emit changed();
    });
}

PictureProvider::PictureProvider(CatalogueProvider &catalogue, CatalogueSourceProvider &sources, QObject *parent)
    : QObject(parent), m_catalogue(catalogue), m_source(sources.source())
{
    connect(&m_catalogue, &CatalogueProvider::changed, this, [this] {
        for (PictureEntry *entry : std::as_const(m_entries))
            update(*entry, false);
    });
}

PictureEntry *PictureProvider::entry(const QString &id)
{
    if (PictureEntry *existing = m_entries.value(id))
        return existing;
    auto *created = new PictureEntry(id, this);
    m_entries.insert(id, created);
    update(*created, true);
    return created;
}

void PictureProvider::retry(const QString &id)
{
    // Entries that are Loading or Ready are left alone, so a retry never doubles a running load.
    if (PictureEntry *existing = m_entries.value(id); existing && existing->m_status == AsyncStatus::Failed)
        update(*existing, true);
}

// All three fields are written before the signal, so listeners never see a new status with an old
// picture or error.
void PictureProvider::set(PictureEntry &entry, AsyncStatus::Status status, QString error, PicturePtr picture)
{
    entry.m_status = status;
    entry.m_error = std::move(error);
    entry.m_picture = std::move(picture);
    emit entry.changed();
}

void PictureProvider::update(PictureEntry &entry, bool force)
{
    switch (m_catalogue.status()) {
    case AsyncStatus::Loading:
        return; // the catalogue's change notice brings this entry back
    case AsyncStatus::Failed:
        // A picture already loaded outlives a catalogue failure. The generation is not advanced,
        // so a picture load still running can yet make the entry Ready.
        if (entry.m_status != AsyncStatus::Ready)
            set(entry, AsyncStatus::Failed, m_catalogue.error(), nullptr);
        return;
    case AsyncStatus::Ready:
        break;
    }
    const std::string id = entry.m_id.toStdString();
    const PictureMeta *meta = m_catalogue.value()->find(id);
    // A picture loaded for the same entry stays; a failure or a changed entry loads again.
    if (!force && entry.m_meta && meta && *entry.m_meta == *meta && entry.m_status != AsyncStatus::Failed)
        return;
    if (!meta) {
        // Advancing the generation discards a load still running for the metadata the id had
        // before.
        ++entry.m_generation;
        entry.m_meta.reset();
        set(entry, AsyncStatus::Failed, QStringLiteral("Unknown picture ") + entry.m_id, nullptr);
        return;
    }
    const quint64 generation = ++entry.m_generation;
    entry.m_meta = *meta;
    // The previous picture stays readable during a reload; only a failure clears it. An entry
    // already Loading sends no second notice.
    if (entry.m_status != AsyncStatus::Loading)
        set(entry, AsyncStatus::Loading, {}, entry.m_picture);
    whenFinished(m_source.loadPicture(*meta), &entry, [this, &entry, generation](QFuture<PicturePtr> loaded) {
        if (generation != entry.m_generation)
            return;
        std::exception_ptr error;
        if (auto picture = resultOf(loaded, &error))
            set(entry, AsyncStatus::Ready, {}, *picture);
        else
            set(entry, AsyncStatus::Failed, errorText(error), nullptr);
    });
}

} // namespace cellora
