// import: images to picture files. The colour reduction against plain, slow references; the
// import's rules (linear light, empty cells, pixel art kept, tiny regions merged, palette order,
// par); its output accepted by check and publish; and every refusal writing nothing.
#include "cellora_pix/colour_reduction.h"
#include "cellora_pix/commands.h"
#include "cellora_pix/image_import.h"
#include "content_fixtures.h"

#include "pixfmt/parser.h"
#include "render/picture_renderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <random>
#include <sstream>

namespace cellora::pixtool {
namespace {

using namespace testing;
using namespace ::testing;

// Lightness lies around 0.5 and the two colour axes around 0, each within `spread`. The generator
// is taken by reference, so successive calls continue one sequence and a fixed seed repeats a
// whole test. Weights are the whole numbers 1 to 3, which lets a test replace a weight by that
// many copies of the point.
std::vector<WeightedColour> randomPoints(std::mt19937 &random, int n, double spread)
{
    std::uniform_real_distribution<double> u(-spread, spread);
    std::vector<WeightedColour> points;
    for (int i = 0; i < n; ++i)
        points.push_back({{0.5 + u(random), u(random), u(random)}, 1.0 + (random() % 3)});
    return points;
}

// The least cost of any split of the points into at most k groups, each at its weighted mean:
// every assignment tried.
double optimalCost(const std::vector<WeightedColour> &points, int k)
{
    const int n = static_cast<int>(points.size());
    std::vector<int> assignment(static_cast<std::size_t>(n), 0);
    double best = std::numeric_limits<double>::infinity();
    // Each turn costs one assignment, k to the power n in all: at most 3^10 = 59,049 with the
    // sizes used below.
    for (;;) {
        std::vector<Lab> sum(static_cast<std::size_t>(k));
        std::vector<double> weight(static_cast<std::size_t>(k), 0);
        for (int i = 0; i < n; ++i) {
            const auto c = static_cast<std::size_t>(assignment[static_cast<std::size_t>(i)]);
            const WeightedColour &p = points[static_cast<std::size_t>(i)];
            sum[c] = {sum[c].L + p.weight * p.lab.L, sum[c].a + p.weight * p.lab.a, sum[c].b + p.weight * p.lab.b};
            weight[c] += p.weight;
        }
        double cost = 0;
        for (int i = 0; i < n; ++i) {
            const auto c = static_cast<std::size_t>(assignment[static_cast<std::size_t>(i)]);
            // The division happens only for a group that holds the point at hand, so its weight is
            // above zero. Groups left empty are never divided, which is how splits into fewer than
            // k groups are counted as well.
            const Lab mean {sum[c].L / weight[c], sum[c].a / weight[c], sum[c].b / weight[c]};
            cost += points[static_cast<std::size_t>(i)].weight * squaredDistance(points[static_cast<std::size_t>(i)].lab, mean);
        }
        best = std::min(best, cost);
        // Counts up like a number in base k with its lowest digit first: a digit that reaches k
        // goes back to 0 and carries into the next. With k = 2, {1, 1, 0} becomes {0, 0, 1}. When
        // the carry runs off the end, `at` equals n and every assignment has been tried.
        int at = 0;
        while (at < n && ++assignment[static_cast<std::size_t>(at)] == k)
            assignment[static_cast<std::size_t>(at++)] = 0;
        if (at == n)
            return best;
    }
}

TEST(ColourReduction, FindsTheBestSplitOfSmallSetsThatEveryAssignmentFinds)
{
    std::mt19937 random(7);
    int worse = 0;
    for (int round = 0; round < 40; ++round) {
        const int n = 7 + round % 4; // 7 to 10 points
        const int k = 2 + round % 2;
        const std::vector<WeightedColour> points = randomPoints(random, n, 0.3);
        const Clusters found = kMeans(points, k);
        const double optimum = optimalCost(points, k);
        ASSERT_EQ(found.assignment.size(), points.size());
        // k-means can stop in a local optimum, so a round may cost up to 5 percent more than the
        // best split. The small absolute term covers rounding when the optimum is close to zero.
        // Rounds that miss the optimum at all are counted, and two of the 40 may.
        EXPECT_LE(found.cost, optimum * 1.05 + 1e-12) << "round " << round;
        worse += found.cost > optimum + 1e-9;
    }
    EXPECT_LE(worse, 2) << "the seedings miss the best split of a handful of points";
}

TEST(ColourReduction, EndsWherePlainLloydIterationsStayAndRepeatsExactly)
{
    std::mt19937 random(11);
    const std::vector<WeightedColour> points = randomPoints(random, 600, 0.4);
    const Clusters found = kMeans(points, 12);
    ASSERT_EQ(found.centres.size(), 12u);
    // Every point at its nearest centre, every centre the weighted mean of its points.
    const Clusters again = lloyd(points, found.centres);
    // A further run started from the found centres must change nothing, which shows that kMeans
    // stopped at a fixed point and not at an iteration short of it.
    EXPECT_EQ(again.assignment, found.assignment);
    EXPECT_NEAR(again.cost, found.cost, 1e-12);
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(found.assignment[i], nearestCentre(points[i].lab, found.centres));
    const Clusters repeat = kMeans(points, 12);
    EXPECT_EQ(repeat.assignment, found.assignment);
    // A weight counts as that many copies of the point.
    std::vector<WeightedColour> copies;
    // A point of weight 3 becomes three points of weight 1, so the weighted sums, the means and
    // the cost agree. The tolerance is wider than above because many more additions are rounded.
    for (const WeightedColour &p : points)
        for (int w = 0; w < static_cast<int>(p.weight); ++w)
            copies.push_back({p.lab, 1});
    EXPECT_NEAR(lloyd(copies, found.centres).cost, found.cost, 1e-9);
}

TEST(ColourReduction, KeepsEveryPointWhenThereAreNoMoreThanK)
{
    const std::vector<WeightedColour> points {{{0.2, 0, 0}, 1}, {{0.8, 0.1, 0}, 5}};
    // With 5 groups allowed for 2 points, each point is its own centre: no empty centres are
    // added, and the cost is exactly 0, compared without a tolerance.
    const Clusters found = kMeans(points, 5);
    EXPECT_EQ(found.centres.size(), 2u);
    EXPECT_EQ(found.assignment, (std::vector<int> {0, 1}));
    EXPECT_EQ(found.cost, 0);
}

TEST(PaletteOrder, IsTheShortestPathThatEveryOrderGives)
{
    std::mt19937 random(3);
    for (int round = 0; round < 20; ++round) {
        const int n = 3 + round % 6; // 3 to 8 colours
        std::vector<Lab> colours;
        for (const WeightedColour &p : randomPoints(random, n, 0.3))
            colours.push_back(p.lab);
        // The result holds indices into `colours`: order[i] is the colour that takes place i.
        // Sorting a copy must therefore give 0 to n - 1, with none missing or repeated.
        const std::vector<int> order = paletteOrder(colours);
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> all(static_cast<std::size_t>(n));
        // next_permutation visits every order only when it starts from the ascending one. With 8
        // colours that is 40,320 paths.
        std::iota(all.begin(), all.end(), 0);
        ASSERT_EQ(sorted, all) << "every colour once";
        double shortest = std::numeric_limits<double>::infinity();
        do
            shortest = std::min(shortest, pathLength(colours, all));
        while (std::next_permutation(all.begin(), all.end()));
        EXPECT_NEAR(pathLength(colours, order), shortest, 1e-9) << "round " << round;
        // A path is as long backwards as forwards, so length alone leaves the direction open. It
        // is settled by starting at the lighter end.
        EXPECT_GE(colours[static_cast<std::size_t>(order.front())].L, colours[static_cast<std::size_t>(order.back())].L);
    }
}

TEST(PaletteOrder, PutsShadesOfALineInTheirOrderFromTheLightEnd)
{
    // Few shades (the exact order) and many (the walks), shuffled.
    for (const int n : {6, kExactPaletteOrder + 1, 30}) {
        std::vector<int> steps(static_cast<std::size_t>(n));
        std::iota(steps.begin(), steps.end(), 0);
        // The shuffle hides the answer from the input order, and seeding it with n keeps each size
        // repeatable.
        std::shuffle(steps.begin(), steps.end(), std::mt19937(static_cast<unsigned>(n)));
        std::vector<Lab> colours;
        for (const int step : steps)
            colours.push_back({0.1 + 0.8 * step / n, 0.1 * step / n, -0.05 * step / n});
        // All shades lie on one straight line, so the shortest path runs along it without turning
        // back. A higher step is lighter: with n = 6, step 5 has L of about 0.77 and step 0 has
        // 0.1. The steps read through `order` must then be 5, 4, 3, 2, 1, 0.
        const std::vector<int> order = paletteOrder(colours);
        ASSERT_EQ(order.size(), steps.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(steps[static_cast<std::size_t>(order[i])], n - 1 - static_cast<int>(i)) << n << " shades";
    }
}

// --- Images ------------------------------------------------------------------------------------

QImage filled(int w, int h, QColor colour)
{
    // The format has an alpha channel, so a transparent or translucent colour stays so; the tests
    // for empty cells rely on it.
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Pixel art of `rows` (one character per pixel, "." transparent), each pixel `scale` wide.
QImage pixelArt(const std::vector<std::string> &rows, const std::map<char, QRgb> &colours, int scale)
{
    // The first row sets the width, so all rows must be equally long.
    QImage image(static_cast<int>(rows[0].size()) * scale, static_cast<int>(rows.size()) * scale, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Integer division maps a block of pixels to one character: at scale 5, pixels 5 to 9
            // read character 1.
            const char c = rows[static_cast<std::size_t>(y / scale)][static_cast<std::size_t>(x / scale)];
            // The value 0 has alpha 0, a transparent pixel. A character that is missing from the
            // map makes at() throw.
            image.setPixel(x, y, c == '.' ? 0u : colours.at(c));
        }
    return image;
}

// A photo-like image: smooth colour gradients with fine noise.
QImage photo(int w, int h)
{
    // Red grows to the right, green downwards and blue with x - y. The seed is fixed, so the same
    // size gives the same image on each call.
    QImage image(w, h, QImage::Format_RGB32);
    std::mt19937 random(5);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The remainder is cast to int before 10 is taken off; on the generator's unsigned
            // type the subtraction would wrap instead of giving -10 to 10.
            const int noise = static_cast<int>(random() % 21) - 10;
            // qRgb keeps only the low 8 bits of each channel, so without the clamp a value of 260
            // would turn into 4, a dark speck in a bright area.
            image.setPixel(x, y, qRgb(std::clamp(255 * x / w + noise, 0, 255), std::clamp(255 * y / h + noise, 0, 255),
                                      std::clamp(128 + 100 * (x - y) / w + noise, 0, 255)));
        }
    return image;
}

std::string hexOf(std::uint32_t rgb)
{
    // Room for "#", six digits and the closing zero, so `rgb` must not carry an alpha byte.
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", rgb);
    return text;
}

TEST(ImageImport, AveragesCellsInLinearLight)
{
    // Black and white pixels in a checkerboard average to half the light: sRGB 188, not 128.
    QImage board(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            board.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    // Each of the 8 x 8 cells covers 2 x 2 pixels, two black and two white. The mean light of 0.5
    // encodes to about 187.5 of 255 in sRGB, rounded to 188, or BC in hex. All cells come out
    // alike, so one palette colour is left of the 12 allowed.
    const ImportedPicture picture = importImage(board, 8, 12);
    EXPECT_FALSE(picture.exact);
    ASSERT_EQ(picture.palette.size(), 1u);
    EXPECT_EQ(hexOf(picture.palette[0]), "#BCBCBC");
    EXPECT_EQ(picture.width, 8);
    EXPECT_EQ(picture.height, 8);
}

TEST(ImageImport, KeepsTheAspectWithNCellsOnTheLongerSide)
{
    // The shorter side is scaled and rounded: 200 x 32 / 300 = 21.3 gives 21. For 4000 x 10 the
    // result would be 0.02, so a side never drops below one cell.
    EXPECT_EQ(gridSize(300, 200, 32), std::make_pair(32, 21));
    EXPECT_EQ(gridSize(200, 300, 32), std::make_pair(21, 32));
    EXPECT_EQ(gridSize(4000, 10, 8), std::make_pair(8, 1));
    EXPECT_EQ(gridSize(5, 5, 512), std::make_pair(512, 512)); // enlarged: each cell takes the pixel under it
    const ImportedPicture picture = importImage(photo(300, 200), 32, 12);
    EXPECT_EQ(picture.width, 32);
    EXPECT_EQ(picture.height, 21);
    // The colour limit is an upper bound and not a promise, hence a range from 8 to 12.
    EXPECT_LE(picture.palette.size(), 12u);
    EXPECT_GE(picture.palette.size(), 8u);
}

TEST(ImageImport, MakesTransparentPartsEmptyCells)
{
    QImage image = filled(40, 20, Qt::transparent);
    // The unnamed painter ends with this statement, so nothing is still painting on the image when
    // the import reads it. A cell is 40 / 8 = 5 pixels wide, and the edge at pixel 20 falls
    // exactly between columns 3 and 4, so no cell is part red and part transparent.
    QPainter(&image).fillRect(20, 0, 20, 20, QColor(200, 40, 40));
    const ImportedPicture picture = importImage(image, 8, 12);
    ASSERT_EQ(picture.width, 8);
    ASSERT_EQ(picture.height, 4);
    // Cells are stored row by row, each holding a palette index, with 255 for an empty one. The
    // single colour 200, 40, 40 is C82828 in hex.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(picture.cells[static_cast<std::size_t>(y * 8 + x)], x < 4 ? 255 : 0) << x << "," << y;
    EXPECT_EQ(picture.palette, (std::vector<std::uint32_t> {0xC82828}));
}

// 52 painted cells and 12 empty ones, a count the folder import test expects in the printed
// summary. The blue eyes are regions of one cell each, which shows that exact art skips the
// merging of tiny regions.
const std::vector<std::string> kArt {
    "..kkkk..",
    ".kyyyyk.",
    "kybyybyk",
    "kyyyyyyk",
    "kyryyryk",
    "kyyrryyk",
    ".kyyyyk.",
    "..kkkk..",
};
const std::map<char, QRgb> kArtColours {
    {'k', qRgb(20, 20, 30)}, {'y', qRgb(250, 210, 40)}, {'b', qRgb(30, 90, 220)}, {'r', qRgb(220, 40, 60)}};

TEST(ImageImport, KeepsPixelArtExactlyWhenItsGridAndColoursFit)
{
    // Each art pixel 5 image pixels wide, imported at the art's own size: the same cells, its own
    // colours, and the one-cell eyes kept.
    const ImportedPicture picture = importImage(pixelArt(kArt, kArtColours, 5), 8, 12);
    ASSERT_TRUE(picture.exact);
    EXPECT_EQ(picture.mergedRegions, 0);
    // The palette comes back in path order and the map is sorted by character, so both are sorted
    // before they are compared. QRgb carries alpha in its top byte and palette entries do not,
    // hence the mask.
    std::vector<std::uint32_t> expected;
    for (const auto &[c, rgb] : kArtColours)
        expected.push_back(rgb & 0xFFFFFFu);
    std::vector<std::uint32_t> palette = picture.palette;
    std::sort(palette.begin(), palette.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(palette, expected);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const char c = kArt[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            const std::uint8_t cell = picture.cells[static_cast<std::size_t>(y * 8 + x)];
            if (c == '.') {
                EXPECT_EQ(cell, 255);
            } else {
                EXPECT_EQ(picture.palette[cell], kArtColours.at(c) & 0xFFFFFFu) << x << "," << y;
            }
        }
    // Twice the art's size is still exact; a grid across its pixels, or fewer colours, is not.
    EXPECT_TRUE(importImage(pixelArt(kArt, kArtColours, 5), 16, 12).exact);
    // The art is 40 pixels wide. Sixteen cells of 2.5 pixels put two into each 5-pixel block, but
    // twelve cells of 3.33 pixels leave the second one straddling the edge at pixel 5. The last
    // call allows 3 colours where the art has 4.
    EXPECT_FALSE(importImage(pixelArt(kArt, kArtColours, 5), 12, 12).exact);
    EXPECT_FALSE(importImage(pixelArt(kArt, kArtColours, 5), 8, 3).exact);
}

TEST(ImageImport, MergesRegionsOfOneAndTwoCellsIntoANearNeighbourColour)
{
    // 0 and 1 fill the grid; a lone 2 sits in the 0s, a pair of 3s at the border of 0 and 1; a
    // three-cell 3 stays. Their own cell colours decide where they go.
    const std::vector<Lab> palette {{0.3, 0, 0}, {0.7, 0, 0}, {0.32, 0.1, 0}, {0.6, 0, 0.1}};
    std::vector<std::uint8_t> cells {
        0, 0, 0, 1, 1, 1,
        0, 2, 0, 1, 3, 3,
        0, 0, 3, 3, 1, 1,
        0, 0, 0, 1, 1, 3,
        0, 0, 0, 1, 3, 3,
    };
    // Each cell's own colour equals its palette entry here, so the target of a merge can be worked
    // out from the palette alone.
    std::vector<Lab> colour(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i)
        colour[i] = palette[cells[i]];
    // Regions join along edges and not corners, otherwise the two pairs of 3s would touch
    // diagonally and form a region of four. The pair in the third row borders both 0 and 1. Its
    // squared distance to 1 is 0.01 + 0.01 = 0.02 and to 0 it is 0.09 + 0.01 = 0.10, so it becomes
    // 1. The lone 2 and the two pairs make three merges.
    const int merged = mergeTinyRegions(6, 5, cells, colour, palette);
    EXPECT_EQ(merged, 3);
    EXPECT_EQ(cells, (std::vector<std::uint8_t> {
                         0, 0, 0, 1, 1, 1,
                         0, 0, 0, 1, 1, 1,
                         0, 0, 1, 1, 1, 1,
                         0, 0, 0, 1, 1, 3,
                         0, 0, 0, 1, 3, 3,
                     }));
    std::vector<int> sizes = regionSizes(6, 5, cells);
    EXPECT_THAT(sizes, Each(Ge(kMinRegionCells)));
    // A lone cell that stands out from all around it is a feature and stays.
    const std::vector<Lab> contrast {{0.3, 0, 0}, {0.9, 0, 0}};
    // The centre differs from its neighbours by 0.6 in lightness, a squared distance of 0.36,
    // against 0.02 and about 0.01 for the regions merged above.
    std::vector<std::uint8_t> eye {0, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(mergeTinyRegions(3, 3, eye, std::vector<Lab> {contrast[0], contrast[0], contrast[0], contrast[0], contrast[1],
                                                            contrast[0], contrast[0], contrast[0], contrast[0]},
                               contrast),
              0);
    EXPECT_EQ(eye[4], 1);
    // A tiny region with only empty cells around keeps its colour.
    std::vector<std::uint8_t> alone {255, 255, 255, 255, 2, 255};
    EXPECT_EQ(mergeTinyRegions(3, 2, alone, std::vector<Lab>(6), palette), 0);
    EXPECT_EQ(alone[4], 2);
}

TEST(ImageImport, LeavesNoTinyRegionNoUnusedColourAndAPaletteInPathOrder)
{
    const ImportedPicture picture = importImage(photo(480, 360), 48, 24);
    EXPECT_THAT(regionSizes(picture.width, picture.height, picture.cells), Each(Ge(kMinRegionCells)));
    std::vector<int> used(picture.palette.size(), 0);
    // The photo has no alpha, so no cell is empty. An empty one would be 255 and index past the
    // end of `used`.
    for (const std::uint8_t c : picture.cells)
        ++used[c];
    EXPECT_THAT(used, Each(Gt(0)));
    std::vector<Lab> labs;
    for (const std::uint32_t rgb : picture.palette)
        labs.push_back(labOf(rgb));
    std::vector<int> asWritten(labs.size());
    std::iota(asWritten.begin(), asWritten.end(), 0);
    // Several orders can be equally short, so the lengths are compared and not the orders.
    // `asWritten` is the order in which the palette already stands.
    EXPECT_NEAR(pathLength(labs, asWritten), pathLength(labs, paletteOrder(labs)), 1e-9);
    std::vector<std::uint32_t> distinct = picture.palette;
    std::sort(distinct.begin(), distinct.end());
    // unique returns the end only when no two neighbours are equal, which after sorting means no
    // colour occurs twice.
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
}

TEST(ImageImport, RefusesAnImageWithNothingOpaque)
{
    EXPECT_THROW(importImage(filled(20, 20, Qt::transparent), 8, 12), ImportError);
    // Under half opaque everywhere is nothing to paint too.
    EXPECT_THROW(importImage(filled(20, 20, QColor(255, 0, 0, 100)), 8, 12), ImportError);
}

// The par rule is the one the built-in pictures of the first batches were balanced with; the
// later ones were given a little less, so the rule never gives less than any built-in picture.
TEST(ImageImport, ParFollowsTheCellsAsForTheBuiltInPictures)
{
    EXPECT_EQ(parFor(4, 2), 50); // 1.25 x (2 + 10) + 30 = 45
    // 1.25 x (512 + 55) + 30 = 738.75, which becomes 740: half the cells plus five for each
    // colour, brought up to a whole ten.
    EXPECT_EQ(parFor(1024, 11), 740);
    // Without the limit this would be 164,100, the par that check refuses.
    EXPECT_EQ(parFor(512 * 512, 36), 86400) << "a day at most, as the catalogue allows";
    int files = 0, firstBatchFiles = 0;
    QDirIterator it(QStringLiteral(CELLORA_SOURCE_DIR "/content"), {"*.pix"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const PixPicture picture = parsePix(readBytes(path).toStdString());
        const int rule = parFor(picture.cellCount(), static_cast<int>(picture.palette.size()));
        EXPECT_GE(rule, picture.par) << path.toStdString();
        ++files;
        // The pattern is searched for anywhere in the path. Its numbered part covers -002 to -032
        // and leaves out -001.
        const bool firstBatches = path.contains("2026-10-01-starter")
            || QRegularExpression("p20261023-0(0[2-9]|[12][0-9]|3[0-2])|balloon-13|sunset-14").match(path).hasMatch();
        if (firstBatches) {
            EXPECT_EQ(rule, picture.par) << path.toStdString();
            ++firstBatchFiles;
        }
    }
    // Lower bounds, so pictures can be added without touching the test, while a wrong or empty
    // folder cannot pass by giving the loop nothing to check.
    EXPECT_GE(files, 142);
    EXPECT_GE(firstBatchFiles, 78) << "the pictures content/README.md says were balanced with this rule";
}

// --- The command -------------------------------------------------------------------------------

class ImportCommand : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    int run(const std::vector<std::string> &args)
    {
        // Both streams are emptied first, so a test that runs the command several times sees only
        // the output of the last run.
        m_out.str("");
        m_err.str("");
        return runImport(args, m_out, m_err);
    }

    void save(const QImage &image, const QString &name, const char *format = "PNG")
    {
        // QImage::save does not create missing folders, and names such as "in/a.png" need one.
        QDir().mkpath(QFileInfo(path(name)).path());
        // A failed ASSERT leaves only this helper. The calling test is marked as failed but goes
        // on.
        ASSERT_TRUE(image.save(path(name), format));
    }

    // googletest builds a new fixture for each test, so each starts with an empty folder, which is
    // deleted along with the fixture.
    QTemporaryDir m_dir;
    std::ostringstream m_out, m_err;
};

TEST_F(ImportCommand, WritesAPictureThatCheckAndPublishAcceptWithItsPreview)
{
    save(photo(320, 240), "photo.jpg", "JPEG");
    ASSERT_EQ(run({path("photo.jpg").toStdString(), path("out/sunset.pix").toStdString(), "--id", "sunset-01",
                   "--title", "A sunset", "--category", "nature", "--tags", "sky  evening", "--size", "24", "--colours",
                   "6", "--preview", path("sunset.png").toStdString()}),
              1)
        << "the output folder does not exist";
    EXPECT_THAT(m_err.str(), HasSubstr("nothing written"));
    // The preview's own folder does exist, so the missing file shows that the refusal came before
    // the first write and not between the two outputs.
    EXPECT_FALSE(QFile::exists(path("sunset.png")));
    QDir().mkpath(path("out"));
    ASSERT_EQ(run({path("photo.jpg").toStdString(), path("out/sunset.pix").toStdString(), "--id", "sunset-01",
                   "--title", "A sunset", "--category", "nature", "--tags", "sky  evening", "--size", "24", "--colours",
                   "6", "--preview", path("sunset.png").toStdString()}),
              0)
        << m_err.str();
    // 24 x 240 / 320 = 18 rows.
    EXPECT_THAT(m_out.str(), HasSubstr("id=sunset-01 size=24x18"));
    const std::string text = readBytes(path("out/sunset.pix")).toStdString();
    const PixPicture picture = parsePix(text);
    EXPECT_EQ(picture.title, "A sunset");
    EXPECT_EQ(picture.width(), 24);
    EXPECT_EQ(picture.height(), 18);
    EXPECT_LE(picture.palette.size(), 6u);
    EXPECT_EQ(picture.par, parFor(picture.cellCount(), static_cast<int>(picture.palette.size())));
    // The two spaces given between the tags are written as one.
    EXPECT_THAT(text, HasSubstr("\ncategory nature\ntags sky evening\n"));

    std::ostringstream out, err;
    EXPECT_EQ(runCheck({path("out/sunset.pix").toStdString()}, out, err), 0) << out.str();
    EXPECT_EQ(runPublish({path("out").toStdString(), "2027-01", path("tree").toStdString()}, out, err), 0) << err.str();
    EXPECT_TRUE(QFile::exists(path("tree/batches/2027-01/sunset-01/image.pix")));

    // The numbered page on the left, the finished artwork on the right.
    const QImage preview(path("sunset.png"));
    const QImage page = render::printableImage(picture, PicturePrintMode::numbered, true);
    // Two pages of equal size with a gap of 48 pixels between them.
    ASSERT_EQ(preview.size(), QSize(page.width() * 2 + 48, page.height()));
    // Both sides are brought to one format first, since the image read back from the PNG may use
    // another than the rendered page.
    EXPECT_EQ(preview.copy(0, 0, page.width(), page.height()).convertToFormat(QImage::Format_RGB32),
              page.convertToFormat(QImage::Format_RGB32));
    // Aims at the artwork in the right half: past the left page and the gap, then half a page
    // across. The term with 18 / 48 is half the height of a 24 x 18 picture drawn as wide as the
    // page. The pixel found there has to be one of the picture's own colours.
    const QRgb middle = preview.pixel(page.width() + 48 + page.width() / 2, page.height() / 3 + page.width() * 18 / 48);
    std::vector<QRgb> palette;
    for (std::size_t i = 0; i < picture.palette.size(); ++i)
        palette.push_back(picture.argbAt(static_cast<int>(i)));
    EXPECT_THAT(palette, Contains(middle | 0xFF000000u));

    // The same image gives the same bytes; --par sets par.
    ASSERT_EQ(run({path("photo.jpg").toStdString(), path("again.pix").toStdString(), "--id", "sunset-01", "--title",
                   "A sunset", "--category", "nature", "--tags", "sky evening", "--size", "24", "--colours", "6"}),
              0);
    // This run has no preview and a single space between the tags, and neither may change a byte
    // of the picture.
    EXPECT_EQ(readBytes(path("again.pix")).toStdString(), text);
    // Size and colours are left to their defaults here, and 77 takes the place of the par the rule
    // would give.
    ASSERT_EQ(run({path("photo.jpg").toStdString(), path("par.pix").toStdString(), "--id", "s", "--title", "S",
                   "--category", "nature", "--par", "77"}),
              0);
    EXPECT_EQ(parsePix(readBytes(path("par.pix")).toStdString()).par, 77);
}

TEST_F(ImportCommand, ImportsAFolderWithIdsAndTitlesFromTheFileNames)
{
    save(photo(200, 100), "in/My Sunset!.png");
    save(pixelArt(kArt, kArtColours, 4), "in/smiley_face.png");
    save(photo(50, 80), "in/tall-01.jpg", "JPEG");
    writeText(path("in/notes.txt"), "not an image, not looked at");
    // With a folder as input, --out and --preview name folders too. Neither exists yet: unlike the
    // output folder of a single picture, they are made by the command.
    ASSERT_EQ(run({path("in").toStdString(), "--out", path("pix").toStdString(), "--category", "mine", "--size", "8",
                   "--preview", path("previews").toStdString()}),
              0)
        << m_err.str();
    EXPECT_THAT(m_out.str(), HasSubstr("smiley_face.pix: id=smiley_face size=8x8 colours=4 cells=52"));
    EXPECT_THAT(m_out.str(), HasSubstr("(pixel art, kept exactly)"));
    const auto files = snapshot(path("pix"));
    std::vector<QString> names;
    for (const auto &[name, bytes] : files)
        names.push_back(name);
    // The snapshot is a map sorted by path, so the order is fixed whatever order the files were
    // written in. "My Sunset!" loses its capitals, space and exclamation mark in the id but keeps
    // them in the title, while "smiley_face" keeps its underscore in the id and gets a space and a
    // capital in the title.
    EXPECT_THAT(names, ElementsAre("my-sunset.pix", "smiley_face.pix", "tall-01.pix"));
    EXPECT_EQ(parsePix(files.at("my-sunset.pix").toStdString()).title, "My Sunset!");
    EXPECT_EQ(parsePix(files.at("smiley_face.pix").toStdString()).title, "Smiley face");
    // The taller side gets the 8 cells, so the width is 8 x 50 / 80 = 5.
    EXPECT_EQ(parsePix(files.at("tall-01.pix").toStdString()).width(), 5);
    EXPECT_EQ(snapshot(path("previews")).size(), 3u);
    std::ostringstream out, err;
    EXPECT_EQ(runPublish({path("pix").toStdString(), "2027-01", path("tree").toStdString()}, out, err), 0) << err.str();
}

struct Refusal
{
    const char *name;
    // May be empty, which the test checks before calling it. It takes the base fixture because
    // ImportRefusal is declared after this struct and needs it complete. The functions cast down
    // to ImportRefusal, which is valid as the test passes itself.
    std::function<void(ImportCommand &)> prepare;
    std::vector<std::string> args; // "@" + name: a path in the test folder
    // 2 for options that are unknown, missing, out of range or wrongly combined; 1 for a file, id
    // or title that is refused.
    int status;
    const char *message;
};

// The inherited helpers are protected and the functions in the case list are not members, so these
// public wrappers open up the two they need.
class ImportRefusal : public ImportCommand, public ::testing::WithParamInterface<Refusal>
{
public:
    void saveImage(const QImage &image, const QString &name) { save(image, name); }
    void writeFile(const QString &name, const std::string &text) { writeText(path(name), text); }
};

TEST_P(ImportRefusal, SaysWhyAndWritesNothing)
{
    // The output folder is there from the start, so a single-picture case cannot fail merely for
    // want of it.
    QDir().mkpath(path("out"));
    if (GetParam().prepare)
        GetParam().prepare(*this);
    // Taken after `prepare`, so the inputs are part of it. The comparison at the end then catches
    // a new file, a lost one and a changed input alike. It lists files and not folders.
    const auto before = snapshot(m_dir.path());
    std::vector<std::string> args;
    // The temporary folder is not known when the cases are set up, so "@out/a.pix" gets its real
    // path only here.
    for (const std::string &a : GetParam().args)
        args.push_back(a.starts_with("@") ? path(QString::fromStdString(a.substr(1))).toStdString() : a);
    EXPECT_EQ(run(args), GetParam().status) << m_err.str();
    EXPECT_THAT(m_err.str(), HasSubstr(GetParam().message));
    EXPECT_EQ(snapshot(m_dir.path()), before);
    EXPECT_FALSE(QDir(path("out")).exists("a.pix"));
}

// For the cases where the image is good and an option is at fault.
const auto kImage = [](ImportCommand &fixture) { static_cast<ImportRefusal &>(fixture).saveImage(photo(64, 64), "a.png"); };
std::vector<std::string> single(std::vector<std::string> extra)
{
    std::vector<std::string> args {"@a.png", "@out/a.pix", "--id", "a", "--title", "A", "--category", "c"};
    // The extra options go last, so a case such as "--id ../a" follows the valid "--id a" and
    // depends on the later value winning.
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// The number cases sit one step outside each limit: 7 and 513 for 8 to 512, 1 and 37 for 2 to 36.
// The PNG header is given its length of 29 because the text contains zero bytes, at which a plain
// literal would end. The last argument makes each case's name part of the test's name, so names
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    BadInput, ImportRefusal,
    ::testing::Values(
        Refusal {"NotAnImage", [](auto &fixture) { static_cast<ImportRefusal &>(fixture).writeFile("a.png", "PIX 1\nhello\n"); },
                 single({}), 1, "not an image this tool can read"},
        Refusal {"EmptyFile", [](auto &fixture) { static_cast<ImportRefusal &>(fixture).writeFile("a.png", ""); }, single({}), 1,
                 "the file is empty, not an image"},
        Refusal {"ZeroSizeImage",
                 [](auto &fixture) {
                     // A PNG header that declares 0 x 0 pixels.
                     static_cast<ImportRefusal &>(fixture).writeFile(
                         "a.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\0\0\0\0\0\x08\x06\0\0\0", 29));
                 },
                 single({}), 1, "not an image this tool can read"},
        Refusal {"MissingFile", {}, single({}), 1, "there is no file"},
        Refusal {"UnsafeId", kImage, single({"--id", "../a"}), 1, "is not a safe id"},
        Refusal {"IdStartingWithADash", kImage, single({"--id", "-a"}), 1, "is not a safe id"},
        Refusal {"SizeTooSmall", kImage, single({"--size", "7"}), 2, "--size must be a whole number from 8 to 512"},
        Refusal {"SizeTooLarge", kImage, single({"--size", "513"}), 2, "--size must be a whole number from 8 to 512"},
        Refusal {"SizeNotANumber", kImage, single({"--size", "32px"}), 2, "--size must be a whole number"},
        Refusal {"OneColour", kImage, single({"--colours", "1"}), 2, "--colours must be a whole number from 2 to 36"},
        Refusal {"TooManyColours", kImage, single({"--colours", "37"}), 2, "--colours must be a whole number from 2 to 36"},
        Refusal {"ParZero", kImage, single({"--par", "0"}), 2, "--par must be a whole number from 1 to 86400"},
        Refusal {"NothingToPaint",
                 [](auto &fixture) { static_cast<ImportRefusal &>(fixture).saveImage(filled(30, 30, Qt::transparent), "a.png"); },
                 single({}), 1, "no cell to paint"},
        Refusal {"TitleOfTwoLines", kImage, single({"--title", "A\nB"}), 1, "--title must be one line"},
        Refusal {"BlankTitle", kImage, single({"--title", "  "}), 1, "--title is empty"},
        Refusal {"NoCategory", kImage, {"@a.png", "@out/a.pix", "--id", "a", "--title", "A"}, 2, "--category is required"},
        Refusal {"UnknownOption", kImage, single({"--colors", "8"}), 2, "unknown option \"--colors\""},
        Refusal {"FolderWithoutOut", kImage, {"@out", "--category", "c"}, 2, "needs --out DIR"},
        Refusal {"FolderWithABrokenImage",
                 [](auto &fixture) {
                     // The good image must not be written either: one broken file refuses the
                     // whole folder.
                     auto &test = static_cast<ImportRefusal &>(fixture);
                     test.saveImage(photo(64, 64), "in/good.png");
                     test.writeFile("in/broken.png", "not a png");
                 },
                 {"@in", "--out", "@pix", "--category", "c"}, 1, "broken.png: not an image"},
        Refusal {"FolderWithTwoNamesForOneId",
                 [](auto &fixture) {
                     // The extension is dropped and the space becomes a dash, so both names end up
                     // as "my-cat" and one picture would overwrite the other.
                     auto &test = static_cast<ImportRefusal &>(fixture);
                     test.saveImage(photo(64, 64), "in/my cat.png");
                     test.saveImage(photo(64, 64), "in/my-cat.jpg");
                 },
                 {"@in", "--out", "@pix", "--category", "c"}, 1, "both give the id \"my-cat\""},
        Refusal {"FolderWithAnId",
                 [](auto &fixture) { static_cast<ImportRefusal &>(fixture).saveImage(photo(64, 64), "in/a.png"); },
                 {"@in", "--out", "@pix", "--category", "c", "--id", "a"}, 2, "leave out --id and --title"},
        Refusal {"FolderNameWithoutLetters",
                 [](auto &fixture) { static_cast<ImportRefusal &>(fixture).saveImage(photo(64, 64), "in/__.png"); },
                 {"@in", "--out", "@pix", "--category", "c"}, 1, "the file name gives no id"}),
    [](const ::testing::TestParamInfo<Refusal> &param) { return std::string(param.param.name); });

} // namespace
} // namespace cellora::pixtool
