/*
 * Runs one-shot timers on a hand-moved clock. The caller owns each timer through its handle, while
 * the source keeps plain pointers to them; whichever dies first unlinks itself from the other.
 * advance steps the clock from one due time to the next: with timers due at 10 and 30, advance(20)
 * from 0 fires the first at 10 and ends at 20.
 */
#include "common/timer.h"

#include <algorithm>

namespace cellora {

class ManualTimerSource::ManualTimer final : public OneShotTimer
{
public:
    ManualTimer(ManualTimerSource *source, std::int64_t dueMs, std::uint64_t sequence,
                std::function<void()> callback)
        : m_source(source), m_dueMs(dueMs), m_sequence(sequence), m_callback(std::move(callback))
    {
    }
    ~ManualTimer() override
    {
        if (m_source)
            std::erase(m_source->m_timers, this);
    }
    bool isPending() const override { return m_pending; }

    ManualTimerSource *m_source;
    std::int64_t m_dueMs;
    std::uint64_t m_sequence;
    std::function<void()> m_callback;
    bool m_pending = true;
};

ManualTimerSource::~ManualTimerSource()
{
    // Handles may outlive the source; without this their destructors would reach into a dead list.
    for (ManualTimer *timer : m_timers)
        timer->m_source = nullptr;
}

std::unique_ptr<OneShotTimer> ManualTimerSource::startTimer(int delayMs, std::function<void()> callback)
{
    auto timer = std::make_unique<ManualTimer>(this, m_clock.nowMs() + std::max(delayMs, 0), m_sequence++,
                                               std::move(callback));
    m_timers.push_back(timer.get());
    return timer;
}

void ManualTimerSource::advance(std::int64_t ms)
{
    const std::int64_t end = m_clock.nowMs() + std::max<std::int64_t>(ms, 0);
    for (;;) {
        // A callback may start or cancel timers, so the earliest due one is looked up each time.
        ManualTimer *next = nullptr;
        for (ManualTimer *timer : m_timers) {
            // Equal due times fire in the order they were started, by sequence number.
            if (timer->m_pending && timer->m_dueMs <= end
                && (!next || timer->m_dueMs < next->m_dueMs
                    || (timer->m_dueMs == next->m_dueMs && timer->m_sequence < next->m_sequence)))
                next = timer;
        }
        if (!next)
            break;
        // The clock may already be past the due time; it must not run backwards.
        m_clock.set(std::max(m_clock.nowMs(), next->m_dueMs));
        // Cleared before the call, so the timer cannot be picked again.
        next->m_pending = false;
        // The handle may be destroyed by its own callback; keep the function alive meanwhile.
        const std::function<void()> callback = next->m_callback;
        callback();
    }
    m_clock.set(end);
}

int ManualTimerSource::pendingCount() const
{
    return static_cast<int>(
        std::count_if(m_timers.begin(), m_timers.end(), [](const ManualTimer *t) { return t->m_pending; }));
}

} // namespace cellora
