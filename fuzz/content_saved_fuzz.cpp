// Arbitrary bytes as the saved "content/catalogue.json": either a catalogue that writes back to
// bytes decoding to the same pictures, or a FormatError.
#include "catalogue/content_rules.h"
#include "common/errors.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    try {
        const cellora::SavedCatalogue saved = cellora::decodeSavedCatalogue(bytes);
        const std::string written = cellora::encodeSavedCatalogue(saved.manifest, saved.batches);
        const cellora::SavedCatalogue again = cellora::decodeSavedCatalogue(written);
        if (again.catalogue.pictures() != saved.catalogue.pictures()
            || again.catalogue.batchIds() != saved.catalogue.batchIds())
            std::abort();
    } catch (const cellora::FormatError &) {
    }
    return 0;
}
