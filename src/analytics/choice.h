// The stored counting choice ("choice-v1.json") and the counts endpoints the game may post to.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cellora {

struct AnalyticsChoice
{
    bool consent = false;
    // The last day on which counting was switched on (UTC, YYYY-MM-DD); none without consent.
    std::optional<std::string> day;

    bool operator==(const AnalyticsChoice &) const = default;
};

// A choice file this large or larger is not read at all.
inline constexpr std::size_t kAnalyticsChoiceMaxBytes = 4096;

// Never fails: anything but {"version": 1, "consent": true, ...} within the size limit reads as
// no consent. The day is kept only when it has the form YYYY-MM-DD.
AnalyticsChoice decodeAnalyticsChoice(std::string_view bytes);

// {"version":1,"consent":c,"day":day or null}; the day is dropped without consent.
std::string encodeAnalyticsChoice(const AnalyticsChoice &choice);

// The two endpoints on the maker's origin that counts may be posted to: production and test.
const std::vector<std::string> &allowedCountsEndpoints();

// Whether `endpoint` is exactly one of `allowed`. An empty endpoint never is.
bool countsEndpointAllowed(std::string_view endpoint, const std::vector<std::string> &allowed);

// "android", "ios", "macos", "windows" or "linux" for those systems, otherwise "web".
std::string analyticsPlatformName(std::string_view systemName);

} // namespace cellora
