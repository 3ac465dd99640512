// The toolkit's timers and frame tickers behind the pure core's timer and ticker interfaces.
#pragma once

#include "common/timer.h"
#include "game/ticker.h"

namespace cellora {

// One-shot timers on the interface thread's event loop.
class QtTimerSource final : public TimerSource
{
public:
    std::unique_ptr<OneShotTimer> startTimer(int delayMs, std::function<void()> callback) override;
    static QtTimerSource &instance();
};

// Tickers that fire about once per displayed frame (every 16 ms) on the interface thread.
class QtTickerSource final : public TickerSource
{
public:
    std::unique_ptr<Ticker> createTicker(TickCallback callback) override;
    static QtTickerSource &instance();
};

} // namespace cellora
