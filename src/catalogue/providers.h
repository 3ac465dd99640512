// The catalogue's holders: the content source, the catalogue as an asynchronous value, and the
// pictures by id. Each owns one value and says when it changed; the application scope creates
// them once the saved state is open and keeps them for the run.
#pragma once

#include "catalogue/catalogue_source.h"
#include "catalogue/cdn.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

namespace cellora {

class StorageBackend;

// Loading, value or error: the state of an asynchronous holder.
class AsyncStatus
{
    Q_GADGET
public:
    enum Status { Loading, Ready, Failed };
    Q_ENUM(Status)
};

// Holds the content source. Creating it starts the first load and, once that is done, a
// refresh; failures of both are left to the holders that read the source.
class CatalogueSourceProvider : public QObject
{
    Q_OBJECT
public:
    // When the first refresh from the content server starts: once the first load has ended, or
    // once it has and releaseRefresh() was called too (the game's first frame is drawn).
    enum class FirstRefresh { AfterFirstLoad, WhenReleased };

    // A CdnCatalogueSource over the saved state's backend.
    CatalogueSourceProvider(std::shared_ptr<StorageBackend> backend, CdnOptions options = {},
                            FirstRefresh firstRefresh = FirstRefresh::AfterFirstLoad, QObject *parent = nullptr);
    // Any other source (the built-in copy alone, a test's own).
    explicit CatalogueSourceProvider(std::unique_ptr<CatalogueSource> source,
                                     FirstRefresh firstRefresh = FirstRefresh::AfterFirstLoad,
                                     QObject *parent = nullptr);
    ~CatalogueSourceProvider() override;

    CatalogueSource &source() const { return *m_source; }

    // Lets the first refresh start (FirstRefresh::WhenReleased); nothing after the first call.
    void releaseRefresh();

private:
    void start();
    void refreshWhenDue();

    std::unique_ptr<CatalogueSource> m_source;
    bool m_loaded = false;
    bool m_released = false;
    bool m_refreshStarted = false;
};

// The source's catalogue, loaded again whenever the source says it may have changed.
class CatalogueProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(cellora::AsyncStatus::Status status READ status NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    explicit CatalogueProvider(CatalogueSourceProvider &sources, QObject *parent = nullptr);

    AsyncStatus::Status status() const { return m_status; }
    QString error() const { return m_error; }
    // The last catalogue loaded; kept while a reload runs.
    CataloguePtr value() const { return m_value; }

    Q_INVOKABLE void reload();

signals:
    void changed();

private:
    CatalogueSource &m_source;
    AsyncStatus::Status m_status = AsyncStatus::Loading;
    QString m_error;
    CataloguePtr m_value;
    quint64 m_generation = 0;
};

// One picture of the family below.
class PictureEntry : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString pictureId READ pictureId CONSTANT)
    Q_PROPERTY(cellora::AsyncStatus::Status status READ status NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    PictureEntry(QString id, QObject *parent) : QObject(parent), m_id(std::move(id)) { }

    QString pictureId() const { return m_id; }
    AsyncStatus::Status status() const { return m_status; }
    QString error() const { return m_error; }
    PicturePtr picture() const { return m_picture; }

signals:
    void changed();

private:
    friend class PictureProvider;
    QString m_id;
    AsyncStatus::Status m_status = AsyncStatus::Loading;
    QString m_error;
    PicturePtr m_picture;
    std::optional<PictureMeta> m_meta; // the entry the picture was loaded for
    quint64 m_generation = 0;
};

// The pictures by id: waits for the catalogue, fails with "Unknown picture " + id for an id the
// catalogue does not know, otherwise loads the picture from the source. A loaded picture stays
// for the rest of the run; it is loaded again only when the catalogue's entry for its id changes.
class PictureProvider : public QObject
{
    Q_OBJECT
public:
    PictureProvider(CatalogueProvider &catalogue, CatalogueSourceProvider &sources, QObject *parent = nullptr);

    // Created, and its load started, on first use; owned by the provider.
    Q_INVOKABLE cellora::PictureEntry *entry(const QString &id);
    // Loads a failed picture again.
    Q_INVOKABLE void retry(const QString &id);

private:
    void update(PictureEntry &entry, bool force);
    void set(PictureEntry &entry, AsyncStatus::Status status, QString error, PicturePtr picture);

    CatalogueProvider &m_catalogue;
    CatalogueSource &m_source;
    QHash<QString, PictureEntry *> m_entries;
};

} // namespace cellora
