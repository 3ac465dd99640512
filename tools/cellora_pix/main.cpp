#include "commands.h"

#include <iostream>

namespace {
void usage(std::ostream &out)
{
    out << "usage: cellora-pix check FILE...\n"
           "       cellora-pix play FILE < script\n";
}
} // namespace

int main(int argc, char **argv)
{
    std::ios::sync_with_stdio(false);
    if (argc < 2) {
        usage(std::cerr);
        return 2;
    }
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "check")
        return cellora::pixtool::runCheck(args, std::cout, std::cerr);
    if (command == "play")
        return cellora::pixtool::runPlay(args, std::cin, std::cout, std::cerr);
    if (command == "--help" || command == "-h") {
        usage(std::cout);
        return 0;
    }
    std::cerr << "cellora-pix: unknown command \"" << command << "\"\n";
    usage(std::cerr);
    return 2;
}
