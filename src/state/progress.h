// Saved progress records: the JSON form of PictureProgress and of ProgressState, their strict
// reading, and the values derived from them.
#pragma once

#include "game/picture_progress.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cellora {

// Largest count a record may hold: 2^53, so that every value survives a trip through a double.
inline constexpr std::int64_t kMaxRecordCount = 9007199254740992;

// Fields that copyWith may change; an empty optional keeps the current value.
struct PictureProgressChanges
{
    std::optional<std::int64_t> score;
    std::optional<std::int64_t> combo;
    std::optional<std::int64_t> mistakes;
    std::optional<std::int64_t> bucketsLeft;
    std::optional<std::int64_t> elapsedMs;
    std::optional<std::int64_t> selected;
    std::optional<std::int64_t> cellsDone;
    std::optional<std::string> runId;
    std::optional<std::string> finishedRunId;
    std::optional<std::int64_t> bestStars;
    std::optional<std::int64_t> bestTimeMs;
    std::optional<std::int64_t> bestScore;
    std::optional<std::int64_t> timesFinished;
    std::optional<std::int64_t> lastStars;
    std::optional<std::int64_t> lastMistakes;
    std::optional<std::int64_t> lastTimeMs;
    std::optional<std::int64_t> lastScore;
};

nlohmann::ordered_json toJson(const PictureProgress &progress);
// Checks every field; throws FormatError with the first failure.
PictureProgress pictureProgressFromJson(const nlohmann::ordered_json &object);
// Throws what pictureProgressFromJson(toJson(progress)) throws, and nothing when that reads the
// record back; checks the record's fields directly, without encoding the masks to decode them.
void requireReadsBack(const PictureProgress &progress);

// The masks are always replaced; "cellCount" and "fingerprint" never change; resetView clears
// the saved zoom and pan.
PictureProgress copyWith(const PictureProgress &progress, std::vector<std::uint8_t> painted,
                         std::vector<std::uint8_t> wrong, const PictureProgressChanges &changes = {},
                         bool resetView = false);

// A run started and not yet complete: what the library offers to resume.
bool isInProgress(const PictureProgress &progress);

struct ProgressEntry
{
    std::string id;
    PictureProgress progress;

    bool operator==(const ProgressEntry &) const = default;
};

struct ProgressState
{
    std::vector<ProgressEntry> byId; // one record per picture, in insertion order
    std::optional<std::string> lastPlayedId;
    std::int64_t paintedToday = 0;
    std::optional<std::string> countDate;
    std::int64_t bonusStars = 0;
    std::int64_t streak = 0;
    std::int64_t longestStreak = 0;
    std::optional<std::string> dailyDoneOn;

    // The record of a picture, or nullptr.
    const PictureProgress *of(std::string_view id) const;
    // Entries finished at least once, in byId order.
    std::vector<const ProgressEntry *> finished() const;
    std::int64_t finishedCount() const;
    // Bonus stars plus every picture's best stars.
    std::int64_t totalStars() const;
    // The run to offer for resuming: the last played one if in progress, otherwise the latest
    // in-progress entry; nullptr when there is none.
    const ProgressEntry *resumableEntry() const;

    bool operator==(const ProgressState &) const = default;
};

// Fields that copyWith may change; an empty optional keeps the current value.
struct ProgressStateChanges
{
    std::optional<std::vector<ProgressEntry>> byId;
    std::optional<std::string> lastPlayedId;
    std::optional<std::int64_t> paintedToday;
    std::optional<std::string> countDate;
    std::optional<std::int64_t> bonusStars;
    std::optional<std::int64_t> streak;
    std::optional<std::int64_t> longestStreak;
    std::optional<std::string> dailyDoneOn;
};

ProgressState copyWith(const ProgressState &state, ProgressStateChanges changes);

nlohmann::ordered_json toJson(const ProgressState &state);
// Checks every record and field; throws FormatError with the first failure.
ProgressState progressStateFromJson(const nlohmann::ordered_json &object);

} // namespace cellora
