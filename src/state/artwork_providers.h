// The archive's holders: the archive over the storage's backend, its last failure for the
// notice, and the reconciliation that makes sure every finished picture has its image.
#pragma once

#include "catalogue/providers.h"
#include "state/completed_artwork.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <memory>

namespace cellora {

class AppStorage;
class ProgressStore;

// Holds the archive; "finished" means a progress record with "timesFinished" above 0, read at
// the moment of each save.
class CompletedArtworkProvider : public QObject
{
    Q_OBJECT
public:
    CompletedArtworkProvider(AppStorage &storage, ProgressStore &progress, CatalogueProvider &catalogue,
                             CatalogueSourceProvider &sources, QObject *parent = nullptr);
    ~CompletedArtworkProvider() override;

    CompletedArtworkArchive &archive() const { return *m_archive; }

    // The archive's file of a picture. Throws ArgumentError "Invalid id" for an unsafe id.
    QString pathFor(const QString &id) const { return CompletedArtworkArchive::pathFor(id); }
    // Stores the image of a finished picture once; the picture is loaded as reconciliation
    // loads it. A picture that cannot be loaded or saved is also recorded as the archive's
    // failure.
    QFuture<void> save(const QString &id);
    // The same with a picture the caller already has.
    QFuture<void> save(std::shared_ptr<const PixPicture> picture, const QString &id);

    // The picture of a finished id: waits for the catalogue, looks the id up and loads it from
    // the source. Fails with StateError "Source artwork unavailable" for an id the catalogue
    // does not know or a picture that cannot be loaded, and with the catalogue's failure.
    QFuture<std::shared_ptr<const PixPicture>> loadPicture(const QString &id);

private:
    void loadWhenCatalogueReady(const QString &id, std::shared_ptr<QPromise<std::shared_ptr<const PixPicture>>> promise);

    ProgressStore &m_progress;
    CatalogueProvider &m_catalogue;
    CatalogueSource &m_source;
    std::unique_ptr<CompletedArtworkArchive> m_archive;
};

// The archive's last failure, for the notice on the complete screen, the library and the gallery.
class ArtworkArchiveErrorProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasFailure READ hasFailure NOTIFY changed)
    Q_PROPERTY(QString pictureId READ pictureId NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
public:
    explicit ArtworkArchiveErrorProvider(CompletedArtworkProvider &archive, QObject *parent = nullptr);

    bool hasFailure() const { return m_archive.failure().has_value(); }
    QString pictureId() const { return hasFailure() ? m_archive.failure()->pictureId : QString(); }
    // The failure's diagnostic text (the player sees the notice's interface text instead).
    QString text() const { return hasFailure() ? QString::fromUtf8(ArtworkArchiveFailure::text) : QString(); }

Q_SIGNALS:
    // On every new failure, even of the same picture, and when it is cleared.
    void changed();

private:
    CompletedArtworkArchive &m_archive;
};

// Runs the archive's reconciliation over every finished picture in text order: at start, again
// whenever the set of finished ids or the catalogue changes, and on retry(). Progress that
// changes without finishing a new picture starts nothing.
class CompletedArtworkReconciliationProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(cellora::AsyncStatus::Status status READ status NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    CompletedArtworkReconciliationProvider(CompletedArtworkProvider &archive, ProgressStore &progress,
                                           CatalogueProvider &catalogue, QObject *parent = nullptr);
    ~CompletedArtworkReconciliationProvider() override;

    AsyncStatus::Status status() const { return m_status; }
    QString error() const { return m_error; }
    // The finished ids in text order, joined with U+0000: what a run depends on.
    QString finishedKey() const { return m_key; }
    // How many runs have started (for tests: a run that did not start did nothing).
    int runs() const { return m_runs; }

    // Runs again over all finished pictures (the notice's retry).
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void changed();

private:
    void progressChanged();
    void run();

    CompletedArtworkProvider &m_archive;
    ProgressStore &m_progress;
    CatalogueProvider &m_catalogue;
    AsyncStatus::Status m_status = AsyncStatus::Loading;
    QString m_error;
    QString m_key;
    int m_runs = 0;
    std::shared_ptr<bool> m_stop; // set to end the run in progress when a new one starts
    quint64 m_generation = 0;
};

} // namespace cellora
