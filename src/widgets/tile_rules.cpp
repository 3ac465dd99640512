/*
 * Reduces a saved record to what a tile shows and picks the text key for a picture's difficulty.
 */
#include "widgets/tile_rules.h"

#include <algorithm>

namespace cellora {

TileProgress tileProgress(const PictureProgress *record)
{
    TileProgress tile;
    if (!record)
        return tile;
    tile.finished = record->timesFinished > 0;
    // A run counts as started by anything the player did, even a bucket spent on nothing.
    const bool started = record->cellsDone > 0 || record->mistakes > 0 || record->elapsedMs > 0
        || record->bucketsLeft < 3;
    // Finished wins over in progress, so a repainted picture does not count as begun.
    tile.inProgress = !tile.finished && record->cellsDone < record->cellCount && started;
    tile.stars = static_cast<int>(std::clamp<std::int64_t>(record->bestStars, 0, 3));
    // An empty picture keeps the default fraction instead of dividing by zero; 30 of 120 cells
    // give 0.25.
    if (record->cellCount > 0)
        tile.fraction = std::clamp(static_cast<double>(record->cellsDone) / static_cast<double>(record->cellCount),
                                   0.0, 1.0);
    return tile;
}

DifficultyText difficultyText(const PictureMeta &meta)
{
    // A tag "easy" gives the key "difficulty.easy" without a count; untagged pictures show their
    // number of colours.
    if (const auto tag = meta.difficultyTag())
        return {"difficulty." + std::string(*tag), std::nullopt};
    return {"common.colours", meta.colours};
}

} // namespace cellora
