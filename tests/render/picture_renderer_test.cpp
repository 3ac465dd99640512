/*
 * Checks how a picture is rendered, as artwork PNG and as a printable page, by working out the
 * expected pixels apart from the renderer. A small picture goes in, PNG bytes come back through a
 * future, and the decoded pixels are compared with the palette or looked up at positions taken
 * from PrintableLayout. The layout numbers are tested on their own against fixed values, because
 * the page tests build on that same type. The rendering tests run on the fixture that registers
 * the fonts; the layout cases do without it.
 */
#include "common/errors.h"
#include "game/test_pictures.h"
#include "platform/await_future.h"
#include "render/font_files.h"
#include "render/number_atlas.h"
#include "render/picture_renderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>

#include <functional>

namespace cellora {
namespace {

using testing::await;
using testing::makePicture;

class Renderer : public ::testing::Test
{
protected:
    // Runs once per test suite, not per test. Contours inherits it, so when both suites run in one
    // process the second registration must give a non-empty result too.
    static void SetUpTestSuite() { ASSERT_FALSE(registerFontFiles(QStringLiteral(CELLORA_TEST_FONTS)).isEmpty()); }
};

// ASSERT needs a void function, so a PNG that does not decode is only recorded by EXPECT and a
// null image goes on to the caller. The conversion gives callers one pixel format, whatever the
// decoder picked.
QImage decoded(const QByteArray &png)
{
    QImage image = QImage::fromData(png, "PNG");
    EXPECT_FALSE(image.isNull());
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Alpha is ignored, so a fully transparent pixel 0x00000000 counts as dark. Use this on pages,
// where empty cells and margins are opaque white, and not on the artwork.
bool isDark(QRgb pixel)
{
    return qGray(pixel) < 128;
}

// Length of the run of dark pixels through (x, y) along the row.
int darkRunAt(const QImage &page, int x, int y)
{
    if (!isDark(page.pixel(x, y)))
        return 0;
    int left = x;
    int right = x;
    while (left > 0 && isDark(page.pixel(left - 1, y)))
        --left;
    while (right + 1 < page.width() && isDark(page.pixel(right + 1, y)))
        ++right;
    // Both ends are dark pixels themselves, hence the + 1: columns 787 to 796 are a run of 10.
    return right - left + 1;
}

// Whether any pixel of the rectangle is darker than mid grey.
bool anyDark(const QImage &image, const QRect &area)
{
    // QRect::bottom() is top + height - 1, so the inclusive bounds visit exactly the rectangle.
    // The caller keeps it inside the image.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (isDark(image.pixel(x, y)))
                return true;
        }
    }
    return false;
}

struct LayoutCase
{
    // Becomes the suffix of the generated test name, so it must be unique and hold only letters,
    // digits and underscores.
    const char *name;
    int w, h, n;
    PicturePrintMode mode;
    // Filled by position in the table below, so reordering the members of PrintableLayout would
    // silently shift the numbers.
    PrintableLayout expected;
};

class Layout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(Layout, FollowsTheFormulas)
{
    const LayoutCase &c = GetParam();
    const PrintableLayout l = PrintableLayout::make(c.w, c.h, c.n, c.mode);
    const PrintableLayout &e = c.expected;
    EXPECT_EQ(l.cellPixels, e.cellPixels);
    EXPECT_EQ(l.gridWidth, e.gridWidth);
    EXPECT_EQ(l.gridHeight, e.gridHeight);
    EXPECT_EQ(l.contentWidth, e.contentWidth);
    EXPECT_EQ(l.artworkLeft, e.artworkLeft);
    // Ten colours fill 6 columns and 2 rows, which makes a key cell 3072 / 6 = 512 wide.
    EXPECT_EQ(l.keyColumns, e.keyColumns);
    EXPECT_EQ(l.keyRows, e.keyRows);
    EXPECT_DOUBLE_EQ(l.keyCellWidth, e.keyCellWidth);
    EXPECT_EQ(l.keySwatchPixels, e.keySwatchPixels);
    EXPECT_DOUBLE_EQ(l.keyFontSize, e.keyFontSize);
    EXPECT_EQ(l.keyRowHeight, e.keyRowHeight);
    EXPECT_EQ(l.width, e.width);
    // Three margins, the grid and the key rows add up to the height: 3 x 24 + 3072 + 2 x 530 =
    // 4204 for the first case.
    EXPECT_EQ(l.height, e.height);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, Layout,
    ::testing::Values(
        // The worked example: a 3120 x 4204 page.
        LayoutCase {"square32_numbered", 32, 32, 10, PicturePrintMode::numbered,
                    {96, 3072, 3072, 24, 3072, 24, 6, 2, 512, 348, 102.4, 12, 530, 3120, 4204}},
        // Without labels each key row is lower by ceil-ed keyFontSize x 1.3 + 12.
        LayoutCase {"square32_empty", 32, 32, 10, PicturePrintMode::empty,
                    {96, 3072, 3072, 24, 3072, 24, 6, 2, 512, 348, 102.4, 12, 384, 3120, 3912}},
        // A tall picture gets a portrait page with the grid centred across it.
        LayoutCase {"tall_three_colours", 16, 32, 3, PicturePrintMode::colour,
                    {96, 1536, 3072, 24, 2304, 408, 3, 1, 768, 368, 138.24, 12, 596, 2352, 3740}},
        // The largest grid; few, wide key cells cap the swatch and the font.
        LayoutCase {"largest_one_colour", 512, 512, 1, PicturePrintMode::numbered,
                    {6, 3072, 3072, 24, 3072, 24, 1, 1, 3072, 368, 138.24, 12, 596, 3120, 3740}},
        LayoutCase {"wide_seven_colours", 48, 32, 7, PicturePrintMode::numbered,
                    {64, 3072, 2048, 24, 3072, 24, 6, 2, 512, 348, 102.4, 12, 530, 3120, 3180}}),
    [](const auto &tested) { return std::string(tested.param.name); });

TEST_F(Renderer, ArtworkIsAtMost1024OnTheLongestSide)
{
    struct Case
    {
        int w, h, width, height;
    };
    // A cell is a whole number of pixels, 1024 divided by the longer side and rounded down. For 48
    // x 32 that is 21, so the image is 1008 x 672 and falls short of 1024.
    for (const Case c : {Case {1, 1, 1024, 1024}, Case {512, 300, 1024, 600}, Case {48, 32, 1008, 672},
                         Case {32, 32, 1024, 1024}}) {
        const auto picture = testing::makeFilledPicture(c.w, c.h);
        const QImage image = decoded(await(renderPicturePng(picture)));
        EXPECT_EQ(image.size(), QSize(c.width, c.height)) << c.w << "x" << c.h;
    }
}

TEST_F(Renderer, ArtworkMatchesACellByCellReference)
{
    // Frame 1 differs from frame 0, and empty cells must stay transparent.
    auto picture = std::make_shared<PixPicture>(*makePicture({"01.2", "2.10", "..21"}, 3));
    // Reversing the cells turns the rows into "12..", "01.2" and "2.10", so a renderer that
    // ignored the frame argument would fail on frame 1.
    PixFrame second = picture->frames.front();
    std::reverse(second.cells.begin(), second.cells.end());
    picture->frames.push_back(second);
    for (int frame : {0, 1}) {
        const QImage image = decoded(await(renderPicturePng(picture, frame)));
        const int s = 1024 / 4;
        ASSERT_EQ(image.size(), QSize(4 * s, 3 * s));
        const PixFrame &cells = picture->frames[static_cast<std::size_t>(frame)];
        // Mismatches are counted and checked once per frame; an expectation for each pixel could
        // print 1024 x 768 failures.
        int mismatches = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Cells are stored row by row, four to a row. Pixel (300, 600) lies in column 1 of
                // row 2, which is index 9.
                const std::uint8_t cell = cells.cells[static_cast<std::size_t>((y / s) * 4 + x / s)];
                const QRgb expected = cell == kEmptyCell ? 0u : picture->argbAt(cell);
                const QRgb actual = image.pixel(x, y);
                // For an empty cell only the alpha matters, so its colour channels may hold
                // anything.
                mismatches += (cell == kEmptyCell ? qAlpha(actual) != 0 : actual != expected);
            }
        }
        EXPECT_EQ(mismatches, 0) << "frame " << frame;
    }
}

