/*
 * Brings loosely written language tags to one spelling and picks the supported language that fits.
 * The parsing is done by normalizedParts, which splits the tag, fixes the case, replaces old
 * language codes and adds a script to Chinese and Serbian. matchSupported works on its result,
 * trying the whole tag first, then the rules for single languages, then language and script.
 * languageNames is the one table of languages and supportedLanguageTags is derived from it, so a
 * new language is added there.
 */
#include "l10n/locale.h"

#include <algorithm>

namespace cellora {

namespace {

constexpr char kFallbackTag[] = "en-GB";

std::vector<std::string> splitParts(std::string_view tag)
{
    std::string text(tag);
    std::replace(text.begin(), text.end(), '_', '-');
    std::vector<std::string> parts;
    std::size_t start = 0;
    // A part is pushed before the exit test, so even an empty tag gives one part, "".
    // normalizedParts needs that for parts[0], and contains for begin() + 1.
    while (true) {
        const std::size_t dash = text.find('-', start);
        parts.push_back(text.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
        if (dash == std::string::npos)
            break;
        start = dash + 1;
    }
    return parts;
}

// Maps ASCII letters by hand, so the process locale has no influence and other bytes pass through
// unchanged.
char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), asciiLower);
    return text;
}

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), asciiUpper);
    return text;
}

// Skips parts[0], so a language code is not taken for a region or script. The comparison is
// case-sensitive and expects parts whose case is already fixed.
bool contains(const std::vector<std::string> &parts, std::string_view part)
{
    return std::find(parts.begin() + 1, parts.end(), part) != parts.end();
}

// The parts of a normalised tag; parts[0] is the language.
std::vector<std::string> normalizedParts(std::string_view tag)
{
    std::vector<std::string> parts = splitParts(tag);
    std::string &language = parts[0];
    language = lower(language);
    // The language is in lower case by now, so "IW" is caught too. Norwegian "no" becomes "nb",
    // the form that the table lists.
    if (language == "iw")
        language = "he";
    else if (language == "in")
        language = "id";
    else if (language == "ji")
        language = "yi";
    else if (language == "no")
        language = "nb";
    for (std::size_t i = 1; i < parts.size(); ++i) {
        std::string &part = parts[i];
        // Script codes have four letters: "hANT" becomes "Hant", while "br" becomes "BR". The
        // exact comparisons in contains and isSupportedLanguageTag depend on this case.
        if (part.size() == 4) {
            part = lower(part);
            part[0] = asciiUpper(part[0]);
        } else {
            part = upper(part);
        }
    }
    // A script given in the tag wins over the region: "zh-Hans-HK" keeps Hans.
    if (language == "zh" && !contains(parts, "Hans") && !contains(parts, "Hant")) {
        const bool traditional = contains(parts, "TW") || contains(parts, "HK") || contains(parts, "MO");
        parts.insert(parts.begin() + 1, traditional ? "Hant" : "Hans");
    }
    if (language == "sr" && !contains(parts, "Latn") && !contains(parts, "Cyrl"))
        parts.insert(parts.begin() + 1, "Cyrl");
    return parts;
}

std::string fallbackTag()
{
    return isSupportedLanguageTag(kFallbackTag) ? kFallbackTag : "en";
}

std::optional<std::string> firstScript(const std::vector<std::string> &parts)
{
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].size() == 4)
            return parts[i];
    }
    return std::nullopt;
}

} // namespace

const std::vector<std::string> &supportedLanguageTags()
{
    // Built once from languageNames, so the two lists cannot differ in content or order.
    static const std::vector<std::string> tags = [] {
        std::vector<std::string> result;
        for (const auto &[tag, name] : languageNames())
            result.push_back(tag);
        return result;
    }();
    return tags;
}

