/*
 * Parses the compiled-in English text and decides whether a decoded translation may take its
 * place. Bytes go through decodeCatalog, which lets through nothing but a JSON object, and then
 * through validCatalog, which walks the English entries and hands each pair to validEntry for the
 * placeholder and plural checks. The two English catalogues are function-local statics built at
 * first use, so the references handed out stay good until the program's statics are destroyed.
 */
#include "l10n/catalog.h"

#include "l10n/locale.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace cellora {

// The bytes of assets/l10n/en.json, generated at configure time.
extern const unsigned char kEnglishCatalogJson[];
extern const std::size_t kEnglishCatalogJsonSize;

namespace {

constexpr std::array<std::string_view, 6> kPluralCategories = {"zero", "one", "two", "few", "many", "other"};

bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '_';
}

// Empty, or nothing but white space (of any script), or not even UTF-8.
bool isBlank(std::string_view text)
{
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT gives a negative value for a malformed sequence. Calling that blank makes
        // validForm refuse the text.
        if (c < 0)
            return true;
        if (!u_isUWhiteSpace(c))
            return false;
    }
    return true;
}

// Every placeholder over all forms of a text (a string or a plural object).
std::set<std::string> textPlaceholders(const nlohmann::json &text)
{
    if (text.is_string())
        return placeholders(text.get_ref<const std::string &>());
    std::set<std::string> names;
    // The result is the union over the forms: "1 colour" and "{count} colours" together give
    // {count}, whichever form it came from.
    for (const auto &[category, form] : text.items()) {
        if (form.is_string())
            names.merge(placeholders(form.get_ref<const std::string &>()));
    }
    return names;
}

bool validForm(const nlohmann::json &form, const std::set<std::string> &expected)
{
    if (!form.is_string())
        return false;
    const auto &text = form.get_ref<const std::string &>();
    return !isBlank(text) && placeholders(text) == expected;
}

bool validEntry(const nlohmann::json &english, const nlohmann::json &candidate,
                const std::vector<std::string> &required)
{
    if (!english.is_object() || !candidate.is_object())
        return false;
    const auto englishText = english.find("text");
    const auto candidateText = candidate.find("text");
    if (englishText == english.end() || candidateText == candidate.end())
        return false;
    const bool englishPlural = englishText->is_object();
    if ((!englishPlural && !englishText->is_string())
        || (!candidateText->is_object() && !candidateText->is_string()))
        return false;
    // Each translated form is held to this same set, because a language's categories need not line
    // up with the English ones. If only the English "other" form has {count}, a translated "one"
    // form without it is still refused.
    const std::set<std::string> expected = textPlaceholders(*englishText);
    if (!englishPlural)
        return candidateText->is_string() && validForm(*candidateText, expected);
    if (!candidateText->is_object())
        return false;
    for (const std::string &category : required) {
        if (!candidateText->contains(category))
            return false;
    }
    // Categories beyond the required ones pass if they are CLDR names: Turkish needs "one" and
    // "other" and may add "few", but not "dual". An extra form gets the same check as a required
    // one.
    for (const auto &[category, form] : candidateText->items()) {
        if (!isPluralCategory(category) || !validForm(form, expected))
            return false;
    }
    return true;
}

} // namespace

const nlohmann::json &englishCatalog()
{
    // The length is passed along, so the bytes need no terminator. Unlike decodeCatalog, this
    // parse keeps exceptions on: malformed built-in JSON throws.
    static const nlohmann::json catalog = nlohmann::json::parse(
        std::string_view(reinterpret_cast<const char *>(kEnglishCatalogJson), kEnglishCatalogJsonSize));
    return catalog;
}

const nlohmann::json &englishUsCatalog()
{
    static const nlohmann::json catalog = [] {
        // This is a copy, so englishCatalog() keeps its own spellings. operator[] creates what it
        // does not find, so the keys below must match en.json exactly: a misspelt one would add an
        // entry and leave the old text in use.
        nlohmann::json us = englishCatalog();
        us["create_screen.pick_a_photo_choose_how_many_colours_and_paint_it_by_number"]["text"]
            = "Pick a photo, choose how many colors,\nand paint it by number.";
        us["picture_print.choose_a_page_to_colour_or_your_finished_picture"]["text"]
            = "Choose a page to color or your finished picture.";
        us["common.palette_a11y"]["text"] = "Color {number}";
        // nlohmann turns a list of pairs that start with a string into an object, so this replaces
        // the plural object as a whole.
        us["common.colours"]["text"] = {{"one", "{count} color"}, {"other", "{count} colors"}};
        return us;
    }();
    return catalog;
}

