// The effects layer's sprites, drawn straight into a raster frame, against a slow reference that
// places, rotates and samples every sprite pixel by pixel in doubles, and against the same scene
// drawn through QPainter.
#include "game/paint_controller.h"

#include "canvas/effects_scene.h"

#include "../game/test_pictures.h"
#include "analytics/counters.h"
#include "canvas/sprites.h"
#include "common/clock.h"
#include "game/effects_controller.h"
#include "game/view_transform.h"
#include "render/font_files.h"

#include <gtest/gtest.h>

#include <QPicture>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>

namespace cellora {
namespace {

constexpr QSize kFrame(220, 160);
constexpr QRgb kBackground = 0xFF203040u;

class EffectsSceneTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(registerFontFiles(QStringLiteral(CELLORA_TEST_FONTS)).isEmpty());
        sprites = std::make_shared<const Sprites>(Sprites::render());
    }
    static void TearDownTestSuite() { sprites.reset(); }
    static std::shared_ptr<const Sprites> sprites;
};

std::shared_ptr<const Sprites> EffectsSceneTest::sprites;

// A painting run whose strokes throw sparks in cell space, with bursts and confetti on screen,
// advanced to a moment where sprites of every size, angle and fade are alive.
struct Effects
{
    Effects()
        : ctrl(counters, testing::makePicture({"0011", "0112", "2233"}, 4), nullptr, clock),
          view(ctrl.width(), ctrl.height(), tickers), effects(tickers, &ctrl, &view, random())
    {
        view.setViewport({140, 100});
        effects.setCanvasOrigin({30, 40}); // the canvas's corner in the layer, whole pixels
        for (const auto &[x, y, c] : {std::tuple {0, 0, 0}, std::tuple {2, 0, 1}, std::tuple {3, 2, 3}}) {
            ctrl.select(c);
            ctrl.strokeStart(x, y);
        }
        effects.burst({60, 50}, 0xFF4ECDC4u, 12, 160, 200, 1.0);
        effects.burst({200, 20}, EffectsController::kGold, 8, 120); // partly off the frame
        effects.confetti(kFrame.width());
        // Until the score labels of the strokes have landed: the reference draws no text.
        for (int i = 1; i <= 9 || !effects.flyIns().empty(); ++i)
            effects.tick(i * 0.04);
    }
    static EffectsController::RandomSource random()
    {
        auto engine = std::make_shared<std::mt19937>(11);
        return [engine] { return std::uniform_real_distribution<double>(0, 1)(*engine); };
    }

    ManualClock clock {1000};
    GameplayCounters counters;
    ManualTickerSource tickers;
    PaintController ctrl;
    ViewTransform view;
    EffectsController effects;
};

QImage background()
{
    QImage image(kFrame, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgba(kBackground));
    return image;
}

// Every shown particle in list order: its square rotated about its centre; a pixel whose centre
// lies in the square samples the shape bilinearly (texel centres, clamped to the shape) and takes
// the colour at that coverage times the particle's opacity. Cell sprites stay inside the canvas.
QImage reference(const Effects &e, const Sprites &sprites)
{
    const QImage atlas = sprites.effectsAtlas.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::vector<double> rgb(3 * static_cast<std::size_t>(kFrame.width() * kFrame.height()));
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = qRed(kBackground);
        rgb[i + 1] = qGreen(kBackground);
        rgb[i + 2] = qBlue(kBackground);
    }
    const PointF origin = e.effects.canvasOrigin();
    const QRectF canvas(origin.x, origin.y, e.view.viewport().width, e.view.viewport().height);
    for (const Particle &p : e.effects.particles()) {
        if (!e.effects.isShown(p))
            continue;
        const ParticleLook look = EffectsController::look(p);
        const double opacity = std::round(qAlpha(look.colour) * 1.0) / 255;
        double cx = p.x, cy = p.y, size = look.size;
        if (p.space == Space::cell) {
            cx = origin.x + e.view.offset().x + p.x * e.view.scale();
            cy = origin.y + e.view.offset().y + p.y * e.view.scale();
            size *= e.view.scale();
        }
        if (opacity <= 0 || size <= 0)
            continue;
        const int shapeLeft = 64 * static_cast<int>(p.sprite);
        const auto alphaAt = [&](int x, int y) {
            return qAlpha(atlas.pixel(shapeLeft + std::clamp(x, 0, 63), std::clamp(y, 0, 63))) / 255.0;
        };
        for (int py = 0; py < kFrame.height(); ++py) {
            for (int px = 0; px < kFrame.width(); ++px) {
                if (p.space == Space::cell && !canvas.contains(px + 0.5, py + 0.5))
                    continue;
                const double dx = px + 0.5 - cx, dy = py + 0.5 - cy;
                const double u = (std::cos(p.rot) * dx + std::sin(p.rot) * dy) / size * 64 + 32;
                const double v = (-std::sin(p.rot) * dx + std::cos(p.rot) * dy) / size * 64 + 32;
                if (u < 0 || u >= 64 || v < 0 || v >= 64)
                    continue;
                const double bu = u - 0.5, bv = v - 0.5;
                const int x0 = static_cast<int>(std::floor(bu)), y0 = static_cast<int>(std::floor(bv));
                const double fu = bu - x0, fv = bv - y0;
                const double coverage = alphaAt(x0, y0) * (1 - fu) * (1 - fv) + alphaAt(x0 + 1, y0) * fu * (1 - fv)
                    + alphaAt(x0, y0 + 1) * (1 - fu) * fv + alphaAt(x0 + 1, y0 + 1) * fu * fv;
                const double a = coverage * opacity;
                double *out = &rgb[3 * static_cast<std::size_t>(py * kFrame.width() + px)];
                out[0] = out[0] * (1 - a) + qRed(look.colour) * a;
                out[1] = out[1] * (1 - a) + qGreen(look.colour) * a;
                out[2] = out[2] * (1 - a) + qBlue(look.colour) * a;
            }
        }
    }
    QImage image(kFrame, QImage::Format_RGB32);
    for (int y = 0; y < kFrame.height(); ++y)
        for (int x = 0; x < kFrame.width(); ++x) {
            const double *c = &rgb[3 * static_cast<std::size_t>(y * kFrame.width() + x)];
            image.setPixel(x, y, qRgb(static_cast<int>(std::lround(c[0])), static_cast<int>(std::lround(c[1])),
                                      static_cast<int>(std::lround(c[2]))));
        }
    return image;
}

