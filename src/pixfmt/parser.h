// Parser of the "PIX 1" picture text format.
#pragma once

#include "pixfmt/picture.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cellora {

// Parses the whole file (UTF-8 bytes). Throws PixFormatException on the first fault found.
// Pure: touches no file, clock or global state; safe on any thread.
PixPicture parsePix(std::string_view utf8Text);

// The header lines of a picture text as (key, value) pairs in the order of their first
// appearance, each value trimmed as the parser trims it and a repeated key keeping its last
// value. For keys the model does not keep ("category", "tags", or a tool's own). Call it on
// text that parsePix accepted; a malformed header line ends the header.
std::vector<std::pair<std::string, std::string>> pixHeader(std::string_view utf8Text);

// A header value split at runs of white space, as "size", "palette" and "tags" are split.
std::vector<std::string> pixWords(std::string_view value);

} // namespace cellora
