// The catalogue the player sees: the built-in copy, the content saved by the last refresh, and
// what the content server publishes, with downloads of pictures and thumbnails cached on disk.
#pragma once

#include "catalogue/asset_source.h"
#include "catalogue/catalogue_source.h"
#include "catalogue/fetch_content.h"
#include "catalogue/futures.h"

#include <QHash>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace cellora {

class StorageBackend;

inline constexpr const char *kSavedCatalogueKey = "content/catalogue.json";

struct CdnOptions
{
    QString contentBase; // empty: the one the game was built with
    QString assetRoot = QString::fromLatin1(kBuiltInContentRoot);
    FetchOptions fetch;
};

class CdnCatalogueSource final : public CatalogueSource
{
    Q_OBJECT
public:
    // Throws ArgumentError "Content base must be an HTTPS origin/path" for a base that is not
    // https, has no host, or carries user information, a query or a fragment.
    explicit CdnCatalogueSource(std::shared_ptr<StorageBackend> backend, CdnOptions options = {},
                                QObject *parent = nullptr);

    // The current catalogue once there is one, otherwise the first load (built-in and saved
    // content, no network), made once and shared.
    QFuture<CataloguePtr> loadCatalogue() override;
    // Fetches the manifest and any new batch; one refresh runs at a time and concurrent
    // requests share it. On failure nothing is stored and the catalogue stays as it was.
    QFuture<CataloguePtr> refreshCatalogue() override;
    QFuture<QByteArray> loadThumbnail(const PictureMeta &meta, bool colour) override;
    QFuture<PicturePtr> loadPicture(const PictureMeta &meta) override;

    QUrl contentBase() const { return m_contentBase; }
    // Whether a refresh is under way (a new request would join it).
    bool refreshing() const { return m_refreshing.has_value(); }
    CataloguePtr catalogue() const { return m_catalogue; }
    // The built-in copy holds this picture in the same batch, so its files come from there.
    bool isBundled(const PictureMeta &meta) const;

private:
    using Check = std::function<void(const QByteArray &)>;

    QFuture<CataloguePtr> loadInitial();
    void runRefresh(SharedPromise<CataloguePtr> promise);
    void fetchBatches(SharedPromise<CataloguePtr> promise, nlohmann::ordered_json manifest,
                      std::vector<std::string> missing, nlohmann::ordered_json batches, qint64 fetchedBytes);
    void finishRefresh(SharedPromise<CataloguePtr> promise, std::exception_ptr error);
    // One download per path at a time; a cached copy that passes `check` saves the download.
    QFuture<QByteArray> loadAsset(const QString &path, qint64 maxBytes, Check check);
    QFuture<QByteArray> fetchPath(const std::string &path, qint64 maxBytes);

    std::shared_ptr<StorageBackend> m_backend;
    AssetCatalogueSource m_assetSource;
    FetchOptions m_fetch;
    QUrl m_contentBase;
    CataloguePtr m_assetCatalogue;
    nlohmann::ordered_json m_savedManifest;
    nlohmann::ordered_json m_knownBatches;
    CataloguePtr m_catalogue;
    std::optional<QFuture<CataloguePtr>> m_initialLoad;
    std::optional<QFuture<CataloguePtr>> m_refreshing;
    QHash<QString, QFuture<QByteArray>> m_inFlight;
};

} // namespace cellora
