/*
 * Keeps a valid PNG in the storage backend for finished pictures, rendering one only when the
 * stored bytes fail validation. A save checks, renders and writes in one pool task; its completion
 * callback then updates the remembered failure and settles a future shared by simultaneous callers
 * for the same id. Reconciliation takes a list of ids one at a time through the same check and
 * save, each step starting the next. Closing refuses new saves and stops the recording of
 * failures, but does not cancel a write under way.
 */
#include "state/completed_artwork.h"

#include "catalogue/content_rules.h"
#include "catalogue/futures.h"
#include "common/errors.h"
#include "render/picture_renderer.h"
#include "state/archive_image.h"
#include "state/storage_backend.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace cellora {

namespace {

// Gives an already finished future that carries the error, so a refused save reaches the caller
// the same way as a failed write.
QFuture<void> failedVoid(std::exception_ptr error)
{
    QPromise<void> promise;
    promise.start();
    promise.setException(error);
    promise.finish();
    return promise.future();
}

void settleVoid(QPromise<void> &promise, std::exception_ptr error)
{
    if (error)
        promise.setException(error);
    promise.finish();
}

// The stored bytes, with anything the game could not have written (a folder, a link, a huge
// file) read as damage, which the next write moves aside.
bool storedImageValid(StorageBackend &backend, const QString &key)
{
    std::optional<QByteArray> bytes;
    try {
        // An empty result counts as not valid. Errors other than StoredFileDamaged pass through,
        // so a save then fails without rendering or writing.
        bytes = backend.read(key);
    } catch (const StoredFileDamaged &) {
        return false;
    }
    return bytes && validArchive(std::string_view(bytes->constData(), std::size_t(bytes->size())));
}

} // namespace

// The state of one reconcile call. The pending callbacks share its ownership, which keeps it alive
// between steps, and overlapping runs each have their own position.
struct ReconcileRun
{
    QStringList ids;
    qsizetype next = 0;
    CompletedArtworkArchive::PictureLoader load;
    std::function<bool()> stop;
    SharedPromise<void> promise;
};

CompletedArtworkArchive::CompletedArtworkArchive(std::shared_ptr<StorageBackend> backend, IsFinished isFinished,
                                                 QObject *parent)
    : QObject(parent), m_backend(std::move(backend)), m_isFinished(std::move(isFinished))
{
}

CompletedArtworkArchive::~CompletedArtworkArchive()
{
    close();
}

void CompletedArtworkArchive::close()
{
    m_closed = true;
}

QString CompletedArtworkArchive::pathFor(const QString &id)
{
    // Checked before the id becomes part of a storage key.
    if (!isSafeContentId(id.toStdString()))
        throw ArgumentError("Invalid id");
    return QStringLiteral("completed/") + id + QStringLiteral(".png");
}

QFuture<void> CompletedArtworkArchive::save(std::shared_ptr<const PixPicture> picture, const QString &id)
{
    if (m_closed)
        return failedVoid(std::make_exception_ptr(StateError("Archive is closed")));
    // The null test must come first, since the id is read through the pointer. This refusal and
    // the one above return without recording a failure.
    if (!picture || QString::fromStdString(picture->id) != id || !m_isFinished(id))
        return failedVoid(std::make_exception_ptr(StateError("Only finished pictures can be archived")));
    // A later caller joins the save under way, and its own picture object is not used.
    if (const auto running = m_saving.constFind(id); running != m_saving.cend())
        return *running;

    QString key;
    try {
        key = pathFor(id);
    } catch (...) {
        recordFailure(id);
        return failedVoid(std::current_exception());
    }

    // Callers wait on this promise rather than on the pool task, so they see the end only after
    // m_saving and the failure record are up to date.
    auto promise = startedPromise<void>();
    m_saving.insert(id, promise->future());
    // Reading, rendering and writing block, so they run on the pool in one go; the write goes
    // on even if the archive is discarded meanwhile.
    QFuture<void> work = QtConcurrent::run([backend = m_backend, picture, key](QPromise<void> &done) {
        // Uses only the captured backend, picture and key, because the archive object may be gone
        // by now.
        try {
            if (storedImageValid(*backend, key))
                return; // finished before: the image is there already
            const QByteArray png = render::picturePng(*picture, 0);
            // The same test that stored bytes must pass; an image that failed it would be rendered
            // again at every check.
            if (!validArchive(std::string_view(png.constData(), std::size_t(png.size()))))
                throw FormatError("Invalid rendered artwork");
            backend->write(key, png);
        } catch (...) {
            done.setException(std::current_exception());
        }
    });
    whenFinished(work, this, [this, id, promise](QFuture<void> finished) {
        // Removed before the promise settles, so a caller that retries on completion starts a new
        // save instead of joining the finished one.
        m_saving.remove(id);
        std::exception_ptr error;
        try {
            finished.waitForFinished(); // rethrows the work's failure
        } catch (const QUnhandledException &wrapped) {
            // Qt wraps exceptions that are not its own type; unwrapping gives callers the original
            // error.
            error = wrapped.exception() ? wrapped.exception() : std::current_exception();
        } catch (...) {
            error = std::current_exception();
        }
        if (!m_closed) {
            if (error)
                recordFailure(id);
            else
                clearFailureFor(id);
        }
        settleVoid(*promise, error);
    });
    return promise->future();
}

