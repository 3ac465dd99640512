/*
 * Maps a picture to an activity name from a fixed set, so that an unlisted id or category never
 * appears in a name. pictureActivity first tries the picture's own name and otherwise falls back
 * to one made of category and size class. The same tables build the set and the fallback, so every
 * result is a member of it. Both sets are built on first use and then kept, and the full one
 * starts as a copy of the paint one.
 */
#include "analytics/activities.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace cellora {

namespace {

// "other" has to stay in this list, because pictureActivity uses it for any category not found
// here.
constexpr std::array<std::string_view, 8> kCategories
    = {"cute", "treasure", "games", "tech", "people", "emoji", "fantasy", "other"};
constexpr std::array<std::string_view, 4> kSizeClasses = {"small", "regular", "medium", "large"};

// The built-in pictures that have no "-e32-v1" twin; the twinned ones are listed below.
constexpr std::array<std::string_view, 12> kSinglePictures
    = {"cactus-12", "cat-02",   "chick-01",    "cupcake-11", "fish-03",   "gem-10",
       "ghost-06",  "heart-08", "mushroom-04", "robot-07",   "rocket-05", "star-09"};
constexpr std::array<std::string_view, 2> kTwinnedPictures = {"balloon-13", "sunset-14"};
constexpr std::string_view kTwinSuffix = "-e32-v1";
// The batch "p20261023" numbers its pictures 002 to 064; each has a twin as well.
constexpr int kBatchFirst = 2;
constexpr int kBatchLast = 64;

std::string picturePrefixed(std::string_view id)
{
    std::string name = "picture-";
    name += id;
    return name;
}

// Gives 174 names: 12 single pictures, 4 from the twinned pair, 126 from the batch and 32 from 8
// categories times 4 sizes.
ActivitySet buildPaintActivities()
{
    ActivitySet set;
    for (const auto id : kSinglePictures)
        set.insert(picturePrefixed(id));
    for (const auto id : kTwinnedPictures) {
        set.insert(picturePrefixed(id));
        set.insert(picturePrefixed(std::string(id) + std::string(kTwinSuffix)));
    }
    for (int n = kBatchFirst; n <= kBatchLast; ++n) {
        char id[32];
        // Padding to three digits matters, since 2 must give "p20261023-002" to match the
        // picture's id.
        std::snprintf(id, sizeof id, "p20261023-%03d", n);
        set.insert(picturePrefixed(id));
        set.insert(picturePrefixed(std::string(id) + std::string(kTwinSuffix)));
    }
    for (const auto category : kCategories) {
        for (const auto size : kSizeClasses) {
            std::string name = "paint-";
            name += category;
            name += '-';
            name += size;
            set.insert(std::move(name));
        }
    }
    return set;
}

ActivitySet buildActivities()
{
    ActivitySet set = analyticsPaintActivities();
    for (const std::string_view name : {"app", "library", "daily", "gallery", "complete"})
        set.emplace(name);
    return set;
}

std::string_view sizeClass(int width, int height)
{
    // The longer side decides, so 20 by 128 is medium. The 0 makes negative sizes count as small.
    const int m = std::max({width, height, 0});
    if (m <= 32)
        return "small";
    if (m <= 127)
        return "regular";
    if (m <= 255)
        return "medium";
    return "large";
}

} // namespace

const ActivitySet &analyticsPaintActivities()
{
    static const ActivitySet set = buildPaintActivities();
    return set;
}

const ActivitySet &analyticsActivities()
{
    static const ActivitySet set = buildActivities();
    return set;
}

// "cat-02" gives "picture-cat-02" whatever its size. An unlisted id in "cute" at 40 by 20 gives
// "paint-cute-regular".
std::string pictureActivity(std::string_view id, std::string_view category, int width, int height)
{
    std::string named = picturePrefixed(id);
    if (analyticsPaintActivities().contains(named))
        return named;
    const bool known = std::find(kCategories.begin(), kCategories.end(), category) != kCategories.end();
    std::string name = "paint-";
    name += known ? category : std::string_view("other");
    name += '-';
    name += sizeClass(width, height);
    return name;
}

} // namespace cellora
