// The rules that change saved progress: day rollover, saving a run, recording a finish with the
// daily streak and bonus stars, and restarting a picture. Pure: each gives the new state.
#pragma once

#include "state/progress.h"

#include <optional>
#include <string>

namespace cellora {

// Zeroes "paintedToday" when it counts another day and "streak" when the daily picture was
// last finished before yesterday; "countDate" becomes `today`.
ProgressState rollover(const ProgressState &state, const std::string &today);

// Stores the run under `id`, keeping the picture's best and last results, and moves it last.
// Throws FormatError (the reading's message) for a record the state file could not read back.
ProgressState applySave(const ProgressState &state, const std::string &id, const PictureProgress &progress);
// The same change made to `state` itself, without copying the other records; on a throw the
// state is unchanged. `encoded`, when given, gets toJson of the record as stored.
void applySaveInPlace(ProgressState &state, const std::string &id, const PictureProgress &progress,
                      nlohmann::ordered_json *encoded = nullptr);

// Records a complete run. nullopt: this run's finish is already recorded (nothing changes).
// Throws ArgumentError "Only complete pictures can be recorded" for an incomplete record or
// stars outside 1..3, and FormatError for a record the state file could not read back.
std::optional<ProgressState> applyFinish(const ProgressState &state, const std::string &id,
                                         const PictureProgress &progress, bool isDaily, int stars,
                                         const std::string &today);

// Starts a fresh run of `id` with a new run identifier, keeping its results and position.
// nullopt: there is no record for `id`.
std::optional<ProgressState> applyResetForReplay(const ProgressState &state, const std::string &id);

} // namespace cellora
