// Feeds arbitrary bytes to the archive's PNG check, as any file found in the data folder could
// be. It must never crash, and whatever it accepts must keep the header limits. A second pass
// mends every chunk's check sum first, so that the fuzzer reaches the header rules and the
// decoding of the image data behind them.
#include "state/archive_image.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::uint32_t read32(const std::string &bytes, std::size_t at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data() + at);
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

void check(const std::string &bytes)
{
    if (!cellora::validArchive(bytes))
        return;
    const std::uint32_t width = read32(bytes, 16);
    const std::uint32_t height = read32(bytes, 20);
    if (bytes.size() < 24 || bytes.size() > cellora::kMaxArchiveImageBytes || width < 1 || height < 1
        || width > cellora::kMaxArchiveImageSide || height > cellora::kMaxArchiveImageSide)
        std::abort();
}

std::string withMendedCheckSums(std::string bytes)
{
    std::size_t at = 8;
    while (bytes.size() >= 12 && at <= bytes.size() - 12) {
        const std::uint32_t length = read32(bytes, at);
        if (length > bytes.size() - at - 12)
            break;
        const auto *typeAndData = reinterpret_cast<const Bytef *>(bytes.data() + at + 4);
        const auto crc = std::uint32_t(crc32(crc32(0, nullptr, 0), typeAndData, uInt(4 + length)));
        for (int i = 0; i < 4; ++i)
            bytes[at + 8 + length + std::size_t(i)] = char((crc >> (24 - 8 * i)) & 0xff);
        at += 12 + std::size_t(length);
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    check(bytes);
    check(withMendedCheckSums(bytes));
    return 0;
}
