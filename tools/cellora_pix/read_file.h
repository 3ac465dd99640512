// Reading a picture file whole, with the system's reason when it cannot be read.
#pragma once

#include <optional>
#include <string>

namespace cellora::pixtool {

// The file's bytes, or nothing with the system's reason (possibly empty) in `reason`. A
// directory opens on some systems and fails only on reading, so read errors count too.
std::optional<std::string> readFile(const std::string &path, std::string &reason);

} // namespace cellora::pixtool
