// The one effect the palette bar starts: a burst of particles at a window point. The effects
// controller of the run provides it.
#pragma once

#include "game/geometry.h"

#include <cstdint>

namespace cellora {

class ParticleBurster
{
public:
    virtual ~ParticleBurster() = default;
    // count particles leaving point (window coordinates) at about speed logical pixels per second.
    virtual void burst(PointF point, std::uint32_t argb, int count, double speed, double gravity = 0,
                       double life = 0.7)
        = 0;
};

} // namespace cellora
