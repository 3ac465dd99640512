// The bucket's flood fill: the region of one colour around a cell, in the order of a depth-first
// walk. Its cost grows with the region it takes, not with the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace cellora {

// A picture's cells: the colour each must get and whether it is painted (1) or not (0), both
// width x height bytes in reading order.
struct FillGrid
{
    std::span<const std::uint8_t> target;
    std::span<std::uint8_t> painted;
    int width = 0;
    int height = 0;
};

// Takes the unpainted cells of start's colour that 4-neighbours join to start, marks them
// painted, and lists them in `order` (cell indices) and `centres` (x + 0.5, y + 0.5 pairs), in
// the order of a stack walk: start is pushed and marked; then the last pushed cell is popped and
// listed, and its left, right, upper and lower neighbours, in that order, are marked and pushed
// where they are unpainted cells of the colour. Returns the number of cells taken: 0 when start
// is painted. Allocates nothing: the walk keeps its stack at the back of `order`, so entries
// past the listed ones are left with no meaning, and `centres` past the listed pairs is left as
// it was.
//
// `order` must have room for every cell taken and `centres` for twice that (the unpainted cells
// of the colour are always enough); a fill that does not fit throws std::length_error before it
// writes past either, leaving the cells it took so far painted. Throws std::out_of_range when
// start is not a cell of the grid, std::invalid_argument when the grid's sizes do not agree.
std::size_t fillRegion(FillGrid grid, int start, std::span<int> order, std::span<float> centres);

} // namespace cellora
