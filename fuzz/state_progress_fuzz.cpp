// Feeds arbitrary bytes, read as JSON, to the progress readers and the saved-state check. What
// reads must write out and read back as an equal state, also through text.
#include "common/errors.h"
#include "state/progress.h"
#include "state/saved_state.h"

#include <cstdint>
#include <cstdlib>

using Json = nlohmann::ordered_json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Json json = Json::parse(data, data + size, nullptr, false);
    if (json.is_discarded())
        return 0;

    try {
        cellora::validateSavedState(json);
    } catch (const cellora::FormatError &) {
    }
    try {
        const cellora::PictureProgress record = cellora::pictureProgressFromJson(json);
        if (cellora::pictureProgressFromJson(cellora::toJson(record)) != record)
            std::abort();
    } catch (const cellora::FormatError &) {
    }

    cellora::ProgressState state;
    try {
        state = cellora::progressStateFromJson(json);
    } catch (const cellora::FormatError &) {
        return 0;
    }
    const Json written = cellora::toJson(state);
    if (cellora::progressStateFromJson(written) != state)
        std::abort();
    if (cellora::progressStateFromJson(Json::parse(written.dump())) != state)
        std::abort();
    return 0;
}
