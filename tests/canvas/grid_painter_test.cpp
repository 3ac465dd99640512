// The grid painter's pixels, rendered by the software scene graph offscreen, against a slow
// reference that follows the drawing passes literally, pixel by pixel.
#include "game/paint_controller.h"

#include "canvas/grid_painter.h"
#include "canvas/grid_scene.h"

#include "../game/test_pictures.h"
#include "canvas/sprites.h"
#include "common/clock.h"
#include "game/grid_model.h"
#include "game/spring.h"
#include "game/view_transform.h"
#include "pixfmt/parser.h"
#include "render/font_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPicture>
#include <QQuickItem>
#include <QQuickWindow>

#include <cmath>
#include <functional>
#include <numbers>

namespace cellora {
namespace {

constexpr QRgb kWindowColour = 0xFF334455u;

// ---- The reference: an RGB canvas in doubles, shapes decided by pixel centres -------------------

struct Ref
{
    int w, h;
    std::vector<double> rgb; // 3 per pixel, 0..255
    std::vector<std::uint8_t> kind; // 0 exact, 1 under a glyph, 2 on an anti-aliased edge, 3 inside one

    Ref(int width, int height)
        : w(width), h(height), rgb(3 * static_cast<std::size_t>(width * height)),
          kind(static_cast<std::size_t>(width * height), 0)
    {
        for (int i = 0; i < w * h; ++i)
            set(i, kWindowColour, 1.0);
    }
    // Source-over blending onto an opaque pixel. The alpha byte of c is ignored, so a colour with
    // an alpha of its own, such as a number's ink, has to have it worked into a by the caller.
    void set(int i, QRgb c, double a)
    {
        double *p = &rgb[3 * static_cast<std::size_t>(i)];
        p[0] = p[0] * (1 - a) + qRed(c) * a;
        p[1] = p[1] * (1 - a) + qGreen(c) * a;
        p[2] = p[2] * (1 - a) + qBlue(c) * a;
    }
};

// Colour c at the alpha a paint would carry: a byte, as colours hold it.
double alphaByte(double a)
{
    // For example 0.42 * 255 = 107.1 becomes 107 / 255, about 0.4196. Input below 0 or above 1 is
    // held at the ends.
    return std::round(std::clamp(a, 0.0, 1.0) * 255.0) / 255.0;
}

// Everything the reference needs, all in the terms of the drawing passes.
struct Frame
{
    const PaintController *ctrl;
    const GridModel *model;
    double s; // device pixels per cell
    double ox, oy; // the picture's corner, device pixels
    bool numbers;
    CellRect visible;
    const QImage *atlas; // premultiplied
    double zoom = s; // screen (logical) pixels per cell: the fades, and the widths of lines and strokes
};

// The pixels whose centres lie in the cell-space rectangle [x0, x1) x [y0, y1).
void fillCells(Ref &ref, const Frame &f, double x0, double y0, double x1, double y1, QRgb c, double a)
{
    // Each pixel centre is mapped back to cell space and tested. The ranges are half-open, so two
    // neighbouring cells neither share a pixel nor leave one out. With s = 24.3 and ox = -13,
    // pixel 10 has u = 23.5 / 24.3 = 0.967 and belongs to column 0, while pixel 11 has u = 24.5 /
    // 24.3 = 1.008 and belongs to column 1.
    for (int py = 0; py < ref.h; ++py) {
        for (int px = 0; px < ref.w; ++px) {
            const double u = (px + 0.5 - f.ox) / f.s;
            const double v = (py + 0.5 - f.oy) / f.s;
            if (u >= x0 && u < x1 && v >= y0 && v < y1)
                ref.set(py * ref.w + px, c, a);
        }
    }
}

// An anti-aliased shape given by an inside test in cell space: coverage from 16 x 16 samples.
void fillCovered(Ref &ref, const Frame &f, const std::function<bool(double, double)> &inside, QRgb c,
                 double a)
{
    // A pixel is sampled at the centres of a 16 x 16 subgrid, and the share of hits scales the
    // alpha: 64 hits of 256 at a = 0.5 blend with 0.125. A fully covered pixel becomes kind 3 if
    // it was exact so far; under a glyph or near an earlier edge it keeps the looser kind.
    constexpr int n = 16;
    std::vector<int> edges;
    for (int py = 0; py < ref.h; ++py) {
        for (int px = 0; px < ref.w; ++px) {
            int hits = 0;
            for (int sy = 0; sy < n; ++sy)
                for (int sx = 0; sx < n; ++sx)
                    hits += inside((px + (sx + 0.5) / n - f.ox) / f.s, (py + (sy + 0.5) / n - f.oy) / f.s);
            if (hits == 0)
                continue;
            const int i = py * ref.w + px;
            if (hits < n * n)
                edges.push_back(i);
            else if (ref.kind[static_cast<std::size_t>(i)] == 0)
                ref.kind[static_cast<std::size_t>(i)] = 3;
            ref.set(i, c, a * hits / (n * n));
        }
    }
    // Anti-aliasing rasterisers estimate coverage differently and may reach one pixel further.
    for (int i : edges) {
        // Marks the 3 x 3 block around an edge pixel. This waits until the painting loop is done,
        // so that kind 2 replaces a 3 given to a neighbour. x and y are checked separately,
        // because i - 1 at the left border would be the last pixel of the row above.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = i % ref.w + dx, y = i / ref.w + dy;
                if (x >= 0 && x < ref.w && y >= 0 && y < ref.h)
                    ref.kind[static_cast<std::size_t>(y * ref.w + x)] = 2;
            }
    }
}

// One glyph sprite: atlas pixels (ax, ay) of the source rectangle map to cell space by the
// sprite transform; sampled bilinearly, clamped to the source rectangle, multiplied by colour.
void drawGlyph(Ref &ref, const Frame &f, int column, int row, int g, QRgb colour, double colourAlpha)
{
    // 64 atlas pixels times 0.0128125 are 0.82 cells, and 0.41 is half of that, so the sprite sits
    // centred in its cell with a margin of 0.09 on each side.
    constexpr double scale = 0.0128125;
    const double tx = column + 0.5 - 0.41;
    const double ty = row + 0.5 - 0.41;
    const int sx0 = 64 * (g % 6);
    const int sy0 = 64 * (g / 6);
    auto alphaAt = [&](int x, int y) {
        // Clamping to the 64 pixel tile, not to the atlas, keeps the neighbouring glyph out of the
        // samples at the tile's border.
        x = std::clamp(x, 0, 63);
        y = std::clamp(y, 0, 63);
        return qAlpha(f.atlas->pixel(sx0 + x, sy0 + y)) / 255.0;
    };
    for (int py = 0; py < ref.h; ++py) {
        for (int px = 0; px < ref.w; ++px) {
            const double ax = ((px + 0.5 - f.ox) / f.s - tx) / scale;
            const double ay = ((py + 0.5 - f.oy) / f.s - ty) / scale;
            if (ax < 0 || ax >= 64 || ay < 0 || ay >= 64)
                continue;
            // Sample values sit at texel centres, hence the half. ax = 10.25 gives bx = 9.75, so
            // x0 = 9 and fx = 0.75: a quarter of texel 9 and three quarters of texel 10.
            const double bx = ax - 0.5, by = ay - 0.5;
            // This needs floor and not a plain cast: for ax = 0.2, bx is -0.3, which a cast would
            // turn into 0 with a negative weight. floor gives -1, which alphaAt clamps.
            const int x0 = static_cast<int>(std::floor(bx)), y0 = static_cast<int>(std::floor(by));
            const double fx = bx - x0, fy = by - y0;
            const double coverage = alphaAt(x0, y0) * (1 - fx) * (1 - fy)
                + alphaAt(x0 + 1, y0) * fx * (1 - fy) + alphaAt(x0, y0 + 1) * (1 - fx) * fy
                + alphaAt(x0 + 1, y0 + 1) * fx * fy;
            const int i = py * ref.w + px;
            if (coverage > 0) {
                ref.kind[static_cast<std::size_t>(i)]
                    = std::max<std::uint8_t>(ref.kind[static_cast<std::size_t>(i)], 1);
                ref.set(i, colour, colourAlpha * coverage);
            }
        }
    }
}

// The step response of an underdamped spring: it starts at 0 with no speed, overshoots 1 and
// settles there. The sine's factor is the decay rate over the angular frequency, 10.08 / 21.78 =
// 0.4628, which is what makes the starting speed zero, so the three numbers have to change
// together. At t = 0.13 the result is about 1.219.
double popSpring(double t)
{
    if (t <= 0)
        return 0;
    return 1
        - std::exp(-10.08 * t)
        * (std::cos(21.78057850471378 * t) + 0.46279762485732295 * std::sin(21.78057850471378 * t));
}

// The passes, in order. Reads the run as it is before the painter's own writes.
Ref reference(const Frame &f, int canvasW, int canvasH)
{
    Ref ref(canvasW, canvasH);
    const PaintController &ctrl = *f.ctrl;
    const GridModel &model = *f.model;
    const int width = model.width();

    // 2. White.
    fillCells(ref, f, 0, 0, model.width(), model.height(), 0xFFFFFFFFu, 1);
    // 3. Greys.
    for (std::size_t g = 0; g < model.targetPoints().size(); ++g) {
        const std::vector<float> &pts = model.targetPoints()[g];
        for (std::size_t k = 0; k + 1 < pts.size(); k += 2)
            fillCells(ref, f, pts[k] - 0.5, pts[k + 1] - 0.5, pts[k] + 0.5, pts[k + 1] + 0.5,
                      model.greys()[g], 1);
    }
    // 4. Numbers.
    const double t = f.numbers ? smoothstep(8.5, 15, f.zoom) : 0;
    if (t > 0.02 && !f.visible.isEmpty()) {
        for (int row = f.visible.top; row < f.visible.bottom; ++row) {
            for (int column = f.visible.left; column < f.visible.right; ++column) {
                const auto cell = static_cast<std::size_t>(row * width + column);
                const int g = ctrl.target()[cell];
                if (g == 255 || ctrl.painted()[cell])
                    continue;
                const QRgb ink = model.numberColours()[static_cast<std::size_t>(g)];
                drawGlyph(ref, f, column, row, g, ink, std::round(qAlpha(ink) / 255.0 * t * 255) / 255);
            }
        }
    }
    // 5. Painted.
    for (std::size_t g = 0; g < ctrl.paintedPts().size(); ++g) {
        const auto &pts = ctrl.paintedPts()[g];
        for (int k = 0; k < ctrl.paintedLen()[g]; ++k) {
            const double x = pts[2 * static_cast<std::size_t>(k)],
                         y = pts[2 * static_cast<std::size_t>(k) + 1];
            fillCells(ref, f, x - 0.5, y - 0.5, x + 0.5, y + 0.5, model.colours()[g], 1);
        }
    }
    // 6. Wrong tints.
    for (std::size_t g = 0; g < model.colours().size(); ++g) {
        for (int c : ctrl.wrongCells()) {
            if (ctrl.wrong()[static_cast<std::size_t>(c)] != g)
                continue;
            const double x = c % width, y = c / width;
            fillCells(ref, f, x, y, x + 1, y + 1, model.colours()[g], alphaByte(0.42));
        }
    }
    // 7. Grid lines: each segment a band one screen pixel wide, flat ends.
    const double lineAlpha = 0.22 * smoothstep(6, 13, f.zoom);
    if (lineAlpha > 0.01) {
        const std::vector<float> &lines = model.gridLines();
        const double half = 0.5 / f.zoom;
        for (std::size_t k = 0; k + 3 < lines.size(); k += 4) {
            const double x1 = lines[k], y1 = lines[k + 1], x2 = lines[k + 2], y2 = lines[k + 3];
            if (x1 == x2)
                fillCells(ref, f, x1 - half, y1, x1 + half, y2, 0xFF000000u, alphaByte(lineAlpha));
            else
                fillCells(ref, f, x1, y1 - half, x2, y1 + half, 0xFF000000u, alphaByte(lineAlpha));
        }
    }
    // 8. Cell effects.
    const std::int64_t now = ctrl.clockMs();
    for (std::size_t k = 0; k < ctrl.fx().size(); ++k) {
        const CellFx &fx = ctrl.fx()[k];
        const std::int64_t age = now - fx.startMs;
        if (age > (fx.wrong ? 480 : 420))
            continue;
        const double cx = fx.cell % width + 0.5, cy = fx.cell / width + 0.5;
        const double sec = age / 1000.0;
        if (!fx.wrong) {
            const QRgb colour = model.colours()[ctrl.target()[static_cast<std::size_t>(fx.cell)]];
            const double m = (1 + 0.55 * (1 - popSpring(sec))) / 2;
            fillCells(ref, f, cx - m, cy - m, cx + m, cy + m, colour, 1);
            const double fade = 1 - sec / 0.42;
            fillCells(ref, f, cx - m, cy - m, cx + m, cy + m, 0xFFFFFFFFu, alphaByte(0.55 * fade * fade));
        } else {
            const std::uint8_t w = ctrl.wrong()[static_cast<std::size_t>(fx.cell)];
            const QRgb colour = model.colours()[w == 255 ? static_cast<std::size_t>(ctrl.selected()) : w];
            const double dx = 0.16 * std::sin(46 * sec) * std::exp(-5.5 * sec);
            const double fade = 1 - sec / 0.48;
            const double x0 = cx - 0.5 + dx, y0 = cy - 0.5;
            fillCovered(
                ref, f, [&](double u, double v) { return u >= x0 && u < x0 + 1 && v >= y0 && v < y0 + 1; },
                colour, alphaByte(0.5 * fade));
            const double hw = 1 / f.zoom; // half of the 2-pixel stroke
            fillCovered(
                ref, f,
                [&](double u, double v) {
                    const bool outer = u >= x0 - hw && u < x0 + 1 + hw && v >= y0 - hw && v < y0 + 1 + hw;
                    const bool inner = u >= x0 + hw && u < x0 + 1 - hw && v >= y0 + hw && v < y0 + 1 - hw;
                    return outer && !inner;
                },
                colour, alphaByte(0.9 * fade));
        }
    }
    // 9. Finder.
    if (ctrl.finderCell()) {
        const double e = (now - ctrl.finderAtMs()) / 1000.0;
        if (e <= 6) {
            const int cell = *ctrl.finderCell();
            const double cx = cell % width + 0.5, cy = cell / width + 0.5;
            const double phase = std::fmod(1.4 * e, 1.0);
            const double r = 0.55 + 0.9 * phase, hw = 1.25 / f.zoom;
            fillCovered(
                ref, f,
                [&](double u, double v) {
                    const double d = std::hypot(u - cx, v - cy);
                    return d >= r - hw && d < r + hw;
                },
                0xFFFFFFFFu, alphaByte(0.9 * (1 - phase)));
            const double sw = 1 / f.zoom;
            fillCovered(
                ref, f,
                [&](double u, double v) {
                    const bool outer
                        = u >= cx - 0.5 - sw && u < cx + 0.5 + sw && v >= cy - 0.5 - sw && v < cy + 0.5 + sw;
                    const bool inner
                        = u >= cx - 0.5 + sw && u < cx + 0.5 - sw && v >= cy - 0.5 + sw && v < cy + 0.5 - sw;
                    return outer && !inner;
                },
                0xFFFFFFFFu, 1);
        }
    }
    return ref;
}

// ---- The item, rendered offscreen by the software scene graph ------------------------------------

class GridPainterTest : public ::testing::Test
{
protected:
    // The graphics API has to be chosen before the first QQuickWindow is made. The fonts are
    // registered before the sprites are rendered, and a failed registration returns at the
    // assertion, leaving sprites null.
    static void SetUpTestSuite()
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        ASSERT_FALSE(registerFontFiles(QStringLiteral(CELLORA_TEST_FONTS)).isEmpty());
        sprites = std::make_shared<const Sprites>(Sprites::render());
    }
    static void TearDownTestSuite() { sprites.reset(); }

