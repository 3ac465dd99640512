// The check of storage keys: relative paths that can only name files inside the data directory.
#pragma once

#include <string_view>

namespace cellora {

// Returns normally for a safe key; throws FormatError "Unsafe storage key" for an empty key, a
// leading "/", a backslash, an empty, "." or ".." segment, or any character outside
// letters, digits, "_", ".", "/" and "-".
void validateStorageKey(std::string_view key);

} // namespace cellora
