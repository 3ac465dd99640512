// The platform's haptic feedback. Every caller goes through this interface; on desktop it does
// nothing, and tests record the calls.
#pragma once

namespace cellora {

// The base class is the desktop's: every call does nothing. Platforms and tests override.
class Haptics
{
public:
    virtual ~Haptics() = default;
    virtual void selectionClick() { }
    virtual void lightImpact() { }
    virtual void mediumImpact() { }
    virtual void heavyImpact() { }

    // The desktop's haptics: silent.
    static Haptics &none();
};

inline Haptics &Haptics::none()
{
    static Haptics haptics;
    return haptics;
}

} // namespace cellora
