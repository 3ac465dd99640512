/*
 * Checks how the saved consent choice is read and written, which upload endpoints are accepted,
 * and how platform names are mapped. Decoding runs over a table of whole file contents, encoding
 * is compared as exact text and then read back. The endpoint tests derive near misses from each
 * allowed address.
 */
#include "analytics/choice.h"

#include <gmock/gmock.h>

namespace cellora {
namespace {

struct ChoiceCase
{
    const char *name;
    std::string bytes;
    AnalyticsChoice expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ChoiceCase.
void PrintTo(const ChoiceCase &c, std::ostream *os)
{
    *os << c.name;
}

class ChoiceDecoding : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(ChoiceDecoding, ReadsOnlyAClearYes)
{
    EXPECT_EQ(decodeAnalyticsChoice(GetParam().bytes), GetParam().expected);
}

const AnalyticsChoice kNo {};

// A bad day costs only the day: the consent stays true. A bad version, type or length costs the
// whole choice. The NUL case is joined as std::string, because a plain literal would end at the
// NUL and lose the "x".
INSTANTIATE_TEST_SUITE_P(
    Files, ChoiceDecoding,
    ::testing::Values(
        ChoiceCase {"YesWithDay", R"({"version":1,"consent":true,"day":"2026-01-31"})", {true, "2026-01-31"}},
        ChoiceCase {"YesWithoutDay", R"({"version":1,"consent":true,"day":null})", {true, std::nullopt}},
        ChoiceCase {"YesWithMalformedDay", R"({"version":1,"consent":true,"day":"31.01.2026"})", {true, std::nullopt}},
        ChoiceCase {"YesWithNumericDay", R"({"version":1,"consent":true,"day":20260131})", {true, std::nullopt}},
        ChoiceCase {"No", R"({"version":1,"consent":false,"day":"2026-01-31"})", kNo},
        ChoiceCase {"VersionTwo", R"({"version":2,"consent":true,"day":"2026-01-31"})", kNo},
        ChoiceCase {"ConsentAsText", R"({"version":1,"consent":"true"})", kNo},
        ChoiceCase {"NoVersion", R"({"consent":true})", kNo},
        ChoiceCase {"NotJson", "yes please", kNo},
        ChoiceCase {"Array", "[1,true]", kNo},
        ChoiceCase {"Empty", "", kNo},
        ChoiceCase {"ByteOrderMark", "\xEF\xBB\xBF" R"({"version":1,"consent":true})", kNo},
        ChoiceCase {"TextAfterANul", std::string(R"({"version":1,"consent":true})") + '\0' + "x", kNo},
        ChoiceCase {"FiveThousandBytes",
                    R"({"version":1,"consent":true,"day":"2026-01-31","pad":")" + std::string(5000, ' ') + "\"}",
                    kNo},
        ChoiceCase {"LargestReadable",
                    [] {
                        std::string text = R"({"version":1,"consent":true,"pad":")";
                        // The text so far is 35 bytes, so 4059 spaces and the two closing
                        // characters make exactly 4096.
                        text += std::string(4096 - text.size() - 2, ' ');
                        return text + "\"}";
                    }(),
                    {true, std::nullopt}}),
    [](const ::testing::TestParamInfo<ChoiceCase> &param) { return std::string(param.param.name); });

TEST(ChoiceEncoding, RoundTripsAndDropsTheDayWithoutConsent)
{
    EXPECT_EQ(encodeAnalyticsChoice({true, "2026-12-15"}), R"({"version":1,"consent":true,"day":"2026-12-15"})");
    EXPECT_EQ(encodeAnalyticsChoice({false, "2026-12-15"}), R"({"version":1,"consent":false,"day":null})");
    // The second argument needs its own parentheses: the macro would otherwise split it at the
    // comma inside the braces.
    EXPECT_EQ(decodeAnalyticsChoice(encodeAnalyticsChoice({true, "2026-12-15"})),
              (AnalyticsChoice {true, "2026-12-15"}));
}

TEST(CountsEndpoint, OnlyTheTwoAllowedEndpointsCount)
{
    const auto &allowed = allowedCountsEndpoints();
    // ASSERT, not EXPECT, since the next lines index both entries.
    ASSERT_EQ(allowed.size(), 2u);
    EXPECT_THAT(allowed[0], ::testing::EndsWith("/_metrics/v1/collect/cellora"));
    EXPECT_THAT(allowed[1], ::testing::EndsWith("/_metrics-qa/v1/collect/cellora"));
    for (const std::string &endpoint : allowed) {
        EXPECT_EQ(endpoint.rfind("https://", 0), 0u);
        EXPECT_TRUE(countsEndpointAllowed(endpoint, allowed));
        EXPECT_FALSE(countsEndpointAllowed(endpoint + "/", allowed));
        // substr(5) cuts "https" and keeps "://...", so this is the same address over plain http.
        EXPECT_FALSE(countsEndpointAllowed("http" + endpoint.substr(5), allowed));
    }
    EXPECT_FALSE(countsEndpointAllowed("", allowed));
    EXPECT_FALSE(countsEndpointAllowed("https://example.invalid/_metrics/v1/collect/cellora", allowed));
}

TEST(CountsEndpoint, PlatformNames)
{
    for (const char *known : {"android", "ios", "macos", "windows", "linux"})
        EXPECT_EQ(analyticsPlatformName(known), known);
    // Names outside the five known ones, the empty one included, fall back to "web".
    EXPECT_EQ(analyticsPlatformName("freebsd"), "web");
    EXPECT_EQ(analyticsPlatformName(""), "web");
}

} // namespace
} // namespace cellora
