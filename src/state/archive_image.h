// The check of a finished picture's PNG image in the archive: the header's size limits and a
// full decode of the image data, so that a zero-length, truncated, oversize or otherwise damaged
// file counts as missing. Pure; the bytes may come from anywhere on the device.
#pragma once

#include <cstdint>
#include <string_view>

namespace cellora {

inline constexpr std::size_t kMaxArchiveImageBytes = 16777216;
inline constexpr std::uint32_t kMaxArchiveImageSide = 1024;

// True only for 24 to 16777216 bytes starting with the PNG signature, whose header gives a width
// and a height of 1 to 1024, and whose image decodes: the chunks are whole with good check sums,
// the header is a valid PNG header, the image data inflates to exactly the rows the header
// promises, each with a known filter. Never throws.
bool validArchive(std::string_view bytes);

} // namespace cellora