    static std::shared_ptr<const Sprites> sprites;
};

std::shared_ptr<const Sprites> GridPainterTest::sprites;

// A run with its view and model, shown by a GridPainter in a window of its own.
struct Scene
{
    // Members are built in the order of their declarations, so ctrl exists before the view takes
    // its size and the model its picture from it.
    Scene(std::shared_ptr<const PixPicture> picture, QSize canvas)
        : ctrl(counters, std::move(picture), nullptr, clock), view(ctrl.width(), ctrl.height(), tickers),
          model(ctrl.picture(), ctrl), size(canvas)
    {
        window.setColor(QColor::fromRgba(kWindowColour));
        window.resize(canvas);
        painter = new GridPainter(window.contentItem());
        painter->setSize(QSizeF(canvas));
        painter->setRun(&ctrl, &view, &model);
        view.setViewport({static_cast<double>(canvas.width()), static_cast<double>(canvas.height())});
    }

    void paint(int x, int y, int colour)
    {
        ctrl.select(colour);
        ctrl.strokeStart(x, y);
    }

    // The painter puts the picture's corner on a whole pixel of the frame (of `ratio` device
    // pixels per screen pixel).
    Frame frame(bool numbers, const QImage &atlas, double ratio = 1) const
    {
        return {&ctrl,
                &model,
                view.scale() * ratio,
                std::round(view.offset().x * ratio),
                std::round(view.offset().y * ratio),
                numbers,
                view.visibleCells(),
                &atlas,
                view.scale()};
    }

