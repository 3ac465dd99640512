// The player's preferences (sparkle effects, colour numbers, interface language) and their
// "settings" section in the state file.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace cellora {

struct Settings
{
    bool sparkle = true;
    bool numbers = true;
    std::optional<std::string> language; // none: follow the device's languages

    // Either may be given; the language is always kept (set it on a copy, so it can be cleared).
    Settings copyWith(std::optional<bool> newSparkle, std::optional<bool> newNumbers) const;

    bool operator==(const Settings &) const = default;
};

// Lenient on purpose: the file was checked when opened. Absent or non-boolean flags read as
// true, a non-string language as none; nullptr (no section) gives the defaults.
Settings settingsFromSection(const nlohmann::ordered_json *section);

// Always all three members, in the order sparkle, numbers, language.
nlohmann::ordered_json toJson(const Settings &settings);

} // namespace cellora
