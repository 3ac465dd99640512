// Arbitrary bytes as the content server's manifest: either entries that meet every rule, or a
// FormatError.
#include "catalogue/content_rules.h"
#include "common/errors.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    std::vector<cellora::ManifestEntry> entries;
    // Only a FormatError counts as a proper rejection. Any other exception leaves the function and
    // ends the run as a failure.
    try {
        entries = cellora::manifestEntries(cellora::parseContentObject(bytes, "Unsupported content manifest"));
    } catch (const cellora::FormatError &) {
        return 0;
    }
    std::set<std::string> ids;
    for (const auto &entry : entries) {
        // insert reports false for an id already present, so a repeated id fails just like an
        // unsafe one.
        if (!cellora::isSafeContentId(entry.id) || !ids.insert(entry.id).second)
            std::abort();
        if (entry.count < 0 || entry.count > 1000)
            std::abort();
        if (entry.sha && (entry.sha->size() < 16 || entry.sha->size() > 64))
            std::abort();
    }
    // An accepted manifest is its own unchanged predecessor.
    const auto manifest = cellora::parseContentObject(bytes, "Unsupported content manifest");
    // With no batches known, even an unchanged entry has nothing to reuse, so each one must be
    // listed for fetching.
    nlohmann::ordered_json known = nlohmann::ordered_json::object();
    if (cellora::batchesToFetch(manifest, entries, known).size() != entries.size())
        std::abort();
    return 0;
}