    QImage render()
    {
        // grabWindow renders a frame before it returns, so after this call the scene's counters
        // describe that frame. RGB32 drops the alpha, so the colour channels compare directly.
        window.show();
        QImage image = window.grabWindow();
        return image.convertToFormat(QImage::Format_RGB32);
    }

    ManualClock clock {1000};
    GameplayCounters counters;
    ManualTickerSource tickers;
    PaintController ctrl;
    ViewTransform view;
    GridModel model;
    QSize size;
    // Declared after the run, view and model, so on destruction the window goes first and takes
    // the painter, a child of its content item, with it while the objects the painter was given
    // still exist.
    QQuickWindow window;
    GridPainter *painter = nullptr;
};

struct Mismatch
{
    int exact = 0; // pixels off by more than rounding where the reference has no partial coverage
    int glyph = 0; // under a glyph, off by more than sampling precision
    int edge = 0; // on an anti-aliased edge, off by more than a coverage estimate
    int worst = 0;
};

Mismatch compare(const QImage &image, const Ref &ref)
{
    Mismatch m;
    for (int y = 0; y < ref.h; ++y) {
        for (int x = 0; x < ref.w; ++x) {
            const QRgb p = image.pixel(x, y);
            const double *r = &ref.rgb[3 * static_cast<std::size_t>(y * ref.w + x)];
            const int d = static_cast<int>(
                std::max({std::abs(qRed(p) - r[0]), std::abs(qGreen(p) - r[1]), std::abs(qBlue(p) - r[2])})
                + 0.5);
            m.worst = std::max(m.worst, d);
            switch (ref.kind[static_cast<std::size_t>(y * ref.w + x)]) {
            case 0:
                m.exact += d > 3;
                break;
            case 3:
                // An anti-aliasing rasteriser's coverage of a pixel it fully covers is not
                // always exactly one.
                m.exact += d > 8;
                break;
            case 1:
                m.glyph += d > 24;
                break;
            default:
                m.edge += d > 64;
                break;
            }
        }
    }
    return m;
}

