// Feeds arbitrary bytes to the picture parser: it must either return a picture that keeps
// the model's promises or raise PixFormatException with a line inside the text, never crash.
#include "pixfmt/exception.h"
#include "pixfmt/parser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// The trap doesn't depend on NDEBUG, so the checks hold in release builds where assert would
// vanish.
void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Holds an accepted picture to its limits and to agreement between its parts: all frames share the
// first one's size, and each cell is empty or an index into the palette.
void checkPicture(const cellora::PixPicture &picture)
{
    require(!picture.id.empty() && !picture.title.empty());
    require(picture.palette.size() <= 36);
    require(!picture.frames.empty() && picture.frames.size() <= 240);
    const auto &first = picture.frames.front();
    require(first.width >= 1 && first.width <= 512 && first.height >= 1 && first.height <= 512);
    for (const auto &frame : picture.frames) {
        require(frame.width == first.width && frame.height == first.height);
        require(frame.cells.size()
                == static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height));
        for (std::uint8_t cell : frame.cells)
            require(cell == cellora::kEmptyCell || cell < picture.palette.size());
    }
    // A still picture may have any frame rate, but an animation needs at least 1.
    require(picture.frames.size() == 1 || picture.fps >= 1);
    const auto perColour = picture.cellsPerColour();
    require(perColour.size() == picture.palette.size());
    // The counts per colour must add up to the picture's own cell count, so the two can't disagree
    // about which cells are counted.
    int total = 0;
    for (int count : perColour)
        total += count;
    require(total == picture.cellCount());
    // The top byte is alpha, so every palette colour has to be fully opaque.
    for (std::size_t i = 0; i < picture.palette.size(); ++i)
        require((picture.argbAt(static_cast<int>(i)) >> 24) == 0xFF);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    try {
        checkPicture(cellora::parsePix(text));
    } catch (const cellora::PixFormatException &e) {
        // Text after the last newline counts as a line even when empty, so empty input has one
        // line and "a\n" has two.
        const auto lines = 1 + std::count(text.begin(), text.end(), '\n');
        require(e.line() >= 1 && e.line() <= lines);
        require(!e.message().empty());
    }
    return 0;
}
