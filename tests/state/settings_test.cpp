/*
 * Checks how the settings section is read from JSON and written back. Reading goes through
 * settingsFromSection, which takes a pointer so that a missing section can be passed as null;
 * toJson writes, and copyWith makes changed copies. The tests compare whole Settings values, so a
 * wrong fallback in a single member fails its case.
 */
#include "state/settings.h"

#include <gtest/gtest.h>

using namespace cellora;
using Json = nlohmann::ordered_json;

namespace {

TEST(SettingsTest, ReadsSectionLeniently)
{
    // Each bad member falls back on its own: a language of 12 reads as nullopt while the false
    // beside it is kept, and flags of 0 and "no" both end at their default, true.
    const struct
    {
        const char *name;
        std::optional<std::string> section; // nullopt: no section at all
        Settings expected;
    } cases[] = {
        {"no section", std::nullopt, Settings {}},
        {"empty section", "{}", Settings {}},
        {"all set", R"({"sparkle":false,"numbers":false,"language":"pt-BR"})",
         Settings {false, false, "pt-BR"}},
        {"language null", R"({"sparkle":true,"numbers":false,"language":null})",
         Settings {true, false, std::nullopt}},
        {"language not a string", R"({"sparkle":false,"numbers":true,"language":12})",
         Settings {false, true, std::nullopt}},
        {"flags not booleans", R"({"sparkle":0,"numbers":"no"})", Settings {}},
        {"section not an object", "[false]", Settings {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.section) {
            const Json section = Json::parse(*c.section);
            EXPECT_EQ(settingsFromSection(&section), c.expected);
        } else {
            EXPECT_EQ(settingsFromSection(nullptr), c.expected);
        }
    }
}

TEST(SettingsTest, WritesAllThreeMembersAndReadsThemBack)
{
    const Settings cases[]
        = {Settings {}, Settings {false, true, "ar"}, Settings {true, false, std::nullopt}};
    for (const auto &settings : cases) {
        const Json json = toJson(settings);
        EXPECT_EQ(json.size(), 3u);
        // ordered_json keeps insertion order, so the first key shows which member is written
        // first.
        EXPECT_EQ(json.begin().key(), "sparkle");
        EXPECT_EQ(settingsFromSection(&json), settings);
    }
    EXPECT_EQ(toJson(Settings {}).dump(), R"({"sparkle":true,"numbers":true,"language":null})");
}

TEST(SettingsTest, CopyWithTogglesAndKeepsLanguage)
{
    const Settings start {true, true, "fr"};
    // nullopt means "keep the current value".
    const Settings once = start.copyWith(!start.sparkle, std::nullopt);
    EXPECT_EQ(once, (Settings {false, true, "fr"}));
    EXPECT_EQ(once.copyWith(!once.sparkle, std::nullopt), start);
    EXPECT_EQ(start.copyWith(std::nullopt, false), (Settings {true, false, "fr"}));
}

} // namespace
