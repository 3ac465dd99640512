// The stored counting choice: any bytes read as a choice without crashing, and only a clear yes
// turns counting on. Whatever is decoded encodes and decodes back to itself.
#include "analytics/choice.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const cellora::AnalyticsChoice choice = cellora::decodeAnalyticsChoice(bytes);
    if (!choice.consent && choice.day)
        std::abort();
    if (cellora::decodeAnalyticsChoice(cellora::encodeAnalyticsChoice(choice)) != choice)
        std::abort();
    return 0;
}
