// Calendar day keys ("2026-03-07") in the device's local time, for streaks and the daily picture.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace cellora {

// The local calendar date of the current moment.
std::string todayKey();
// The local calendar date of `now`.
std::string todayKey(std::chrono::system_clock::time_point now);

// The calendar day before `key`. Throws ArgumentError "Invalid day key" unless validDayKey(key).
std::string previousDayKey(const std::string &key);

// Four-digit year, two-digit month and day, and a date that exists (no 2025-02-29, no month 13).
bool validDayKey(std::string_view text);

// The calendar date of a valid day key; nullopt otherwise.
std::optional<std::chrono::year_month_day> parseDayKey(std::string_view text);

// The key of a calendar date: the year in plain decimal digits, month and day in two digits.
std::string formatDayKey(std::chrono::year_month_day date);

} // namespace cellora
