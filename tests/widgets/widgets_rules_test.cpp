// The decisions of the shared elements without Qt Quick: what a tile shows, the export and print
// file names and host arguments, the picture view's frames and pixels, and the print pages.
#include "canvas/picture_painter.h"
#include "canvas/sprites.h"
#include "common/errors.h"
#include "platform/await_future.h"
#include "render/picture_export.h"
#include "widgets/tile_rules.h"

#include <QPainter>

#include <gmock/gmock.h>

#include <cmath>

namespace cellora {
namespace {

// Leaves the other fields at their defaults, so that each case below changes just the one field it
// is about.
PictureProgress record(std::int64_t cellsDone, std::int64_t cellCount)
{
    PictureProgress p;
    p.cellsDone = cellsDone;
    p.cellCount = cellCount;
    return p;
}

TEST(TileProgressTest, FinishedRecordsShowStarsAndOnlyStartedRunsShowARing)
{
    // A picture that was never opened has no record; null is a valid argument and gives neither
    // stars nor ring.
    EXPECT_FALSE(tileProgress(nullptr).finished);
    EXPECT_FALSE(tileProgress(nullptr).inProgress);

    PictureProgress fresh = record(0, 100);
    EXPECT_FALSE(tileProgress(&fresh).inProgress) << "nothing done yet";

    // Finished twice and half repainted: the stars, never the ring.
    PictureProgress replay = record(50, 100);
    // timesFinished decides here, not the cells: 50 of 100 are done, yet the tile keeps showing
    // the best stars.
    replay.timesFinished = 2;
    replay.bestStars = 3;
    const TileProgress finished = tileProgress(&replay);
    EXPECT_TRUE(finished.finished);
    EXPECT_FALSE(finished.inProgress);
    EXPECT_EQ(finished.stars, 3);

    // A spent bucket alone starts a run: a ring at 0.
    PictureProgress bucket = record(0, 100);
    bucket.bucketsLeft = 2;
    const TileProgress started = tileProgress(&bucket);
    EXPECT_TRUE(started.inProgress);
    EXPECT_DOUBLE_EQ(started.fraction, 0);

    // Mistakes or elapsed time also count as a started run, even with no cell done.
    PictureProgress mistakes = record(0, 100);
    mistakes.mistakes = 1;
    EXPECT_TRUE(tileProgress(&mistakes).inProgress);
    PictureProgress timed = record(0, 100);
    timed.elapsedMs = 10;
    EXPECT_TRUE(tileProgress(&timed).inProgress);

    PictureProgress quarter = record(25, 100);
    EXPECT_DOUBLE_EQ(tileProgress(&quarter).fraction, 0.25);

    // All cells done but never recorded as finished, and a record without cells.
    PictureProgress allDone = record(100, 100);
    // A full record with timesFinished still 0 shows no ring, so a ring stands only for a run with
    // something left to paint.
    EXPECT_FALSE(tileProgress(&allDone).inProgress);
    PictureProgress empty = record(0, 0);
    // The spent bucket makes this record count as started, so only the cell count is unusual. 0 /
    // 0 would be NaN and fail the comparison; the fraction has to be 0.
    empty.bucketsLeft = 1;
    EXPECT_DOUBLE_EQ(tileProgress(&empty).fraction, 0);
}

TEST(TileProgressTest, DifficultyTagOrNumberOfColours)
{
    PictureMeta meta;
    meta.width = 64;
    meta.height = 64;
    meta.colours = 12;
    // At 64 x 64 there is no difficulty tag, so the text falls back to the colours, and count
    // carries the 12 for the plural form.
    const DifficultyText colours = difficultyText(meta);
    EXPECT_EQ(colours.key, "common.colours");
    EXPECT_EQ(colours.count, 12);

    meta.width = 32;
    meta.height = 20;
    const DifficultyText easy = difficultyText(meta);
    EXPECT_EQ(easy.key, "difficulty.easy");
    // A difficulty tag has no number to insert, so count stays empty.
    EXPECT_FALSE(easy.count);
}

TEST(PictureExportArgsTest, FileNamesReplaceUnsafeCharactersOnlyForExport)
{
    // Space, slash and accented letters each become one "_": eight characters stay eight.
    EXPECT_EQ(exportFileName(QStringLiteral("a b/cé-_9")), QStringLiteral("Cellora-a_b_c_-_9.png"));
    // The emoji takes two UTF-16 units in a QString but is one character, so it must give one "_"
    // and not two.
    EXPECT_EQ(exportFileName(QStringLiteral("x\U0001F600y")), QStringLiteral("Cellora-x_y.png"));
    // Print names keep the space, the slash and the accent, and add the mode at the end so that
    // the three pages of a picture differ.
    EXPECT_EQ(printFileName(QStringLiteral("a b/é"), PicturePrintMode::numbered),
              QStringLiteral("Cellora-a b/é-numbered.png"));
    EXPECT_EQ(printFileName(QStringLiteral("cat-02"), PicturePrintMode::colour), QStringLiteral("Cellora-cat-02-colour.png"));
    EXPECT_EQ(printFileName(QStringLiteral("cat-02"), PicturePrintMode::empty), QStringLiteral("Cellora-cat-02-empty.png"));
}

TEST(PictureExportArgsTest, AnchorIsAbsentWithoutALaidOutBox)
{
    // An anchor is a box on screen for the host. A missing value and a box of zero width both
    // count as no box, and then the key is left out altogether rather than sent empty.
    const QVariantMap without = exportImageArgs("png", "Cat", "Share", "cat-02", anchorFrom(QVariant()));
    EXPECT_FALSE(without.contains("anchor"));
    EXPECT_EQ(without.value("filename").toString(), "Cellora-cat-02.png");
    EXPECT_EQ(without.value("shareLabel").toString(), "Share");
    EXPECT_EQ(without.value("bytes").toByteArray(), "png");
    EXPECT_FALSE(printImageArgs("png", "Cat", "cat-02", PicturePrintMode::empty, anchorFrom(QRectF(0, 0, 0, 10)))
                     .contains("anchor"));

    const QVariantMap with
        = printImageArgs("png", "Cat", "cat-02", PicturePrintMode::empty, anchorFrom(QRectF(1, 2, 3, 4)));
    // The order is x, y, width, height, as plain numbers.
    EXPECT_EQ(with.value("anchor").toList(), (QVariantList{1.0, 2.0, 3.0, 4.0}));
    // Only the export arguments carry a share label; the print arguments never do here, with or
    // without an anchor.
    EXPECT_FALSE(with.contains("shareLabel"));
}

TEST(PictureViewFramesTest, FramesFollowThePicturesRate)
{
    // 4 frames at 8 fps: 125 ms each, then round again.
    const std::pair<int, int> cases[] = {{0, 0}, {124, 0}, {125, 1}, {250, 2}, {375, 3}, {499, 3}, {500, 0}, {1130, 1}};
    // The last case wraps: 1130 ms is two rounds of 500 ms plus 130, and 130 / 125 gives frame 1.
    for (auto [ms, frame] : cases)
        EXPECT_EQ(animationFrameAt(ms, 8, 4), frame) << ms << " ms";
    EXPECT_EQ(animationFrameAt(5000, 8, 1), 0) << "a still picture";
    // A rate of 0 has no frame length to divide by, so the picture stays on frame 0.
    EXPECT_EQ(animationFrameAt(5000, 0, 4), 0) << "no rate";
}

// Builds a picture whose every cell can be predicted: vertical stripes of four colours, cut by
// diagonals of empty cells, with the stripes moved by one colour per frame. Cell (1, 0) has colour
// 1 in frame 0 and colour 2 in frame 1, while cell (4, 0) is empty in both.
std::shared_ptr<const PixPicture> stripes(int w, int h, int frames = 1)
{
    auto picture = std::make_shared<PixPicture>();
    picture->id = "stripes";
    picture->title = "Stripes";
    picture->palette = {"#FF0000", "#00FF00", "#0000FF", "#202020"};
    picture->fps = 8;
    for (int f = 0; f < frames; ++f) {
        PixFrame frame{w, h, {}};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                frame.cells.push_back((x + y) % 5 == 4 ? kEmptyCell : static_cast<std::uint8_t>((x + f) % 4));
        picture->frames.push_back(std::move(frame));
    }
    return picture;
}

// Paints onto a transparent image, so that a pixel the painter never touched can be told by its
// alpha of 0. Without inks there are no numbers to draw.
QImage painted(const PictureRender &render, QSize box, int frame, double reveal, const NumberInks *inks = nullptr)
{
    QImage image(box, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintPicture(painter, box, render, frame, reveal, inks);
    // The painter has to let go of the image before the image is handed out.
    painter.end();
    return image;
}

// The slow, obvious form: each pixel centre looked up in the cell under it.
QRgb expectedAt(const PixPicture &picture, int frame, QSize box, int px, int py)
{
    const int w = picture.width();
    const int h = picture.height();
    // The smaller of the two scales makes the whole picture fit. For 32 x 16 cells in 400 x 400
    // that is min(12.5, 25) = 12.5.
    const double s = std::min(double(box.width()) / w, double(box.height()) / h);
    // Takes the pixel's centre, removes the margin that centres the picture and divides by the
    // cell size, which gives a position in cells. With a margin of 100 above, pixel (200, 101) is
    // at about (16.04, 0.12), so in column 16 of row 0.
    const double cx = (px + 0.5 - (box.width() - w * s) / 2) / s;
    const double cy = (py + 0.5 - (box.height() - h * s) / 2) / s;
    // This test has to come before the lookup: int() cuts towards zero, so -0.3 would otherwise
    // count as row 0.
    if (cx < 0 || cy < 0 || cx >= w || cy >= h)
        return 0;
    const std::uint8_t cell = picture.frames[frame].cells[int(cy) * w + int(cx)];
    // Empty cells are painted opaque white, unlike the transparent margin around the picture.
    return cell == kEmptyCell ? 0xFFFFFFFFu : picture.argbAt(cell);
}

TEST(PicturePainterTest, FitsAndCentresThePictureInItsTrueColours)
{
    // 32 x 16 cells in 400 x 400: 12.5 pixels per cell, 100 pixels above and below.
    const auto picture = stripes(32, 16, 2);
    const auto render = PictureRender::make(picture);
    const QSize box(400, 400);
    for (int frame : {0, 1, 7}) {
        const int shown = std::min(frame, 1); // beyond the last frame: the last one
        const QImage image = painted(*render, box, frame, 1.0);
        int compared = 0;
        for (int y = 0; y < box.height(); ++y) {
            for (int x = 0; x < box.width(); ++x) {
                // Pixels whose centre lies on a cell edge may fall either way.
                const double cx = (x + 0.5) / 12.5;
                const double cy = (y + 0.5 - 100) / 12.5;
                // The distances are measured in cells, and multiplying by 12.5 turns them back
                // into pixels. 0.51 instead of 0.5 leaves room for rounding in centres exactly
                // half a pixel from an edge.
                if (std::abs(cx - std::round(cx)) * 12.5 < 0.51 || std::abs(cy - std::round(cy)) * 12.5 < 0.51)
                    continue;
                ++compared;
                ASSERT_EQ(image.pixel(x, y), expectedAt(*picture, shown, box, x, y))
                    << "frame " << frame << " at " << x << "," << y;
            }
        }
        // Guards against the skip rule swallowing the test. Of every 25 pixels along a side 3 are
        // skipped, so 352 of 400 remain and 352 x 352 = 123904 are compared.
        EXPECT_GT(compared, 120000);
    }
    const QImage image = painted(*render, box, 0, 1.0);
    // The picture covers rows 100 to 299, so rows 99 and 300 are the first ones outside it.
    EXPECT_EQ(qAlpha(image.pixel(200, 99)), 0) << "nothing above the picture";
    EXPECT_EQ(qAlpha(image.pixel(200, 300)), 0) << "nothing below it";
    EXPECT_NE(qAlpha(image.pixel(200, 101)), 0);
}

TEST(PicturePainterTest, RevealDrawsGridAndNumbersOnlyWhileItRuns)
{
    const auto picture = stripes(8, 8);
    const auto render = PictureRender::make(picture);
    const auto inks = NumberInks::make(Sprites::render());
    const QSize box(400, 400); // 50 pixels per cell

    // Both images get the inks, so the reveal value is the only difference between them: 1.0 is
    // the finished state and 0.0 the start of the reveal.
    const QImage plain = painted(*render, box, 0, 1.0, inks.get());
    const QImage revealing = painted(*render, box, 0, 0.0, inks.get());
    // A grid line lies on x = 50 (the edge between cells 0 and 1): dark only with the reveal.
    const QRgb cellInside = plain.pixel(25, 10);
    // Pixels 50 and 51 both belong to the second cell, so without a grid line they have the same
    // colour.
    EXPECT_EQ(plain.pixel(50, 10), plain.pixel(51, 10)) << "no grid without a reveal";
    EXPECT_LT(qGray(revealing.pixel(50, 10)), qGray(plain.pixel(50, 10)));
    // Numbers at the cell's middle: the centre of cell (0, 0) changes, a corner does not.
    EXPECT_NE(revealing.pixel(25, 25), plain.pixel(25, 25));
    EXPECT_EQ(revealing.pixel(3, 3), plain.pixel(3, 3));
    EXPECT_EQ(plain.pixel(25, 25), cellInside);

    // At 7 pixels per cell the grid shows but no number does.
    const QSize small(56, 56);
    // 56 / 8 gives 7 pixels per cell, too small for a readable number.
    const QImage tiny = painted(*render, small, 0, 0.0, inks.get());
    const QImage tinyPlain = painted(*render, small, 0, 1.0, inks.get());
    int changedInside = 0;
    // Offset 3 is the middle pixel of a 7-pixel cell, where a number would show and a grid line on
    // the edge does not reach. All 64 cells are looked at.
    for (int cy = 0; cy < 8; ++cy)
        for (int cx = 0; cx < 8; ++cx)
            changedInside += tiny.pixel(cx * 7 + 3, cy * 7 + 3) != tinyPlain.pixel(cx * 7 + 3, cy * 7 + 3) ? 1 : 0;
    EXPECT_EQ(changedInside, 0);
    EXPECT_NE(tiny.pixel(7, 3), tinyPlain.pixel(7, 3)) << "the grid line between the first two cells";
}

TEST(PrintPageTest, EveryModeRendersAPageAndAPreview)
{
    const auto picture = stripes(10, 6);
    for (PicturePrintMode mode : {PicturePrintMode::empty, PicturePrintMode::numbered, PicturePrintMode::colour}) {
        // The page is rendered asynchronously, and await returns its result or throws its error.
        // The 600 limits the longer side of the preview, not the page itself.
        const PrintPage page = testing::await(renderPrintPage(picture, mode, true, 600));
        // Computed on its own from the same 10 x 6 cells and 4 colours, so the rendered page is
        // checked against the layout rules.
        const PrintableLayout layout = PrintableLayout::make(10, 6, 4, mode);
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(page.png, "PNG"));
        EXPECT_EQ(decoded.size(), QSize(layout.width, layout.height)) << printModeName(mode);
        EXPECT_LE(std::max(page.preview.width(), page.preview.height()), 600);
        // The preview has whole pixels, so its proportions can only be close to those of the page.
        EXPECT_NEAR(double(page.preview.width()) / page.preview.height(), double(layout.width) / layout.height, 0.01);
    }
    // With false as the third argument the colour page is refused, while the loop above got it
    // with true. The error travels through the future and comes out of await.
    EXPECT_THROW(testing::await(renderPrintPage(picture, PicturePrintMode::colour, false)), StateError);
}

} // namespace
} // namespace cellora
