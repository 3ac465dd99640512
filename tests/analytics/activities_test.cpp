/*
 * Pins down the fixed vocabulary of activity names and the mapping from a picture's id, category
 * and size to one name. The painting set is checked by counts per prefix and by sample names, and
 * the full set as that set plus five areas. The mapping is then run over a table, where each
 * result must also be a member of the painting set.
 */
#include "analytics/activities.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace cellora;

namespace {

std::size_t countWithPrefix(const ActivitySet &set, std::string_view prefix)
{
    return std::count_if(set.begin(), set.end(),
                         [&](const std::string &name) { return name.starts_with(prefix); });
}

} // namespace

TEST(Activities, SetsHoldTheBuiltInPicturesAndTheGenericClasses)
{
    const ActivitySet &paint = analyticsPaintActivities();
    EXPECT_EQ(countWithPrefix(paint, "picture-"), 142u);
    EXPECT_EQ(countWithPrefix(paint, "paint-"), 32u);
    // 142 + 32 = 174, so no name in the set has any other prefix.
    EXPECT_EQ(paint.size(), 174u);

    for (const char *name : {"picture-p20261023-002", "picture-p20261023-002-e32-v1",
                             "picture-p20261023-064-e32-v1", "picture-balloon-13-e32-v1", "picture-sunset-14",
                             "picture-chick-01", "paint-fantasy-large", "paint-other-small"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(paint.contains(name));
    }
    for (const char *name : {"picture-p20261023-001", "picture-p20261023-065", "picture-cat-02-e32-v1",
                             "paint-animal-small", "app"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(paint.contains(name));
    }

    const ActivitySet &all = analyticsActivities();
    EXPECT_EQ(all.size(), paint.size() + 5);
    // std::includes needs both ranges sorted alike, so this relies on the sets iterating in order.
    EXPECT_TRUE(std::includes(all.begin(), all.end(), paint.begin(), paint.end()));
    for (const char *name : {"app", "library", "daily", "gallery", "complete"})
        EXPECT_TRUE(all.contains(name)) << name;
}

TEST(Activities, PictureActivity)
{
    struct Case
    {
        const char *id;
        const char *category;
        int width, height;
        const char *expected;
    };
    // A known id wins over category and size. Otherwise the longer side picks the size class: 32
    // is still small, 33 and 127 are regular, 128 and 255 medium, 256 large. A category without a
    // class of its own, such as "animal", becomes "other".
    const Case cases[] = {
        {"zebra-99", "animal", 48, 40, "paint-other-regular"},
        {"cat-02", "cute", 16, 16, "picture-cat-02"},
        {"p20261023-064-e32-v1", "tech", 300, 300, "picture-p20261023-064-e32-v1"},
        // An id shaped like a built-in one but outside the published range stays anonymous.
        {"p20261023-065", "cute", 32, 10, "paint-cute-small"},
        {"later-1", "emoji", 10, 33, "paint-emoji-regular"},
        {"later-1", "emoji", 127, 1, "paint-emoji-regular"},
        {"later-1", "games", 128, 1, "paint-games-medium"},
        {"later-1", "games", 1, 255, "paint-games-medium"},
        {"later-1", "people", 256, 1, "paint-people-large"},
        {"", "", 0, 0, "paint-other-small"},
        // Category names are matched exactly.
        {"later-1", "Cute", 8, 8, "paint-other-small"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.category);
        EXPECT_EQ(pictureActivity(c.id, c.category, c.width, c.height), c.expected);
        EXPECT_TRUE(
            analyticsPaintActivities().contains(pictureActivity(c.id, c.category, c.width, c.height)));
    }
}
