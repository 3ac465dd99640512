/*
 * Keeps the settings in memory, read from storage once at construction. Each change builds a
 * complete new value and passes it to set, which replaces the held one, signals and then updates
 * the storage.
 */
#include "state/settings_store.h"

#include "state/app_storage.h"

namespace cellora {

namespace {

constexpr char kSection[] = "settings";

} // namespace

SettingsStore::SettingsStore(AppStorage &storage, QObject *parent) : QObject(parent), m_storage(storage)
{
    const std::optional<nlohmann::ordered_json> section = storage.section(kSection);
    m_settings = settingsFromSection(section ? &*section : nullptr);
}

QString SettingsStore::languageText() const
{
    return m_settings.language ? QString::fromStdString(*m_settings.language) : QString();
}

void SettingsStore::toggleSparkle()
{
    set(m_settings.copyWith(!m_settings.sparkle, std::nullopt));
}

void SettingsStore::toggleNumbers()
{
    set(m_settings.copyWith(std::nullopt, !m_settings.numbers));
}

void SettingsStore::setLanguage(std::optional<std::string> tag)
{
    Settings next = m_settings;
    next.language = std::move(tag);
    set(std::move(next));
}

void SettingsStore::setLanguageText(const QString &tag)
{
    // Empty text becomes nullopt, matching languageText, which gives an empty string for no
    // language.
    setLanguage(tag.isEmpty() ? std::nullopt : std::optional<std::string>(tag.toStdString()));
}

// Assigning before the signal lets directly connected slots read the new value. An equal value is
// signalled and stored too.
void SettingsStore::set(Settings settings)
{
    m_settings = std::move(settings);
    Q_EMIT changed();
    m_storage.update(kSection, toJson(m_settings));
}

} // namespace cellora
