// The one error of the picture parser: a message and the line it refers to.
#pragma once

#include <stdexcept>
#include <string>

namespace cellora {

class PixFormatException : public std::runtime_error
{
public:
    PixFormatException(std::string message, int line);

    const std::string &message() const { return m_message; }
    int line() const { return m_line; }
    // "PixFormatException(line N): message", or "PixFormatException: message" without a line.
    std::string toString() const;

private:
    std::string m_message;
    int m_line;
};

} // namespace cellora
