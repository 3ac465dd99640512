#include "state/state_file.h"

#include "common/errors.h"
#include "state/saved_state.h"

#include <cstdint>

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

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool validUtf8(std::string_view text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra = 0;
        std::uint32_t lowest = 0;
        std::uint32_t code = 0;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            lowest = 0x80;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            lowest = 0x800;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            lowest = 0x10000;
            code = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

// Array and object nesting outside strings; stops counting once past the limit.
bool nestingWithinLimit(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNesting)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

} // namespace

nlohmann::ordered_json decodeStateFile(std::string_view bytes)
{
    // The JSON reader would skip a byte-order mark and stop at a NUL byte, so a file with either
    // would read as something it is not. The game writes neither.
    if (bytes.starts_with("\xEF\xBB\xBF") || bytes.find('\0') != std::string_view::npos)
        unsupported();
    if (!validUtf8(bytes) || !nestingWithinLimit(bytes))
        unsupported();

    Json root = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded() || !root.is_object())
        unsupported();
    const auto version = root.find("version");
    if (version == root.end() || !version->is_number_integer() || *version != kStateFileVersion)
        unsupported();
    const auto sections = root.find("sections");
    if (sections == root.end() || !sections->is_object())
        unsupported();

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
    std::size_t size = 64;
    for (const auto &[name, text] : encodedSections)
        size += name.size() + text.size() + 8;
    std::string out;
    out.reserve(size);
    out += R"({"version":)";
    out += std::to_string(kStateFileVersion);
    out += R"(,"sections":{)";
    bool first = true;
    for (const auto &[name, text] : encodedSections) {
        if (!first)
            out += ',';
        first = false;
        out += Json(name).dump();
        out += ':';
        out += text;
    }
    out += "}}";
    return out;
}

} // namespace cellora
