// The bucket fill's order, worked out the plainest way: a stack walk with a visited mask, one
// neighbour at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cellora::testing {

// Returns the cells joined to start through edges that share its colour and are unpainted. The
// start must lie inside the grid, and w must be its row length.
inline std::vector<int> referenceFill(const std::vector<std::uint8_t> &target,
                                      const std::vector<std::uint8_t> &painted, int w, int h, int start)
{
    const int colour = target[static_cast<std::size_t>(start)];
    std::vector<bool> visited(target.size());
    std::vector<int> stack {start};
    visited[static_cast<std::size_t>(start)] = true;
    std::vector<int> order;
    while (!stack.empty()) {
        const int j = stack.back();
        stack.pop_back();
        // Filtering happens here, after the pop, so a painted start gives an empty list.
        if (target[static_cast<std::size_t>(j)] != colour || painted[static_cast<std::size_t>(j)])
            continue;
        order.push_back(j);
        const int x = j % w;
        const int y = j / w;
        std::vector<int> neighbours;
        if (x > 0)
            neighbours.push_back(j - 1);
        if (x < w - 1)
            neighbours.push_back(j + 1);
        if (y > 0)
            neighbours.push_back(j - w);
        if (y < h - 1)
            neighbours.push_back(j + w);
        for (int n : neighbours) {
            if (!visited[static_cast<std::size_t>(n)]) {
                // Marked when pushed, so a cell enters the stack once. The last neighbour pushed
                // is taken first: in a 3 x 3 grid, cell 4 pushes 3, 5, 1, 7 and the walk goes on
                // at 7.
                visited[static_cast<std::size_t>(n)] = true;
                stack.push_back(n);
            }
        }
    }
    return order;
}

} // namespace cellora::testing