TEST_F(Renderer, RenderingIsDeterministic)
{
    const auto picture = makePicture({"0011", "0.21", "2221"}, 3);
    // Compares the encoded bytes, so the PNG encoding has to be repeatable as well as the pixels.
    EXPECT_EQ(await(renderPicturePng(picture)), await(renderPicturePng(picture)));
    EXPECT_EQ(await(renderPrintablePicture(picture, PicturePrintMode::numbered, false)),
              await(renderPrintablePicture(picture, PicturePrintMode::numbered, false)));
}

TEST_F(Renderer, ThirtyTwoSquareExampleHasItsStatedPageSize)
{
    // The diagonal runs through the digits 0 to 9, so all ten colours occur in a picture that is
    // otherwise colour 0.
    std::vector<std::string> rows(32, std::string(32, '0'));
    for (int i = 0; i < 32; ++i)
        rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)] = static_cast<char>('0' + i % 10);
    const QImage page = decoded(await(renderPrintablePicture(makePicture(rows, 10), PicturePrintMode::numbered, false)));
    EXPECT_EQ(page.size(), QSize(3120, 4204));
}

// Two rows of 0 0 1 and an empty cell: same-colour, colour-change and border edges side by side.
class Contours : public Renderer
{
protected:
    const std::shared_ptr<const PixPicture> picture = makePicture({"001.", "0011"}, 2);
    // Must stay above s, left and top: members are initialised in order of declaration and those
    // three read it. The grid lies at the same place in every mode, so tests of numbered and
    // coloured pages use these positions too.
    const PrintableLayout layout = PrintableLayout::make(4, 2, 2, PicturePrintMode::empty);
    const int s = layout.cellPixels; // 768
    const int left = layout.artworkLeft;
    const int top = layout.margin;
    // The middle of cell (x, y) on the page.
    QPoint middle(int x, int y) const { return {left + x * s + s / 2, top + y * s + s / 2}; }
    // Pixel columns whose centres a stroke of width `width` on x = edge covers.
    static int coveredColumns(double edge, double width)
    {
        // The window of 200 columns on either side has to be wider than half the stroke. For an
        // edge at 792 and a width of 9.216 the stroke spans 787.392 to 796.608, which covers the
        // centres of columns 787 to 796, so the count is 10.
        int count = 0;
        for (int i = static_cast<int>(edge) - 200; i < static_cast<int>(edge) + 200; ++i)
            count += (i + 0.5 >= edge - width / 2 && i + 0.5 < edge + width / 2);
        return count;
    }
};

