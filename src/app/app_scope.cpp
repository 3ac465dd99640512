#include "app/app_scope.h"

#include "app/app_locale.h"
#include "app/fonts.h"
#include "build_config.h"
#include "common/errors.h"

namespace cellora {

namespace {

PlatformChannel &requireHost(PlatformChannel *host)
{
    if (!host)
        throw ArgumentError("The application scope needs the native host");
    return *host;
}

} // namespace

AppScope::AppScope(std::shared_ptr<AppStorage> storage, AppLocale &locale, const Options &options,
                   QObject *parent)
    : QObject(parent), m_storage(std::move(storage)), m_locale(locale),
      m_ownHaptics(options.haptics ? nullptr : std::make_unique<Haptics>()),
      m_haptics(options.haptics ? options.haptics : m_ownHaptics.get()),
      m_day(options.now ? std::make_unique<CurrentDay>(options.now) : std::make_unique<CurrentDay>()),
      m_progress(std::make_unique<ProgressStore>(*m_storage, *m_day)),
      m_settings(std::make_unique<SettingsStore>(*m_storage)),
      // The built-in copy and the saved content load off the interface thread; the refresh
      // from the content server follows and fails quietly when there is no network.
      m_catalogueSource(std::make_unique<CatalogueSourceProvider>(
          m_storage->backend(), options.content,
          options.refreshAfterFirstFrame ? CatalogueSourceProvider::FirstRefresh::WhenReleased
                                         : CatalogueSourceProvider::FirstRefresh::AfterFirstLoad)),
      m_catalogue(std::make_unique<CatalogueProvider>(*m_catalogueSource)),
      m_pictures(std::make_unique<PictureProvider>(*m_catalogue, *m_catalogueSource)),
      m_daily(std::make_unique<DailyPictureProvider>(*m_storage, *m_day, *m_progress, *m_catalogue)),
      m_archive(std::make_unique<CompletedArtworkProvider>(*m_storage, *m_progress, *m_catalogue, *m_catalogueSource)),
      m_artworkErrors(std::make_unique<ArtworkArchiveErrorProvider>(*m_archive)),
      m_artworkReconciliation(
          std::make_unique<CompletedArtworkReconciliationProvider>(*m_archive, *m_progress, *m_catalogue)),
      m_sprites(std::make_unique<SpritesProvider>()),
      m_analytics(createAnalyticsSession(options.analytics, *m_storage, requireHost(options.host))),
      m_router(std::make_unique<Router>(*m_haptics, options.startRoute)),
      m_appState(std::make_unique<CelloraAppState>(*m_storage, *m_day, *m_router, *m_analytics)),
      m_privacy(options.privacyAddress.isEmpty()
                    ? std::make_unique<PrivacyPolicy>(requireHost(options.host), QString::fromUtf8(build::privacyUrl),
                                                      options.privacyPages.isEmpty()
                                                          ? assetDirectory() + QStringLiteral("/privacy")
                                                          : options.privacyPages,
                                                      [&locale = m_locale] { return locale.languageTag(); })
                    : std::make_unique<PrivacyPolicy>(requireHost(options.host), options.privacyAddress))
{
    m_host = options.host;
    // The player's language wins over the system's from the first frame on, and at once when
    // it changes.
    m_locale.setLanguage(m_settings->languageText());
    connect(m_settings.get(), &SettingsStore::changed, this,
            [this] { m_locale.setLanguage(m_settings->languageText()); });
    connect(&m_locale, &AppLocale::changed, m_privacy.get(), &PrivacyPolicy::languageChanged);
    // Back in the foreground, the content server may have published a batch meanwhile.
    connect(m_appState.get(), &CelloraAppState::resumed, this,
            [this] { m_catalogueSource->source().refreshCatalogue(); });
}

AppScope::~AppScope() = default;

void AppScope::startAfterFirstFrame()
{
    m_catalogueSource->releaseRefresh();
}

void AppScope::rootShown()
{
    // The first read starts the build; later ones are the same build.
    m_sprites->read();
}

} // namespace cellora
