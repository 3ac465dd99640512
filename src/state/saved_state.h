// The check of every saved section, run when the state file is opened: any failure makes the
// file count as damaged.
#pragma once

#include <nlohmann/json.hpp>

namespace cellora {

// `sections`: an object from section name to section. Throws FormatError with the first failure.
void validateSavedState(const nlohmann::ordered_json &sections);

} // namespace cellora
