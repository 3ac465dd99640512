// Pictures for the painting-engine tests, built directly so the tests do not depend on the parser.
#pragma once

#include "pixfmt/picture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cellora::testing {

// Rows use the file's cell letters: "." empty, "0"-"9" and "a"-"z" palette indices.
// The palette gets `colours` distinct entries unless one is given.
inline std::shared_ptr<const PixPicture> makePicture(const std::vector<std::string> &rows, int colours = 2,
                                                     std::int64_t par = 60,
                                                     std::vector<std::string> palette = {})
{
    auto picture = std::make_shared<PixPicture>();
    picture->id = "test";
    picture->title = "Test";
    picture->par = par;
    if (palette.empty()) {
        static const char *hex = "0123456789abcdef";
        for (int i = 0; i < colours; ++i)
            palette.push_back(std::string("#") + hex[i % 16] + hex[i / 16] + "8040");
    }
    picture->palette = palette;
    PixFrame frame;
    frame.height = static_cast<int>(rows.size());
    frame.width = static_cast<int>(rows.front().size());
    for (const std::string &row : rows) {
        for (char c : row) {
            if (c == '.')
                frame.cells.push_back(kEmptyCell);
            else if (c >= '0' && c <= '9')
                frame.cells.push_back(static_cast<std::uint8_t>(c - '0'));
            else
                frame.cells.push_back(static_cast<std::uint8_t>(c - 'a' + 10));
        }
    }
    picture->frames.push_back(std::move(frame));
    return picture;
}

// A width x height picture in which every cell has colour 0.
inline std::shared_ptr<const PixPicture> makeFilledPicture(int width, int height, int colours = 1,
                                                           std::int64_t par = 60)
{
    return makePicture(std::vector<std::string>(static_cast<std::size_t>(height),
                                                std::string(static_cast<std::size_t>(width), '0')),
                       colours, par);
}

// The 3 x 2 demo picture of the file-format description.
inline std::shared_ptr<const PixPicture> makeDemoPicture()
{
    return makePicture({"01.", ".10"}, 2, 60, {"#FF0000", "#00ff00"});
}

} // namespace cellora::testing
