// Arbitrary bytes as a translation file: the first byte picks the language, the rest is the
// file. Loading either gives that language or silent English, never a crash, and every text of
// the result can be produced.
#include "l10n/catalog.h"
#include "l10n/locale.h"
#include "l10n/localization.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto &tags = cellora::supportedLanguageTags();
    const std::string &tag = tags[data[0] % tags.size()];
    const std::string_view bytes(reinterpret_cast<const char *>(data + 1), size - 1);

    const std::optional<nlohmann::json> decoded = cellora::decodeCatalog(bytes);
    const bool valid = decoded && cellora::validCatalog(*decoded, tag);
    const auto l10n = cellora::localizationsFromAsset(tag, bytes);
    if (l10n->languageTag() != (valid ? tag : std::string("en")))
        std::abort();
    if (!valid)
        return 0;

    const cellora::TextValues values = {
        {"count", 21.0},
        {"title", std::string("\u202Ecat")},
        {"query", std::string("12:30")},
        {"size", l10n->size(3, 4)},
    };
    for (const auto &[key, entry] : l10n->englishCatalogue().items()) {
        for (const double count : {1.0, 22.0}) {
            const std::string text = l10n->text(key, values, count);
            // Inserted values lose their bidirectional overrides.
            if (text.find("\u202E") != std::string::npos)
                std::abort();
        }
    }
    return 0;
}
