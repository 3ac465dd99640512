/*
 * Checks raw text before it is parsed as JSON. The three functions are independent, keep no state
 * and build no tree; each scans the bytes and answers yes or no. Empty text passes the UTF-8 and
 * blind-spot checks.
 */
#include "common/strict_json.h"

#include <cstdint>

namespace cellora {

bool isStrictUtf8(std::string_view text)
{
    // Unsigned bytes, because plain char may be signed and would break the comparison with 0x80.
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
        // The lead byte needs `extra` more: E2 82 at the end leaves 2 <= 2 and is refused before
        // p[2] is read.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // C0 AF decodes to 0x2F, below its lowest 0x80, so it is overlong.
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

// Stops counting once past the limit.
bool jsonNestingWithinLimit(std::string_view text, int maxDepth)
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
            if (++depth > maxDepth)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

bool hasNoReaderBlindSpots(std::string_view text)
{
    return !text.starts_with("\xEF\xBB\xBF") && text.find('\0') == std::string_view::npos;
}

} // namespace cellora
