// Guards for JSON read from outside: strict UTF-8, and a nesting limit that keeps the recursive
// parts of the JSON library (encoding, copying) far from the end of the stack.
#pragma once

#include <string_view>

namespace cellora {

// No overlong forms, no surrogates, nothing above U+10FFFF, no truncated sequence.
bool isStrictUtf8(std::string_view text);

// No byte-order mark and no NUL byte. The JSON reader would skip the one and stop reading at the
// other, so text with either would read as something it is not.
bool hasNoReaderBlindSpots(std::string_view text);

// Array and object nesting outside strings is at most `maxDepth`.
bool jsonNestingWithinLimit(std::string_view text, int maxDepth);

} // namespace cellora
