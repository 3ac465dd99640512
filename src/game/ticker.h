// Per-frame tickers for animations, supplied by whoever shows the animation (a screen, or a test).
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace cellora {

// Calls its callback once per displayed frame while active, with the seconds since start().
class Ticker
{
public:
    virtual ~Ticker() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

using TickCallback = std::function<void(double elapsedSeconds)>;

class TickerSource
{
public:
    virtual ~TickerSource() = default;
    // The ticker is created stopped.
    virtual std::unique_ptr<Ticker> createTicker(TickCallback callback) = 0;
};

// A source whose frames are advanced by hand, for tests and headless tools.
class ManualTickerSource final : public TickerSource
{
public:
    ManualTickerSource() = default;
    ~ManualTickerSource() override;
    ManualTickerSource(const ManualTickerSource &) = delete;
    ManualTickerSource &operator=(const ManualTickerSource &) = delete;

    std::unique_ptr<Ticker> createTicker(TickCallback callback) override;

    // One frame, dtSeconds after the previous one, for every active ticker.
    void frame(double dtSeconds);
    // Frames until no ticker is active or maxFrames have passed; returns the frames run.
    int runUntilIdle(double dtSeconds, int maxFrames = 10'000);
    int activeCount() const;
    int liveCount() const { return static_cast<int>(m_tickers.size()); }

private:
    class ManualTicker;
    friend class ManualTicker;
    std::vector<ManualTicker *> m_tickers;
};

} // namespace cellora