QImage toImage(const Ref &ref)
{
    QImage image(ref.w, ref.h, QImage::Format_RGB32);
    for (int y = 0; y < ref.h; ++y)
        for (int x = 0; x < ref.w; ++x) {
            const double *r = &ref.rgb[3 * static_cast<std::size_t>(y * ref.w + x)];
            image.setPixel(x, y,
                           qRgb(static_cast<int>(std::lround(r[0])), static_cast<int>(std::lround(r[1])),
                                static_cast<int>(std::lround(r[2]))));
        }
    return image;
}

void saveIfAsked(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("CELLORA_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

struct Case
{
    const char *name;
    std::vector<std::string> rows;
    int colours;
    QSize canvas;
    double scale; // a factor of the fitting scale
    bool numbers;
    std::function<void(Scene &)> state;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// Eight cells by six. A digit or letter is the colour index, so a is 10 and b is 11, and a dot is
// a cell without a colour; 43 cells have one. It stands above kCases, which copies it during
// initialisation.
const std::vector<std::string> kRows
    = {"0011223.", "0112233.", "..12.34a", "4455667b", "45b6778a", "9999aabb"};

class GridPainterMatchesReference : public GridPainterTest, public ::testing::WithParamInterface<Case>
{
protected:
    // The case's sprites, numbers and state, zoomed about the canvas centre to the case's scale
    // (the view keeps the picture in reach).
    void setUp(Scene &scene, const Case &c) const
    {
        scene.painter->setSprites(sprites);
        scene.painter->setNumbers(c.numbers);
        const double target = c.scale * scene.view.fitScale();
        scene.view.gestureStart();
        const PointF centre {c.canvas.width() / 2.0 + 0.37, c.canvas.height() / 2.0 - 0.21};
        scene.view.gestureUpdate(centre, centre, target / scene.view.scale());
        scene.view.gestureEnd();
        scene.tickers.runUntilIdle(1.0 / 60, 2000);
        if (c.state)
            c.state(scene);
    }
};

TEST_P(GridPainterMatchesReference, PixelForPixel)
{
    const Case &c = GetParam();
    Scene scene(testing::makePicture(c.rows, c.colours), c.canvas);
    setUp(scene, c);

    const QImage atlas = sprites->glyphAtlas.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const Ref ref = reference(scene.frame(c.numbers, atlas), c.canvas.width(), c.canvas.height());
    const QImage image = scene.render();
    saveIfAsked(image, QStringLiteral("grid-%1").arg(QString::fromLatin1(c.name)));
    saveIfAsked(toImage(ref), QStringLiteral("grid-%1-reference").arg(QString::fromLatin1(c.name)));
    const Mismatch m = compare(image, ref);
    SCOPED_TRACE(::testing::Message() << "scale " << scene.view.scale() << " offset " << scene.view.offset().x
                                      << "," << scene.view.offset().y << " worst " << m.worst);
    EXPECT_EQ(m.exact, 0);
    EXPECT_EQ(m.glyph, 0);
    EXPECT_EQ(m.edge, 0);
}

// At a device pixel ratio of 2 (HiDPI screens) the same scene, synced by the item's frame, drawn
// into a frame image of that ratio as the software scene graph's backing store is: lines and
// strokes keep their width in screen pixels, everything else follows the pixel centres.
TEST_P(GridPainterMatchesReference, PixelForPixelAtRatioTwo)
{
    const Case &c = GetParam();
    Scene scene(testing::makePicture(c.rows, c.colours), c.canvas);
    setUp(scene, c);
    scene.render();

    QImage frame(c.canvas * 2, QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor::fromRgba(kWindowColour));
    frame.setDevicePixelRatio(2);
    {
        QPainter painter(&frame);
        scene.painter->scene().paint(painter);
    }
    const QImage atlas = sprites->glyphAtlas.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const Ref ref = reference(scene.frame(c.numbers, atlas, 2), frame.width(), frame.height());
    const QImage image = frame.convertToFormat(QImage::Format_RGB32);
    saveIfAsked(image, QStringLiteral("grid-%1-ratio2").arg(QString::fromLatin1(c.name)));
    const Mismatch m = compare(image, ref);
    SCOPED_TRACE(::testing::Message() << "scale " << scene.view.scale() << " worst " << m.worst);
    EXPECT_EQ(m.exact, 0);
    EXPECT_EQ(m.glyph, 0);
    EXPECT_EQ(m.edge, 0);
}

const Case kCases[] = {
    {"all_empty_zoomed_in", {"....", "...."}, 1, {150, 110}, 0.93, true, {}},
    {"zoomed_out", kRows, 12, {90, 70}, 0.7, true, [](Scene &s) { s.paint(0, 0, 0); }},
    {"numbers_mid_fade", kRows, 12, {130, 110}, 0.86, true, [](Scene &s) { s.paint(1, 0, 0); }},
    {"numbers_full_with_state",
     kRows,
     12,
     {150, 110},
     1.6,
     true,
     [](Scene &s) {
         s.paint(0, 0, 0);
         s.paint(2, 1, 1);
         s.paint(3, 0, 4); // wrong: colour 4 on a cell of colour 1
         s.paint(7, 3, 0); // wrong on colour 11
         s.clock.advance(1000); // the animations of those strokes are over
     }},
    {"numbers_off", kRows, 12, {150, 110}, 1.6, false, [](Scene &s) { s.paint(3, 0, 4); }},
    {"effects_mid_animation",
     kRows,
     12,
     {150, 110},
     1.6,
     true,
     [](Scene &s) {
         s.paint(1, 1, 1);
         s.paint(2, 0, 0); // wrong: a shake
         s.clock.advance(130);
     }},
    {"finder_ring",
     kRows,
     12,
     {150, 110},
     1.6,
     true,
     [](Scene &s) {
         s.ctrl.select(5);
         s.ctrl.findNext(0, 0);
         s.clock.advance(1300);
     }},
};

INSTANTIATE_TEST_SUITE_P(States, GridPainterMatchesReference, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &param) {
                             return std::string(param.param.name);
                         });

TEST(GridSceneFades, NumbersAndLinesFadeWithZoom)
{
    struct Row
    {
        double scale;
        bool numbersShown; // strength above 0.02
        bool linesShown; // alpha above 0.01
    };
    for (const Row r : {Row {6.8, false, false}, Row {6.95, false, true}, Row {8.5, false, true},
                        Row {9.0, false, true}, Row {9.1, true, true}, Row {15, true, true}}) {
        SCOPED_TRACE(r.scale);
        EXPECT_EQ(GridScene::numberStrength(true, r.scale) > 0.02, r.numbersShown);
        EXPECT_EQ(GridScene::gridLineAlpha(r.scale) > 0.01, r.linesShown);
        EXPECT_EQ(GridScene::numberStrength(false, r.scale), 0.0);
    }
    EXPECT_DOUBLE_EQ(GridScene::numberStrength(true, 15), 1.0);
    EXPECT_DOUBLE_EQ(GridScene::gridLineAlpha(13), 0.22);
}

// A scene zoomed to `factor` times the fitting scale about the canvas centre.
void zoomTo(Scene &scene, double factor)
{
    // gestureUpdate takes a factor relative to the present scale, so the wanted scale is divided
    // by it. Passing the same point twice zooms without a pan.
    const double target = factor * scene.view.fitScale();
    scene.view.gestureStart();
    const PointF centre {scene.size.width() / 2.0, scene.size.height() / 2.0};
    scene.view.gestureUpdate(centre, centre, target / scene.view.scale());
    scene.view.gestureEnd();
    scene.tickers.runUntilIdle(1.0 / 60, 2000);
}

TEST_F(GridPainterTest, NumbersFollowTheSettingAndOnlyTheVisibleUnpaintedCells)
{
    Scene scene(testing::makePicture(kRows, 12), {150, 110});
    scene.painter->setSprites(sprites);
    zoomTo(scene, 2.0); // 27 px per cell: part of the picture is off screen
    scene.render();
    const CellRect visible = scene.view.visibleCells();
    int expected = 0;
    for (int y = visible.top; y < visible.bottom; ++y)
        for (int x = visible.left; x < visible.right; ++x)
            expected += kRows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] != '.';
    // kRows has 43 coloured cells. Fewer than 40 here proves that some are off the canvas;
    // otherwise the count could not tell skipping hidden cells from drawing them all.
    ASSERT_LT(expected, 40);
    EXPECT_EQ(scene.painter->scene().glyphCount(), expected);
    EXPECT_GT(scene.painter->scene().atlasCalls(), 0);

    // Colour 1 has to be right for this cell: about 5.5 of 8 columns and 4 of 6 rows show, so left
    // is 1 and top is 0, and (2, 1) holds 1 in kRows. After a wrong colour the cell would keep its
    // number.
    scene.paint(visible.left + 1, visible.top + 1, 1);
    scene.render();
    EXPECT_EQ(scene.painter->scene().glyphCount(), expected - 1);

    scene.painter->setNumbers(false);
    scene.render();
    EXPECT_EQ(scene.painter->scene().glyphCount(), 0);
    EXPECT_EQ(scene.painter->scene().atlasCalls(), 0);
}

TEST_F(GridPainterTest, NoAtlasWorkWhenNoCellIsVisible)
{
    Scene scene(testing::makePicture(kRows, 12), {150, 110});
    scene.painter->setSprites(sprites);
    zoomTo(scene, 1.0); // the picture is centred, well inside the canvas
    // A canvas that covers only the margin above the picture.
    scene.painter->setSize(QSizeF(150, std::floor(scene.view.offset().y) - 1));
    scene.render();
    EXPECT_EQ(scene.painter->scene().glyphCount(), 0);
    EXPECT_EQ(scene.painter->scene().atlasCalls(), 0);
}

// Frames that are not raster images (here a recording) go through QPainter's own drawing of
// the same passes; apart from its sampling of the glyphs, the pixels agree with the direct ones.
TEST_F(GridPainterTest, ThePainterFallbackDrawsTheSameGrid)
{
    Scene scene(testing::makePicture(kRows, 12), {150, 110});
    // Numbers fully shown, the corner on a whole pixel (where the direct path puts it anyway).
    ViewTransform view(scene.ctrl.width(), scene.ctrl.height(), scene.tickers);
    view.setViewport({150, 110}, PointF {-13, -9}, 24.3); // no line halfway between pixels
    ASSERT_EQ(view.offset().x, -13);
    ASSERT_EQ(view.offset().y, -9);
    ASSERT_EQ(view.scale(), 24.3);
    scene.paint(0, 0, 0);
    scene.paint(3, 0, 4); // wrong
    scene.clock.advance(1000);
    GridScene grid;
    // Drives the scene without the item: sync hands it the state, and the two paint calls below
    // draw that one state into two kinds of device.
    grid.sync(scene.ctrl, view, scene.model, true, sprites, QSizeF(150, 110));
    QImage direct(150, 110, QImage::Format_ARGB32_Premultiplied);
    direct.fill(QColor::fromRgba(kWindowColour));
    {
        QPainter painter(&direct);
        grid.paint(painter);
    }
    // This count tells the two paths apart. Without this check and the one after the recording,
    // the test could end up comparing a path with itself.
    ASSERT_GT(grid.lastRedrawnPixels(), 0u); // drawn directly
    QPicture recorded;
    {
        QPainter painter(&recorded);
        grid.paint(painter);
    }
    ASSERT_EQ(grid.lastRedrawnPixels(), 0u); // through the painter
    QImage painted(150, 110, QImage::Format_ARGB32_Premultiplied);
    painted.fill(QColor::fromRgba(kWindowColour));
    {
        QPainter painter(&painted);
        recorded.play(&painter);
    }
    saveIfAsked(direct, QStringLiteral("fallback-direct"));
    saveIfAsked(painted, QStringLiteral("fallback-painter"));
    int far = 0;
    for (int y = 0; y < 110; ++y)
        for (int x = 0; x < 150; ++x) {
            const QRgb p = direct.pixel(x, y), q = painted.pixel(x, y);
            // The comparison binds tighter than +=, so a pixel adds 0 or 1 and not its difference.
            far += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))})
                > 48;
        }
    // 150 * 110 / 100 is 165, so at most 164 pixels, just under one in a hundred, may differ by
    // more than 48.
    EXPECT_LT(far, 150 * 110 / 100) << far;
}

