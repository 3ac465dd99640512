// Haptic feedback: one interface for every screen. The desktop has none, so its answer is to do
// nothing; tests count the calls.
#pragma once

namespace cellora {

class Haptics
{
public:
    virtual ~Haptics() = default;
    virtual void selectionClick() { }
    virtual void lightImpact() { }
    virtual void mediumImpact() { }
    virtual void heavyImpact() { }
};

} // namespace cellora
