// GameLocalizations: the interface texts of one language with plural forms, placeholders and
// isolation of inserted values, and the language's numbers, percentages, dates, durations and
// picture sizes. Immutable; one object is shared by every screen while its language is in force.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace cellora {

// A value for a placeholder: text, or a number shown in the language's digits.
using TextValue = std::variant<std::string, double>;
using TextValues = std::map<std::string, TextValue, std::less<>>;

class GameLocalizations
{
public:
    // English as the fallback: tag "en", both catalogues the built-in one.
    GameLocalizations();
    GameLocalizations(std::string languageTag, std::shared_ptr<const nlohmann::json> activeCatalogue);
    ~GameLocalizations();
    GameLocalizations(const GameLocalizations &) = delete;
    GameLocalizations &operator=(const GameLocalizations &) = delete;

    const std::string &languageTag() const { return m_languageTag; }
    const nlohmann::json &englishCatalogue() const;
    const nlohmann::json &activeCatalogue() const { return *m_activeCatalogue; }

    // The text for `key`: the plural form for `count` (else values["count"], else 0), with every
    // placeholder that has a value replaced by the value inside a directional isolate. An
    // unknown key gives the key itself; a placeholder without a value stays as written.
    std::string text(std::string_view key, const TextValues &values = {},
                     std::optional<double> count = std::nullopt) const;

    std::string number(double n) const; // grouped: 1,234
    std::string percent(double fraction) const; // 0.5 -> 50%
    std::string date(std::chrono::year_month_day day) const; // weekday, day, month name, year
    std::string duration(std::int64_t ms) const; // minutes:seconds, isolated left-to-right
    std::string size(std::int64_t width, std::int64_t height) const; // "32 × 24", isolated
    // The picture's title in this language, or `fallback` for a picture the game does not know.
    std::string picture(std::string_view id, std::string_view fallback) const;
    // A tag's display label, or the tag itself for a tag the game does not know.
    std::string tagLabel(std::string_view tag) const;
    bool rtl() const;

    // ICU locale ids ("de", "zh_Hant") that have number and date data for this language.
    const std::string &formatLocale() const { return m_formatLocale; }
    const std::string &dateLocale() const { return m_dateLocale; }

private:
    struct Formatters;

    std::string m_languageTag;
    std::shared_ptr<const nlohmann::json> m_activeCatalogue;
    std::string m_formatLocale;
    std::string m_dateLocale;
    std::unique_ptr<Formatters> m_formatters;
};

// The localisations of a supported English tag ("en", "en-GB", "en-US"), ready at once without
// reading any file; nullptr for any other tag.
std::shared_ptr<const GameLocalizations> builtInLocalizations(std::string_view tag);

// Where the translation of `tag` lives among the game's assets: "assets/l10n/<tag>.json".
std::string catalogAssetPath(std::string_view tag);

// The localisations for a translated `tag` from its asset's bytes (nullopt when the asset could
// not be read). Anything wrong with the file gives English with the tag "en", silently.
std::shared_ptr<const GameLocalizations> localizationsFromAsset(const std::string &tag,
                                                                std::optional<std::string_view> bytes);

// English with the tag "en": what a failed translation and a screen outside the game get.
std::shared_ptr<const GameLocalizations> englishFallbackLocalizations();

// Removes every bidirectional control character (U+061C, U+200E, U+200F, U+202A to U+202E,
// U+2066 to U+2069) and wraps the rest in a left-to-right isolate when it holds only digits,
// spaces and number punctuation, else in a first-strong isolate.
std::string isolateText(std::string_view text);

} // namespace cellora
