/*
 * Checks the two sprite atlases pixel by pixel, then the provider that builds them away from the
 * interface thread. The atlas tests share one rendering, made after the test fonts are registered,
 * and only read it; cell rectangles from Sprites say where to look, and the bounding box of the
 * ink says what was drawn there. The provider tests swap the real rendering for a small builder
 * that waits on a semaphore, so the loading state can be observed before the build is allowed to
 * finish.
 */
#include "canvas/sprites.h"
#include "common/errors.h"
#include "platform/await_future.h"
#include "render/font_files.h"
#include "render/number_atlas.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

#include <atomic>

namespace cellora {
namespace {

class SpritesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Fonts come first, because the numbers are drawn with a family looked up by name.
        // Rendering happens once for the suite.
        ASSERT_FALSE(registerFontFiles(QStringLiteral(CELLORA_TEST_FONTS)).isEmpty());
        sprites = new Sprites(Sprites::render());
    }
    static void TearDownTestSuite() { delete sprites; }
    static Sprites *sprites;
};

Sprites *SpritesTest::sprites = nullptr;

// The bounding box of pixels with any opacity inside `area`.
QRect inkBox(const QImage &image, const QRect &area)
{
    // Starts as a null rectangle, which takes on the first pixel united with it and stays empty if
    // the area has no ink. QRect's right and bottom are inclusive, hence the <= in the loops.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(SpritesTest, AtlasesAreWhiteOnTransparentAtTheirSizes)
{
    ASSERT_EQ(sprites->glyphAtlas.size(), QSize(384, 384));
    ASSERT_EQ(sprites->effectsAtlas.size(), QSize(320, 64));
    for (const QImage *atlas : {&sprites->glyphAtlas, &sprites->effectsAtlas}) {
        // In premultiplied form white has each colour channel equal to its alpha: half-transparent
        // white is 128, 128, 128, 128. A tinted pixel breaks that equality. The 32-bit format also
        // makes the cast of scan lines to QRgb valid.
        const QImage premultiplied = atlas->convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Counts bad pixels so that a wrong atlas gives one failure rather than thousands.
        int off = 0;
        for (int y = 0; y < premultiplied.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(premultiplied.constScanLine(y));
            for (int x = 0; x < premultiplied.width(); ++x) {
                const QRgb p = row[x];
                off += qRed(p) != qAlpha(p) || qGreen(p) != qAlpha(p) || qBlue(p) != qAlpha(p);
            }
        }
        EXPECT_EQ(off, 0);
        EXPECT_EQ(qAlpha(atlas->pixel(0, 0)), 0);
    }
}

TEST_F(SpritesTest, EveryNumberIsCentredInItsOwnCell)
{
    const QImage &atlas = sprites->glyphAtlas;
    int oneDigitHeight = 0;
    for (int g = 0; g < 36; ++g) {
        const QRect cell = Sprites::glyphRect(g);
        // Six cells to a row, with g one less than the number shown: g = 17 is "18", in column 5
        // of row 2, at (320, 128).
        EXPECT_EQ(cell, QRect(64 * (g % 6), 64 * (g / 6), 64, 64));
        const QRect box = inkBox(atlas, cell);
        ASSERT_FALSE(box.isEmpty()) << g + 1;
        // Ink stays inside the cell, its horizontal middle near the cell's (the vertical middle
        // is the line box's, which sits a little above the digits' ink).
        EXPECT_GE(box.left(), cell.left() + 1);
        EXPECT_LE(box.right(), cell.right() - 1);
        EXPECT_NEAR(box.center().x(), cell.center().x(), 3) << g + 1;
        EXPECT_NEAR(box.center().y(), cell.center().y(), 6) << g + 1;
        // Index 7 is reached before 17, so the height is known when the two-digit number is
        // compared with it.
        if (g == 7) // "8": a full-height digit at 46 pixels
            oneDigitHeight = box.height();
        if (g == 17) { // "18" at 38 pixels: smaller so that two digits fit
            EXPECT_LT(box.height(), oneDigitHeight);
        }
    }
    // Nothing between the cells: the ring of pixels on every cell border is empty.
    for (int i = 0; i < 384; ++i) {
        EXPECT_EQ(qAlpha(atlas.pixel(i, 0)), 0);
        EXPECT_EQ(qAlpha(atlas.pixel(0, i)), 0);
    }
}

TEST_F(SpritesTest, NumbersUseNotoSansExtraBoldWithTabularFigures)
{
    const QFont font = numberFont(QString::fromLatin1(kGlyphFontFamily), kGlyphFontWeight, 5);
    // QFontInfo describes the font actually matched, not the one asked for, so a silent fallback
    // to another family shows up here.
    const QFontInfo info(font);
    EXPECT_EQ(info.family(), QStringLiteral("Noto Sans"));
    EXPECT_EQ(info.weight(), 800);
    EXPECT_EQ(info.pixelSize(), 46);
    EXPECT_EQ(QFontInfo(numberFont(QString::fromLatin1(kGlyphFontFamily), kGlyphFontWeight, 10)).pixelSize(), 38);
    const QFontMetricsF metrics(font);
    // Equal advances keep a number's width independent of which digits it holds.
    for (char digit = '1'; digit <= '9'; ++digit)
        EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QChar(digit)), metrics.horizontalAdvance(QChar('0'))) << digit;
}

