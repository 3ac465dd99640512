/*
 * Reads a whole file through C stdio in 64 KiB blocks, with a unique_ptr closing the handle on
 * each return path.
 */
#include "read_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace cellora::pixtool {

namespace {
struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};
} // namespace

std::optional<std::string> readFile(const std::string &path, std::string &reason)
{
    // Cleared first, so that an older error is not reported as the reason.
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
    // fread gives 0 both at the end and on an error; ferror tells them apart.
    if (std::ferror(file.get())) {
        reason = errno != 0 ? std::strerror(errno) : "";
        return std::nullopt;
    }
    return bytes;
}

} // namespace cellora::pixtool
