// The daily picture rule: which picture is today's, from the date, the catalogue, the choice
// remembered in the "dailySelection" section and the player's progress. Pure, so that every
// case runs without an event loop.
#pragma once

#include "catalogue/catalogue.h"
#include "state/progress.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cellora {

// The release day at the start of a batch id ("2026-03-01" of "2026-03-01-extra"); an id that
// does not start with a day key is its own batch day.
std::string batchDay(std::string_view batchId);
// Whether the batch takes part on `day`: its batch day does not sort after the day.
bool releasedOn(std::string_view batchId, std::string_view day);

// Whole calendar days from 2026-01-01 to `day` (negative before it). Throws ArgumentError
// "Invalid day key" for anything but a valid day key.
std::int64_t dailyDayNumber(std::string_view day);

// The remembered choice: the "dailySelection" section.
struct DailySelection
{
    std::string date;
    std::string id;

    bool operator==(const DailySelection &) const = default;
};

inline constexpr char kDailySelectionSection[] = "dailySelection";

nlohmann::ordered_json toJson(const DailySelection &selection);
// nullopt for anything that is not an object with a valid "date" and a non-empty "id": such a
// section cannot pass the check on opening, and a new choice replaces it.
std::optional<DailySelection> dailySelectionFromJson(const nlohmann::ordered_json &section);

struct DailyChoice
{
    const PictureMeta *picture = nullptr; // points into the catalogue
    // The choice to store, when it differs from the stored one; nullopt: write nothing.
    std::optional<DailySelection> store;
};

// Today's picture. A stored choice for today stays unless its picture was replaced and the
// player has not touched it (then it moves to the released replacement); otherwise a new choice
// is taken from the newest released batch, or from every active picture when none is released.
// Throws StateError "No pictures available" when the catalogue has no active picture.
DailyChoice chooseDailyPicture(const Catalogue &catalogue, const std::optional<DailySelection> &stored,
                               const ProgressState &progress, const std::string &today);

} // namespace cellora