bool isSupportedLanguageTag(std::string_view tag)
{
    // The comparison is exact: "en-gb" and a bare "pt" are both unsupported here. Use
    // matchSupported for a tag that comes from outside.
    const auto &tags = supportedLanguageTags();
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

const std::vector<std::pair<std::string, std::string>> &languageNames()
{
    static const std::vector<std::pair<std::string, std::string>> names = {
        {"en-GB", "English (UK)"},
        {"en-US", "English (US)"},
        {"de", "Deutsch"},
        {"fr", "Français"},
        {"es", "Español"},
        {"it", "Italiano"},
        {"pt-PT", "Português (Portugal)"},
        {"pt-BR", "Português (Brasil)"},
        {"nl", "Nederlands"},
        {"pl", "Polski"},
        {"uk", "Українська"},
        {"ro", "Română"},
        {"hu", "Magyar"},
        {"el", "Ελληνικά"},
        {"sv", "Svenska"},
        {"da", "Dansk"},
        {"nb", "Norsk bokmål"},
        {"fi", "Suomi"},
        {"bg", "Български"},
        {"hr", "Hrvatski"},
        {"sr-Cyrl", "Српски (ћирилица)"},
        {"sr-Latn", "Srpski (latinica)"},
        {"ru", "Русский"},
        {"cs", "Čeština"},
        {"sk", "Slovenčina"},
        {"ar", "العربية"},
        {"he", "עברית"},
        {"hi", "हिन्दी"},
        {"bn", "বাংলা"},
        {"ur", "اردو"},
        {"zh-Hans", "简体中文"},
        {"zh-Hant", "繁體中文"},
        {"ja", "日本語"},
        {"ko", "한국어"},
        {"id", "Bahasa Indonesia"},
        {"vi", "Tiếng Việt"},
        {"th", "ไทย"},
        {"tr", "Türkçe"},
    };
    return names;
}

std::string languageName(std::string_view tag)
{
    for (const auto &[supported, name] : languageNames()) {
        if (supported == tag)
            return name;
    }
    return std::string(tag);
}

std::string normalizeLocale(std::string_view tag)
{
    const std::vector<std::string> parts = normalizedParts(tag);
    std::string result = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i)
        result += '-' + parts[i];
    return result;
}

std::optional<std::string> matchSupported(std::string_view tag)
{
    const std::vector<std::string> parts = normalizedParts(tag);
    const std::string normalized = normalizeLocale(tag);
    // The whole tag goes first, so that "pt-BR" is settled before the Portuguese rule below can
    // turn it into "pt-PT".
    if (isSupportedLanguageTag(normalized))
        return normalized;
    const std::string &language = parts[0];
    // Nynorsk falls back to Bokmål for as long as the table has no "nn" of its own.
    if (language == "nn" && !isSupportedLanguageTag("nn") && isSupportedLanguageTag("nb"))
        return std::string("nb");
    // English ends here whatever its region: "en-CA" gives "en-US", while "en-AU" and a bare "en"
    // give "en-GB".
    if (language == "en")
        return std::string(contains(parts, "US") || contains(parts, "CA") ? "en-US" : "en-GB");
    const std::optional<std::string> script = firstScript(parts);
    // Without a script the region is dropped, so "de-AT" gives "de". Portuguese needs its own rule
    // because the table has no bare "pt": "pt-AO" gives "pt-PT".
    if (!script) {
        if (language == "pt")
            return std::string("pt-PT");
        if (isSupportedLanguageTag(language))
            return language;
        return std::nullopt;
    }
    // The script is kept and the region dropped: "zh-Hant-HK" gives "zh-Hant".
    const std::string withScript = language + '-' + *script;
    if (isSupportedLanguageTag(withScript))
        return withScript;
    return std::nullopt;
}

std::string matchLocale(std::string_view tag)
{
    if (std::optional<std::string> match = matchSupported(tag))
        return *match;
    return fallbackTag();
}

std::string LocaleValue::toTag() const
{
    std::string tag = languageCode;
    if (scriptCode)
        tag += '-' + *scriptCode;
    if (countryCode)
        tag += '-' + *countryCode;
    return tag;
}

std::string resolvePreferredLocales(const std::vector<LocaleValue> &locales)
{
    // The order of the list decides, not the closeness of the match: with "yi" before "fr-CA" the
    // result is "fr", since Yiddish matches nothing.
    for (const LocaleValue &locale : locales) {
        if (std::optional<std::string> match = matchSupported(locale.toTag()))
            return *match;
    }
    return fallbackTag();
}

LocaleValue localeFromTag(std::string_view tag)
{
    const std::vector<std::string> parts = normalizedParts(tag);
    LocaleValue locale;
    locale.languageCode = parts[0];
    locale.scriptCode = firstScript(parts);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        // Length tells a region from a four-letter script: two letters, or three characters as in
        // "es-419". The first such part is taken and any others are dropped, so toTag() may give
        // back less than the tag held.
        if (parts[i].size() == 2 || parts[i].size() == 3) {
            locale.countryCode = parts[i];
            break;
        }
    }
    return locale;
}

std::string languageSubtag(std::string_view tag)
{
    // Goes through the full normalisation, so "iw-IL" gives "he" and not "iw".
    return normalizedParts(tag)[0];
}

} // namespace cellora
