// The painting canvas on the largest picture (512 x 512, 64 colours, half painted) drawn onto a
// 1920 x 1080 frame, as the software scene graph draws it: against a full-canvas image blit and a
// 60 Hz frame measured in the same run. Also the cost of showing one stroke across a row against
// the full-picture upload it avoids, the effects layer with 2,000 particles, and the memory kept.
#include "game/paint_controller.h"

#include "analytics/counters.h"
#include "bench_support.h"
#include "canvas/effects_scene.h"
#include "canvas/grid_scene.h"
#include "canvas/sprites.h"
#include "common/clock.h"
#include "game/effects_controller.h"
#include "game/grid_model.h"
#include "game/view_transform.h"
#include "render/font_files.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>

using namespace cellora;

namespace {

// Times the two steps that put a painting on screen: a scene's sync() takes over what changed in
// the controller and the view, and its paint() draws the result into an image in memory. A Run
// holds one controller with its clock, view and grid model, and the strokes or gestures that
// change it between frames are made with the timer paused, so the figures cover showing a change
// rather than making it. The particle effects are measured in the same way, with their tick timed
// separately. main() has to create the application, register the fonts and render the shared
// sprites, in that order, before any benchmark runs.
constexpr int kSide = 512;
constexpr int kColours = 36; // a 64-colour picture cannot exist: the format allows 36
constexpr QSize kCanvas(1920, 1080);
constexpr double kFrameSeconds = 1.0 / 60.0;

// Null until main() sets it, so the scenes may be synced only from benchmarks that main() starts.
std::shared_ptr<const Sprites> g_sprites;

// Colour regions of a few cells, so numbers and colours vary across the screen.
std::shared_ptr<const PixPicture> makePicture()
{
    auto picture = std::make_shared<PixPicture>();
    picture->id = "bench";
    picture->title = "Bench";
    picture->par = 600;
    for (int c = 0; c < kColours; ++c) {
        // Room for "#", six digits and the terminating null. The last part never goes negative,
        // which would print more than two digits: colour 35, the highest, gives 255 - 245 = 10,
        // and the whole entry is #3f6b0a.
        char entry[8];
        std::snprintf(entry, sizeof entry, "#%02x%02x%02x", (c * 53) % 256, (c * 97 + 40) % 256,
                      (255 - c * 7) % 256);
        picture->palette.emplace_back(entry);
    }
    PixFrame frame {kSide, kSide, std::vector<std::uint8_t>(static_cast<std::size_t>(kSide) * kSide)};
    // Regions are 3 cells wide and 4 high. Cell (10, 9) is in region (3, 2) and gets (21 + 26) %
    // 36 = 11. A step to the right adds 7 and a step down adds 13, neither a multiple of 36, so
    // regions that share an edge differ in colour.
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            frame.cells[static_cast<std::size_t>(y * kSide + x)]
                = static_cast<std::uint8_t>(((x / 3) * 7 + (y / 4) * 13) % kColours);
    picture->frames.push_back(std::move(frame));
    return picture;
}

// A run of the bench picture with every other cell painted, viewed at `scale` on the canvas.
struct Run
{
    // A scale of 0 or less selects the one that fits the picture's height on the canvas. Without
    // halfPainted the run starts blank.
    explicit Run(double scale, bool halfPainted = true)
        : ctrl(counters, makePicture(), nullptr, clock), view(kSide, kSide, tickers),
          model(ctrl.picture(), ctrl)
    {
        // (1080 - 28) / 512, about 2.05 pixels per cell.
        const double fit = (kCanvas.height() - 28.0) / kSide;
        view.setViewport({static_cast<double>(kCanvas.width()), static_cast<double>(kCanvas.height())},
                         PointF {-3000.3, -2000.6}, scale > 0 ? scale : fit);
        if (halfPainted) {
            // Each cell's own target colour is selected before the stroke on it. As the side is
            // even, even indexes are even columns, so the painted cells form vertical stripes and
            // every odd index stays free for the strokes that gridFrame() adds.
            for (int cell = 0; cell < kSide * kSide; cell += 2) {
                ctrl.select(ctrl.target()[static_cast<std::size_t>(cell)]);
                ctrl.strokeStart(cell % kSide, cell / kSide);
            }
            // Drops the effects left by these strokes, so a frame shows only those that the
            // benchmark adds itself.
            ctrl.removeFxIf([](const CellFx &) { return true; });
        }
    }

