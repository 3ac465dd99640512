// Text helpers shared by the catalogue: the ordering, length and case rules that the content
// formats define over UTF-16 code units.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cellora {

// Negative, zero or positive as `a` sorts before, with or after `b` in the ordinal order of their
// UTF-16 code units (characters outside the basic plane sort after U+D7FF and before U+E000).
int compareUtf16(std::string_view a, std::string_view b);

inline bool utf16Less(std::string_view a, std::string_view b)
{
    return compareUtf16(a, b) < 0;
}

// Number of UTF-16 code units of the text.
std::size_t utf16Length(std::string_view utf8);

// Full Unicode lower case, independent of the device's language.
std::string toLowerCase(std::string_view utf8);

// Without leading and trailing white space (Unicode White_Space).
std::string trimWhiteSpace(std::string_view utf8);

} // namespace cellora