TEST_F(GridPainterTest, OnlyNewlyPaintedCellsAreRewritten)
{
    Scene scene(testing::makeFilledPicture(64, 64, 2), {200, 200});
    scene.painter->setSprites(sprites);
    scene.render();
    // One texel per cell: the first frame writes the whole 64 x 64 grid, a painted cell rewrites
    // its own, and a pan rewrites none, since it changes no cell.
    EXPECT_EQ(scene.painter->scene().lastSyncTexels(), 64u * 64u);
    scene.paint(3, 3, 0);
    scene.render();
    EXPECT_EQ(scene.painter->scene().lastSyncTexels(), 1u);
    scene.view.gestureStart();
    scene.view.gestureUpdate({100, 100}, {90, 95}, 1.0);
    scene.view.gestureEnd();
    scene.render();
    EXPECT_EQ(scene.painter->scene().lastSyncTexels(), 0u);
}

// Frames after the first redraw only the cells that changed; a moved view redraws everything.
// Either way the pixels are those of the reference.
TEST_F(GridPainterTest, TheKeptFrameFollowsChangesCellByCell)
{
    Scene scene(testing::makePicture(kRows, 12), {150, 110});
    scene.painter->setSprites(sprites);
    zoomTo(scene, 1.6);
    // Off the canvas centre, so that no line or cell edge falls exactly between two pixels.
    scene.view.gestureStart();
    scene.view.gestureUpdate({75, 55}, {75.37, 54.79}, 1.0);
    scene.view.gestureEnd();
    scene.tickers.runUntilIdle(1.0 / 60, 2000);
    const QImage atlas = sprites->glyphAtlas.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Each call renders one frame, and the lastRedrawnPixels checks after it refer to that frame.
    // An extra render in between would replace the figure with its own.
    const auto matches = [&](const char *step) {
        SCOPED_TRACE(step);
        const Ref ref = reference(scene.frame(true, atlas), 150, 110);
        const QImage shot = scene.render();
        saveIfAsked(shot, QStringLiteral("kept-%1").arg(QString::fromLatin1(step)));
        saveIfAsked(toImage(ref), QStringLiteral("kept-%1-reference").arg(QString::fromLatin1(step)));
        const Mismatch m = compare(shot, ref);
        EXPECT_EQ(m.exact + m.glyph + m.edge, 0) << "worst " << m.worst;
    };
    scene.render();
    const std::size_t whole = scene.painter->scene().lastRedrawnPixels();
    // This is 16500 pixels. The bound for partial redraws below is a quarter, 4125; three changed
    // cells of about 22 x 22 pixels come to some 1450.
    ASSERT_EQ(whole, 150u * 110u);

    scene.paint(0, 0, 0);
    scene.paint(3, 0, 4); // wrong
    scene.paint(7, 3, 0); // wrong
    scene.clock.advance(1000); // the animations are over
    matches("painted and wrong");
    const std::size_t cells = scene.painter->scene().lastRedrawnPixels();
    EXPECT_GT(cells, 0u);
    EXPECT_LT(cells, whole / 4);

    scene.ctrl.setTool(Tool::eraser);
    scene.ctrl.strokeStart(3, 0);
    scene.clock.advance(1000);
    matches("a wrong mark erased");
    EXPECT_GT(scene.painter->scene().lastRedrawnPixels(), 0u);
    EXPECT_LT(scene.painter->scene().lastRedrawnPixels(), whole / 4);

    // A pan moves the kept pixels and redraws the strips that come into view.
    scene.view.gestureStart();
    // The points lie 3.7 and 3.6 pixels apart, so the strips are about 4 pixels wide: 4 * 110 + 4
    // * 150 = 1040 pixels, well under a quarter.
    scene.view.gestureUpdate({75, 55}, {71.3, 58.6}, 1.0);
    scene.view.gestureEnd();
    scene.tickers.runUntilIdle(1.0 / 60, 2000);
    matches("the view panned");
    EXPECT_GT(scene.painter->scene().lastRedrawnPixels(), 0u);
    EXPECT_LT(scene.painter->scene().lastRedrawnPixels(), whole / 4);

    scene.view.gestureStart();
    // A new scale changes the size of each cell, so kept pixels cannot simply be moved into place
    // and the whole frame is drawn again.
    scene.view.gestureUpdate({75, 55}, {75, 55}, 1.3);
    scene.view.gestureEnd();
    scene.tickers.runUntilIdle(1.0 / 60, 2000);
    matches("the view zoomed");
    EXPECT_EQ(scene.painter->scene().lastRedrawnPixels(), whole);

    scene.painter->update();
    matches("nothing changed");
    EXPECT_EQ(scene.painter->scene().lastRedrawnPixels(), 0u);
}

