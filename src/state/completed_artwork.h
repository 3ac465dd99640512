// The archive of finished pictures: one PNG of the finished artwork per finished picture, stored
// as "completed/<id>.png" beside the state file, written once and made again whenever the file is
// missing or damaged. A failure is remembered (for the notice with its retry) until a later save
// or check of the same picture succeeds.
#pragma once

#include "pixfmt/picture.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace cellora {

class StorageBackend;

// The picture whose image could not be stored. Each failure is a new one (serial), so setting
// it always notifies, even for the same picture again.
struct ArtworkArchiveFailure
{
    static constexpr char text[] = "The finished picture could not be saved on this device. Please try again.";

    QString pictureId;
    quint64 serial = 0;
};

class CompletedArtworkArchive : public QObject
{
    Q_OBJECT
public:
    using IsFinished = std::function<bool(const QString &id)>;
    using PictureLoader = std::function<QFuture<std::shared_ptr<const PixPicture>>(const QString &id)>;

    // `isFinished` is asked at every save whether the picture's progress counts a finish.
    CompletedArtworkArchive(std::shared_ptr<StorageBackend> backend, IsFinished isFinished,
                            QObject *parent = nullptr);
    // Closes the archive; saves under way still finish writing, but record nothing.
    ~CompletedArtworkArchive() override;

    // "completed/" + id + ".png". Throws ArgumentError "Invalid id" unless `id` is a safe
    // content id.
    static QString pathFor(const QString &id);

    // Makes sure "completed/<id>.png" holds a valid image of the picture's first frame, rendering
    // and writing it (atomically) only when it does not. Saves of one id at the same time share
    // one save. Fails (as a failed future, never thrown) with StateError "Archive is closed",
    // StateError "Only finished pictures can be archived" when the picture is another id or not
    // finished, FormatError "Invalid rendered artwork", or the write's error; every failure but
    // the first two is also recorded as failure().
    QFuture<void> save(std::shared_ptr<const PixPicture> picture, const QString &id);
    // Whether the stored bytes at pathFor(id) are a valid archive image.
    QFuture<bool> hasValidOriginal(const QString &id);
    // For each id in order: checks its image, and loads and saves the picture when the image is
    // not valid. A failing id is recorded and the next one goes on. Stops early when the archive
    // is closed or `stop` says so.
    QFuture<void> reconcile(const QStringList &ids, PictureLoader loadPicture, std::function<bool()> stop = {});

    const std::optional<ArtworkArchiveFailure> &failure() const { return m_failure; }
    bool isClosed() const { return m_closed; }
    // The shared save in progress of `id`, if any (for tests and the duplicate rule).
    bool isSaving(const QString &id) const { return m_saving.contains(id); }
    // Stops recording; later saves fail with "Archive is closed".
    void close();

Q_SIGNALS:
    void failureChanged();

private:
    friend class CompletedArtworkProvider; // records a picture that could not even be loaded
    void recordFailure(const QString &id);
    void clearFailureFor(const QString &id);
    void reconcileFrom(std::shared_ptr<struct ReconcileRun> run);

    std::shared_ptr<StorageBackend> m_backend;
    IsFinished m_isFinished;
    std::optional<ArtworkArchiveFailure> m_failure;
    quint64 m_failures = 0;
    QHash<QString, QFuture<void>> m_saving;
    bool m_closed = false;
};

} // namespace cellora
