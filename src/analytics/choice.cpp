/*
 * Turns the stored counting choice into JSON text and back, and settles which endpoints counts may
 * go to and which platform name they carry. Decoding starts from no consent and each failed check
 * returns that default, so text that fails a check leaves counting off. The functions keep no
 * state beyond the constant endpoint list, which is built on first use.
 */
#include "analytics/choice.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace cellora {

namespace {

// The maker's own origin; the two paths are fixed, so a build cannot point counts anywhere else.
constexpr std::string_view kMakerOrigin = "https://metrics.cellora.invalid";

// Checks only the shape: 2024-02-31 passes here, but parseDay in the counters refuses it, so no
// return is counted from it.
bool isDay(const std::string &text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

} // namespace

AnalyticsChoice decodeAnalyticsChoice(std::string_view bytes)
{
    // The JSON reader would skip a byte-order mark and stop at a NUL byte; neither is JSON.
    if (bytes.size() > kAnalyticsChoiceMaxBytes || bytes.starts_with("\xEF\xBB\xBF")
        || bytes.find('\0') != std::string_view::npos)
        return {};
    const nlohmann::json root = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded() || !root.is_object())
        return {};
    const auto version = root.find("version");
    const auto consent = root.find("consent");
    // Comparing as a double accepts 1 and 1.0 alike; the string "1" is no number and fails.
    if (version == root.end() || !version->is_number() || version->get<double>() != 1.0)
        return {};
    if (consent == root.end() || !consent->is_boolean() || !consent->get<bool>())
        return {};
    AnalyticsChoice choice {true, std::nullopt};
    // A malformed day is dropped on its own and does not cancel consent.
    if (const auto day = root.find("day"); day != root.end() && day->is_string() && isDay(day->get<std::string>()))
        choice.day = day->get<std::string>();
    return choice;
}

std::string encodeAnalyticsChoice(const AnalyticsChoice &choice)
{
    nlohmann::ordered_json root = nlohmann::ordered_json::object();
    root["version"] = 1;
    root["consent"] = choice.consent;
    root["day"] = choice.consent && choice.day ? nlohmann::ordered_json(*choice.day) : nlohmann::ordered_json();
    return root.dump();
}

const std::vector<std::string> &allowedCountsEndpoints()
{
    static const std::vector<std::string> endpoints {
        std::string(kMakerOrigin) + "/_metrics/v1/collect/cellora",
        std::string(kMakerOrigin) + "/_metrics-qa/v1/collect/cellora",
    };
    return endpoints;
}

bool countsEndpointAllowed(std::string_view endpoint, const std::vector<std::string> &allowed)
{
    // Exact text match, so a trailing slash or different case is refused.
    return !endpoint.empty() && std::find(allowed.begin(), allowed.end(), endpoint) != allowed.end();
}

std::string analyticsPlatformName(std::string_view systemName)
{
    static constexpr std::array<std::string_view, 5> known {"android", "ios", "macos", "windows", "linux"};
    for (std::string_view name : known) {
        if (systemName == name)
            return std::string(name);
    }
    return "web";
}

} // namespace cellora
