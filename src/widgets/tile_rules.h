// What a picture tile says about its picture: finished with stars, in progress with a ring, or
// neither, and which text describes its difficulty. Pure rules over the saved record.
#pragma once

#include "catalogue/catalogue.h"
#include "game/picture_progress.h"

#include <optional>
#include <string>

namespace cellora {

struct TileProgress
{
    bool finished = false; // shows the stars pill
    bool inProgress = false; // shows the ring; never together with finished
    int stars = 0; // the record's best stars, 0..3
    double fraction = 0; // cells done of all cells, 0..1
};

// `record` is the picture's saved progress, or nullptr when it has none.
TileProgress tileProgress(const PictureProgress *record);

// The difficulty text: "difficulty.<tag>" without a count, or "common.colours" with the number
// of colours when the picture has no difficulty tag.
struct DifficultyText
{
    std::string key;
    std::optional<int> count;
};

DifficultyText difficultyText(const PictureMeta &meta);

} // namespace cellora
