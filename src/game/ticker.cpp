/*
 * Implements tickers whose frames are advanced by explicit calls. The caller owns each ticker,
 * while the source keeps plain pointers to them for handing out frames. Either side may be
 * destroyed first: a ticker removes itself from the source's list, and a dying source clears the
 * tickers' pointers back to it.
 */
#include "game/ticker.h"

#include <algorithm>

namespace cellora {

class ManualTickerSource::ManualTicker final : public Ticker
{
public:
    ManualTicker(ManualTickerSource *source, TickCallback callback)
        : m_source(source), m_callback(std::move(callback))
    {
    }
    ~ManualTicker() override
    {
        if (m_source)
            std::erase(m_source->m_tickers, this);
    }

    void start() override
    {
        m_active = true;
        // Starting again restarts the clock, even if the ticker is already active.
        m_elapsed = 0;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    void advance(double dt)
    {
        if (!m_active)
            return;
        // Time is added before the call, so the first frame after start() reports dt, not 0: steps
        // of 0.5 report 0.5, then 1.0.
        m_elapsed += dt;
        m_callback(m_elapsed);
    }

    void detach() { m_source = nullptr; }

private:
    ManualTickerSource *m_source;
    TickCallback m_callback;
    bool m_active = false;
    double m_elapsed = 0;
};

ManualTickerSource::~ManualTickerSource()
{
    for (ManualTicker *ticker : m_tickers)
        ticker->detach();
}

std::unique_ptr<Ticker> ManualTickerSource::createTicker(TickCallback callback)
{
    auto ticker = std::make_unique<ManualTicker>(this, std::move(callback));
    m_tickers.push_back(ticker.get());
    return ticker;
}

void ManualTickerSource::frame(double dtSeconds)
{
    // A callback may create or destroy tickers; only those alive before and after are advanced.
    const std::vector<ManualTicker *> snapshot = m_tickers;
    for (ManualTicker *ticker : snapshot) {
        if (std::find(m_tickers.begin(), m_tickers.end(), ticker) != m_tickers.end())
            ticker->advance(dtSeconds);
    }
}

int ManualTickerSource::runUntilIdle(double dtSeconds, int maxFrames)
{
    int frames = 0;
    // The frame limit ends the loop when a ticker never stops, so a result equal to maxFrames
    // doesn't prove that all are idle.
    while (frames < maxFrames && activeCount() > 0) {
        frame(dtSeconds);
        ++frames;
    }
    return frames;
}

int ManualTickerSource::activeCount() const
{
    return static_cast<int>(std::count_if(m_tickers.begin(), m_tickers.end(),
                                          [](const ManualTicker *t) { return t->isActive(); }));
}

} // namespace cellora