    // The order of these members matters, as they are built from top to bottom: ctrl takes
    // counters and clock, view takes tickers, and model takes ctrl.
    ManualClock clock {1000};
    GameplayCounters counters;
    ManualTickerSource tickers;
    PaintController ctrl;
    ViewTransform view;
    GridModel model;
};

QImage frameImage()
{
    QImage image(kCanvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

void BM_FullCanvasBlit(benchmark::State &state)
{
    QImage target = frameImage();
    QImage source(kCanvas, QImage::Format_ARGB32_Premultiplied);
    // Opaque, in the format and size of the target, so the blit needs neither conversion nor
    // scaling.
    source.fill(QColor(200, 210, 220));
    QPainter painter(&target);
    for (auto _ : state) {
        painter.drawImage(0, 0, source);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_FullCanvasBlit)->Unit(benchmark::kMicrosecond);

// How the view changes between frames: not at all, one more cell painted by a stroke in
// progress, panned by 7.3 pixels (a finger moving 440 pixels a second) to and fro, or zoomed by
// 2 % in and out (which redraws everything).
enum class Motion { still, stroke, panning, zooming };

// One frame: copy what changed from the run, then draw.
void gridFrame(benchmark::State &state, double scale, int fx, Motion motion)
{
    // fx is the number of cells stroked before the first frame, whose effects are then still
    // running.
    Run run(scale);
    for (int i = 0; i < fx; ++i) {
        // The remainder is taken before the OR, so the index is odd and below 262,144: i = 2 gives
        // 15838, then 15839. The large step spreads the cells over the whole picture.
        const int cell = (i * 7919) % (kSide * kSide) | 1; // odd cells are not painted yet
        run.ctrl.select(run.ctrl.target()[static_cast<std::size_t>(cell)]);
        run.ctrl.strokeStart(cell % kSide, cell / kSide);
    }
    run.clock.advance(100); // animations mid-way, never expiring: the clock stands still
    GridScene scene;
    QImage target = frameImage();
    // Declared after the image so that it is destroyed first: a QPainter must not outlive what it
    // paints on.
    QPainter painter(&target);
    // The first frame has everything to build, so it is drawn before the timer starts; the loop
    // then measures only later frames.
    scene.sync(run.ctrl, run.view, run.model, true, g_sprites, QSizeF(kCanvas));
    scene.paint(painter);
    // Read once, as only strokes use it and they do not move the view.
    const CellRect visible = run.view.visibleCells();
    int frame = 0;
    std::size_t redrawn = 0;
    for (auto _ : state) {
        ++frame;
        if (motion == Motion::panning || motion == Motion::zooming) {
            state.PauseTiming();
            // Odd frames go one way and even ones back: a pan moves by +7.3 and then -7.3 pixels,
            // and half that vertically; a zoom uses the factors 1.02 and 0.98.
            const double sign = frame % 2 ? 1 : -1;
            const double dx = motion == Motion::panning ? 7.3 * sign : 0;
            const double zoom = motion == Motion::zooming ? 1 + 0.02 * sign : 1;
            // Each frame is a complete gesture about the canvas centre, starting from the view
            // that the last one left.
            run.view.gestureStart();
            run.view.gestureUpdate({960, 540}, {960 + dx, 540 + dx / 2}, zoom);
            run.view.gestureEnd();
            state.ResumeTiming();
        } else if (motion == Motion::stroke) {
            state.PauseTiming();
            // An odd (unpainted) cell on screen, along the rows of the visible cells.
            const int width = visible.right - visible.left;
            // Steps two cells at a time through the visible cells, row by row, and wraps round
            // after the last. With 120 visible columns, frame 70 gives k = 140: column 20 of the
            // second row. At least one cell has to be visible, or the remainder would divide by
            // zero.
            const int k = (2 * frame) % (width * (visible.bottom - visible.top));
            const int x = visible.left + k % width, y = visible.top + k / width;
            // An even index moves on to the next cell. The picture's last index is odd, so this
            // stays in range.
            const int cell = y * kSide + x + ((y * kSide + x) % 2 == 0 ? 1 : 0);
            run.ctrl.select(run.ctrl.target()[static_cast<std::size_t>(cell)]);
            run.ctrl.strokeStart(cell % kSide, cell / kSide);
            state.ResumeTiming();
        }
        scene.sync(run.ctrl, run.view, run.model, true, g_sprites, QSizeF(kCanvas));
        scene.paint(painter);
        redrawn += scene.lastRedrawnPixels();
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["glyphs"] = scene.glyphCount();
    // An average over the timed frames; max() avoids a division by zero if the loop never ran.
    state.counters["redrawn px/frame"] = static_cast<double>(redrawn) / std::max(frame, 1);
    state.counters["bytes/cell"] = static_cast<double>(scene.pictureBytes()) / (kSide * kSide);
    state.counters["screen MB"] = static_cast<double>(scene.bufferBytes()) / (1 << 20);
}

void BM_GridFrameNumbers(benchmark::State &state)
{
    // At 16 pixels per cell the canvas has room for 120 columns and 67.5 rows.
    gridFrame(state, 16, 0, Motion::still);
}
BENCHMARK(BM_GridFrameNumbers)->Unit(benchmark::kMicrosecond);

void BM_GridFrameNumbersStroke(benchmark::State &state)
{
    gridFrame(state, 16, 0, Motion::stroke);
}
BENCHMARK(BM_GridFrameNumbersStroke)->Unit(benchmark::kMicrosecond);

void BM_GridFrameNumbersPanning(benchmark::State &state)
{
    gridFrame(state, 16, 0, Motion::panning);
}
BENCHMARK(BM_GridFrameNumbersPanning)->Unit(benchmark::kMicrosecond);

void BM_GridFrameNumbersZooming(benchmark::State &state)
{
    gridFrame(state, 16, 0, Motion::zooming);
}
BENCHMARK(BM_GridFrameNumbersZooming)->Unit(benchmark::kMicrosecond);

void BM_GridFrameWholePicture(benchmark::State &state)
{
    // A scale of 0 makes Run fit the whole picture on the canvas.
    gridFrame(state, 0, 0, Motion::still);
}
BENCHMARK(BM_GridFrameWholePicture)->Unit(benchmark::kMicrosecond);

void BM_GridFrameWholePictureStroke(benchmark::State &state)
{
    gridFrame(state, 0, 0, Motion::stroke);
}
BENCHMARK(BM_GridFrameWholePictureStroke)->Unit(benchmark::kMicrosecond);

void BM_GridFrameWholePicturePanning(benchmark::State &state)
{
    gridFrame(state, 0, 0, Motion::panning);
}
BENCHMARK(BM_GridFrameWholePicturePanning)->Unit(benchmark::kMicrosecond);

void BM_GridFrameNumbers128Fx(benchmark::State &state)
{
    // Nothing moves between frames here, so the effects are what sets this apart from
    // BM_GridFrameNumbers, along with the 128 cells painted to start them.
    gridFrame(state, 16, 128, Motion::still);
}
BENCHMARK(BM_GridFrameNumbers128Fx)->Unit(benchmark::kMicrosecond);

// Showing a stroke across a 512-cell row: the sync that follows it (the painting itself is the
// controller's and is not timed).
void BM_StrokeRowSync(benchmark::State &state)
{
    auto run = std::make_unique<Run>(0, false);
    GridScene scene;
    // Brings the scene up to date with the blank picture outside the timing, so that the timed
    // sync has just one row to take over.
    scene.sync(run->ctrl, run->view, run->model, true, g_sprites, QSizeF(kCanvas));
    int row = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // All rows are painted, so a blank run replaces this one. The scene is synced to it while
        // the timer is paused; otherwise the next timed sync would also carry the change of
        // picture.
        if (row == kSide) {
            run = std::make_unique<Run>(0, false);
            scene.sync(run->ctrl, run->view, run->model, true, g_sprites, QSizeF(kCanvas));
            row = 0;
        }
        // Colours change every three cells, so the row is painted as 512 single-cell strokes, each
        // after selecting its colour.
        for (int x = 0; x < kSide; ++x) {
            run->ctrl.select(run->ctrl.target()[static_cast<std::size_t>(row * kSide + x)]);
            run->ctrl.strokeStart(x, row);
        }
        ++row;
        state.ResumeTiming();
        scene.sync(run->ctrl, run->view, run->model, true, g_sprites, QSizeF(kCanvas));
        benchmark::DoNotOptimize(scene.lastSyncTexels());
    }
    // The count from the last timed sync, not an average over the rows.
    state.counters["texels"] = static_cast<double>(scene.lastSyncTexels());
}
BENCHMARK(BM_StrokeRowSync)->Unit(benchmark::kMicrosecond);

// What a texture of the whole picture would cost per stroke: one copy of its texels.
void BM_FullPictureUpload(benchmark::State &state)
{
    QImage cells(kSide, kSide, QImage::Format_RGB32);
    cells.fill(Qt::gray);
    for (auto _ : state) {
        // copy() duplicates the pixels, 512 x 512 x 4 bytes = 1 MiB, whereas a plain assignment
        // would only share them.
        QImage copy = cells.copy();
        benchmark::DoNotOptimize(copy.constBits());
    }
}
BENCHMARK(BM_FullPictureUpload)->Unit(benchmark::kMicrosecond);

// 2,000 live particles: 1,600 on screen (bursts) and 400 in cells (sparks of 100 strokes).
struct Particles
{
    Particles() : run(16, false), effects(run.tickers, &run.ctrl, &run.view, random())
    {
        effects.setSparkle(false);
        for (int i = 0; i < 100; ++i) {
            // Starts at cell (190, 190) and moves two rows down after every 12 strokes; a column
            // past the right edge carries on in the next row. Stroke 13 lands on 98502, cell (198,
            // 192). The 100 cells are all different, so none is stroked twice.
            const int cell = (i * 40) % kSide + (i / 12) * kSide * 2 + 190 * kSide + 190;
            run.ctrl.select(run.ctrl.target()[static_cast<std::size_t>(cell)]);
            run.ctrl.strokeStart(cell % kSide, cell / kSide);
        }
        for (int i = 0; i < 40; ++i)
            effects.burst({100.0 + i * 40, 300.0 + (i % 5) * 100}, 0xFF4ECDC4u, 39, 260, 320, 1000);
    }
    static EffectsController::RandomSource random()
    {
        // The fixed seed gives every Particles the same sequence of numbers. The engine is held by
        // a shared pointer so that copies of the function go on with one sequence instead of each
        // repeating it.
        auto engine = std::make_shared<std::mt19937>(7);
        return [engine] { return std::uniform_real_distribution<double>(0, 1)(*engine); };
    }
    // Must stay above effects, which is given pointers to this run's controller and view when it
    // is built.
    Run run;
    EffectsController effects;
};

void BM_EffectsFrame2000(benchmark::State &state)
{
    Particles p;
    EffectsScene scene;
    QImage target = frameImage();
    QPainter painter(&target);
    // Nothing ticks the effects in this loop, so each frame draws the same particles.
    for (auto _ : state) {
        scene.sync(p.effects, g_sprites);
        scene.paint(painter);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["particles"] = static_cast<double>(p.effects.particles().size());
    state.counters["drawn"] = scene.spriteCount();
}
BENCHMARK(BM_EffectsFrame2000)->Unit(benchmark::kMicrosecond);

void BM_EffectsTick2000(benchmark::State &state)
{
    Particles p;
    double t = 0;
    for (auto _ : state) {
        // tick() is given a running time rather than a step, so t grows by one 60 Hz frame per
        // iteration.
        t += kFrameSeconds;
        p.effects.tick(t);
        if (p.effects.particles().size() < 1600) { // the sparks died: refill
            // Topping up is not timed; it keeps the number of particles from dwindling as the loop
            // goes on.
            state.PauseTiming();
            for (int i = 0; i < 10; ++i)
                p.effects.burst({500, 500}, 0xFFFFD93Du, 39, 260, 320, 1000);
            state.ResumeTiming();
        }
    }
    state.counters["particles"] = static_cast<double>(p.effects.particles().size());
}
BENCHMARK(BM_EffectsTick2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to come before the application object, which picks its platform plugin as it is built. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Needs the application object for the path, and comes before the sprites so that the fonts
    // are there when they are rendered.
    registerFontFiles(QCoreApplication::applicationDirPath() + QStringLiteral("/../assets/fonts"));
    g_sprites = std::make_shared<const Sprites>(Sprites::render());

    bench::Reporter reporter;
    if (const int status = bench::runBenchmarks(argc, argv, reporter))
        return status;

    // With repetitions the median keeps one disturbed run from setting the ratios. It is empty if
    // the benchmark was filtered out, and the floor then prints as 0.0.
    const auto blit = reporter.median("BM_FullCanvasBlit");
    const auto upload = reporter.median("BM_FullPictureUpload");
    std::printf("\nfloor: full-canvas blit %dx%d = %.1f us; 60 Hz frame = %.0f us\n", kCanvas.width(),
                kCanvas.height(), blit ? blit->real * 1e6 : 0.0, kFrameSeconds * 1e6);
    // Prints nothing if the benchmark or its floor has no run. A median of 2000 us is 0.002 x 60 =
    // 0.120 of a frame. The budget, also a share of a frame, is only printed beside it: going over
    // does not change the exit status.
    auto line = [&](const char *name, const char *what, std::optional<bench::RunTime> floor, double budget) {
        const auto t = reporter.median(name);
        if (!t || !floor)
            return;
        std::printf("%-32s %10.1f us  %6.2f x %s  %6.3f of a frame (budget %.3f)\n", name, t->real * 1e6,
                    t->real / floor->real, what, t->real / kFrameSeconds, budget);
    };
    line("BM_GridFrameNumbers", "blit", blit, 0.25);
    line("BM_GridFrameNumbersStroke", "blit", blit, 0.25);
    line("BM_GridFrameNumbersPanning", "blit", blit, 0.25);
    line("BM_GridFrameNumbersZooming", "blit", blit, 0.25);
    line("BM_GridFrameWholePicture", "blit", blit, 0.25);
    line("BM_GridFrameWholePictureStroke", "blit", blit, 0.25);
    line("BM_GridFrameWholePicturePanning", "blit", blit, 0.25);
    line("BM_GridFrameNumbers128Fx", "blit", blit, 0.25);
    // Set against the upload rather than the blit, as a sync draws nothing on the canvas.
    line("BM_StrokeRowSync", "full-picture upload", upload, 0.25);
    line("BM_EffectsFrame2000", "blit", blit, 0.1);
    line("BM_EffectsTick2000", "blit", blit, 0.1);
    return 0;
}
