// Arbitrary bytes as a published tree's manifest.json and batch.json, read as publish reads them:
// either refused with a reason, or something the game reads too.
#include "cellora_pix/content_entry.h"

#include "catalogue/content_rules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    using cellora::pixtool::Refusal;
    try {
        const auto manifest = cellora::pixtool::readManifestText(bytes);
        // What publish accepted, the game accepts; and it dumps without trouble.
        cellora::manifestEntries(manifest);
        (void)manifest.dump(2);
    } catch (const Refusal &refusal) {
        if (refusal.message.empty())
            std::abort();
    }
    try {
        const auto batch = cellora::pixtool::readBatchText(bytes, "b1");
        (void)batch.dump(2);
    } catch (const Refusal &refusal) {
        if (refusal.message.empty())
            std::abort();
    }
    return 0;
}
