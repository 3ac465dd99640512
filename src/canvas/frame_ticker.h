// Per-frame tickers for the interface: driven by Qt's animation timer, which a Qt Quick window
// steps once per displayed frame.
#pragma once

#include "game/ticker.h"

namespace cellora {

class FrameTickerSource final : public TickerSource
{
public:
    std::unique_ptr<Ticker> createTicker(TickCallback callback) override;
};

} // namespace cellora
