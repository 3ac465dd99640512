// The growing state that the crash-consistency child saves, and its check: save number n holds
// a payload whose length and letters follow from n, so a torn or mixed file shows.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace cellora::test {

inline constexpr char kCrashSection[] = "crash";

inline std::string crashPayload(std::int64_t n)
{
    return std::string(static_cast<std::size_t>(64 + 16 * n), static_cast<char>('a' + n % 26));
}

inline nlohmann::ordered_json crashSection(std::int64_t n)
{
    return {{"n", n}, {"payload", crashPayload(n)}};
}

// The save number of a section, or nullopt when it is not a complete save.
inline std::optional<std::int64_t> crashNumber(const nlohmann::ordered_json &section)
{
    if (!section.is_object() || !section.contains("n") || !section["n"].is_number_integer()
        || !section.contains("payload") || !section["payload"].is_string())
        return std::nullopt;
    const auto n = section["n"].get<std::int64_t>();
    if (n < 1 || section["payload"].get<std::string>() != crashPayload(n))
        return std::nullopt;
    return n;
}

} // namespace cellora::test
