#include "commands.h"

#include "game/fingerprint.h"
#include "pixfmt/exception.h"
#include "pixfmt/parser.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>

namespace cellora::pixtool {

namespace {

struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};

// Reads the whole file, or gives the system's reason (if any) why it cannot be read. A
// directory opens on some systems and fails only on reading, so read errors count too.
std::optional<std::string> readFile(const std::string &path, std::string &reason)
{
    errno = 0;
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        reason = errno != 0 ? std::strerror(errno) : "";
        return std::nullopt;
    }
    std::string bytes;
    char buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        bytes.append(buffer, got);
    if (std::ferror(file.get())) {
        reason = errno != 0 ? std::strerror(errno) : "";
        return std::nullopt;
    }
    return bytes;
}

} // namespace

int runCheck(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    if (args.empty()) {
        err << "usage: cellora-pix check FILE...\n";
        return 2;
    }
    bool anyFailed = false;
    for (const std::string &path : args) {
        std::string reason;
        const std::optional<std::string> bytes = readFile(path, reason);
        if (!bytes) {
            out << path << ": cannot read file" << (reason.empty() ? "" : " (" + reason + ")") << "\n";
            anyFailed = true;
            continue;
        }
        try {
            const PixPicture picture = parsePix(*bytes);
            out << path << ": ok id=" << picture.id << " size=" << picture.width() << "x" << picture.height()
                << " frames=" << picture.frames.size() << " colours=" << picture.palette.size()
                << " cells=" << picture.cellCount() << " fingerprint=" << pictureFingerprint(picture) << "\n";
        } catch (const PixFormatException &e) {
            out << path << ": " << e.toString() << "\n";
            anyFailed = true;
        }
    }
    return anyFailed ? 1 : 0;
}

} // namespace cellora::pixtool
