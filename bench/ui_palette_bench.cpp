// The palette strip's cost per frame with the most colours a picture may have (36), against
// drawing the same chips as plain rounded rectangles in the same run and against a 60 Hz frame.
#include "game/paint_controller.h"

#include "bench_support.h"
#include "canvas/palette_bar.h"
#include "canvas/palette_strip_item.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace cellora;

namespace {

constexpr int kColours = 36;
constexpr int kViewportWidth = 430;
constexpr double kFrameSeconds = 1.0 / 60.0;

// A 36 x 2 picture in which column c holds colour c in both rows, so each colour has exactly two
// cells and two strokes at (c, 0) and (c, 1) cover it. paintStrip relies on this layout to finish
// chosen colours.
std::shared_ptr<const PixPicture> picture()
{
    auto p = std::make_shared<PixPicture>();
    p->id = "bench";
    p->title = "Bench";
    p->par = 600;
    PixFrame frame {kColours, 2, {}};
    for (int c = 0; c < kColours; ++c) {
        char entry[8];
        // Each channel must stay within two hex digits, or the text would no longer fit the 8
        // bytes with its terminator. The last colour, c = 35, gives 250, 60 and 230.
        std::snprintf(entry, sizeof entry, "#%02x%02x%02x", 40 + c * 6, 200 - c * 4, 90 + c * 4);
        p->palette.emplace_back(entry);
        frame.cells.push_back(static_cast<std::uint8_t>(c));
    }
    for (int c = 0; c < kColours; ++c)
        frame.cells.push_back(static_cast<std::uint8_t>(c));
    p->frames.push_back(std::move(frame));
    return p;
}

QImage stripImage()
{
    QImage image(kViewportWidth, 92, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// This is 916, a place in the middle of the strip. With a margin of 16 and slots 60 wide, colour
// 15 starts at the left edge and colours 15 to 22 are at least partly in view.
constexpr double kScrollX = 16 + 15 * 60;

// The floor: the strip's image cleared and the chips in view drawn as plain anti-aliased
// rounded rectangles of a chip's size, one colour each.
void BM_FloorPlainChips(benchmark::State &state)
{
    QImage image = stripImage();
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        for (int c = 0; c < kColours; ++c) {
            const double left = PaletteBar::kMargin + c * PaletteBar::kSlotWidth - kScrollX;
            // Chips wholly outside the viewport are skipped, so the floor pays only for those that
            // show, including ones cut by an edge.
            if (left + PaletteBar::kSlotWidth <= 0 || left >= kViewportWidth)
                continue;
            painter.setBrush(QColor(40 + c * 6, 200 - c * 4, 90 + c * 4));
            // A radius of 23 is half the side of 46, which makes the chip a circle; 23 above and
            // below centres it in the height of 92.
            painter.drawRoundedRect(QRectF(left + 7, 23, 46, 46), 23, 23);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// collapsing: every other colour in view has just been finished, so chips pop, fade and move.
void paintStrip(benchmark::State &state, bool collapsing)
{
    ManualClock clock;
    ManualTickerSource ticks;
    GameplayCounters counters;
    // The strip is given a pointer to this controller, so the controller is declared first and
    // outlives it.
    PaintController controller(counters, picture(), nullptr, clock);
    PaletteStripItem strip;
    strip.setTiming(ticks, clock);
    strip.setSize(QSizeF(kViewportWidth, 92));
    strip.setController(&controller);
    strip.setScrollX(kScrollX);
    controller.select(18);
    if (collapsing) {
        // Finishes colours 14, 16, 18, 20 and 22 by painting both cells of each; a colour has to
        // be selected before its cells are painted.
        for (int c = 14; c < 24; c += 2) {
            controller.select(c);
            controller.strokeStart(c, 0);
            controller.strokeStart(c, 1);
        }
    }
    // Time moves once, before the loop, and then stands still, so every iteration paints the same
    // moment.
    clock.advance(300);
    ticks.frame(0.3);
    QImage image = stripImage();
    for (auto _ : state) {
        // Clearing and opening the painter are timed here as in the floor, so the ratios compare
        // like with like.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        strip.paint(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_PaintStrip(benchmark::State &state)
{
    paintStrip(state, false);
}

void BM_PaintStripCollapsing(benchmark::State &state)
{
    paintStrip(state, true);
}

// UseRealTime also adds "/real_time" to the reported name, which main needs to find the floor.
BENCHMARK(BM_FloorPlainChips)->UseRealTime();
BENCHMARK(BM_PaintStrip)->UseRealTime();
BENCHMARK(BM_PaintStripCollapsing)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the application object, which picks its platform when constructed.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    bench::Reporter reporter;
    if (const int status = bench::runBenchmarks(argc, argv, reporter); status != 0)
        return status;

    const std::string floorName = "BM_FloorPlainChips/real_time";
    const auto floor = reporter.last(floorName);
    // Without a floor result, for example when a filter leaves it out, there is nothing to divide
    // by and the table is skipped.
    if (!floor)
        return 0;
    const bench::RunTime &f = *floor;
    std::printf("\nfloor: the chips in view of the %d x 92 strip as plain rounded rectangles = %.2f us wall, "
                "%.2f us cpu\n", kViewportWidth,
                f.real * 1e6, f.cpu * 1e6);
    std::printf("%-34s %10s %10s %12s %10s %10s\n", "", "wall us", "cpu us", "cpu %frame", "wall/floor",
                "cpu/floor");
    for (const std::string &name : reporter.names()) {
        if (name == floorName)
            continue;
        const bench::RunTime t = *reporter.last(name);
        // Times are in seconds: 0.0005 s of cpu prints as 500.0 us and 3.000 % of a frame.
        std::printf("%-34s %10.1f %10.1f %12.3f %10.2f %10.2f\n", name.c_str(), t.real * 1e6, t.cpu * 1e6,
                    100.0 * t.cpu / kFrameSeconds, t.real / f.real, t.cpu / f.cpu);
    }
    return 0;
}
