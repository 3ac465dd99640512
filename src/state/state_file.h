// The bytes of the state file: {"version": 1, "sections": {...}} as compact UTF-8 JSON.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cellora {

inline constexpr int kStateFileVersion = 1;

// The sections of a state file. Throws FormatError: "Unsupported saved data" for bytes that are
// not UTF-8 JSON of the right form and version, otherwise the first failure of the saved-state
// check. Nothing else escapes, whatever the bytes.
nlohmann::ordered_json decodeStateFile(std::string_view bytes);

// The file for the given sections (an object of objects), compact, without indentation.
std::string encodeStateFile(const nlohmann::ordered_json &sections);

// The same bytes from sections already encoded one by one: (name, compact JSON of the
// section) in file order. Saves re-encoding large sections that did not change.
std::string encodeStateFile(const std::vector<std::pair<std::string, std::string_view>> &encodedSections);
// The same with each section's text given as pieces, joined in order.
std::string encodeStateFileFromPieces(
    const std::vector<std::pair<std::string, std::vector<std::string_view>>> &encodedSections);

} // namespace cellora
