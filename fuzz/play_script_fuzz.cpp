// Arbitrary bytes as the script of `cellora-pix play` over a small two-colour picture: every
// script ends in a final state line or a line-numbered error, never in a crash.
#include "cellora_pix/commands.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string &pictureFile()
{
    static const std::string path = [] {
        char name[] = "/tmp/cellora-play-fuzz-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0)
            std::abort();
        std::FILE *file = ::fdopen(fd, "w");
        std::fputs("PIX 1\nid fuzz-01\ntitle Fuzz\ncategory cute\npar 60\nsize 3 2\nframes 1\n"
                   "palette #FF0000 #00ff00\n\n01.\n110\n",
                   file);
        std::fclose(file);
        return std::string(name);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::istringstream script(std::string(reinterpret_cast<const char *>(data), size));
    std::ostringstream out;
    std::ostringstream err;
    const int status = cellora::pixtool::runPlay({pictureFile()}, script, out, err);
    if (status == 0 && out.str().find("state score=") == std::string::npos)
        std::abort();
    if (status == 2 && err.str().rfind("line ", 0) != 0)
        std::abort();
    if (status == 1)
        std::abort(); // the picture itself is good
    return 0;
}
