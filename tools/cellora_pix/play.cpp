#include "commands.h"

#include <ostream>

namespace cellora::pixtool {

int runPlay(const std::vector<std::string> &, std::istream &, std::ostream &, std::ostream &err)
{
    err << "play: not built yet\n";
    return 2;
}

} // namespace cellora::pixtool
