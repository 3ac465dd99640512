/*
 * Checks the container around the saved sections: which bytes decodeStateFile accepts, which
 * FormatError it throws, and what encodeStateFile writes. Damage to the container gives one common
 * message, while damage in the settings or daily selection has a message of its own. Encoding is
 * tried from a Json object and from sections already turned into text, and both must give the same
 * bytes, which are then decoded and compared with the input.
 */
#include "state/state_file.h"

#include "common/errors.h"
#include "state_test_support.h"

#include <gmock/gmock.h>

namespace cellora {
namespace {

using Json = nlohmann::ordered_json;

TEST(StateFileTest, RefusesAnythingButVersionOneWithSections)
{
    // Well-formed JSON nested 5000 arrays deep, which must be refused with the ordinary message.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    // The entries are std::string and not C strings, because the last two contain a NUL that would
    // otherwise cut them short. The version must be the integer 1, so "1", 1.0 and true are
    // refused too.
    const std::string cases[] = {
        "",
        "not json",
        "[]",
        "null",
        "{}",
        R"({"sections":{}})",
        R"({"version":1})",
        R"({"version":2,"sections":{}})",
        R"({"version":0,"sections":{}})",
        R"({"version":"1","sections":{}})",
        R"({"version":1.0,"sections":{}})",
        R"({"version":true,"sections":{}})",
        R"({"version":1,"sections":[]})",
        R"({"version":1,"sections":null})",
        R"({"version":1,"sections":{}} trailing)",
        R"({"version":1,"sections":{"x":{"a":")"
        "\xff"
        R"("}}})", // not UTF-8
        R"({"version":1,"sections":{"x":{"a":")"
        "\xc0\xaf"
        R"("}}})", // overlong
        R"({"version":1,"sections":{"x":{"a":")"
        "\xed\xa0\x80"
        R"("}}})", // surrogate
        R"({"version":1,"sections":{"x":{"a":)" + deep + "}}}",
        "\xEF\xBB\xBF" R"({"version":1,"sections":{}})", // byte-order mark
        std::string(R"({"version":1,"sections":{}})") + '\0' + "anything", // ends at a NUL
        std::string(R"({"version":1,"sections":{}})") + '\0',
    };
    for (const std::string &bytes : cases) {
        // Shortens the trace, as the nested case alone is more than 10000 characters long.
        SCOPED_TRACE(bytes.substr(0, 60));
        EXPECT_EQ(test::thrownMessage<FormatError>([&] { decodeStateFile(bytes); }),
                  "Unsupported saved data");
    }
}

TEST(StateFileTest, SectionChecksCountAsDamage)
{
    // The container is sound here, so the message names the section: sparkle is 1 where a boolean
    // is needed.
    EXPECT_EQ(test::thrownMessage<FormatError>([] {
                  decodeStateFile(R"({"version":1,"sections":{"settings":{"sparkle":1,"numbers":true}}})");
              }),
              "Invalid saved settings");
    EXPECT_EQ(test::thrownMessage<FormatError>([] {
                  decodeStateFile(
                      R"({"version":1,"sections":{"dailySelection":{"date":"2026-02-30","id":"x"}}})");
              }),
              "Invalid daily selection");
    // A record of the wrong type deep inside "progress" is damage too, never another exception.
    EXPECT_THROW(decodeStateFile(R"({"version":1,"sections":{"progress":{"byId":{"cat":{"painted":5}},)"
                                 R"("paintedToday":0,"bonusStars":0,"streak":0,"longestStreak":0}}})"),
                 FormatError);
    EXPECT_THROW(decodeStateFile(R"({"version":1,"sections":{"progress":[]}})"), FormatError);
}

TEST(StateFileTest, EncodesCompactlyAndReadsBackTheSameSections)
{
    // The names are added in an order that is not alphabetical, so sorting them would change the
    // expected bytes. The ratio must stay 3.0, and the accented letter and emoji must stay as
    // UTF-8 and not become escapes.
    Json sections = Json::object();
    sections["settings"] = {{"sparkle", false}, {"numbers", true}, {"language", nullptr}};
    sections["zeta"] = {{"count", 3}, {"ratio", 3.0}, {"text", "caf\xc3\xa9 \xf0\x9f\x8e\xa8"}};
    sections["alpha"] = Json::object();

    const std::string bytes = encodeStateFile(sections);
    EXPECT_EQ(bytes,
              R"({"version":1,"sections":{"settings":{"sparkle":false,"numbers":true,"language":null},)"
              R"("zeta":{"count":3,"ratio":3.0,"text":"caf)"
              "\xc3\xa9 \xf0\x9f\x8e\xa8"
              R"("},"alpha":{}}})");

    // Owns the section texts that the views in parts point to. It must be complete before the
    // first view is taken, because a push_back that reallocates would leave earlier views
    // dangling.
    std::vector<std::string> texts;
    std::vector<std::pair<std::string, std::string_view>> parts;
    for (const auto &[name, section] : sections.items())
        texts.push_back(section.dump());
    std::size_t i = 0;
    for (const auto &[name, section] : sections.items())
        parts.emplace_back(name, texts[i++]);
    EXPECT_EQ(encodeStateFile(parts), bytes);
    // The section text is inserted as given, but the name still has to be escaped as a JSON
    // string.
    EXPECT_EQ(encodeStateFile(std::vector<std::pair<std::string, std::string_view>> {{"we\"ird", "{}"}}),
              R"({"version":1,"sections":{"we\"ird":{}}})");

    const Json read = decodeStateFile(bytes);
    EXPECT_EQ(read, sections);
    // Needed besides the equality above, because the library treats 3 and 3.0 as equal when
    // comparing.
    EXPECT_TRUE(read["zeta"]["ratio"].is_number_float());
    EXPECT_EQ(read.begin().key(), "settings"); // section order survives
}

TEST(StateFileTest, AcceptsWhitespaceAroundTheSections)
{
    // The members may come in either order, and a final newline is fine, unlike the trailing text
    // refused earlier.
    const Json read = decodeStateFile("{ \"sections\" : { \"a\" : { } } ,\n \"version\" : 1 }\n");
    EXPECT_EQ(read, Json({{"a", Json::object()}}));
}

// The file holds exactly its two members, and every section is an object; a section the game
// does not know is kept as it is.
TEST(StateFileTest, RefusesExtraMembersAndSectionsThatAreNotObjects)
{
    // The first two rows have a valid version and valid sections, so the additional member is what
    // makes them fail, even when it is an object.
    const char *refused[] = {
        R"({"version":1,"sections":{},"note":1})",
        R"({"note":{},"version":1,"sections":{"a":{}}})",
        R"({"version":1,"sections":{"zzz":5}})",
        R"({"version":1,"sections":{"zzz":[]}})",
        R"({"version":1,"sections":{"zzz":null}})",
        R"({"version":1,"sections":{"a":{},"zzz":"x"}})",
    };
    for (const char *text : refused) {
        SCOPED_TRACE(text);
        EXPECT_EQ(test::thrownMessage<FormatError>([&] { decodeStateFile(text); }), "Unsupported saved data");
    }
    EXPECT_EQ(decodeStateFile(R"({"version":1,"sections":{"future":{"x":[1,2]}}})"),
              Json({{"future", {{"x", {1, 2}}}}}));
}

} // namespace
} // namespace cellora
