#include "game/fingerprint.h"

#include <cstdio>
#include <mutex>
#include <unordered_map>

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

namespace {

struct Remembered
{
    std::weak_ptr<const PixPicture> picture;
    std::string fingerprint;
};

std::mutex rememberedMutex;
// By address; the weak pointer tells a living picture from a new one at a reused address.
std::unordered_map<const PixPicture *, Remembered> remembered;

} // namespace

std::string pictureFingerprint(const std::shared_ptr<const PixPicture> &picture)
{
    {
        const std::lock_guard lock(rememberedMutex);
        const auto it = remembered.find(picture.get());
        if (it != remembered.end() && it->second.picture.lock() == picture)
            return it->second.fingerprint;
    }
    std::string fingerprint = pictureFingerprint(*picture);
    const std::lock_guard lock(rememberedMutex);
    std::erase_if(remembered, [](const auto &entry) { return entry.second.picture.expired(); });
    remembered[picture.get()] = Remembered {picture, fingerprint};
    return fingerprint;
}

} // namespace cellora