// On the software scene graph the grid repaints only the tiles a frame changed; what the window
// shows after such frames (cells painted in different tiles, their animations and the finder's
// ring drawn and gone) must be what drawing all of it shows.
TEST_F(GridPainterTest, FramesThatRepaintPartOfTheWindowShowTheWholeGrid)
{
    Scene scene(testing::makePicture(kRows, 12), {620, 430});
    scene.painter->setSprites(sprites);
    zoomTo(scene, 1.0);
    scene.view.gestureStart();
    scene.view.gestureUpdate({310, 215}, {310.37, 214.79}, 1.0);
    scene.view.gestureEnd();
    scene.tickers.runUntilIdle(1.0 / 60, 2000);
    const QImage atlas = sprites->glyphAtlas.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The game's frame ticker asks for a frame while something moves; here each step does.
    const auto later = [&](std::int64_t ms) {
        scene.clock.advance(ms);
        scene.painter->update();
    };
    const auto matches = [&](const char *step) {
        SCOPED_TRACE(step);
        const Ref ref = reference(scene.frame(true, atlas), 620, 430);
        const QImage shot = scene.render();
        saveIfAsked(shot, QStringLiteral("tiles-%1").arg(QString::fromLatin1(step)));
        saveIfAsked(toImage(ref), QStringLiteral("tiles-%1-reference").arg(QString::fromLatin1(step)));
        const Mismatch m = compare(shot, ref);
        EXPECT_EQ(m.exact + m.glyph + m.edge, 0) << "worst " << m.worst;
    };
    matches("first frame");

    scene.paint(0, 0, 0);
    later(60); // the pop at its largest
    scene.render();
    scene.paint(7, 5, 4); // wrong, in another tile
    later(60);
    scene.render();
    later(1000); // the animations are over
    matches("cells painted in two tiles");

    ASSERT_TRUE(scene.ctrl.findNext(0, 0).has_value());
    later(300);
    scene.render(); // the ring, wide
    later(7000); // and gone
    matches("the finder's ring gone");
}

