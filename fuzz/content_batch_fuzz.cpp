// Arbitrary bytes as a batch.json, checked against a manifest entry made from its own "id" and
// the length of its "pictures" (so the fuzzer reaches the picture rules), then merged with a
// built-in picture: a catalogue whose every picture meets the rules, or a FormatError.
#include "catalogue/content_rules.h"
#include "common/errors.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using Json = nlohmann::ordered_json;
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    try {
        const Json batch = cellora::parseContentObject(bytes, "Incomplete content batch");
        const auto id = batch.find("id");
        const auto pictures = batch.find("pictures");
        if (id == batch.end() || !id->is_string() || pictures == batch.end() || !pictures->is_array())
            return 0;
        const Json manifest{{"version", 1}, {"batches", {{{"id", *id}, {"count", pictures->size()}}}}};
        const cellora::Catalogue catalogue
            = cellora::decodeCatalogue(manifest, Json{{id->get<std::string>(), batch}});
        if (catalogue.pictures().size() != pictures->size())
            std::abort();
        for (const cellora::PictureMeta &picture : catalogue.pictures())
            cellora::checkPictureRules(picture);

        cellora::PictureMeta builtIn;
        builtIn.id = "builtin";
        builtIn.batchId = "0";
        const cellora::Catalogue merged
            = cellora::mergeCatalogues(cellora::Catalogue({"0"}, {builtIn}), catalogue);
        if (merged.find("builtin") == nullptr && catalogue.find("builtin") == nullptr)
            std::abort();
        for (const cellora::PictureMeta *active : merged.activePictures())
            (void)merged.activeReplacementFor(active->id);
        (void)merged.categories();
        (void)merged.trendingTags();
    } catch (const cellora::FormatError &) {
    }
    return 0;
}
