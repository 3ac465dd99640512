/*
 * Reads the steady clock in whole milliseconds and sums a stopwatch's run time, adding each
 * finished stretch to the total on stop.
 */
#include "common/clock.h"

#include <chrono>

namespace cellora {

std::int64_t SteadyClock::nowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

SteadyClock &SteadyClock::instance()
{
    static SteadyClock clock;
    return clock;
}

void Stopwatch::start()
{
    // A second start must not move m_startedAt, or the time run since the first would be lost.
    if (m_running)
        return;
    m_running = true;
    m_startedAt = m_clock->nowMs();
}

void Stopwatch::stop()
{
    if (!m_running)
        return;
    m_accumulated += m_clock->nowMs() - m_startedAt;
    m_running = false;
}

std::int64_t Stopwatch::elapsedMs() const
{
    return m_accumulated + (m_running ? m_clock->nowMs() - m_startedAt : 0);
}

} // namespace cellora
