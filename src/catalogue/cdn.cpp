/*
 * Serves catalogue and picture files from the built-in copy, the storage backend and the content
 * server. Reading, checking, building and writing run as pool tasks that work on captured copies
 * and shared pointers, and the callbacks given to whenFinished then update the members. The first
 * load fills m_assetCatalogue, m_savedManifest, m_knownBatches and m_catalogue, and a refresh,
 * thumbnail or picture request waits for it. A refresh carries its half-finished manifest and
 * batches along as arguments and replaces the members only after the new catalogue has been
 * written, so a failure leaves them as they were.
 */
#include "catalogue/cdn.h"

#include "build_config.h"
#include "catalogue/content_rules.h"
#include "common/errors.h"
#include "common/large_buffers.h"
#include "state/storage_backend.h"
#include "state/storage_key.h"

#include <QBuffer>
#include <QImageReader>

namespace cellora {

namespace {

using Json = nlohmann::ordered_json;

// The view points into the array's own memory, so the array must stay alive and unchanged while
// the view is used.
std::string_view view(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The closing slash matters because fetchPath resolves against this URL, and resolving drops
// whatever follows the last slash: with base path "/game", "manifest.json" would become
// "/manifest.json", with "/game/" it becomes "/game/manifest.json".
QUrl normalisedBase(QString base)
{
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // Adding the slash first hides nothing from the tests below: "/game?x" turns into "/game?x/",
    // which still has a query and is refused.
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || !url.userInfo().isEmpty()
        || url.hasQuery() || url.hasFragment())
        throw ArgumentError("Content base must be an HTTPS origin/path");
    return url;
}

// Manifest and batches are kept as JSON beside the decoded catalogue because the next refresh
// compares against them and saves them again. The catalogue is already merged with the built-in
// one.
struct AcceptedContent
{
    Json manifest;
    Json batches;
    CataloguePtr catalogue;
};

// Throws on damaged bytes before anything is returned, so a caller gets all three parts or none.
AcceptedContent accept(const QByteArray &bytes, const Catalogue &builtIn)
{
    SavedCatalogue saved = decodeSavedCatalogue(view(bytes));
    auto merged = std::make_shared<const Catalogue>(mergeCatalogues(builtIn, saved.catalogue));
    return AcceptedContent{std::move(saved.manifest), std::move(saved.batches), std::move(merged)};
}

// Runs off the interface thread: the saved catalogue, or its backup when the file is damaged
// (then the damaged file is moved aside and the backup written back), or nothing.
std::optional<AcceptedContent> readSavedContent(StorageBackend &backend, const Catalogue &builtIn)
{
    const QString key = QString::fromLatin1(kSavedCatalogueKey);
    try {
        const std::optional<QByteArray> bytes = backend.read(key);
        // An empty result ends the search here; the backup is tried only when reading or decoding
        // threw.
        if (!bytes)
            return std::nullopt;
        return accept(*bytes, builtIn);
    } catch (const std::exception &error) {
        qWarning("cellora: the saved catalogue is damaged: %s", error.what());
    }
    // Only the file backend offers a backup. With another backend, damaged content counts as none
    // and the built-in catalogue is used.
    auto *file = dynamic_cast<FileStorageBackend *>(&backend);
    if (!file)
        return std::nullopt;
    try {
        const std::optional<QByteArray> backup = file->readBackup(key);
        if (!backup)
            return std::nullopt;
        // The backup has to decode before the damaged file is touched; if it throws, neither file
        // has been moved or written.
        AcceptedContent content = accept(*backup, builtIn);
        // A failed restore is only logged, since the content is already decoded and can serve this
        // run. Both calls use the same key, so the damaged file is moved away before the backup's
        // bytes are written there.
        try {
            file->preserveCorruptPrimary(key);
            file->write(key, *backup);
        } catch (const std::exception &error) {
            qWarning("cellora: could not restore the saved catalogue from its backup: %s", error.what());
        }
        return content;
    } catch (const std::exception &error) {
        qWarning("cellora: the saved catalogue's backup is damaged too: %s", error.what());
        return std::nullopt;
    }
}

void checkThumbnail(const QByteArray &bytes)
{
    // The header check caps width and height at 2048 before the decoder gets to see the data.
    checkThumbnailHeader(view(bytes));
    // The decode holds the full-size image for a moment (up to 2048 x 2048, 16 MB and more).
    returnLargeBuffersToTheSystem();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // The decoded image is thrown away and only its being null matters, so the distortion that a
    // fixed square size may cause does no harm.
    reader.setScaledSize(QSize(512, 512));
    if (reader.read().isNull())
        throw FormatError("Invalid PNG thumbnail: " + reader.errorString().toStdString());
}

} // namespace

// Throws out of the initialiser list when the base is refused. Until the first load ends, the
// saved manifest is a valid one with no batches, which manifestEntries accepts.
CdnCatalogueSource::CdnCatalogueSource(std::shared_ptr<StorageBackend> backend, CdnOptions options, QObject *parent)
    : CatalogueSource(parent),
      m_backend(std::move(backend)),
      m_assetSource(options.assetRoot),
      m_fetch(std::move(options.fetch)),
      m_contentBase(normalisedBase(options.contentBase.isEmpty() ? QString::fromUtf8(build::contentBaseUrl)
                                                                 : options.contentBase)),
      m_savedManifest(emptyManifest()),
      m_knownBatches(Json::object())
{
}

// False until the built-in catalogue is loaded, so callers wait for loadCatalogue first. The batch
// has to match too: if the built-in copy has picture p1 in batch b1 and the server publishes p1 in
// b2, the files of the b2 picture come from the server.
bool CdnCatalogueSource::isBundled(const PictureMeta &meta) const
{
    if (!m_assetCatalogue)
        return false;
    const PictureMeta *builtIn = m_assetCatalogue->find(meta.id);
    return builtIn && builtIn->batchId == meta.batchId;
}

QFuture<CataloguePtr> CdnCatalogueSource::loadCatalogue()
{
    // Once a catalogue is there, the caller gets a future that is already finished, so both cases
    // are handled alike.
    if (m_catalogue) {
        QPromise<CataloguePtr> promise;
        promise.start();
        settle(promise, m_catalogue);
        return promise.future();
    }
    // The future is kept, so calls arriving before the load ends share one load.
    if (!m_initialLoad)
        m_initialLoad = loadInitial();
    return *m_initialLoad;
}

// Loads the built-in catalogue first, because the saved content is merged into it. Without the
// built-in catalogue the load fails; without usable saved content it still succeeds with the
// built-in pictures alone.
QFuture<CataloguePtr> CdnCatalogueSource::loadInitial()
{
    auto promise = startedPromise<CataloguePtr>();
    whenFinished(m_assetSource.loadCatalogue(), this, [this, promise](QFuture<CataloguePtr> builtInLoad) {
        std::exception_ptr error;
        const auto builtIn = resultOf(builtInLoad, &error);
        if (!builtIn) {
            settle(*promise, error);
            return;
        }
        // Set before the saved content is read: isBundled and the last step of a refresh both
        // depend on it.
        m_assetCatalogue = *builtIn;
        auto saved = runInPool(
            [backend = m_backend, catalogue = *builtIn] { return readSavedContent(*backend, *catalogue); });
        whenFinished(saved, this, [this, promise](QFuture<std::optional<AcceptedContent>> done) {
            std::exception_ptr unexpected;
            auto content = resultOf(done, &unexpected);
            // Two levels are tested: the outer one is empty when the task threw, the inner one
            // when there was nothing usable to read. Both lead to the built-in catalogue, and the
            // exception is dropped.
            if (content && *content) {
                m_savedManifest = std::move((*content)->manifest);
                m_knownBatches = std::move((*content)->batches);
                m_catalogue = (*content)->catalogue;
            } else {
                m_catalogue = m_assetCatalogue;
            }
            settle(*promise, m_catalogue);
        });
    });
    return promise->future();
}

// m_refreshing holds the shared future until fetchBatches succeeds or finishRefresh runs; a call
// in between gets that same future.
QFuture<CataloguePtr> CdnCatalogueSource::refreshCatalogue()
{
    if (m_refreshing)
        return *m_refreshing;
    auto promise = startedPromise<CataloguePtr>();
    m_refreshing = promise->future();
    runRefresh(promise);
    return *m_refreshing;
}

// A refused path comes back as a failed future instead of an exception, so callers have a single
// way of handling failure.
QFuture<QByteArray> CdnCatalogueSource::fetchPath(const std::string &path, qint64 maxBytes)
{
    try {
        validateStorageKey(path);
    } catch (...) {
        return failedFuture<QByteArray>(std::current_exception());
    }
    return fetchContent(m_contentBase.resolved(QUrl(QString::fromStdString(path))), maxBytes, m_fetch);
}

// Waits for the first load because the saved manifest and the known batches are empty before it,
// and a changed batch could not be recognised against empty ones.
void CdnCatalogueSource::runRefresh(SharedPromise<CataloguePtr> promise)
{
    whenFinished(loadCatalogue(), this, [this, promise](QFuture<CataloguePtr> loaded) {
        std::exception_ptr error;
        if (!resultOf(loaded, &error)) {
            finishRefresh(promise, error);
            return;
        }
        whenFinished(fetchPath("manifest.json", kManifestMaxBytes), this, [this, promise](QFuture<QByteArray> fetched) {
            std::exception_ptr failure;
            const auto bytes = resultOf(fetched, &failure);
            if (!bytes) {
                finishRefresh(promise, failure);
                return;
            }
            // An exception caught here must reach finishRefresh, otherwise the promise would stay
            // open and m_refreshing would make later requests join a refresh that never ends.
            try {
                Json manifest = parseContentObject(view(*bytes), "Unsupported content manifest");
                std::vector<std::string> missing
                    = batchesToFetch(m_savedManifest, manifestEntries(manifest), m_knownBatches);
                // The known batches are passed as a copy, and downloads are added to that copy, so
                // a refresh that fails halfway leaves m_knownBatches alone.
                fetchBatches(promise, std::move(manifest), std::move(missing), m_knownBatches, 0);
            } catch (...) {
                finishRefresh(promise, std::current_exception());
            }
        });
    });
}

// Downloads the first missing batch and calls itself from the callback with the rest, so batches
// arrive one after another. With b2 and b3 missing there are three calls: the first gets b2, the
// second b3, and the third, with nothing left, builds and saves. When nothing is missing at the
// start, the catalogue is still built and written again.
void CdnCatalogueSource::fetchBatches(SharedPromise<CataloguePtr> promise, Json manifest,
                                      std::vector<std::string> missing, Json batches, qint64 fetchedBytes)
{
    if (missing.empty()) {
        // Building, encoding and the atomic write happen off the interface thread.
        auto work = runInPool([backend = m_backend, manifest = std::move(manifest),
                                       saved = m_savedManifest, batches = std::move(batches),
                                       builtIn = m_assetCatalogue]() mutable {
            // Building checks every listed batch, and the size check follows; both can throw while
            // the previously saved file is still in place. Encoding has to come before the return
            // statement, which moves the batches away.
            RefreshedCatalogue refreshed = buildRefreshedCatalogue(manifest, saved, batches, *builtIn);
            QByteArray encoded = QByteArray::fromStdString(encodeSavedCatalogue(refreshed.manifest, batches));
            // Never more than the next start reads back, with room to spare.
            if (encoded.size() > kMaxContentBytes)
                throw FormatError("Content catalogue too large: " + std::to_string(encoded.size())
                                  + " bytes to save (at most " + std::to_string(kMaxContentBytes) + ")");
            backend->write(QString::fromLatin1(kSavedCatalogueKey), encoded);
            return AcceptedContent{std::move(refreshed.manifest), std::move(batches),
                                   std::make_shared<const Catalogue>(std::move(refreshed.catalogue))};
        });
        whenFinished(work, this, [this, promise](QFuture<AcceptedContent> done) {
            std::exception_ptr error;
            auto content = resultOf(done, &error);
            if (!content) {
                finishRefresh(promise, error);
                return;
            }
            // Reached only after the write succeeded, so the members match what is stored.
            m_savedManifest = std::move(content->manifest);
            m_knownBatches = std::move(content->batches);
            m_catalogue = content->catalogue;
            // Cleared before the signal, so an observer that asks for a refresh from its slot
            // starts a new one. The new catalogue is already in place, so loadCatalogue returns it
            // to observers.
            m_refreshing.reset();
            emit changed();
            settle(*promise, m_catalogue);
        });
        return;
    }
    // A copy, because erasing the first element would leave a reference to it pointing at the
    // wrong text.
    const std::string id = missing.front();
    missing.erase(missing.begin());
    whenFinished(fetchPath("batches/" + id + "/batch.json", kBatchMaxBytes), this,
                 [this, promise, id, manifest = std::move(manifest), missing = std::move(missing),
                  batches = std::move(batches), fetchedBytes](QFuture<QByteArray> fetched) mutable {
                     std::exception_ptr error;
                     const auto bytes = resultOf(fetched, &error);
                     if (!bytes) {
                         finishRefresh(promise, error);
                         return;
                     }
                     try {
                         // Counts only what this refresh downloaded, not the batches already
                         // known; the size of everything together is checked before saving. A
                         // total of exactly kMaxContentBytes is still accepted.
                         fetchedBytes += bytes->size();
                         if (fetchedBytes > kMaxContentBytes)
                             throw FormatError("Content catalogue too large: more than "
                                               + std::to_string(kMaxContentBytes) + " bytes of batches");
                         // Only the JSON form is checked here. Whether the batch agrees with its
                         // manifest entry is decided by decodeCatalogue in the last call.
                         batches[id] = parseContentObject(view(*bytes), "Incomplete content batch");
                     } catch (...) {
                         finishRefresh(promise, std::current_exception());
                         return;
                     }
                     fetchBatches(promise, std::move(manifest), std::move(missing), std::move(batches),
                                  fetchedBytes);
                 });
}

// The end of a failed refresh only; success is settled in fetchBatches. m_refreshing is cleared
// before the signal, so a refresh requested from a slot does not join the failed one.
void CdnCatalogueSource::finishRefresh(SharedPromise<CataloguePtr> promise, std::exception_ptr error)
{
    qInfo("cellora: catalogue refresh failed: %s", qPrintable(errorText(error)));
    m_refreshing.reset();
    // Observers read the unchanged catalogue again.
    emit changed();
    settle(*promise, error);
}

// Tries a running load of the same path, then the stored copy, then the server. A path such as
// "batches/b2/p7/thumb.png" is stored under the same name with "content/" in front.
QFuture<QByteArray> CdnCatalogueSource::loadAsset(const QString &path, qint64 maxBytes, Check check)
{
    // A caller that joins gets bytes checked with the first caller's check, not its own.
    if (const auto running = m_inFlight.constFind(path); running != m_inFlight.constEnd())
        return *running;
    const QString key = QStringLiteral("content/") + path;
    try {
        // Checked before the entry in m_inFlight is made, so a refused path leaves no entry
        // behind.
        validateStorageKey(key.toStdString());
    } catch (...) {
        return failedFuture<QByteArray>(std::current_exception());
    }
    auto promise = startedPromise<QByteArray>();
    m_inFlight.insert(path, promise->future());
    // Every outcome of the steps below ends here. The entry is removed before the promise is
    // settled, so a request made in response starts afresh and a failure is not remembered.
    const auto done = [this, path, promise](std::exception_ptr error, QByteArray bytes) {
        m_inFlight.remove(path);
        if (error)
            settle(*promise, error);
        else
            settle(*promise, std::move(bytes));
    };

    // A stored copy that fails its check is treated as absent, and the download that follows is
    // written over it under the same key.
    auto cached = runInPool([backend = m_backend, key, check]() -> std::optional<QByteArray> {
        try {
            std::optional<QByteArray> bytes = backend->read(key);
            if (bytes)
                check(*bytes);
            return bytes;
        } catch (const std::exception &error) {
            qInfo("cellora: cached %s is unusable, downloading it again: %s", qPrintable(key), error.what());
            return std::nullopt;
        }
    });
    whenFinished(cached, this, [this, path, key, maxBytes, check, done](QFuture<std::optional<QByteArray>> read) {
        std::exception_ptr ignored;
        if (auto bytes = resultOf(read, &ignored); bytes && *bytes) {
            done(nullptr, std::move(**bytes));
            return;
        }
        whenFinished(fetchPath(path.toStdString(), maxBytes), this,
                     [this, key, check, done](QFuture<QByteArray> fetched) {
                         std::exception_ptr error;
                         auto bytes = resultOf(fetched, &error);
                         if (!bytes) {
                             done(error, {});
                             return;
                         }
                         // Checking and writing share one pool task.
                         auto stored = runInPool([backend = m_backend, key, check, bytes = std::move(*bytes)] {
                             check(bytes); // a failure stores nothing
                             backend->write(key, bytes);
                             return bytes;
                         });
                         whenFinished(stored, this, [done](QFuture<QByteArray> written) {
                             std::exception_ptr failure;
                             auto result = resultOf(written, &failure);
                             done(failure, result ? std::move(*result) : QByteArray());
                         });
                     });
    });
    return promise->future();
}

// The picture's data is captured by value, because the caller's reference may be gone by the time
// the catalogue is loaded.
QFuture<QByteArray> CdnCatalogueSource::loadThumbnail(const PictureMeta &meta, bool colour)
{
    auto promise = startedPromise<QByteArray>();
    whenFinished(loadCatalogue(), this, [this, promise, meta, colour](QFuture<CataloguePtr> loaded) {
        std::exception_ptr error;
        if (!resultOf(loaded, &error)) {
            settle(*promise, error);
            return;
        }
        if (isBundled(meta)) {
            forward(m_assetSource.loadThumbnail(meta, colour), this, promise);
            return;
        }
        // assetPath throws for unusable ids; inside a callback that has to be turned into a failed
        // promise, or the caller would wait for ever.
        try {
            const std::string path = assetPath(meta, colour ? "thumb_colour.png" : "thumb.png");
            forward(loadAsset(QString::fromStdString(path), kThumbnailMaxBytes, checkThumbnail), this, promise);
        } catch (...) {
            settle(*promise, std::current_exception());
        }
    });
    return promise->future();
}

// The bytes are parsed once as a check and again for the result, because loadAsset hands on and
// stores bytes, not pictures.
QFuture<PicturePtr> CdnCatalogueSource::loadPicture(const PictureMeta &meta)
{
    auto promise = startedPromise<PicturePtr>();
    whenFinished(loadCatalogue(), this, [this, promise, meta](QFuture<CataloguePtr> loaded) {
        std::exception_ptr error;
        if (!resultOf(loaded, &error)) {
            settle(*promise, error);
            return;
        }
        if (isBundled(meta)) {
            forward(m_assetSource.loadPicture(meta), this, promise);
            return;
        }
        QFuture<QByteArray> bytes;
        try {
            // The check ties the file to this catalogue entry: a stored picture whose size or
            // colour count differs from it is downloaded again.
            const Check check = [meta](const QByteArray &data) { parsePicture(meta, view(data)); };
            bytes = loadAsset(QString::fromStdString(assetPath(meta, "image.pix")), kPictureMaxBytes, check);
        } catch (...) {
            settle(*promise, std::current_exception());
            return;
        }
        whenFinished(bytes, this, [this, promise, meta](QFuture<QByteArray> done) {
            std::exception_ptr failure;
            auto data = resultOf(done, &failure);
            if (!data) {
                settle(*promise, failure);
                return;
            }
            // Parsing happens in the pool together with the fingerprint that sharePicture works
            // out.
            forward(runInPool([meta, data = std::move(*data)]() -> PicturePtr {
                        return sharePicture(parsePicture(meta, view(data)));
                    }),
                    this, promise);
        });
    });
    return promise->future();
}

} // namespace cellora
