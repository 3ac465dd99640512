// The saved form of one run of one picture. Its JSON form and checks live in state/progress.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cellora {

struct PictureProgress
{
    std::vector<std::uint8_t> painted; // per cell: 1 = painted with its right colour
    std::vector<std::uint8_t> wrong; // per cell: wrongly used palette index, 255 = none
    std::int64_t score = 0;
    std::int64_t combo = 0;
    std::int64_t mistakes = 0;
    std::int64_t bucketsLeft = 3;
    std::int64_t elapsedMs = 0;
    std::int64_t selected = 0;
    std::int64_t cellsDone = 0;
    std::int64_t cellCount = 0;
    std::optional<double> viewScale; // none = fit the picture
    std::optional<double> viewOffsetX;
    std::optional<double> viewOffsetY;
    std::optional<std::string> fingerprint;
    std::optional<std::string> runId;
    std::optional<std::string> finishedRunId;
    std::int64_t bestStars = 0;
    std::optional<std::int64_t> bestTimeMs; // none = never finished
    std::int64_t bestScore = 0;
    std::int64_t timesFinished = 0;
    std::int64_t lastStars = 0;
    std::int64_t lastMistakes = 0;
    std::int64_t lastTimeMs = 0;
    std::int64_t lastScore = 0;

    bool operator==(const PictureProgress &) const = default;
};

} // namespace cellora
