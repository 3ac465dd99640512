// Standard base64 (RFC 4648 alphabet with "+", "/" and "=" padding) for the saved masks.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cellora {

std::string base64Encode(std::span<const std::uint8_t> bytes);

// Strict: the length must be a multiple of four, padding only at the very end, no whitespace,
// and the unused bits before the padding must be zero, so every accepted text is exactly what
// base64Encode writes for its bytes. Throws FormatError "Invalid base64".
std::vector<std::uint8_t> base64Decode(std::string_view text);

// The number of bytes that base64Decode gives for a text of this length, ignoring validity.
std::size_t base64DecodedSizeBound(std::size_t textLength);

} // namespace cellora
