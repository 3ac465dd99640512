/*
 * Runs previousDayKey, validDayKey and todayKey against tables of dates given as "YYYY-MM-DD"
 * text. The cases sit where calendar arithmetic tends to slip: month and year ends, leap years,
 * clock changes and zones in which the local date differs from the UTC date. Since the zone is
 * state of the whole process, ScopedTimeZone sets it on construction and puts the former one back
 * on destruction, so it must outlive the calls it is meant to affect.
 */
#include "common/errors.h"
#include "state/day_key.h"
#include "state_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace cellora;

namespace {

// Switches the process's local time zone for one test.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char *zone)
    {
        // The old value is copied into a string at once, because the pointer from getenv may no
        // longer hold it after setenv.
        if (const char *old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        // The C library may go on using the former zone until tzset reads TZ again.
        tzset();
    }
    // A variable that was absent is removed, not set to empty text, because the two can select
    // different zones.
    ~ScopedTimeZone()
    {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_old;
};

TEST(DayKeyTest, PreviousDayCrossesMonthAndYearEnds)
{
    const std::pair<const char *, const char *> cases[] = {
        {"2026-03-07", "2026-03-06"},
        {"2024-03-01", "2024-02-29"},
        {"2026-03-01", "2026-02-28"},
        {"2100-03-01", "2100-02-28"},
        {"2000-03-01", "2000-02-29"},
        {"2026-01-01", "2025-12-31"},
        {"2026-05-01", "2026-04-30"},
        // Around the spring and autumn clock changes the local days are 23 and 25 hours long.
        {"2026-03-30", "2026-03-29"},
        {"2026-03-29", "2026-03-28"},
        {"2026-10-26", "2026-10-25"},
    };
    // A POSIX rule instead of a zone name, so no zone database is needed. It changes on the last
    // Sundays of March and October, which in 2026 are 29 March and 25 October.
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    for (const auto &[key, previous] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(previousDayKey(key), previous);
    }
    for (const char *bad : {"2026-02-30", "10000-01-01", "yesterday"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(test::thrownMessage<ArgumentError>([&] { previousDayKey(bad); }), "Invalid day key");
    }
}

TEST(DayKeyTest, ValidOnlyForExistingDatesInTheExactForm)
{
    const std::pair<const char *, bool> cases[] = {
        {"2026-03-07", true},  {"2024-02-29", true},   {"2025-02-29", false},    {"2100-02-29", false},
        {"2026-02-30", false}, {"2026-13-01", false},  {"2026-00-10", false},    {"2026-01-00", false},
        {"2026-04-31", false}, {"2026-3-07", false},   {"2026-03-7", false},     {"26-03-07", false},
        {"2026/03/07", false}, {" 2026-03-07", false}, {"2026-03-07\n", false},  {"", false},
        {"0999-12-31", false}, {"abcd-ef-gh", false},  {"2026-03-0\xd9", false},
    };
    for (const auto &[text, valid] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(validDayKey(text), valid);
    }
}

TEST(DayKeyTest, TodayIsTheLocalCalendarDate)
{
    using namespace std::chrono;
    // 2026-03-07 23:30 UTC, and one second before the year turns in UTC.
    const auto lateEvening = sys_days {2026y / March / 7} + 23h + 30min;
    const auto newYearsEve = sys_days {2025y / December / 31} + 23h + 59min + 59s + 999ms;
    const struct
    {
        const char *zone;
        system_clock::time_point at;
        const char *expected;
    } cases[] = {
        {"UTC0", lateEvening, "2026-03-07"},
        {"JST-9", lateEvening, "2026-03-08"}, // already the next morning east of UTC
        {"EST5", sys_days {2026y / March / 8} + 3h, "2026-03-07"}, // still the evening before
        {"UTC0", newYearsEve, "2025-12-31"},
        {"UTC0", newYearsEve + 1ms, "2026-01-01"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zone);
        ScopedTimeZone zone(c.zone);
        const auto key = todayKey(c.at);
        EXPECT_EQ(key, c.expected);
        EXPECT_TRUE(validDayKey(key));
    }
}

} // namespace
