// A particle burster that records each burst, for the palette tests.
#pragma once

#include "canvas/particle_burst.h"

#include <vector>

namespace cellora::testing {

class RecordingBurster final : public ParticleBurster
{
public:
    struct Burst
    {
        PointF point;
        std::uint32_t argb;
        int count;
        double speed;
    };

    void burst(PointF point, std::uint32_t argb, int count, double speed, double, double) override
    {
        bursts.push_back({point, argb, count, speed});
    }

    std::vector<Burst> bursts;
};

} // namespace cellora::testing
