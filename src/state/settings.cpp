/*
 * Converts settings to and from their JSON section. Reading starts from the defaults and replaces
 * them member by member, so one unusable value costs only that preference.
 */
#include "state/settings.h"

namespace cellora {

// With both flags true, copyWith(false, nullopt) gives sparkle false and numbers still true.
Settings Settings::copyWith(std::optional<bool> newSparkle, std::optional<bool> newNumbers) const
{
    Settings out = *this;
    out.sparkle = newSparkle.value_or(sparkle);
    out.numbers = newNumbers.value_or(numbers);
    return out;
}

Settings settingsFromSection(const nlohmann::ordered_json *section)
{
    Settings settings;
    if (section == nullptr || !section->is_object())
        return settings;
    if (const auto it = section->find("sparkle"); it != section->end() && it->is_boolean())
        settings.sparkle = it->get<bool>();
    if (const auto it = section->find("numbers"); it != section->end() && it->is_boolean())
        settings.numbers = it->get<bool>();
    if (const auto it = section->find("language"); it != section->end() && it->is_string())
        settings.language = it->get<std::string>();
    return settings;
}

nlohmann::ordered_json toJson(const Settings &settings)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["sparkle"] = settings.sparkle;
    out["numbers"] = settings.numbers;
    // No language is written as null, which fails the is_string test on reading and so comes back
    // as none.
    out["language"] = settings.language ? nlohmann::ordered_json(*settings.language) : nullptr;
    return out;
}

} // namespace cellora