QFuture<bool> CompletedArtworkArchive::hasValidOriginal(const QString &id)
{
    QString key;
    try {
        key = pathFor(id);
    } catch (...) {
        // An unsafe id gives a failed future, not false, so reconciliation records it without
        // trying to load a picture.
        return failedFuture<bool>(std::current_exception());
    }
    return runInPool([backend = m_backend, key] { return storedImageValid(*backend, key); });
}

QFuture<void> CompletedArtworkArchive::reconcile(const QStringList &ids, PictureLoader loadPicture,
                                                 std::function<bool()> stop)
{
    auto run = std::make_shared<ReconcileRun>();
    run->ids = ids;
    run->load = std::move(loadPicture);
    run->stop = std::move(stop);
    run->promise = startedPromise<void>();
    QFuture<void> future = run->promise->future();
    reconcileFrom(run);
    return future;
}

void CompletedArtworkArchive::reconcileFrom(std::shared_ptr<ReconcileRun> run)
{
    // The run's future finishes normally in all three cases, so its success does not mean that
    // every id has an image. An empty list finishes at once.
    if (m_closed || (run->stop && run->stop()) || run->next >= run->ids.size()) {
        run->promise->finish();
        return;
    }
    // The position moves on before the work starts, so a failing id is not tried again in this
    // run.
    const QString id = run->ids.at(run->next++);
    // One id's failure is recorded and never ends the run: the others still get their image.
    auto failed = [this, run, id] {
        if (!m_closed)
            recordFailure(id);
        reconcileFrom(run);
    };
    whenFinished(hasValidOriginal(id), this, [this, run, id, failed](QFuture<bool> checked) {
        std::exception_ptr error;
        const std::optional<bool> valid = resultOf(checked, &error);
        if (!valid)
            return failed();
        if (*valid) {
            if (!m_closed)
                clearFailureFor(id);
            return reconcileFrom(run);
        }
        QFuture<std::shared_ptr<const PixPicture>> loading;
        try {
            // The loader may throw directly or return a failed future; both count as this id's
            // failure.
            loading = run->load(id);
        } catch (...) {
            return failed();
        }
        whenFinished(loading, this, [this, run, id, failed](QFuture<std::shared_ptr<const PixPicture>> loaded) {
            std::exception_ptr loadError;
            const auto picture = resultOf(loaded, &loadError);
            if (!picture)
                return failed();
            // Tells the two kinds of failed save apart. If the count is 3 here, a failed write has
            // raised it to 4 and needs no second record, while a refusal leaves it at 3 and is
            // recorded by failed().
            const quint64 failuresBefore = m_failures;
            whenFinished(save(*picture, id), this, [this, run, failed, failuresBefore](QFuture<void> saved) {
                try {
                    saved.waitForFinished();
                } catch (...) {
                    // A failed write is recorded by the save itself; a refused one is not.
                    if (m_failures == failuresBefore)
                        return failed();
                }
                reconcileFrom(run);
            });
        });
    });
}

void CompletedArtworkArchive::recordFailure(const QString &id)
{
    // Replaces any earlier failure, whichever picture it was for; serials start at 1.
    m_failure = ArtworkArchiveFailure {id, ++m_failures};
    Q_EMIT failureChanged();
}

void CompletedArtworkArchive::clearFailureFor(const QString &id)
{
    // Success for one picture leaves another picture's failure in place, and nothing is signalled
    // when nothing changes.
    if (!m_failure || m_failure->pictureId != id)
        return;
    m_failure.reset();
    Q_EMIT failureChanged();
}

} // namespace cellora
