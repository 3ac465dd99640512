// Haptics that count what was played, for the canvas tests.
#pragma once

#include "common/haptics.h"

namespace cellora::testing {

class RecordingHaptics final : public Haptics
{
public:
    void selectionClick() override { ++selection; }
    void lightImpact() override { ++light; }
    void mediumImpact() override { ++medium; }
    void heavyImpact() override { ++heavy; }

    int selection = 0;
    int light = 0;
    int medium = 0;
    int heavy = 0;
};

} // namespace cellora::testing
