// The daily picture rule without an event loop: release days of batches, the day number's
// index with negative days, keeping, moving and making the day's choice.
#include "state/daily.h"

#include "common/errors.h"
#include "state_test_support.h"

#include <gmock/gmock.h>

namespace cellora {
namespace {

using ::testing::Optional;

PictureMeta meta(std::string id, std::string batch, std::optional<std::string> replaces = std::nullopt)
{
    PictureMeta picture;
    picture.id = std::move(id);
    picture.batchId = std::move(batch);
    picture.title = "Title";
    picture.category = "cute";
    picture.width = picture.height = 16;
    picture.colours = 3;
    picture.cells = 256;
    picture.par = 60;
    picture.replacesId = std::move(replaces);
    return picture;
}

Catalogue catalogueOf(std::vector<PictureMeta> pictures)
{
    std::vector<std::string> batches;
    for (const PictureMeta &picture : pictures) {
        if (std::find(batches.begin(), batches.end(), picture.batchId) == batches.end())
            batches.push_back(picture.batchId);
    }
    std::sort(batches.rbegin(), batches.rend());
    return Catalogue(std::move(batches), std::move(pictures));
}

// Ten pictures p0..p9 of one batch, listed out of order so that the rule's own sorting shows.
Catalogue tenPictures(const std::string &batch = "2025-06-01")
{
    std::vector<PictureMeta> pictures;
    for (int i : {7, 2, 9, 0, 5, 3, 8, 1, 6, 4}) {
        std::string id = "p"; // appended: GCC 12 warns falsely (-Wrestrict) about "p" + std::string at -O3
        id += std::to_string(i);
        pictures.push_back(meta(id, batch));
    }
    return catalogueOf(std::move(pictures));
}

PictureProgress record(std::int64_t cellsDone, std::int64_t timesFinished = 0)
{
    PictureProgress p;
    p.cellCount = 4;
    p.cellsDone = cellsDone;
    p.painted = {0, 0, 0, 0};
    for (std::int64_t i = 0; i < cellsDone; ++i)
        p.painted[std::size_t(i)] = 1;
    p.wrong = {255, 255, 255, 255};
    p.timesFinished = timesFinished;
    return p;
}

TEST(DailyRuleTest, BatchDayAndRelease)
{
    struct Case
    {
        const char *batch;
        const char *day;
        bool released;
    };
    EXPECT_EQ(batchDay("2026-03-01"), "2026-03-01");
    EXPECT_EQ(batchDay("2026-03-01-extra"), "2026-03-01");
    EXPECT_EQ(batchDay("2026-03-01x"), "2026-03-01x"); // the 11th character must be "-"
    EXPECT_EQ(batchDay("2026-02-30-extra"), "2026-02-30-extra"); // no such day
    EXPECT_EQ(batchDay("starter"), "starter");
    for (const Case &c : {Case {"2026-03-01", "2026-03-01", true}, Case {"2026-03-01-extra", "2026-03-01", true},
                          Case {"2026-03-01", "2026-02-28", false}, Case {"2026-03-01-extra", "2026-02-28", false},
                          // Without a date the id itself is compared with the day as text.
                          Case {"2025-zzz", "2026-01-01", true}, Case {"starter", "2026-01-01", false}})
        EXPECT_EQ(releasedOn(c.batch, c.day), c.released) << c.batch << " on " << c.day;
}

TEST(DailyRuleTest, DayNumbersCountCalendarDaysFromTheFirstOf2026)
{
    EXPECT_EQ(dailyDayNumber("2026-01-01"), 0);
    EXPECT_EQ(dailyDayNumber("2025-12-31"), -1);
    EXPECT_EQ(dailyDayNumber("2026-03-01"), 59);
    EXPECT_EQ(dailyDayNumber("2024-12-31"), -366);
    EXPECT_EQ(dailyDayNumber("2024-01-01"), -731); // across the leap year 2024
    EXPECT_EQ(test::thrownMessage<ArgumentError>([] { dailyDayNumber("2026-02-30"); }), "Invalid day key");
}

TEST(DailyRuleTest, TenPicturePoolIndexAroundTheFirstDay)
{
    const Catalogue catalogue = tenPictures();
    struct Case
    {
        const char *day;
        const char *expected;
    };
    // Index (7n + 3) mod 10 of the pool sorted by id; a negative n still gives a non-negative index.
    for (const Case &c : {Case {"2026-01-01", "p3"}, Case {"2026-01-02", "p0"}, Case {"2025-12-31", "p6"},
                          Case {"2025-12-30", "p9"}, Case {"2024-01-01", "p6"}}) {
        const DailyChoice choice = chooseDailyPicture(catalogue, std::nullopt, {}, c.day);
        ASSERT_NE(choice.picture, nullptr);
        EXPECT_EQ(choice.picture->id, c.expected) << c.day;
        EXPECT_THAT(choice.store, Optional(DailySelection {c.day, c.expected})) << c.day;
    }
}

TEST(DailyRuleTest, OnlyTheNewestReleasedBatchTakesPart)
{
    std::vector<PictureMeta> pictures;
    for (int i = 0; i < 10; ++i)
        pictures.push_back(meta("old" + std::to_string(i), "2026-04-01"));
    pictures.push_back(meta("may-a", "2026-05-01"));
    pictures.push_back(meta("may-b", "2026-05-01"));
    pictures.push_back(meta("unreleased", "starter")); // never released: "s" sorts after every year
    const Catalogue catalogue = catalogueOf(std::move(pictures));

    // The day before, the May batch is not released: the April batch is the pool.
    EXPECT_EQ(chooseDailyPicture(catalogue, std::nullopt, {}, "2026-04-30").picture->batchId, "2026-04-01");
    // On its day the pool is only its two pictures: n = 120, (840 + 3) mod 2 = 1.
    EXPECT_EQ(chooseDailyPicture(catalogue, std::nullopt, {}, "2026-05-01").picture->id, "may-b");
    EXPECT_EQ(chooseDailyPicture(catalogue, std::nullopt, {}, "2026-05-02").picture->id, "may-a");

    // With no released batch at all, every active picture is the pool.
    const Catalogue undated = catalogueOf({meta("a", "starter"), meta("b", "zoo")});
    EXPECT_EQ(chooseDailyPicture(undated, std::nullopt, {}, "2026-01-01").picture->id, "b"); // 3 mod 2
}

TEST(DailyRuleTest, TodaysStoredChoiceStaysWhenANewerBatchArrives)
{
    const Catalogue before = tenPictures("2026-01-01");
    const DailyChoice first = chooseDailyPicture(before, std::nullopt, {}, "2026-01-10");
    ASSERT_TRUE(first.store);

    std::vector<PictureMeta> refreshed(before.pictures().begin(), before.pictures().end());
    refreshed.push_back(meta("fresh", "2026-01-10-extra"));
    const Catalogue after = catalogueOf(std::move(refreshed));
    const DailyChoice kept = chooseDailyPicture(after, first.store, {}, "2026-01-10");
    EXPECT_EQ(kept.picture->id, first.picture->id);
    EXPECT_EQ(kept.store, std::nullopt); // kept choices are not written again

    // The next day the new batch is the pool, and yesterday's choice is replaced.
    const DailyChoice tomorrow = chooseDailyPicture(after, first.store, {}, "2026-01-11");
    EXPECT_EQ(tomorrow.picture->id, "fresh");
    EXPECT_THAT(tomorrow.store, Optional(DailySelection {"2026-01-11", "fresh"}));
}

TEST(DailyRuleTest, StoredChoiceForAnUnknownPictureIsMadeAgain)
{
    const Catalogue catalogue = tenPictures();
    const DailyChoice choice = chooseDailyPicture(catalogue, DailySelection {"2026-01-01", "gone"}, {}, "2026-01-01");
    EXPECT_EQ(choice.picture->id, "p3");
    EXPECT_THAT(choice.store, Optional(DailySelection {"2026-01-01", "p3"}));
}

struct ReplacementCase
{
    const char *name;
    std::optional<PictureProgress> oldRecord;
    std::optional<std::string> dailyDoneOn;
    const char *replacementBatch;
    const char *expected;
};

void PrintTo(const ReplacementCase &c, std::ostream *out)
{
    *out << c.name;
}

class DailyReplacementTest : public ::testing::TestWithParam<ReplacementCase>
{
};

TEST_P(DailyReplacementTest, MovesToTheReplacementOnlyWhileUntouched)
{
    const ReplacementCase &c = GetParam();
    // "old" was today's choice; a refresh brought "new" replacing it.
    const Catalogue catalogue = catalogueOf({meta("old", "2026-01-01"), meta("other", "2026-01-01"),
                                             meta("new", c.replacementBatch, "old")});
    ProgressState progress;
    if (c.oldRecord)
        progress.byId.push_back({"old", *c.oldRecord});
    progress.dailyDoneOn = c.dailyDoneOn;

    const DailyChoice choice = chooseDailyPicture(catalogue, DailySelection {"2026-02-01", "old"}, progress, "2026-02-01");
    ASSERT_NE(choice.picture, nullptr);
    EXPECT_EQ(choice.picture->id, c.expected);
    if (std::string(c.expected) == "old")
        EXPECT_EQ(choice.store, std::nullopt);
    else
        EXPECT_THAT(choice.store, Optional(DailySelection {"2026-02-01", c.expected}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DailyReplacementTest,
    ::testing::Values(
        ReplacementCase {"Untouched", std::nullopt, std::nullopt, "2026-01-20", "new"},
        ReplacementCase {"OpenedButNotStarted", record(0), std::nullopt, "2026-01-20", "new"},
        ReplacementCase {"InProgress", record(1), std::nullopt, "2026-01-20", "old"},
        ReplacementCase {"FinishedBefore", record(4, 1), std::nullopt, "2026-01-20", "old"},
        ReplacementCase {"DailyDoneToday", std::nullopt, "2026-02-01", "2026-01-20", "old"},
        ReplacementCase {"DailyDoneYesterday", std::nullopt, "2026-01-31", "2026-01-20", "new"},
        // A replacement not yet released today does not take over: a new choice is made from the
        // active pictures of the newest released batch, "other" alone.
        ReplacementCase {"ReplacementNotReleased", std::nullopt, std::nullopt, "2026-03-01", "other"}),
    [](const ::testing::TestParamInfo<ReplacementCase> &param) { return std::string(param.param.name); });

TEST(DailyRuleTest, NoActivePictureFails)
{
    const Catalogue empty = catalogueOf({});
    EXPECT_EQ(test::thrownMessage<StateError>([&] { chooseDailyPicture(empty, std::nullopt, {}, "2026-01-01"); }),
              "No pictures available");
}

TEST(DailyRuleTest, SelectionSectionReadsOnlyWellFormedChoices)
{
    using Json = nlohmann::ordered_json;
    EXPECT_THAT(dailySelectionFromJson(Json {{"date", "2026-03-07"}, {"id", "fox"}}),
                Optional(DailySelection {"2026-03-07", "fox"}));
    EXPECT_EQ(toJson(DailySelection {"2026-03-07", "fox"}).dump(), R"({"date":"2026-03-07","id":"fox"})");
    for (const Json &bad : {Json {{"date", "2026-02-30"}, {"id", "fox"}}, Json {{"date", "2026-03-07"}, {"id", ""}},
                            Json {{"id", "fox"}}, Json("2026-03-07")})
        EXPECT_EQ(dailySelectionFromJson(bad), std::nullopt) << bad.dump();
}

} // namespace
} // namespace cellora
