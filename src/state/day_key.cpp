/*
 * Converts between day key text and calendar dates. parseDayKey holds the rules for a valid key,
 * and validDayKey and previousDayKey both rely on it; the keys returned here are built by
 * formatDayKey. Today's key depends on the local time zone, while stepping back a day does not.
 */
#include "state/day_key.h"

#include "common/errors.h"

#include <cstdio>
#include <ctime>
#include <optional>

namespace cellora {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Does no checking of its own: the range must lie inside the text and hold digits, which
// parseDayKey establishes first.
int digits(std::string_view text, std::size_t from, std::size_t count)
{
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

} // namespace

std::optional<std::chrono::year_month_day> parseDayKey(std::string_view text)
{
    // The length is tested first because the fixed positions read below exist only in a text of
    // ten characters.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!isDigit(text[i]))
            return std::nullopt;
    }
    // The chrono types can hold a month 13 or a day 0 without complaint; ok() is what rejects
    // them, leap years included.
    const std::chrono::year_month_day date {std::chrono::year {digits(text, 0, 4)},
                                            std::chrono::month {unsigned(digits(text, 5, 2))},
                                            std::chrono::day {unsigned(digits(text, 8, 2))}};
    if (!date.ok())
        return std::nullopt;
    // A year below 1000 formats with fewer digits, so its key would not read back the same.
    if (int(date.year()) < 1000)
        return std::nullopt;
    return date;
}

std::string formatDayKey(std::chrono::year_month_day date)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d-%02u-%02u", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()));
    return buffer;
}

std::string todayKey()
{
    return todayKey(std::chrono::system_clock::now());
}

std::string todayKey(std::chrono::system_clock::time_point now)
{
    const std::time_t seconds
        = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(now));
    std::tm local {};
    localtime_r(&seconds, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 become 2026 and month 3.
    return formatDayKey(std::chrono::year_month_day {std::chrono::year {local.tm_year + 1900},
                                                     std::chrono::month {unsigned(local.tm_mon + 1)},
                                                     std::chrono::day {unsigned(local.tm_mday)}});
}

std::string previousDayKey(const std::string &key)
{
    const auto date = parseDayKey(key);
    if (!date)
        throw ArgumentError("Invalid day key");
    // Pure calendar arithmetic: a local date has no clock time, so daylight saving cannot
    // make a day vanish or repeat here.
    return formatDayKey(std::chrono::year_month_day {std::chrono::sys_days {*date} - std::chrono::days {1}});
}

bool validDayKey(std::string_view text)
{
    return parseDayKey(text).has_value();
}

} // namespace cellora