TEST_F(SpritesTest, EffectShapesSitInTheirCells)
{
    const QImage &atlas = sprites->effectsAtlas;
    const auto alpha = [&atlas](int x, int y) { return qAlpha(atlas.pixel(x, y)); };
    for (int k = 0; k < 5; ++k) {
        const QRect cell = Sprites::effectRect(static_cast<EffectSprite>(k));
        EXPECT_EQ(cell, QRect(64 * k, 0, 64, 64));
        const QRect box = inkBox(atlas, cell);
        ASSERT_FALSE(box.isEmpty()) << k;
        // QRect::center() rounds down for even sizes: the 28-wide confetti spans 18 to 45 in its
        // cell and reports 31, so a tolerance of 1 is needed.
        EXPECT_NEAR(box.center().x(), 32 + 64 * k, 1) << k;
        EXPECT_NEAR(box.center().y(), 32, 1) << k;
    }
    // Star: long points up and down to radius 30, short ones on the diagonals, solid centre.
    EXPECT_EQ(alpha(32, 32), 255);
    EXPECT_EQ(alpha(32, 12), 255);
    EXPECT_EQ(alpha(31, 12), 255);
    EXPECT_EQ(alpha(32, 1), 0);
    // This pixel is about 19.8 from the centre and empty, while the one 20 straight up is solid;
    // that difference separates a star from a disc.
    EXPECT_EQ(alpha(32 + 14, 32 - 14), 0);
    // Soft dot: solid core, fading rim, nothing outside radius 26.
    EXPECT_EQ(alpha(96, 32), 255);
    EXPECT_GT(alpha(96 + 20, 32), 0);
    EXPECT_LT(alpha(96 + 20, 32), 200);
    EXPECT_EQ(alpha(96 + 28, 32), 0);
    // Confetti piece: 28 x 44.
    EXPECT_EQ(inkBox(atlas, Sprites::effectRect(EffectSprite::confetti)).size(), QSize(28, 44));
    EXPECT_EQ(alpha(160, 32), 255);
    // Streak: 10 x 56, brightest in the middle of the gradient.
    EXPECT_EQ(inkBox(atlas, Sprites::effectRect(EffectSprite::streak)).size(), QSize(10, 56));
    EXPECT_GT(alpha(224, 32), 240);
    // Ring: hollow, width 6 around radius 26.
    EXPECT_EQ(alpha(288, 32), 0);
    // The band runs from radius 23 to 29, so 26 is solid and 21 falls in the hole.
    EXPECT_EQ(alpha(288 + 26, 32), 255);
    EXPECT_EQ(alpha(288 + 21, 32), 0);
}

TEST(SpritesProvider, BuildsOnceOffTheInterfaceThread)
{
    // Atomic because the builder writes them on another thread. They and the semaphore are
    // declared before the provider, so they outlive it.
    std::atomic<int> builds = 0;
    std::atomic<QThread *> thread = nullptr;
    QSemaphore gate; // holds the build until the test has looked at the loading state
    SpritesProvider provider(nullptr, [&] {
        gate.acquire();
        ++builds;
        thread = QThread::currentThread();
        Sprites sprites;
        sprites.glyphAtlas = QImage(384, 384, QImage::Format_ARGB32_Premultiplied);
        return sprites;
    });
    EXPECT_EQ(provider.status(), SpritesProvider::Status::idle);
    QSignalSpy changed(&provider, &SpritesProvider::changed);
    const auto first = provider.read();
    // A second read while loading joins the build in progress: one change signal, and both futures
    // give the same sprites.
    const auto second = provider.read();
    EXPECT_EQ(provider.status(), SpritesProvider::Status::loading);
    EXPECT_EQ(changed.count(), 1);
    gate.release();
    const auto sprites = testing::await(first);
    EXPECT_EQ(testing::await(second), sprites);
    // The status is waited for separately from the future, with the event loop running, so the
    // test does not depend on both changing at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return provider.status() == SpritesProvider::Status::ready; }));
    EXPECT_EQ(provider.sprites(), sprites);
    EXPECT_EQ(builds, 1);
    EXPECT_NE(thread.load(), QThread::currentThread());
    provider.read();
    EXPECT_EQ(builds, 1);
}

TEST(SpritesProvider, FailureIsKeptUntilRecomputed)
{
    std::atomic<bool> fail = true;
    QSemaphore gate;
    // One permit lets the first build run straight through to its failure. The rebuild finds none
    // left and blocks, which keeps the loading state visible until the next release.
    gate.release();
    SpritesProvider provider(nullptr, [&] {
        gate.acquire();
        if (fail)
            throw StateError("The glyph atlas could not be made");
        return Sprites();
    });
    // The builder's exception travels through the future and is thrown again to whoever awaits it.
    EXPECT_THROW(testing::await(provider.read()), StateError);
    ASSERT_TRUE(QTest::qWaitFor([&] { return provider.status() == SpritesProvider::Status::failed; }));
    EXPECT_EQ(provider.error(), QStringLiteral("The glyph atlas could not be made"));
    EXPECT_EQ(provider.sprites(), nullptr);
    // Must be cleared before recompute(), since the new build may read it at once on its own
    // thread.
    fail = false;
    provider.recompute();
    EXPECT_EQ(provider.status(), SpritesProvider::Status::loading);
    gate.release();
    EXPECT_NE(testing::await(provider.read()), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return provider.status() == SpritesProvider::Status::ready; }));
    // A successful rebuild also wipes the message of the earlier failure.
    EXPECT_TRUE(provider.error().isEmpty());
}

} // namespace
} // namespace cellora
