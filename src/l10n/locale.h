// The game's interface languages, and turning any language tag from the platform or the player
// into one of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cellora {

// The 38 supported tags, in the order of the language picker.
const std::vector<std::string> &supportedLanguageTags();
bool isSupportedLanguageTag(std::string_view tag);

// Native name of each supported tag, in the supported order.
const std::vector<std::pair<std::string, std::string>> &languageNames();
// The native name, or the tag itself when it has none.
std::string languageName(std::string_view tag);

// "zh_tw" -> "zh-Hant-TW", "iw" -> "he", "sr" -> "sr-Cyrl".
std::string normalizeLocale(std::string_view tag);

// A supported tag for `tag`, or nothing.
std::optional<std::string> matchSupported(std::string_view tag);

// A supported tag for `tag`; "en-GB" when nothing matches.
std::string matchLocale(std::string_view tag);

struct LocaleValue
{
    std::string languageCode;
    std::optional<std::string> scriptCode;
    std::optional<std::string> countryCode;

    // The parts joined by "-", as the platform's preferred locales are written.
    std::string toTag() const;
    bool operator==(const LocaleValue &) const = default;
};

// The first of the platform's preferred locales that matches a supported tag; "en-GB" when none.
std::string resolvePreferredLocales(const std::vector<LocaleValue> &locales);

LocaleValue localeFromTag(std::string_view tag);

// The first subtag of a tag ("pt" of "pt-BR").
std::string languageSubtag(std::string_view tag);

} // namespace cellora
