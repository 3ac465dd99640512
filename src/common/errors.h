// The error kinds of the game. Messages are fixed English diagnostics, never shown to the player.
#pragma once

#include <stdexcept>
#include <string>

namespace cellora {

// A malformed file, record or download.
class FormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Something that should exist does not ("No application data directory").
class StateError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A caller's mistake ("Only complete pictures can be recorded").
class ArgumentError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace cellora
