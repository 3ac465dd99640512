// Identifiers of painting runs, so that a finish is recorded once per run.
#pragma once

#include <string>

namespace cellora {

// The current time in microseconds since the Unix epoch, "-", and a counter that grows by one
// for every identifier made while the program runs.
std::string newRunId();

} // namespace cellora
