#include "state/state_file.h"

#include "common/errors.h"
#include "common/strict_json.h"
#include "state/saved_state.h"

namespace cellora {

namespace {

using Json = nlohmann::ordered_json;

// Deeper than any real state file by far; it keeps the recursive encoder and the checks away
// from the stack's end on hostile input.
constexpr int kMaxNesting = 200;

[[noreturn]] void unsupported()
{
    throw FormatError("Unsupported saved data");
}

} // namespace

nlohmann::ordered_json decodeStateFile(std::string_view bytes)
{
    if (!hasNoReaderBlindSpots(bytes) || !isStrictUtf8(bytes) || !jsonNestingWithinLimit(bytes, kMaxNesting))
        unsupported();

    Json root = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    // Exactly the two members, and a section is always an object (one the game does not know
    // is kept as it is).
    if (root.is_discarded() || !root.is_object() || root.size() != 2)
        unsupported();
    const auto version = root.find("version");
    if (version == root.end() || !version->is_number_integer() || *version != kStateFileVersion)
        unsupported();
    const auto sections = root.find("sections");
    if (sections == root.end() || !sections->is_object())
        unsupported();
    for (const auto &section : *sections) {
        if (!section.is_object())
            unsupported();
    }

    Json result = std::move(*sections);
    try {
        validateSavedState(result);
    } catch (const FormatError &) {
        throw;
    } catch (const std::exception &error) {
        // A type mismatch deep inside a record is damage like any other.
        throw FormatError(error.what());
    }
    return result;
}

std::string encodeStateFile(const nlohmann::ordered_json &sections)
{
    Json root = Json::object();
    root["version"] = kStateFileVersion;
    if (!sections.is_object())
        throw ArgumentError("State sections must be an object");
    root["sections"] = sections;
    return root.dump();
}

std::string encodeStateFile(const std::vector<std::pair<std::string, std::string_view>> &encodedSections)
{
    std::vector<std::pair<std::string, std::vector<std::string_view>>> pieces;
    pieces.reserve(encodedSections.size());
    for (const auto &[name, text] : encodedSections)
        pieces.emplace_back(name, std::vector<std::string_view> {text});
    return encodeStateFileFromPieces(pieces);
}

std::string encodeStateFileFromPieces(const std::vector<std::pair<std::string, std::vector<std::string_view>>> &encodedSections)
{
    std::size_t size = 64;
    for (const auto &[name, pieces] : encodedSections) {
        size += name.size() + 8;
        for (const std::string_view piece : pieces)
            size += piece.size();
    }
    std::string out;
    out.reserve(size);
    out += R"({"version":)";
    out += std::to_string(kStateFileVersion);
    out += R"(,"sections":{)";
    bool first = true;
    for (const auto &[name, pieces] : encodedSections) {
        if (!first)
            out += ',';
        first = false;
        out += Json(name).dump();
        out += ':';
        for (const std::string_view piece : pieces)
            out += piece;
    }
    out += "}}";
    return out;
}

} // namespace cellora
