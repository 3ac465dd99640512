// What the reward screens share about the scope: a replay (counted, then the record reset for a
// fresh run), and the sprites holder when the scope has one.
#pragma once

#include "catalogue/catalogue.h"

#include <QObject>

#include <string>
#include <type_traits>
#include <vector>

namespace cellora {

class AppScope;
class SpritesProvider;

// A fresh run of a finished picture: counted as a replay, then its record reset while keeping
// its best results.
void startReplay(AppScope &scope, const Catalogue &catalogue, const std::string &id);

// The scope's "sprites" holder, read by property name; null without one.
SpritesProvider *spritesOf(const AppScope *scope);

// Makes `refresh` of `model` run whenever one of `holders` says it changed, in place of the
// connections in `watches` (made for the scope the model had before). No holders: none.
template<typename Model, typename... Holders>
void watchHolders([[maybe_unused]] Model *model, [[maybe_unused]] void (Model::*refresh)(),
                  std::vector<QMetaObject::Connection> &watches,
                  Holders *...holders)
{
    for (const QMetaObject::Connection &watch : watches)
        QObject::disconnect(watch);
    watches.clear();
    (watches.push_back(QObject::connect(holders, &Holders::changed, model, refresh)), ...);
}

} // namespace cellora
