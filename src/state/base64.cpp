/*
 * Converts bytes to padded base64 text and back. Both directions share one alphabet: encoding
 * indexes it directly, decoding goes through a reverse table that is built from it at compile
 * time. The decoder refuses bad input through one FormatError, so a caller gets either the whole
 * result or an exception.
 */
#include "state/base64.h"

#include "common/errors.h"

#include <array>

namespace cellora {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;

// Has an entry for every byte value, so a lookup needs no range check. Valid entries are 0 to 63
// and leave the top two bits clear, which kInvalid has set.
constexpr std::array<std::uint8_t, 256> makeDecodeTable()
{
    std::array<std::uint8_t, 256> table {};
    for (auto &entry : table)
        entry = kInvalid;
    for (std::uint8_t i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}

constexpr auto kDecode = makeDecodeTable();

[[noreturn]] void invalid()
{
    throw FormatError("Invalid base64");
}

} // namespace

std::string base64Encode(std::span<const std::uint8_t> bytes)
{
    std::string out;
    // Rounds up to whole groups of three: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.resize((bytes.size() + 2) / 3 * 4);
    char *o = out.data();
    const std::uint8_t *p = bytes.data();
    std::size_t n = bytes.size();
    for (; n >= 3; n -= 3, p += 3) {
        const std::uint32_t v = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
        *o++ = kAlphabet[v >> 18];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = kAlphabet[v & 63];
    }
    if (n == 1) {
        const std::uint32_t v = std::uint32_t(p[0]) << 16;
        *o++ = kAlphabet[v >> 18];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = '=';
        *o++ = '=';
    } else if (n == 2) {
        const std::uint32_t v = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8);
        *o++ = kAlphabet[v >> 18];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = '=';
    }
    return out;
}

std::size_t base64DecodedSizeBound(std::size_t textLength)
{
    return textLength / 4 * 3;
}

std::vector<std::uint8_t> base64Decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        invalid();
    if (text.empty())
        return {};

    std::size_t padding = 0;
    if (text.back() == '=')
        padding = text[text.size() - 2] == '=' ? 2 : 1;

    std::vector<std::uint8_t> out(base64DecodedSizeBound(text.size()) - padding);
    std::uint8_t *o = out.data();
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    // A padded last group stays out of the loop, because "=" is kInvalid in the table.
    const std::size_t fullQuads = text.size() / 4 - (padding ? 1 : 0);
    for (std::size_t q = 0; q < fullQuads; ++q, p += 4) {
        const std::uint8_t a = kDecode[p[0]], b = kDecode[p[1]], c = kDecode[p[2]], d = kDecode[p[3]];
        // One kInvalid value is enough to set the top bits of the combined value, so a "=" before
        // the last group is refused here too.
        if ((a | b | c | d) & 0xC0) // any byte outside the alphabet
            invalid();
        const std::uint32_t v
            = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6) | d;
        *o++ = std::uint8_t(v >> 16);
        *o++ = std::uint8_t(v >> 8);
        *o++ = std::uint8_t(v);
    }
    if (padding) {
        const std::uint8_t a = kDecode[p[0]], b = kDecode[p[1]];
        // With "==" the third value counts as 0. For "====" the first two lookups still give
        // kInvalid.
        const std::uint8_t c = padding == 1 ? kDecode[p[2]] : 0;
        if ((a | b | c) & 0xC0)
            invalid();
        // Bits that fall into the padding must be zero: otherwise two texts would mean one mask.
        if (padding == 2 && (b & 0x0F))
            invalid();
        // "TWE=" passes, as E is 4 with its low two bits clear; "TWF=" is refused, as F is 5.
        if (padding == 1 && (c & 0x03))
            invalid();
        const std::uint32_t v = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6);
        *o++ = std::uint8_t(v >> 16);
        if (padding == 1)
            *o++ = std::uint8_t(v >> 8);
    }
    return out;
}

} // namespace cellora