TEST_F(GridPainterTest, CellAnimationsEndOnTheNextRepaintEvenWithoutTicks)
{
    Scene scene(testing::makePicture(kRows, 12), {150, 110});
    scene.paint(0, 0, 0); // a pop
    scene.paint(1, 0, 5); // a shake
    ASSERT_EQ(scene.ctrl.fx().size(), 2u);
    struct Step
    {
        int atMs;
        std::size_t left;
    };
    // Both strokes began at clock 1000. The pop lasts through 420 ms and the shake through 480,
    // and one millisecond later each is gone. No ticker is run here, so the removal has to come
    // from the render.
    for (const Step step : {Step {420, 2}, Step {421, 1}, Step {480, 1}, Step {481, 0}}) {
        SCOPED_TRACE(step.atMs);
        scene.clock.set(1000 + step.atMs);
        scene.painter->update();
        scene.render();
        EXPECT_EQ(scene.ctrl.fx().size(), step.left);
    }
    EXPECT_TRUE(scene.ctrl.fx().empty() || scene.ctrl.fx()[0].wrong);
}

TEST_F(GridPainterTest, TheFinderRingClearsItselfAfterSixSeconds)
{
    Scene scene(testing::makePicture(kRows, 12), {150, 110});
    scene.ctrl.select(3);
    ASSERT_TRUE(scene.ctrl.findNext(0, 0));
    // The ring's age is 5.999 s and then 6.001 s, either side of the limit. A repaint is forced
    // before each check, because it is drawing that clears the finder.
    for (const auto &[atMs, shown] : {std::pair {5999, true}, std::pair {6001, false}}) {
        SCOPED_TRACE(atMs);
        scene.clock.set(1000 + atMs);
        scene.painter->update();
        scene.render();
        EXPECT_EQ(scene.ctrl.finderCell().has_value(), shown);
    }
}

