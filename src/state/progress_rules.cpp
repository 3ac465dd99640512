/*
 * Computes the next progress state for a day change, a saved run, a finish and a replay. applySave
 * copies the state and leaves the work to applySaveInPlace, while applyFinish starts from rollover
 * so that its counters already belong to `today` when they are raised. Saving and finishing both
 * build the complete record and pass it through requireReadsBack before they touch the entries.
 */
#include "state/progress_rules.h"

#include "common/errors.h"
#include "game/run_id.h"
#include "state/day_key.h"

#include <algorithm>

namespace cellora {

namespace {

// Gives a pointer into `byId` that can be written through; adding or removing entries invalidates
// it.
ProgressEntry *find(ProgressState &state, const std::string &id)
{
    const auto it = std::find_if(state.byId.begin(), state.byId.end(),
                                 [&](const ProgressEntry &e) { return e.id == id; });
    return it == state.byId.end() ? nullptr : &*it;
}

// The state file is read strictly: one record it cannot read back makes the whole file count
// as damaged at the next start, and one more save would put it into the backup too, losing
// every painting. So a record is stored only if it reads back (requireReadsBack); otherwise the
// reading's FormatError reaches the caller and nothing changes.

} // namespace

ProgressState rollover(const ProgressState &state, const std::string &today)
{
    ProgressState next = state;
    // An empty `countDate` equals no string, so a state that has never counted a day starts at
    // zero too.
    if (next.countDate != today)
        next.paintedToday = 0;
    // A daily finish yesterday still holds the streak, because today's can extend it: done on the
    // 4th, it survives the 5th and drops to 0 on the 6th.
    if (next.dailyDoneOn != today && next.dailyDoneOn != previousDayKey(today))
        next.streak = 0;
    next.countDate = today;
    return next;
}

ProgressState applySave(const ProgressState &state, const std::string &id, const PictureProgress &progress)
{
    ProgressState next = state;
    applySaveInPlace(next, id, progress);
    return next;
}

void applySaveInPlace(ProgressState &state, const std::string &id, const PictureProgress &progress,
                      nlohmann::ordered_json *encoded)
{
    PictureProgress record = progress;
    // The stored results win over those in `progress`, so a caller holding older ones cannot undo
    // them. `previous` points into `state.byId` and must not be used after the erase below.
    if (const PictureProgress *previous = state.of(id)) {
        record.bestStars = previous->bestStars;
        if (previous->bestTimeMs)
            record.bestTimeMs = previous->bestTimeMs;
        record.bestScore = previous->bestScore;
        record.timesFinished = previous->timesFinished;
        record.lastStars = previous->lastStars;
        record.lastMistakes = previous->lastMistakes;
        record.lastTimeMs = previous->lastTimeMs;
        record.lastScore = previous->lastScore;
        if (previous->finishedRunId)
            record.finishedRunId = previous->finishedRunId;
    }
    // Before anything changes: a record that fails leaves the state as it was.
    requireReadsBack(record);
    // Must come before the record is moved into the list.
    if (encoded)
        *encoded = toJson(record);

    std::erase_if(state.byId, [&id](const ProgressEntry &entry) { return entry.id == id; });
    state.byId.push_back({id, std::move(record)});
    state.lastPlayedId = id;
}

std::optional<ProgressState> applyFinish(const ProgressState &state, const std::string &id,
                                         const PictureProgress &progress, bool isDaily, int stars,
                                         const std::string &today)
{
    if (progress.cellsDone != progress.cellCount || stars < 1 || stars > 3)
        throw ArgumentError("Only complete pictures can be recorded");

    ProgressState next = rollover(state, today);
    // Stays valid to the end because `byId` gains an entry only when this is null.
    ProgressEntry *existing = find(next, id);
    const PictureProgress *previous = existing ? &existing->progress : nullptr;

    // A run without an identifier is never taken for a repeat, so each of its finishes counts.
    if (progress.runId && previous && previous->finishedRunId == progress.runId)
        return std::nullopt;

    PictureProgress record = progress;
    record.bestStars = std::max<std::int64_t>(previous ? previous->bestStars : 0, stars);
    // A tie keeps the stored time; the first finish sets it.
    if (previous && previous->bestTimeMs && !(progress.elapsedMs < *previous->bestTimeMs))
        record.bestTimeMs = previous->bestTimeMs;
    else
        record.bestTimeMs = progress.elapsedMs;
    record.bestScore = std::max(previous ? previous->bestScore : 0, progress.score);
    record.timesFinished = (previous ? previous->timesFinished : 0) + 1;
    if (progress.runId)
        record.finishedRunId = progress.runId;
    record.lastStars = stars;
    record.lastMistakes = progress.mistakes;
    record.lastTimeMs = progress.elapsedMs;
    record.lastScore = progress.score;
    requireReadsBack(record);

    // Day keys sort as text in date order, so "before today" is a plain string comparison.
    if (isDaily && (!next.dailyDoneOn || *next.dailyDoneOn < today)) {
        // With a streak of 4 and the last daily finish yesterday this gives 5; after a gap it
        // gives 1. A second daily finish on the same day never gets here.
        next.streak = next.dailyDoneOn == previousDayKey(today) ? next.streak + 1 : 1;
        next.bonusStars += 1;
        next.dailyDoneOn = today;
    }

    // Replaced where it stands, so a finish does not reorder `byId` as a save does.
    if (existing)
        existing->progress = std::move(record);
    else
        next.byId.push_back({id, std::move(record)});

    next.paintedToday += 1;
    // Runs after the daily step so that a streak extended just now counts.
    next.longestStreak = std::max(next.longestStreak, next.streak);
    next.lastPlayedId = id;
    return next;
}

std::optional<ProgressState> applyResetForReplay(const ProgressState &state, const std::string &id)
{
    // Also guarantees that find below returns an entry.
    if (state.of(id) == nullptr)
        return std::nullopt;

    ProgressState next = state;
    ProgressEntry *entry = find(next, id);
    PictureProgress &record = entry->progress;
    PictureProgressChanges fresh;
    fresh.score = 0;
    fresh.combo = 0;
    fresh.mistakes = 0;
    fresh.elapsedMs = 0;
    fresh.selected = 0;
    fresh.cellsDone = 0;
    fresh.bucketsLeft = 3;
    // `finishedRunId` keeps the old run's value, so the new identifier lets applyFinish record the
    // replay.
    fresh.runId = newRunId();
    record = copyWith(record, std::vector<std::uint8_t>(record.painted.size(), 0),
                      std::vector<std::uint8_t>(record.wrong.size(), 255), fresh, true);
    next.lastPlayedId = id;
    return next;
}

} // namespace cellora
