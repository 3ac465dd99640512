// The scope of services: created by the storage gate once the state file is open, it owns every
// service of the game in the order they depend on each other and wires their recomputations.
// Screens receive from it what they need; no service reaches for a global.
#pragma once

#include "analytics/session.h"
#include "app/app_locale.h"
#include "app/cellora_app_state.h"
#include "app/router.h"
#include "canvas/sprites.h"
#include "catalogue/providers.h"
#include "common/haptics.h"
#include "privacy/grown_ups.h"
#include "state/app_storage.h"
#include "state/artwork_providers.h"
#include "state/current_day.h"
#include "state/daily_picture_provider.h"
#include "state/progress_store.h"
#include "state/settings_store.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace cellora {

class AppScope : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The scope is created by the storage gate")
    Q_PROPERTY(cellora::AppStorage *storage READ storage CONSTANT)
    Q_PROPERTY(cellora::CurrentDay *currentDay READ currentDay CONSTANT)
    Q_PROPERTY(cellora::ProgressStore *progress READ progress CONSTANT)
    Q_PROPERTY(cellora::SettingsStore *settings READ settings CONSTANT)
    Q_PROPERTY(cellora::CatalogueProvider *catalogue READ catalogue CONSTANT)
    Q_PROPERTY(cellora::PictureProvider *pictures READ pictures CONSTANT)
    Q_PROPERTY(cellora::DailyPictureProvider *daily READ daily CONSTANT)
    Q_PROPERTY(cellora::CompletedArtworkProvider *archive READ archive CONSTANT)
    Q_PROPERTY(cellora::ArtworkArchiveErrorProvider *artworkErrors READ artworkErrors CONSTANT)
    Q_PROPERTY(cellora::CompletedArtworkReconciliationProvider *artworkReconciliation READ artworkReconciliation CONSTANT)
    Q_PROPERTY(cellora::SpritesProvider *sprites READ sprites CONSTANT)
    Q_PROPERTY(cellora::Router *router READ router CONSTANT)
    Q_PROPERTY(cellora::AnalyticsSession *analytics READ analytics CONSTANT)
    Q_PROPERTY(cellora::CelloraAppState *appState READ appState CONSTANT)
    Q_PROPERTY(cellora::AppLocale *locale READ locale CONSTANT)
    Q_PROPERTY(cellora::PrivacyPolicy *privacy READ privacy CONSTANT)

public:
    struct Options
    {
        PlatformChannel *host = nullptr; // required: the counts' stored choice lives there
        AnalyticsConfig analytics = builtAnalyticsConfig();
        QString startRoute = QStringLiteral("/library");
        Haptics *haptics = nullptr; // none: the desktop's, which does nothing
        CurrentDay::TimeSource now; // none: the system clock
        CdnOptions content; // the content server the game was built with, unless a test says
        QString privacyAddress; // empty: the address the game was built with
        QString privacyPages; // the installed privacy pages; empty: those beside the game's assets
        // The first catalogue refresh waits for startAfterFirstFrame() (the game's window);
        // otherwise it follows the first load of the catalogue.
        bool refreshAfterFirstFrame = false;
    };

    // Throws ArgumentError when options.host is missing.
    AppScope(std::shared_ptr<AppStorage> storage, AppLocale &locale, const Options &options,
             QObject *parent = nullptr);
    ~AppScope() override;

    AppStorage *storage() const { return m_storage.get(); }
    CurrentDay *currentDay() const { return m_day.get(); }
    ProgressStore *progress() const { return m_progress.get(); }
    SettingsStore *settings() const { return m_settings.get(); }
    CatalogueSourceProvider *catalogueSource() const { return m_catalogueSource.get(); }
    CatalogueProvider *catalogue() const { return m_catalogue.get(); }
    PictureProvider *pictures() const { return m_pictures.get(); }
    DailyPictureProvider *daily() const { return m_daily.get(); }
    CompletedArtworkProvider *archive() const { return m_archive.get(); }
    ArtworkArchiveErrorProvider *artworkErrors() const { return m_artworkErrors.get(); }
    CompletedArtworkReconciliationProvider *artworkReconciliation() const { return m_artworkReconciliation.get(); }
    SpritesProvider *sprites() const { return m_sprites.get(); }
    Router *router() const { return m_router.get(); }
    AnalyticsSession *analytics() const { return m_analytics.get(); }
    CelloraAppState *appState() const { return m_appState.get(); }
    AppLocale *locale() const { return &m_locale; }
    Haptics &haptics() const { return *m_haptics; }
    PrivacyPolicy *privacy() const { return m_privacy.get(); }
    PlatformChannel *host() const { return m_host; }

    // The game's first frame is drawn: starts what it did not need (the catalogue refresh).
    void startAfterFirstFrame();
    // The game's first frame with the application root on it is on screen: builds the sprites,
    // so that they are ready before the first picture opens instead of holding it up.
    Q_INVOKABLE void rootShown();

private:
    // Declared in dependency order: built top-down, destroyed bottom-up, the storage last.
    std::shared_ptr<AppStorage> m_storage;
    AppLocale &m_locale;
    PlatformChannel *m_host = nullptr; // the native host: saving, sharing and printing images
    std::unique_ptr<Haptics> m_ownHaptics;
    Haptics *m_haptics;
    std::unique_ptr<CurrentDay> m_day;
    std::unique_ptr<ProgressStore> m_progress;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<CatalogueSourceProvider> m_catalogueSource;
    std::unique_ptr<CatalogueProvider> m_catalogue;
    std::unique_ptr<PictureProvider> m_pictures;
    std::unique_ptr<DailyPictureProvider> m_daily;
    std::unique_ptr<CompletedArtworkProvider> m_archive;
    std::unique_ptr<ArtworkArchiveErrorProvider> m_artworkErrors;
    std::unique_ptr<CompletedArtworkReconciliationProvider> m_artworkReconciliation;
    std::unique_ptr<SpritesProvider> m_sprites;
    std::unique_ptr<AnalyticsSession> m_analytics;
    std::unique_ptr<Router> m_router;
    std::unique_ptr<CelloraAppState> m_appState;
    std::unique_ptr<PrivacyPolicy> m_privacy;
};

} // namespace cellora
