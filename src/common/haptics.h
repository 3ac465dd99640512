// The platform's haptic feedback. Every caller goes through this interface; on desktop it does
// nothing, and tests record the calls.
#pragma once

namespace cellora {

class Haptics
{
public:
    virtual ~Haptics() = default;
    virtual void selectionClick() = 0;
    virtual void lightImpact() = 0;
    virtual void mediumImpact() = 0;
    virtual void heavyImpact() = 0;

    // The desktop's haptics: silent.
    static Haptics &none();
};

class NoHaptics final : public Haptics
{
public:
    void selectionClick() override { }
    void lightImpact() override { }
    void mediumImpact() override { }
    void heavyImpact() override { }
};

inline Haptics &Haptics::none()
{
    static NoHaptics haptics;
    return haptics;
}

} // namespace cellora
