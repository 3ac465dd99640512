// A drag runs on every pointer move, so painting along it must not touch the heap. This test
// program counts every allocation the process makes.
#include "game/paint_controller.h"

#include "test_pictures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// GCC cannot see that the replaced operator new below is malloc, and warns about the free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> g_allocations {0};
}

void *operator new(std::size_t size)
{
    ++g_allocations;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace cellora {
namespace {

TEST(StrokeAllocationTest, DragsPaintAndEraseWithoutAllocating)
{
    // Two colours in stripes of 4 columns; row 0 carries mistake marks for the eraser.
    std::vector<std::string> rows(64, std::string());
    for (auto &row : rows) {
        for (int x = 0; x < 256; ++x)
            row += static_cast<char>('0' + (x / 4) % 2);
    }
    GameplayCounters counters;
    ManualClock clock;
    PaintController controller(counters, testing::makePicture(rows, 2), nullptr, clock);
    int events = 0;
    int notifications = 0;
    controller.setEventListener([&events](const PaintEvent &) { ++events; });
    controller.addListener([&notifications] { ++notifications; });
    for (int x = 4; x < 256; x += 8)
        controller.strokeStart(x, 0); // wrong taps: colour 1 cells while 0 is selected

    const long before = g_allocations;
    controller.strokeStart(0, 1);
    for (int y = 1; y < 64; ++y) {
        clock.advance(16);
        controller.strokeMove(0.5, y + 0.5, 255.5, y + 0.5);
    }
    controller.strokeMove(0.0, 0.0, 64.0, 64.0);
    controller.setTool(Tool::eraser);
    controller.strokeStart(-1, -1);
    controller.strokeMove(-1.0, 0.5, 300.0, 0.5);
    const long during = g_allocations - before;

    EXPECT_EQ(during, 0);
    // The drags really painted and erased: 63 rows of 128 colour-0 cells, plus the diagonal's
    // one cell in row 0.
    EXPECT_EQ(controller.cellsDone(), 63 * 128 + 1);
    EXPECT_TRUE(controller.wrongCells().empty());
    EXPECT_GT(events, 63 * 128);
}

} // namespace
} // namespace cellora
