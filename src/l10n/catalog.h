// Text catalogues: the built-in English one, decoding a translation and the checks it must pass
// before the game uses it.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cellora {

// The built-in English catalogue (compiled in from assets/l10n/en.json); also the reference
// every translation is checked against.
const nlohmann::json &englishCatalog();
// The same with the four United States spellings put over it.
const nlohmann::json &englishUsCatalog();

// The names of the "{name}" placeholders in a text.
std::set<std::string> placeholders(std::string_view text);

// The plural forms a translation for `language` (a language subtag) must carry.
const std::vector<std::string> &pluralCategories(std::string_view language);
// "zero", "one", "two", "few", "many", "other".
bool isPluralCategory(std::string_view name);

// A JSON object decoded from a translation file; nothing when the bytes are not one.
std::optional<nlohmann::json> decodeCatalog(std::string_view bytes);

// Whether `candidate` may stand in for the English catalogue in the language `tag`: the same
// keys, plain texts stay plain, plural texts carry the language's categories and nothing but
// CLDR categories, and no form is blank or uses other placeholders than the English text.
bool validCatalog(const nlohmann::json &candidate, std::string_view tag);

} // namespace cellora