struct Difference
{
    int worst = 0;
    double mean = 0;
    int changed = 0; // pixels that differ from the background in the first image
};

Difference compare(const QImage &a, const QImage &b)
{
    Difference d;
    double sum = 0;
    for (int y = 0; y < kFrame.height(); ++y)
        for (int x = 0; x < kFrame.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int diff = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))});
            d.worst = std::max(d.worst, diff);
            sum += diff;
            d.changed += (p & 0xFFFFFFu) != (kBackground & 0xFFFFFFu);
        }
    d.mean = sum / (kFrame.width() * kFrame.height());
    return d;
}

TEST_F(EffectsSceneTest, SpritesDrawnIntoTheFrameMatchTheReferenceAndThePainter)
{
    Effects e;
    int cellSprites = 0, screenSprites = 0;
    for (const Particle &p : e.effects.particles())
        (p.space == Space::cell ? cellSprites : screenSprites) += e.effects.isShown(p);
    ASSERT_GE(cellSprites, 3);
    ASSERT_GT(screenSprites, 20);

    EffectsScene scene;
    scene.sync(e.effects, sprites);
    QImage direct = background();
    {
        QPainter painter(&direct);
        scene.paint(painter);
    }
    // Recorded commands reach the frame through QPainter's own sprite drawing.
    QPicture recorded;
    {
        QPainter painter(&recorded);
        scene.paint(painter);
    }
    QImage painted = background();
    {
        QPainter painter(&painted);
        recorded.play(&painter);
    }

    ASSERT_TRUE(e.effects.flyIns().empty());
    const QImage expected = reference(e, *sprites);
    if (const QString dir = qEnvironmentVariable("CELLORA_SCREENSHOT_DIR"); !dir.isEmpty()) {
        direct.save(dir + QStringLiteral("/effects.png"));
        expected.save(dir + QStringLiteral("/effects-reference.png"));
    }
    const Difference byReference = compare(direct, expected);
    EXPECT_GT(byReference.changed, 500);
    EXPECT_LE(byReference.worst, 3);

    // Two samplers of the same shapes: close everywhere, equal on average.
    const Difference byPainter = compare(direct, painted);
    EXPECT_LE(byPainter.worst, 96);
    EXPECT_LT(byPainter.mean, 0.5);
}

// The layer drawn piece by piece (a node per piece on the software scene graph) must be the
// layer drawn at once, and no piece may draw outside its bounds: a frame repaints only the
// bounds, so a pixel drawn outside them would be left behind on the screen.
TEST_F(EffectsSceneTest, PiecesDrawnInTurnAreTheWholeLayerAndStayInTheirBounds)
{
    Effects e;
    // A score label in flight as well.
    e.ctrl.select(2);
    e.ctrl.strokeStart(3, 1);
    e.effects.tick(0.6);
    e.effects.tick(0.7);
    ASSERT_FALSE(e.effects.flyIns().empty());

    EffectsScene scene;
    scene.sync(e.effects, sprites);
    ASSERT_GT(scene.pieceCount(), 30);
    QImage whole = background();
    {
        QPainter painter(&whole);
        scene.paint(painter);
    }
    QImage inTurn = background();
    {
        QPainter painter(&inTurn);
        for (int i = 0; i < scene.pieceCount(); ++i)
            scene.paintPiece(painter, i);
    }
    EXPECT_EQ(compare(whole, inTurn).worst, 0);

    for (int i = 0; i < scene.pieceCount(); ++i) {
        QImage alone = background();
        {
            QPainter painter(&alone);
            scene.paintPiece(painter, i);
        }
        const QRect bounds = scene.pieceBounds(i).toAlignedRect();
        int outside = 0;
        for (int y = 0; y < kFrame.height(); ++y)
            for (int x = 0; x < kFrame.width(); ++x)
                outside += !bounds.contains(x, y) && alone.pixel(x, y) != kBackground;
        EXPECT_EQ(outside, 0) << "piece " << i << " of " << scene.pieceCount();
    }
}

} // namespace
} // namespace cellora
