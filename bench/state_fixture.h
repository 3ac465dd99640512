// A large legal "progress" section shared by the state benchmarks: in-progress 512 x 512
// pictures painted in strokes.
#pragma once

#include "state/progress.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <random>
#include <string>

namespace cellora::bench {

inline constexpr int kPictures = 20;
inline constexpr int kSide = 512;

// Painted areas come in strokes: runs of 1 to `longestRun` cells, alternately painted and not,
// with a few wrong colours. Runs up to 64 are between the best and the worst case of the mask
// encoding; runs of 1 and 2 are close to the worst.
inline PictureProgress inProgressRecord(std::mt19937 &random, int longestRun = 64)
{
    const std::size_t cells = kSide * kSide;
    PictureProgress p;
    p.painted.resize(cells);
    p.wrong.assign(cells, 255);
    std::uniform_int_distribution<int> run(1, longestRun);
    std::uniform_int_distribution<int> colour(0, 35);
    std::size_t i = 0;
    bool painted = false;
    while (i < cells) {
        const std::size_t end = std::min(cells, i + static_cast<std::size_t>(run(random)));
        for (; i < end; ++i) {
            p.painted[i] = painted ? 1 : 0;
            if (!painted && random() % 50 == 0)
                p.wrong[i] = static_cast<std::uint8_t>(colour(random));
        }
        painted = !painted;
    }
    p.cellCount = static_cast<std::int64_t>(cells);
    p.cellsDone = std::count(p.painted.begin(), p.painted.end(), 1);
    p.elapsedMs = 600000;
    p.score = 12345;
    p.mistakes = 7;
    p.runId = "run";
    return p;
}

// kPictures in-progress records.
inline nlohmann::ordered_json progressSectionWithRuns(int longestRun)
{
    std::mt19937 random(7);
    ProgressState state;
    for (int i = 0; i < kPictures; ++i)
        state.byId.push_back({"picture-" + std::to_string(i), inProgressRecord(random, longestRun)});
    state.lastPlayedId = state.byId.back().id;
    return toJson(state);
}

inline const nlohmann::ordered_json &progressSection()
{
    static const nlohmann::ordered_json section = progressSectionWithRuns(64);
    return section;
}

} // namespace cellora::bench
