// What the reward screens share about the scope: a replay (counted, then the record reset for a
// fresh run), and the sprites holder when the scope has one.
#pragma once

#include "catalogue/catalogue.h"

#include <string>

namespace cellora {

class AppScope;
class SpritesProvider;

// A fresh run of a finished picture: counted as a replay, then its record reset while keeping
// its best results.
void startReplay(AppScope &scope, const Catalogue &catalogue, const std::string &id);

// The scope's "sprites" holder, read by property name; null without one.
SpritesProvider *spritesOf(const AppScope *scope);

} // namespace cellora
