/*
 * Builds the parse error's what() text and keeps the bare message and line number beside it.
 */
#include "pixfmt/exception.h"

namespace cellora {

namespace {
std::string textForm(const std::string &message, int line)
{
    if (line >= 1)
        return "PixFormatException(line " + std::to_string(line) + "): " + message;
    return "PixFormatException: " + message;
}
} // namespace

// The base is initialized first, so textForm() reads `message` before it is moved.
PixFormatException::PixFormatException(std::string message, int line)
    : std::runtime_error(textForm(message, line)), m_message(std::move(message)), m_line(line)
{
}

std::string PixFormatException::toString() const
{
    return what();
}

} // namespace cellora
