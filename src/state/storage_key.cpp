#include "state/storage_key.h"

#include "common/errors.h"

namespace cellora {

namespace {

bool allowedCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'
        || c == '/' || c == '-';
}

} // namespace

void validateStorageKey(std::string_view key)
{
    const auto refuse = [] { throw FormatError("Unsafe storage key"); };
    if (key.empty())
        refuse();
    for (const char c : key) {
        if (!allowedCharacter(c))
            refuse();
    }
    // Splitting on "/" also catches a leading slash (empty first segment), a trailing slash and
    // doubled slashes (empty segments).
    std::size_t start = 0;
    while (true) {
        const std::size_t end = key.find('/', start);
        const std::string_view segment = key.substr(start, end == std::string_view::npos ? end : end - start);
        if (segment.empty() || segment == "." || segment == "..")
            refuse();
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
}

} // namespace cellora
