// The text form of the per-cell masks in saved progress: plain base64 or a base64 run list.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cellora {

inline constexpr std::size_t kMaxMaskBytes = 1048576;
inline constexpr std::size_t kMaxEncodedMaskChars = 1398112;
inline constexpr std::size_t kMaxMaskRun = 65535;

// "" for an empty mask; "rle1:" + base64 of 3-byte runs (value, 16-bit big-endian length) when
// that is shorter than the mask; otherwise the plain base64 of the bytes.
std::string encodeMask(std::span<const std::uint8_t> bytes);

// Throws FormatError: "Encoded mask exceeds limit", "Invalid base64", "Invalid mask runs",
// "Invalid empty mask run", "Mask allocation exceeds limit".
std::vector<std::uint8_t> decodeMask(std::string_view text);

} // namespace cellora