TEST_F(Contours, ThreeWeightsOfOutline)
{
    const QImage page = decoded(await(renderPrintablePicture(picture, PicturePrintMode::empty, false)));
    ASSERT_EQ(page.size(), QSize(layout.width, layout.height));
    const int y = middle(0, 0).y();
    // Row 0 is "001.": the edge after cell 0 parts equal colours, the one after cell 1 parts two
    // colours, and the one after cell 2 borders on the empty cell.
    const int thin = darkRunAt(page, left + s, y);
    const int thick = darkRunAt(page, left + 2 * s, y);
    const int thickest = darkRunAt(page, left + 3 * s, y);
    // The widths scale with the cell. At 768 pixels they are 9.216, 49.92 and 69.12, so the lower
    // limits of 1 and 2 do not come into play here.
    EXPECT_EQ(thin, coveredColumns(left + s, std::max(1.0, 0.012 * s)));
    EXPECT_EQ(thick, coveredColumns(left + 2 * s, std::max(2.0, 0.065 * s)));
    EXPECT_EQ(thickest, coveredColumns(left + 3 * s, std::max(2.0, 0.09 * s)));
    EXPECT_LT(thin, thick);
    EXPECT_LT(thick, thickest);
    // The bottom edge of the picture is a border too; the edge under the empty cell is the border
    // of the cell below it.
    const int bottomRun = [&] {
        // Scans down through the middle of a cell, where no vertical outline crosses. The 60 rows
        // on either side exceed half the stroke, 34.56.
        int run = 0;
        for (int yy = top + 2 * s - 60; yy < top + 2 * s + 60; ++yy)
            run += isDark(page.pixel(middle(1, 1).x(), yy));
        return run;
    }();
    EXPECT_EQ(bottomRun, coveredColumns(top + 2 * s, std::max(2.0, 0.09 * s)));
}

