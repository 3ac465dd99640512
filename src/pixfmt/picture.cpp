/*
 * Both counts read only the first frame and call front(), so frames must not be empty.
 */
#include "pixfmt/picture.h"

namespace cellora {

int PixPicture::cellCount() const
{
    int count = 0;
    for (std::uint8_t cell : frames.front().cells)
        count += cell != kEmptyCell;
    return count;
}

// Index i counts the cells of palette entry i. With three entries, cells 0, 2, 2 and 255 give {1,
// 0, 2}; 255 fails the size test and is skipped.
std::vector<int> PixPicture::cellsPerColour() const
{
    std::vector<int> counts(palette.size(), 0);
    for (std::uint8_t cell : frames.front().cells) {
        if (cell < counts.size())
            ++counts[cell];
    }
    return counts;
}

std::uint32_t PixPicture::argbAt(int index) const
{
    // Entries are checked as "#" + six hex digits by the parser.
    const std::string &entry = palette.at(static_cast<std::size_t>(index));
    return 0xFF000000u | static_cast<std::uint32_t>(std::stoul(entry.substr(1), nullptr, 16));
}

} // namespace cellora
