/*
 * Feeds small JSON documents to validateSavedState and compares the error text, or its absence,
 * with a table. The validator looks at the progress, settings and dailySelection sections, and a
 * section that is absent is no error. Rows with several bad sections fix the order of the checks.
 */
#include "common/errors.h"
#include "state/saved_state.h"
#include "state_test_support.h"

#include <gtest/gtest.h>

using namespace cellora;
using Json = nlohmann::ordered_json;

namespace {

// A section that is present but null is still checked, so a null progress fails while an absent
// one passes. The order progress, settings, daily selection holds even where the text lists them
// in reverse.
TEST(SavedStateTest, ChecksEachSectionThatIsPresent)
{
    // Has no outer braces so that it can be joined with other sections. The nullable keys are left
    // out, which the progress reader allows.
    const char *progress
        = R"("progress":{"byId":{},"paintedToday":0,"bonusStars":0,"streak":0,"longestStreak":0})";
    const struct
    {
        const char *name;
        // A std::string because one row is put together at run time from the progress fragment and
        // further text.
        std::string sections;
        const char *message; // nullptr: valid
    } cases[] = {
        {"no sections", "{}", nullptr},
        {"all three valid",
         std::string("{") + progress
             + R"(,"settings":{"sparkle":false,"numbers":true,"language":"de"},)"
               R"("dailySelection":{"date":"2026-03-07","id":"fox-01"},"unknownSection":5})",
         nullptr},
        {"settings language not checked here", R"({"settings":{"sparkle":true,"numbers":true,"language":7}})",
         nullptr},
        {"progress invalid",
         R"({"progress":{"byId":{},"paintedToday":0,"bonusStars":0,"streak":3,"longestStreak":2}})",
         "Invalid longest streak"},
        {"progress null", R"({"progress":null})", "Invalid progress: an object expected"},
        {"settings missing numbers", R"({"settings":{"sparkle":true}})", "Invalid saved settings"},
        {"settings sparkle a string", R"({"settings":{"sparkle":"yes","numbers":true}})",
         "Invalid saved settings"},
        {"settings not an object", R"({"settings":[]})", "Invalid saved settings"},
        {"daily date impossible", R"({"dailySelection":{"date":"2025-02-29","id":"a"}})",
         "Invalid daily selection"},
        {"daily date missing", R"({"dailySelection":{"id":"a"}})", "Invalid daily selection"},
        {"daily id empty", R"({"dailySelection":{"date":"2026-03-07","id":""}})", "Invalid daily selection"},
        {"daily id a number", R"({"dailySelection":{"date":"2026-03-07","id":3}})",
         "Invalid daily selection"},
        {"daily not an object", R"({"dailySelection":"2026-03-07"})", "Invalid daily selection"},
        {"progress checked first",
         R"({"dailySelection":{},"settings":{},"progress":{"byId":{},"lastPlayedId":"x"}})",
         "Unknown last painting"},
        {"settings before daily selection", R"({"dailySelection":{},"settings":{}})",
         "Invalid saved settings"},
        {"not an object", "[]", "Invalid saved state: an object expected"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Json sections = Json::parse(c.sections);
        // thrownMessage gives "<no error>" when nothing is thrown, so one comparison serves both
        // valid and invalid rows.
        EXPECT_EQ(test::thrownMessage<FormatError>([&] { validateSavedState(sections); }),
                  c.message ? c.message : "<no error>");
    }
}

} // namespace
