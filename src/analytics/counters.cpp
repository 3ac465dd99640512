#include "analytics/counters.h"

namespace cellora {
// Placeholder until the counters land.
GameplayCounters::GameplayCounters() = default;
GameplayCounters::~GameplayCounters() = default;
void GameplayCounters::action(CountControl) {}
void GameplayCounters::input(bool) {}
void GameplayCounters::progress() {}
void GameplayCounters::complete() {}
} // namespace cellora
