/*
 * Each function converts its UTF-8 input to an ICU UTF-16 string and works there, so order and
 * length follow code units, not bytes.
 */
#include "catalogue/text_order.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace cellora {

namespace {

// Malformed UTF-8 does not fail here: ICU substitutes U+FFFD.
icu::UnicodeString toUnicode(std::string_view utf8)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString &text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace

int compareUtf16(std::string_view a, std::string_view b)
{
    // ICU compares code unit by code unit, which is exactly the order wanted.
    return toUnicode(a).compare(toUnicode(b));
}

// U+1F600 takes four UTF-8 bytes but counts as 2, a surrogate pair.
std::size_t utf16Length(std::string_view utf8)
{
    return static_cast<std::size_t>(toUnicode(utf8).length());
}

std::string toLowerCase(std::string_view utf8)
{
    icu::UnicodeString text = toUnicode(utf8);
    text.toLower(icu::Locale::getRoot());
    return toUtf8(text);
}

std::string trimWhiteSpace(std::string_view utf8)
{
    const icu::UnicodeString text = toUnicode(utf8);
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && u_isUWhiteSpace(text.char32At(start)))
        start = text.moveIndex32(start, 1);
    // Stepping by whole code points never splits a surrogate pair. For all-white text start has
    // already reached end, so this loop is skipped and the result is empty.
    while (end > start) {
        const int32_t previous = text.moveIndex32(end, -1);
        if (!u_isUWhiteSpace(text.char32At(previous)))
            break;
        end = previous;
    }
    return toUtf8(text.tempSubStringBetween(start, end));
}

} // namespace cellora
