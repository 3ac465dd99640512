#include "state/mask.h"

#include "common/errors.h"
#include "state/base64.h"

#include <algorithm>
#include <cstring>

namespace cellora {

namespace {

constexpr std::string_view kRunPrefix = "rle1:";

} // namespace

std::string encodeMask(std::span<const std::uint8_t> bytes)
{
    const std::size_t n = bytes.size();
    if (n == 0)
        return {};

    // The run list is abandoned as soon as it is no shorter than the mask, so n + 2 bytes hold
    // every list that is ever finished.
    std::vector<std::uint8_t> runs(n + 2);
    std::uint8_t *out = runs.data();
    const std::uint8_t *const runsEnd = runs.data() + n;
    const std::uint8_t *data = bytes.data();
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t value = data[i];
        const std::size_t limit = std::min(n, i + kMaxMaskRun);
        std::size_t j = i + 1;
        // Eight bytes at a time through long stretches, which is what most masks are made of.
        const std::uint64_t repeated = value * 0x0101010101010101ULL;
        while (j + 8 <= limit) {
            std::uint64_t word;
            std::memcpy(&word, data + j, 8);
            if (word != repeated)
                break;
            j += 8;
        }
        while (j < limit && data[j] == value)
            ++j;
        const std::size_t length = j - i;
        out[0] = value;
        out[1] = static_cast<std::uint8_t>(length >> 8);
        out[2] = static_cast<std::uint8_t>(length & 0xFF);
        out += 3;
        if (out >= runsEnd)
            return base64Encode(bytes);
        i = j;
    }
    std::string text(kRunPrefix);
    text += base64Encode(
        std::span<const std::uint8_t>(runs.data(), static_cast<std::size_t>(out - runs.data())));
    return text;
}

std::vector<std::uint8_t> decodeMask(std::string_view text)
{
    if (text.size() > kMaxEncodedMaskChars)
        throw FormatError("Encoded mask exceeds limit");
    if (!text.starts_with(kRunPrefix))
        return base64Decode(text);

    const std::vector<std::uint8_t> runs = base64Decode(text.substr(kRunPrefix.size()));
    if (runs.size() % 3 != 0)
        throw FormatError("Invalid mask runs");

    // Sum first so that a hostile run list cannot make us allocate more than the limit.
    std::size_t total = 0;
    for (std::size_t r = 0; r < runs.size(); r += 3) {
        const std::size_t length = (std::size_t(runs[r + 1]) << 8) | runs[r + 2];
        if (length == 0)
            throw FormatError("Invalid empty mask run");
        total += length;
        if (total > kMaxMaskBytes)
            throw FormatError("Mask allocation exceeds limit");
    }

    std::vector<std::uint8_t> mask(total);
    std::uint8_t *out = mask.data();
    for (std::size_t r = 0; r < runs.size(); r += 3) {
        const std::size_t length = (std::size_t(runs[r + 1]) << 8) | runs[r + 2];
        std::memset(out, runs[r], length);
        out += length;
    }
    return mask;
}

} // namespace cellora