TEST_F(Contours, EmptyCellsAreWhiteOnThePageAndTransparentInTheArtwork)
{
    // The coloured page is refused unless the last argument is true.
    const QImage page = decoded(await(renderPrintablePicture(picture, PicturePrintMode::colour, true)));
    EXPECT_EQ(page.pixel(middle(3, 0)), 0xFFFFFFFFu);
    EXPECT_EQ(page.pixel(middle(2, 0)), picture->argbAt(1));
    EXPECT_EQ(page.pixel(5, 5), 0xFFFFFFFFu); // the margin
    const QImage artwork = decoded(await(renderPicturePng(picture)));
    // The artwork has its own scale, 1024 / 4 = 256 pixels per cell, so this is the middle of cell
    // (3, 0).
    EXPECT_EQ(qAlpha(artwork.pixel(3 * 256 + 128, 128)), 0);
}

TEST_F(Contours, NumbersOnlyOnNumberedPagesAndNeverInEmptyCells)
{
    const QImage empty = decoded(await(renderPrintablePicture(picture, PicturePrintMode::empty, false)));
    const QImage numbered = decoded(await(renderPrintablePicture(picture, PicturePrintMode::numbered, false)));
    // Leaves out an eighth of the cell on each side, 96 pixels, which keeps the thickest outline,
    // reaching about 35 pixels into the cell, out of the search for ink.
    const auto inner = [&](int x, int y) {
        return QRect(left + x * s + s / 8, top + y * s + s / 8, s * 3 / 4, s * 3 / 4);
    };
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_FALSE(anyDark(empty, inner(x, y))) << x << "," << y;
            const bool cell = !(x == 3 && y == 0);
            EXPECT_EQ(anyDark(numbered, inner(x, y)), cell) << x << "," << y;
        }
    }
    // Under the swatches: labels on the numbered page only.
    const PrintableLayout withLabels = PrintableLayout::make(4, 2, 2, PicturePrintMode::numbered);
    // From the top: margin, grid, margin, swatch, gap. The empty page has the same positions down
    // to here, since only the space for labels is missing.
    const int labelTop = 2 * withLabels.margin + withLabels.gridHeight + withLabels.keySwatchPixels
        + withLabels.keyLabelGap;
    const QRect labels(0, labelTop, withLabels.width, static_cast<int>(withLabels.keyFontSize * 1.3));
    EXPECT_TRUE(anyDark(numbered, labels));
    EXPECT_FALSE(anyDark(empty, QRect(0, labelTop, layout.width, layout.height - labelTop)));
    // Two colours fit in one key row, so the pages differ by the height of a single label, rounded
    // up.
    EXPECT_EQ(empty.height() + static_cast<int>(std::ceil(withLabels.keyFontSize * 1.3 + 12)), numbered.height());
}

TEST_F(Renderer, NumberedPageShowsTheRightNumberInACell)
{
    // The cell of colour 1 ("2") and the cell of colour 0 ("1") carry different ink.
    const auto picture = makePicture({"01"}, 2);
    const QImage page = decoded(await(renderPrintablePicture(picture, PicturePrintMode::numbered, false)));
    const PrintableLayout l = PrintableLayout::make(2, 1, 2, PicturePrintMode::numbered);
    // Counts dark pixels in the inner three quarters of cell x, away from the outlines, so that
    // only the number contributes.
    const auto ink = [&](int x) {
        QImage cell = page.copy(l.artworkLeft + x * l.cellPixels + l.cellPixels / 8, l.margin + l.cellPixels / 8,
                                l.cellPixels * 3 / 4, l.cellPixels * 3 / 4);
        int dark = 0;
        for (int y = 0; y < cell.height(); ++y)
            for (int xx = 0; xx < cell.width(); ++xx)
                dark += isDark(cell.pixel(xx, y));
        return dark;
    };
    EXPECT_GT(ink(0), 1000);
    EXPECT_GT(ink(1), 1000);
    // The printed number is the colour index plus one. Equal counts would suggest the same digit
    // in both cells.
    EXPECT_NE(ink(0), ink(1));
}

