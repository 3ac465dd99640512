#include "commands.h"

#include <ostream>

namespace cellora::pixtool {

int runCheck(const std::vector<std::string> &, std::ostream &, std::ostream &err)
{
    err << "check: not built yet\n";
    return 2;
}

} // namespace cellora::pixtool
