// Time for the pure core comes only through these interfaces, so rules are testable step by step.
#pragma once

#include <cstdint>

namespace cellora {

// A monotonic millisecond clock.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual std::int64_t nowMs() const = 0;
};

// The process's steady clock.
class SteadyClock final : public Clock
{
public:
    std::int64_t nowMs() const override;
    static SteadyClock &instance();
};

// A clock that tests move by hand.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(std::int64_t startMs = 0) : m_now(startMs) { }
    std::int64_t nowMs() const override { return m_now; }
    void set(std::int64_t ms) { m_now = ms; }
    void advance(std::int64_t ms) { m_now += ms; }

private:
    std::int64_t m_now;
};

// A stopwatch over a Clock: start, stop and read the accumulated milliseconds.
class Stopwatch
{
public:
    explicit Stopwatch(const Clock &clock) : m_clock(&clock) { }
    void start();
    void stop();
    bool isRunning() const { return m_running; }
    std::int64_t elapsedMs() const;

private:
    const Clock *m_clock;
    bool m_running = false;
    std::int64_t m_startedAt = 0;
    std::int64_t m_accumulated = 0;
};

} // namespace cellora