TEST_F(Renderer, SevenColourGuideHasTwoRows)
{
    const auto picture = makePicture({"0123456"}, 7);
    const QImage page = decoded(await(renderPrintablePicture(picture, PicturePrintMode::numbered, false)));
    const PrintableLayout l = PrintableLayout::make(7, 1, 7, PicturePrintMode::numbered);
    ASSERT_EQ(l.keyRows, 2);
    // The middle of a swatch is clear of its outline. Key rows start one margin below the grid.
    const auto swatchMiddle = [&](int column, int row) {
        const double x = l.margin + column * l.keyCellWidth + l.keyCellWidth / 2;
        const double y = 2 * l.margin + l.gridHeight + row * l.keyRowHeight + l.keySwatchPixels / 2.0;
        return QPoint(static_cast<int>(x), static_cast<int>(y));
    };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(page.pixel(swatchMiddle(i, 0)), picture->argbAt(i)) << i;
    // The seventh colour wraps to the first column of the second row; the five places after it
    // stay blank paper.
    EXPECT_EQ(page.pixel(swatchMiddle(0, 1)), picture->argbAt(6));
    for (int column = 1; column < 6; ++column)
        EXPECT_EQ(page.pixel(swatchMiddle(column, 1)), 0xFFFFFFFFu) << column;
}

TEST_F(Renderer, FailuresCarryTheirKindAndMessage)
{
    const auto good = makePicture({"01"}, 2);
    auto outside = std::make_shared<PixPicture>(*good);
    // Each broken picture is a copy of the good one with a single defect, so every failure has one
    // possible cause.
    outside->frames.front().cells[1] = 2; // beyond the 2-colour palette
    auto short_ = std::make_shared<PixPicture>(*good);
    short_->frames.front().cells.pop_back();
    auto noPalette = std::make_shared<PixPicture>(*good);
    noPalette->palette.clear();

    // Turns the outcome into "kind: message" so that one comparison checks both. An exception of
    // another type leaves the lambda and fails the test.
    const auto failure = [](QFuture<QByteArray> future) -> std::string {
        try {
            await(future);
        } catch (const ArgumentError &e) {
            return std::string("ArgumentError: ") + e.what();
        } catch (const FormatError &e) {
            return std::string("FormatError: ") + e.what();
        } catch (const StateError &e) {
            return std::string("StateError: ") + e.what();
        }
        return "no failure";
    };
    // The picture has one frame, so index 1 is just past the end.
    EXPECT_EQ(failure(renderPicturePng(good, 1)), "ArgumentError: Invalid picture or frame");
    EXPECT_EQ(failure(renderPicturePng(good, -1)), "ArgumentError: Invalid picture or frame");
    EXPECT_EQ(failure(renderPicturePng(noPalette)), "ArgumentError: Invalid picture or frame");
    // The call is evaluated before the lambda enters its try block, so the error must arrive
    // through the future; one thrown directly would not be caught there.
    EXPECT_EQ(failure(renderPicturePng(nullptr)), "ArgumentError: Invalid picture or frame");
    EXPECT_EQ(failure(renderPicturePng(outside)), "FormatError: Invalid picture cells");
    EXPECT_EQ(failure(renderPicturePng(short_)), "FormatError: Invalid picture cells");
    EXPECT_EQ(failure(renderPrintablePicture(outside, PicturePrintMode::empty, true)),
              "FormatError: Invalid picture cells");
    // The picture itself is valid; the refusal comes from asking for colour while the last
    // argument is false.
    EXPECT_EQ(failure(renderPrintablePicture(good, PicturePrintMode::colour, false)),
              "StateError: Finish the picture before printing the coloured artwork.");
}

TEST_F(Renderer, PageNumbersUseRobotoAtTheNearestBundledWeight)
{
    const QFont font = numberFont(QString::fromLatin1(kPrintFontFamily), kPrintFontWeight, 1);
    // QFontInfo reports the font that was matched, while QFont would only repeat the request.
    const QFontInfo info(font);
    EXPECT_EQ(info.family(), QStringLiteral("Roboto"));
    EXPECT_EQ(info.weight(), 700);
    EXPECT_EQ(info.styleName(), QStringLiteral("Bold"));
    // Tabular figures: every digit has the same advance, so a number's box does not depend on
    // which digits it has.
    const QFontMetricsF metrics(font);
    for (char digit = '1'; digit <= '9'; ++digit)
        EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QChar(digit)), metrics.horizontalAdvance(QChar('0'))) << digit;
    const QImage atlas = render::blackGlyphs();
    // The loops below read a fixed 384 x 384 area, so a wrong size has to end the test first.
    ASSERT_EQ(atlas.size(), QSize(384, 384));
    // Black ink only: premultiplied black is (0, 0, 0, alpha).
    for (int y = 0; y < 384; ++y)
        for (int x = 0; x < 384; ++x)
            ASSERT_EQ(atlas.pixel(x, y) & 0x00FFFFFFu, 0u);
}

} // namespace
} // namespace cellora
