#include "state/current_day.h"

#include "state/day_key.h"

#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <limits>

namespace cellora {

namespace {

constexpr qint64 kAfterMidnightMs = 50;

} // namespace

CurrentDay::CurrentDay(QObject *parent) : CurrentDay([] { return QDateTime::currentDateTime(); }, parent) { }

CurrentDay::CurrentDay(TimeSource now, QObject *parent) : QObject(parent), m_now(std::move(now))
{
    // A coarse timer may fire up to 5% early, an hour before midnight on a day-long wait.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CurrentDay::refresh);
    const QDateTime start = m_now();
    m_key = keyOf(start);
    schedule(start);
}

std::string CurrentDay::keyOf(const QDateTime &moment)
{
    const QDate date = moment.date();
    return formatDayKey(std::chrono::year_month_day(std::chrono::year(date.year()),
                                                    std::chrono::month(static_cast<unsigned>(date.month())),
                                                    std::chrono::day(static_cast<unsigned>(date.day()))));
}

void CurrentDay::refresh()
{
    const QDateTime now = m_now();
    std::string key = keyOf(now);
    schedule(now);
    if (key != m_key) {
        m_key = std::move(key);
        Q_EMIT changed();
    }
}

qint64 CurrentDay::msUntilNextDay(const QDateTime &now)
{
    const QDate tomorrow = now.date().addDays(1);
    // The first moment of tomorrow: midnight, or the first valid time after it when a clock
    // change skips midnight in this zone.
    QDateTime start = now;
    start.setDate(tomorrow);
    start.setTime(QTime(0, 0));
    for (int minutes = 15; (!start.isValid() || start.date() != tomorrow) && minutes <= 24 * 60;
         minutes += 15) {
        start = now;
        start.setDate(tomorrow);
        start.setTime(QTime(0, 0).addSecs(minutes * 60));
    }
    const qint64 untilStart = std::max<qint64>(0, now.msecsTo(start));
    return untilStart + kAfterMidnightMs;
}

void CurrentDay::schedule(const QDateTime &now)
{
    m_timer.stop();
    m_timer.start(static_cast<int>(std::min<qint64>(msUntilNextDay(now), std::numeric_limits<int>::max())));
}

} // namespace cellora
