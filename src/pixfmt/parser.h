// Parser of the "PIX 1" picture text format.
#pragma once

#include "pixfmt/picture.h"

#include <string_view>

namespace cellora {

// Parses the whole file (UTF-8 bytes). Throws PixFormatException on the first fault found.
// Pure: touches no file, clock or global state; safe on any thread.
PixPicture parsePix(std::string_view utf8Text);

} // namespace cellora
