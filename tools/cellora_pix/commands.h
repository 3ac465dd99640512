// The commands of cellora-pix. Each takes the arguments after its name and returns the exit status.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cellora::pixtool {

// check FILE...: validates pictures; exit 1 when any failed.
int runCheck(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);
// play FILE: plays a scripted run read from `in`; exit 2 on a malformed command line.
int runPlay(const std::vector<std::string> &args, std::istream &in, std::ostream &out, std::ostream &err);

} // namespace cellora::pixtool
