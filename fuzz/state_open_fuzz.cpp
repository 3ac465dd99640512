// Arbitrary bytes as the state file: decoding either gives sections or a FormatError, and
// whatever decodes is written back to bytes that decode to the same sections.
#include "common/errors.h"
#include "state/state_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    nlohmann::ordered_json sections;
    try {
        sections = cellora::decodeStateFile(bytes);
    } catch (const cellora::FormatError &) {
        return 0;
    }
    const std::string written = cellora::encodeStateFile(sections);
    // Encoding section by section must give the very same bytes.
    std::vector<std::string> texts;
    std::vector<std::pair<std::string, std::string_view>> parts;
    texts.reserve(sections.size());
    for (const auto &[name, section] : sections.items()) {
        texts.push_back(section.dump());
        parts.emplace_back(name, texts.back());
    }
    if (cellora::encodeStateFile(parts) != written)
        std::abort();
    if (cellora::decodeStateFile(written) != sections)
        std::abort();
    if (cellora::encodeStateFile(cellora::decodeStateFile(written)) != written)
        std::abort();
    return 0;
}