std::set<std::string> placeholders(std::string_view text)
{
    std::set<std::string> names;
    std::size_t open = text.find('{');
    while (open != std::string_view::npos) {
        std::size_t end = open + 1;
        if (end < text.size() && isNameStart(text[end])) {
            // In "{count}" end stops at 6, on the closing brace, and the name is the five
            // characters from 1. GameLocalizations::text follows the same rules, so change both
            // together, or the check and the substitution will disagree.
            while (end < text.size() && isNameChar(text[end]))
                ++end;
            if (end < text.size() && text[end] == '}')
                names.emplace(text.substr(open + 1, end - open - 1));
        }
        // The search resumes right after the brace, not after the name, so the second brace of
        // "{{name}" still opens a placeholder.
        open = text.find('{', open + 1);
    }
    return names;
}

const std::vector<std::string> &pluralCategories(std::string_view language)
{
    static const std::vector<std::string> arabic = {"zero", "one", "two", "few", "many", "other"};
    static const std::vector<std::string> slavicFourForms = {"one", "few", "many", "other"};
    static const std::vector<std::string> threeForms = {"one", "few", "other"};
    static const std::vector<std::string> romanceMany = {"one", "many", "other"};
    static const std::vector<std::string> hebrew = {"one", "two", "other"};
    static const std::vector<std::string> otherOnly = {"other"};
    static const std::vector<std::string> oneOther = {"one", "other"};
    static const std::vector<std::pair<std::string_view, const std::vector<std::string> *>> table = {
        {"ar", &arabic},          {"ru", &slavicFourForms}, {"uk", &slavicFourForms},
        {"pl", &slavicFourForms}, {"cs", &slavicFourForms}, {"sk", &slavicFourForms},
        {"sr", &threeForms},      {"hr", &threeForms},      {"ro", &threeForms},
        {"fr", &romanceMany},     {"pt", &romanceMany},     {"es", &romanceMany},
        {"it", &romanceMany},     {"he", &hebrew},          {"zh", &otherOnly},
        {"ja", &otherOnly},       {"ko", &otherOnly},       {"id", &otherOnly},
        {"vi", &otherOnly},       {"th", &otherOnly},       {"tr", &oneOther},
    };
    // The names are bare lower-case subtags. "pt-BR" would miss the table and get "one" and
    // "other", as unlisted languages do, so reduce a tag with languageSubtag first.
    for (const auto &[name, categories] : table) {
        if (name == language)
            return *categories;
    }
    return oneOther;
}

bool isPluralCategory(std::string_view name)
{
    return std::find(kPluralCategories.begin(), kPluralCategories.end(), name) != kPluralCategories.end();
}

std::optional<nlohmann::json> decodeCatalog(std::string_view bytes)
{
    // The last argument turns exceptions off. Bad input then gives a discarded value, which is not
    // an object and ends as nullopt.
    nlohmann::json decoded = nlohmann::json::parse(bytes, nullptr, false);
    if (!decoded.is_object())
        return std::nullopt;
    return decoded;
}

bool validCatalog(const nlohmann::json &candidate, std::string_view tag)
{
    const nlohmann::json &english = englishCatalog();
    // Equal sizes, together with every English key being found below, mean that the key sets are
    // the same, so extra keys need no search of their own.
    if (!candidate.is_object() || candidate.size() != english.size())
        return false;
    const std::vector<std::string> &required = pluralCategories(languageSubtag(normalizeLocale(tag)));
    for (const auto &[key, englishEntry] : english.items()) {
        const auto found = candidate.find(key);
        if (found == candidate.end() || !validEntry(englishEntry, *found, required))
            return false;
    }
    return true;
}

} // namespace cellora
