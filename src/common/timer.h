// One-shot timers for the pure core, so that delays (such as the gesture layer's stroke delay)
// are driven by the toolkit in the game and by hand in the tests.
#pragma once

#include "common/clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace cellora {

// A pending callback. Destroying the handle cancels it.
class OneShotTimer
{
public:
    virtual ~OneShotTimer() = default;
    virtual bool isPending() const = 0;
};

class TimerSource
{
public:
    virtual ~TimerSource() = default;
    // Calls callback once, delayMs from now, unless the returned handle is destroyed first.
    virtual std::unique_ptr<OneShotTimer> startTimer(int delayMs, std::function<void()> callback) = 0;
};

// Timers on a ManualClock: advancing the clock fires the timers that fall due, in due order.
class ManualTimerSource final : public TimerSource
{
public:
    explicit ManualTimerSource(ManualClock &clock) : m_clock(clock) { }
    ~ManualTimerSource() override;
    ManualTimerSource(const ManualTimerSource &) = delete;
    ManualTimerSource &operator=(const ManualTimerSource &) = delete;

    std::unique_ptr<OneShotTimer> startTimer(int delayMs, std::function<void()> callback) override;

    // Moves the clock forward by ms, firing due timers at their own due times on the way.
    void advance(std::int64_t ms);
    int pendingCount() const;

private:
    class ManualTimer;
    friend class ManualTimer;
    ManualClock &m_clock;
    std::vector<ManualTimer *> m_timers;
    std::uint64_t m_sequence = 0;
};

} // namespace cellora
