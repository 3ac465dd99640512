#include "game/fingerprint.h"

#include <cstdio>

namespace cellora {

namespace {
constexpr std::uint32_t kFnvOffset = 0x811C9DC5u;
constexpr std::uint32_t kFnvPrime = 16777619u;

std::uint32_t mix(std::uint32_t hash, std::uint32_t unit)
{
    return (hash ^ unit) * kFnvPrime;
}
} // namespace

std::string pictureFingerprint(const PixPicture &picture)
{
    std::string text = std::to_string(picture.width()) + "," + std::to_string(picture.height()) + ","
        + std::to_string(picture.par) + ",";
    for (const auto &entry : picture.palette)
        text += entry;
    text += ":";

    // Every character of the text is ASCII (digits, ",", "-", "#", hex digits and ":"), so
    // each byte is one UTF-16 code unit.
    std::uint32_t hash = kFnvOffset;
    for (unsigned char c : text)
        hash = mix(hash, c);
    for (std::uint8_t cell : picture.frames.front().cells)
        hash = mix(hash, cell);

    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", hash);
    return std::string("v1-") + hex;
}

} // namespace cellora
