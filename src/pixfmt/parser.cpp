#include "pixfmt/parser.h"

#include "pixfmt/exception.h"

namespace cellora {

// Placeholder until the parser lands.
PixPicture parsePix(std::string_view)
{
    throw PixFormatException("not implemented", 0);
}

} // namespace cellora
