#include "game/bucket_fill.h"

#include <algorithm>
#include <stdexcept>

namespace cellora {

std::size_t fillRegion(FillGrid grid, int start, std::span<int> order, std::span<float> centres)
{
    const auto w = static_cast<std::size_t>(std::max(grid.width, 0));
    const auto h = static_cast<std::size_t>(std::max(grid.height, 0));
    if (w == 0 || h == 0 || grid.target.size() != w * h || grid.painted.size() != w * h)
        throw std::invalid_argument("Fill grid size does not match its cells");
    if (start < 0 || static_cast<std::size_t>(start) >= w * h)
        throw std::out_of_range("Fill starts outside the grid");

    const std::uint8_t *const target = grid.target.data();
    std::uint8_t *const painted = grid.painted.data();
    if (painted[start])
        return 0;
    const std::uint8_t colour = target[start];
    const std::size_t room = std::min(order.size(), centres.size() / 2);

    // Every cell the walk has taken is marked painted, so the marks are also its visited set.
    // A taken cell is listed, on the stack or in hand: while the taken cells fit the lists, the
    // listed ones (from the front of `order`) and the stacked ones (from its back) never meet.
    std::size_t taken = 0;
    const auto take = [&](std::size_t k) -> bool {
        if (target[k] != colour || painted[k])
            return false;
        if (++taken > room)
            throw std::length_error("Fill region does not fit its lists");
        painted[k] = 1;
        return true;
    };
    int *const stackEnd = order.data() + order.size();
    int *top = stackEnd;
    const auto push = [&](std::size_t k) { *--top = static_cast<int>(k); };

    // A popped cell's row and column. In double, with half a cell added, the quotient stays
    // clear of rounding for any grid that fits in memory.
    const double inverseWidth = 1.0 / static_cast<double>(w);
    auto j = static_cast<std::size_t>(start);
    std::size_t y = 0;
    std::size_t x = 0;
    const auto place = [&] {
        y = static_cast<std::size_t>((static_cast<double>(j) + 0.5) * inverseWidth);
        x = j - y * w;
    };
    place();
    take(j);

    std::size_t listed = 0;
    const auto list = [&] {
        order[listed] = static_cast<int>(j);
        centres[2 * listed] = static_cast<float>(x) + 0.5f;
        centres[2 * listed + 1] = static_cast<float>(y) + 0.5f;
        ++listed;
    };
    const auto takeLeft = [&] { return x > 0 && take(j - 1); };
    const auto takeRight = [&] { return x + 1 < w && take(j + 1); };
    const auto takeUp = [&] { return y > 0 && take(j - w); };
    const auto takeDown = [&] { return y + 1 < h && take(j + w); };

    // The neighbours of the cell in hand are pushed left, right, up, down, and the last one
    // pushed would be popped straight away, so the walk steps onto it instead. The cell a step
    // comes from is listed, so it is not asked again.
    list();
    bool left = takeLeft();
    bool right = takeRight();
    bool up = takeUp();
    bool down = takeDown();
    for (;;) {
        if (down) {
            if (left)
                push(j - 1);
            if (right)
                push(j + 1);
            if (up)
                push(j - w);
            ++y;
            j += w;
            list();
            left = takeLeft();
            right = takeRight();
            up = false;
            down = takeDown();
        } else if (up) {
            if (left)
                push(j - 1);
            if (right)
                push(j + 1);
            --y;
            j -= w;
            list();
            left = takeLeft();
            right = takeRight();
            up = takeUp();
        } else if (right) {
            if (left)
                push(j - 1);
            ++x;
            ++j;
            list();
            left = false;
            right = takeRight();
            up = takeUp();
            down = takeDown();
        } else if (left) {
            --x;
            --j;
            list();
            left = takeLeft();
            up = takeUp();
            down = takeDown();
        } else {
            if (top == stackEnd)
                break;
            j = static_cast<std::size_t>(*top++);
            place();
            list();
            left = takeLeft();
            right = takeRight();
            up = takeUp();
            down = takeDown();
        }
    }
    return listed;
}

} // namespace cellora
