/*
 * Picks the picture for a day key and converts the remembered choice to and from JSON.
 * chooseDailyPicture tries the stored choice, then its released replacement, and falls back on
 * newChoice, which turns the day number into an index into a sorted pool. No state is kept here:
 * the caller stores the returned DailySelection, and a later call on the same day stays with that
 * picture by getting it back as `stored`.
 */
#include "state/daily.h"

#include "catalogue/text_order.h"
#include "common/errors.h"
#include "state/day_key.h"

#include <algorithm>
#include <vector>

namespace cellora {

namespace {

// Day number 0 of the rule: the same pictures come round every pool-size days from here.
constexpr std::chrono::year_month_day kFirstDay {std::chrono::year {2026}, std::chrono::January,
                                                 std::chrono::day {1}};

// The daily picture is remembered for the day; once the player has touched it (or finished
// today's daily picture), replacing it would take away what they are working on.
bool keptDespiteReplacement(const ProgressState &progress, const std::string &id, const std::string &today)
{
    if (const PictureProgress *record = progress.of(id); record && (isInProgress(*record) || record->timesFinished > 0))
        return true;
    // This looks at the day alone, not at the id: once today's daily picture is done, the stored
    // choice stays whatever its own record says.
    return progress.dailyDoneOn && *progress.dailyDoneOn == today;
}

DailyChoice newChoice(const Catalogue &catalogue, const std::string &today)
{
    const auto &active = catalogue.activePictures();
    // The newest released batch alone, so that a new batch's pictures come first on its day.
    const std::string *newestBatch = nullptr;
    for (const PictureMeta *picture : active) {
        // Full batch ids are compared, not their days, so of two batches released on the same day
        // just one supplies the pool.
        if (releasedOn(picture->batchId, today) && (!newestBatch || utf16Less(*newestBatch, picture->batchId)))
            newestBatch = &picture->batchId;
    }
    std::vector<const PictureMeta *> pool;
    for (const PictureMeta *picture : active) {
        if (!newestBatch || picture->batchId == *newestBatch)
            pool.push_back(picture);
    }
    if (pool.empty())
        throw StateError("No pictures available");
    // Sorting by id keeps the index independent of the order of the catalogue.
    std::sort(pool.begin(), pool.end(),
              [](const PictureMeta *a, const PictureMeta *b) { return utf16Less(a->id, b->id); });

    const auto size = std::int64_t(pool.size());
    // With 10 pictures, day 0 gives index 3 and day 1 gives 10 % 10 = 0. Before the first day the
    // remainder can be negative: day -1 gives -4, which the next step lifts to 6.
    std::int64_t index = (7 * dailyDayNumber(today) + 3) % size;
    if (index < 0)
        index += size;
    const PictureMeta *picture = pool[std::size_t(index)];
    return {picture, DailySelection {today, picture->id}};
}

} // namespace

std::string batchDay(std::string_view batchId)
{
    const bool datedShape = batchId.size() == 10 || (batchId.size() > 10 && batchId[10] == '-');
    if (datedShape && validDayKey(batchId.substr(0, 10)))
        return std::string(batchId.substr(0, 10));
    return std::string(batchId);
}

bool releasedOn(std::string_view batchId, std::string_view day)
{
    return compareUtf16(batchDay(batchId), day) <= 0;
}

std::int64_t dailyDayNumber(std::string_view day)
{
    const auto date = parseDayKey(day);
    if (!date)
        throw ArgumentError("Invalid day key");
    // Going through sys_days counts real days across months and leap years: 2026-03-01 gives 31 +
    // 28 = 59.
    return (std::chrono::sys_days {*date} - std::chrono::sys_days {kFirstDay}).count();
}

nlohmann::ordered_json toJson(const DailySelection &selection)
{
    return {{"date", selection.date}, {"id", selection.id}};
}

std::optional<DailySelection> dailySelectionFromJson(const nlohmann::ordered_json &section)
{
    if (!section.is_object())
        return std::nullopt;
    const auto date = section.find("date");
    const auto id = section.find("id");
    if (date == section.end() || id == section.end() || !date->is_string() || !id->is_string())
        return std::nullopt;
    DailySelection selection {date->get<std::string>(), id->get<std::string>()};
    if (!validDayKey(selection.date) || selection.id.empty())
        return std::nullopt;
    return selection;
}

DailyChoice chooseDailyPicture(const Catalogue &catalogue, const std::optional<DailySelection> &stored,
                               const ProgressState &progress, const std::string &today)
{
    if (stored && stored->date == today) {
        if (const PictureMeta *kept = catalogue.find(stored->id)) {
            if (!catalogue.isSuperseded(kept->id) || keptDespiteReplacement(progress, kept->id, today))
                return {kept, std::nullopt};
            const PictureMeta *replacement = catalogue.activeReplacementFor(kept->id);
            // A replacement not yet released is passed over, and a new choice is made below, as
            // when the stored id has left the catalogue.
            if (replacement && releasedOn(replacement->batchId, today))
                return {replacement, DailySelection {today, replacement->id}};
        }
    }
    return newChoice(catalogue, today);
}

} // namespace cellora
