// Feeds arbitrary text to the mask decoder: it must either reject it with a FormatError or give
// bytes whose own encoding decodes back to the same bytes.
#include "common/errors.h"
#include "state/mask.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::vector<std::uint8_t> mask;
    try {
        mask = cellora::decodeMask(text);
    } catch (const cellora::FormatError &) {
        return 0;
    }
    const std::string encoded = cellora::encodeMask(mask);
    if (cellora::decodeMask(encoded) != mask)
        std::abort();
    return 0;
}
