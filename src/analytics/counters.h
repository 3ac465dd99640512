// Aggregate, anonymous gameplay counts, held in memory. Inert unless consent is on.
#pragma once

#include <cstdint>

namespace cellora {

enum class CountControl { none, move, help, back, save, draw, erase, fill, colour, brush };

// NOTE: the painting engine relies on a default-constructed GameplayCounters being a valid,
// inert instance (consent off) and on these calls: action(control), input(gesture),
// progress(), complete(). The rest of the interface is built around them.
class GameplayCounters
{
public:
    GameplayCounters();
    ~GameplayCounters();
    GameplayCounters(const GameplayCounters &) = delete;
    GameplayCounters &operator=(const GameplayCounters &) = delete;

    void action(CountControl control);
    void input(bool gesture = true);
    void progress();
    void complete();
};

} // namespace cellora