// Zoomed-in and zoomed-out pictures of a real picture, to look at (CELLORA_SCREENSHOT_DIR).
TEST_F(GridPainterTest, Screenshots)
{
    if (qEnvironmentVariableIsEmpty("CELLORA_SCREENSHOT_DIR"))
        GTEST_SKIP() << "set CELLORA_SCREENSHOT_DIR to write the pictures";
    QFile file(QStringLiteral(CELLORA_CONTENT_DIR "/2026-10-23-collection/p20261023-044.pix"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    auto picture = std::make_shared<PixPicture>(parsePix(file.readAll().toStdString()));
    Scene scene(picture, {900, 600});
    scene.painter->setSprites(sprites);
    // Paint the top third and make two mistakes.
    for (int y = 0; y < scene.ctrl.height() / 3; ++y)
        for (int x = 0; x < scene.ctrl.width(); ++x) {
            const int g = scene.ctrl.target()[static_cast<std::size_t>(y * scene.ctrl.width() + x)];
            if (g != 255)
                scene.paint(x, y, g);
        }
    // A row-major index, taken apart again below: in a picture of 64 x 64 it is 32 * 64 + 32 =
    // 2080, which is cell (32, 32).
    const int mid = scene.ctrl.height() / 2 * scene.ctrl.width() + scene.ctrl.width() / 2;
    scene.paint(mid % scene.ctrl.width(), mid / scene.ctrl.width(),
                (scene.ctrl.target()[static_cast<std::size_t>(mid)] + 1)
                    % static_cast<int>(picture->palette.size()));
    scene.clock.advance(2000);
    zoomTo(scene, 1.0);
    scene.render().save(
        QDir(qEnvironmentVariable("CELLORA_SCREENSHOT_DIR")).filePath(QStringLiteral("zoomed-out.png")));
    zoomTo(scene, 24.0 / scene.view.fitScale());
    // Read after the zoom, since the screen position depends on the new scale and offset.
    const PointF cell = scene.view.toScreen({scene.ctrl.width() / 2.0, scene.ctrl.height() / 3.0});
    scene.view.gestureStart();
    scene.view.gestureUpdate({450, 300}, cell, 1.0);
    scene.view.gestureEnd();
    scene.tickers.runUntilIdle(1.0 / 60, 2000);
    scene.render().save(
        QDir(qEnvironmentVariable("CELLORA_SCREENSHOT_DIR")).filePath(QStringLiteral("zoomed-in.png")));
    SUCCEED();
}

} // namespace
} // namespace cellora
