/*
 * Turns an image into the text of a one-frame PIX picture. averageCells shrinks the image to a
 * grid of average colours and notes whether it is flat pixel art; reduceCells then either takes
 * those cells unchanged or clusters them, merges tiny regions and averages each colour anew. Both
 * ways end in the same step, which drops unused and duplicate colours, orders the palette and
 * renumbers the cells. pixText writes the result. Throughout, a cell holds a palette index or
 * kEmpty.
 */
#include "image_import.h"
#include "colour_reduction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <sstream>

namespace cellora::pixtool {

namespace {

// Shares the byte with palette indices, so an index must stay below it.
constexpr std::uint8_t kEmpty = 255;
constexpr std::size_t kGroupColoursAbove = 20000;

// The pixel range of cell `i` of `cells` over `pixels`: [first, last). A cell smaller than a
// pixel (an image enlarged) takes the pixel under its centre.
std::pair<int, int> span(int i, int cells, int pixels)
{
    // Three cells over 10 pixels give [0, 3), [3, 6) and [6, 10): each range starts where the one
    // before ended, so no pixel is missed or counted twice. The product is taken in long long so
    // that it cannot overflow an int.
    const auto first = static_cast<int>(static_cast<long long>(i) * pixels / cells);
    const auto last = static_cast<int>(static_cast<long long>(i + 1) * pixels / cells);
    if (last > first)
        return {first, last};
    // For cell 3 of 10 over 4 pixels both bounds come to 1, and the centre is 7 x 4 / 20 = 1,
    // giving [1, 2). The range is thus never empty, and averageCells can divide by its size.
    const auto centre = static_cast<int>((2LL * i + 1) * pixels / (2LL * cells));
    return {centre, centre + 1};
}

// Visits the regions of `cells` (4-connected, one value, empty cells excluded) in the order of
// their first cell; `visit(region cells)`.
template<typename Visit>
void forEachRegion(int width, int height, const std::vector<std::uint8_t> &cells, Visit visit)
{
    std::vector<bool> seen(cells.size(), false);
    std::vector<int> region;
    for (int start = 0; start < width * height; ++start) {
        if (seen[static_cast<std::size_t>(start)] || cells[static_cast<std::size_t>(start)] == kEmpty)
            continue;
        const std::uint8_t value = cells[static_cast<std::size_t>(start)];
        region.assign(1, start);
        seen[static_cast<std::size_t>(start)] = true;
        // region is both the result and the queue: cells are appended while at walks along it. It
        // goes by index because push_back may move the storage.
        for (std::size_t at = 0; at < region.size(); ++at) {
            const int x = region[at] % width, y = region[at] / width;
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto &n : next) {
                // Without the test on x, the cell after the end of a row would be the first of the
                // next one, joining regions across the edge.
                if (n[0] < 0 || n[1] < 0 || n[0] >= width || n[1] >= height)
                    continue;
                const int j = n[1] * width + n[0];
                if (!seen[static_cast<std::size_t>(j)] && cells[static_cast<std::size_t>(j)] == value) {
                    // Marked when queued, not when visited, or a cell with two neighbours in the
                    // region could enter twice.
                    seen[static_cast<std::size_t>(j)] = true;
                    region.push_back(j);
                }
            }
        }
        // The vector is reused for the next region, so a visitor that wants to keep it must copy
        // it.
        visit(region);
    }
}

} // namespace

int ImportedPicture::cellCount() const
{
    return static_cast<int>(std::count_if(cells.begin(), cells.end(), [](std::uint8_t c) { return c != kEmpty; }));
}

// The longer side gets size cells and the other follows in proportion, but at least 1: 640 x 480
// at 48 gives 48 x 36, and 1000 x 5 gives 48 x 1 rather than 48 x 0. Both image sides must be
// above zero.
std::pair<int, int> gridSize(int imageWidth, int imageHeight, int size)
{
    if (imageWidth >= imageHeight)
        return {size, std::max(1, static_cast<int>(std::lround(static_cast<double>(size) * imageHeight / imageWidth)))};
    return {std::max(1, static_cast<int>(std::lround(static_cast<double>(size) * imageWidth / imageHeight))), size};
}

CellImage averageCells(const QImage &source, int size)
{
    // This format stores one QRgb per pixel with colour not multiplied by alpha, which the row
    // casts and the weighting below rely on.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const auto [w, h] = gridSize(image.width(), image.height(), size);
    CellImage out;
    out.width = w;
    out.height = h;
    out.colour.resize(static_cast<std::size_t>(w) * h);
    out.filled.assign(static_cast<std::size_t>(w) * h, false);

    // Flat colours: every pixel fully opaque or fully clear, in at most kMaxImportColours colours.
    std::vector<std::uint32_t> flat;
    out.flat = true;
    for (int y = 0; y < image.height() && out.flat; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width() && out.flat; ++x) {
            const int alpha = qAlpha(row[x]);
            if (alpha == 0)
                continue;
            const std::uint32_t rgb = row[x] & 0xFFFFFFu;
            if (alpha != 255)
                out.flat = false;
            else if (std::find(flat.begin(), flat.end(), rgb) == flat.end()) {
                flat.push_back(rgb);
                // One colour too many ends both loops through out.flat, so the linear search in
                // flat stays short.
                out.flat = flat.size() <= static_cast<std::size_t>(kMaxImportColours);
            }
        }
    }
    if (out.flat) {
        out.sourceColours = flat;
        out.majority.assign(static_cast<std::size_t>(w) * h, 0);
    }

    const auto &linear = linearOfByte();
    // One counter per flat colour and a last one for clear pixels.
    std::vector<int> votes(flat.size() + 1);
    for (int cy = 0; cy < h; ++cy) {
        const auto [y0, y1] = span(cy, h, image.height());
        for (int cx = 0; cx < w; ++cx) {
            const auto [x0, x1] = span(cx, w, image.width());
            double alpha = 0, r = 0, g = 0, b = 0;
            std::fill(votes.begin(), votes.end(), 0);
            for (int y = y0; y < y1; ++y) {
                const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
                for (int x = x0; x < x1; ++x) {
                    const QRgb p = row[x];
                    const double a = qAlpha(p) / 255.0;
                    alpha += a;
                    // Sums are in linear light and weighted by alpha, so the colour stored in a
                    // clear pixel does not tint the cell.
                    r += a * linear[static_cast<std::size_t>(qRed(p))];
                    g += a * linear[static_cast<std::size_t>(qGreen(p))];
                    b += a * linear[static_cast<std::size_t>(qBlue(p))];
                    if (out.flat) {
                        // In a flat image each pixel that is not clear has its colour in the list,
                        // so the search always finds it.
                        const std::size_t vote = qAlpha(p) == 0
                            ? flat.size()
                            : static_cast<std::size_t>(std::find(flat.begin(), flat.end(), p & 0xFFFFFFu) - flat.begin());
                        ++votes[vote];
                    }
                }
            }
            const auto i = static_cast<std::size_t>(cy) * w + cx;
            const double count = static_cast<double>(x1 - x0) * (y1 - y0);
            // A cell counts as painted from half coverage on: 2 opaque pixels of 4 give 0.5 and
            // fill it, 1 of 4 leaves it empty.
            out.filled[i] = alpha / count >= 0.5;
            // The sums are divided by alpha, not by the pixel count, to undo the weighting; a
            // wholly clear cell would divide by zero and keeps its default colour.
            if (alpha > 0)
                out.colour[i] = labOf(Linear {r / alpha, g / alpha, b / alpha});
            if (out.flat) {
                // The clear counter is left out of the search; among equal votes the colour met
                // first in the image wins.
                const auto most = std::max_element(votes.begin(), votes.end() - 1);
                out.majority[i] = static_cast<std::uint8_t>(most - votes.begin());
                const int covered = static_cast<int>(count);
                // A cell passes when one colour covers it whole or it is wholly clear; a single
                // mixed cell settles it for the entire image.
                out.uniform = out.uniform && (*most == covered || votes.back() == covered);
            }
        }
    }
    out.uniform = out.uniform && out.flat;
    return out;
}

std::vector<int> regionSizes(int width, int height, const std::vector<std::uint8_t> &cells)
{
    std::vector<int> sizes;
    forEachRegion(width, height, cells, [&](const std::vector<int> &region) {
        sizes.push_back(static_cast<int>(region.size()));
    });
    return sizes;
}

// Works in rounds, since a merge changes the regions around it: each round lists the small regions
// afresh, and the first round without a merge ends the work. The colours come from palette, while
// cells is changed in place.
int mergeTinyRegions(int width, int height, std::vector<std::uint8_t> &cells, const std::vector<Lab> &colour,
                     const std::vector<Lab> &palette)
{
    int merged = 0;
    for (;;) {
        std::vector<std::vector<int>> tiny;
        forEachRegion(width, height, cells, [&](const std::vector<int> &region) {
            if (static_cast<int>(region.size()) < kMinRegionCells)
                tiny.push_back(region);
        });
        // Smallest first; the stable sort leaves equal sizes in the order of their first cell, so
        // the outcome does not depend on the sort's implementation.
        std::stable_sort(tiny.begin(), tiny.end(), [](const auto &a, const auto &b) { return a.size() < b.size(); });
        int mergedNow = 0;
        for (const std::vector<int> &region : tiny) {
            const std::uint8_t own = cells[static_cast<std::size_t>(region.front())];
            // A region met earlier in this round may have grown into this one; take it up next round.
            if (std::any_of(region.begin(), region.end(),
                            [&](int i) { return cells[static_cast<std::size_t>(i)] != own; }))
                continue;
            // The mean is of the cells' own averages, not of the palette colour they were given,
            // so the nearest neighbour is judged by what the image shows there.
            Lab mean;
            for (const int i : region) {
                mean.L += colour[static_cast<std::size_t>(i)].L;
                mean.a += colour[static_cast<std::size_t>(i)].a;
                mean.b += colour[static_cast<std::size_t>(i)].b;
            }
            const auto n = static_cast<double>(region.size());
            mean = {mean.L / n, mean.a / n, mean.b / n};
            int best = -1;
            double bestDistance = 0;
            for (const int i : region) {
                const int x = i % width, y = i / width;
                const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                for (const auto &p : next) {
                    if (p[0] < 0 || p[1] < 0 || p[0] >= width || p[1] >= height)
                        continue;
                    const std::uint8_t other = cells[static_cast<std::size_t>(p[1] * width + p[0])];
                    if (other == kEmpty || other == own)
                        continue;
                    const double d = squaredDistance(mean, palette[other]);
                    // Equal distances go to the lower palette index, whatever the order in which
                    // the neighbours are met.
                    if (best < 0 || d < bestDistance || (d == bestDistance && other < best)) {
                        best = other;
                        bestDistance = d;
                    }
                }
            }
            if (best < 0)
                continue; // alone among empty cells
            // bestDistance is a square, so the limit is squared too.
            if (bestDistance > kDistinctRegion * kDistinctRegion)
                continue; // it stands out: a feature (an eye, a highlight), not noise
            for (const int i : region)
                cells[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(best);
            ++mergedNow;
        }
        merged += mergedNow;
        if (mergedNow == 0)
            return merged;
    }
}

ImportedPicture reduceCells(const CellImage &image, int colours)
{
    const std::size_t total = image.colour.size();
    ImportedPicture out;
    out.width = image.width;
    out.height = image.height;
    out.cells.assign(total, kEmpty);
    // From here on at least one cell is filled, so the clustering and the palette order have
    // something to work on.
    if (std::none_of(image.filled.begin(), image.filled.end(), [](bool f) { return f; }))
        throw ImportError("the image has no opaque part, so the picture would have no cell to paint");

    std::vector<Lab> palette;
    const std::vector<Lab> &cellColour = image.colour;
    // Pixel art whose grid and colours fit: its cells as they are.
    out.exact = image.flat && image.uniform && image.sourceColours.size() <= static_cast<std::size_t>(colours);
    if (out.exact) {
        for (const std::uint32_t rgb : image.sourceColours)
            palette.push_back(labOf(rgb));
        for (std::size_t i = 0; i < total; ++i) {
            if (image.filled[i])
                out.cells[i] = image.majority[i];
        }
    } else {
        // The distinct cell colours as the game can show them, each weighed by its cells. A big
        // picture of many colours groups them first by the top 5 bits of each channel (each
        // group at the mean of its colours), which keeps k-means to seconds at 512 cells.
        const auto distinct = [&](std::uint32_t mask) {
            std::map<std::uint32_t, std::size_t> index;
            std::vector<WeightedColour> points;
            for (std::size_t i = 0; i < total; ++i) {
                if (!image.filled[i])
                    continue;
                const std::uint32_t rgb = rgbOf(image.colour[i]);
                // Under the full mask, cells with one key share one RGB value and count with
                // exactly that colour; under the coarse mask their unrounded averages go into the
                // group's mean.
                const Lab lab = mask == 0xFFFFFFu ? labOf(rgb) : image.colour[i];
                const auto [at, added] = index.emplace(rgb & mask, points.size());
                // Weight starts at 0 here because the struct's default of 1 would count a cell
                // that does not exist.
                if (added)
                    points.push_back({{0, 0, 0}, 0});
                WeightedColour &p = points[at->second];
                p.lab = {p.lab.L + lab.L, p.lab.a + lab.a, p.lab.b + lab.b};
                p.weight += 1;
            }
            for (WeightedColour &p : points)
                p.lab = {p.lab.L / p.weight, p.lab.a / p.weight, p.lab.b / p.weight};
            return points;
        };
        std::vector<WeightedColour> points = distinct(0xFFFFFFu);
        // The coarse mask clears the low 3 bits of each channel, so #123456 falls into the group
        // #103050, and there can be at most 32768 groups.
        if (points.size() > kGroupColoursAbove)
            points = distinct(0xF8F8F8u);
        // The assignment is not used: it belongs to the distinct colours, and the loop below finds
        // the nearest centre for each cell instead.
        palette = kMeans(points, colours).centres;
        for (std::size_t i = 0; i < total; ++i) {
            if (image.filled[i])
                out.cells[i] = static_cast<std::uint8_t>(nearestCentre(cellColour[i], palette));
        }
        // Must come before the means below, which are to include the cells that change colour
        // here. A palette entry may lose all its cells in the process.
        out.mergedRegions = mergeTinyRegions(out.width, out.height, out.cells, cellColour, palette);
        // Each colour as the mean of its cells' own colours.
        std::vector<Lab> sum(palette.size());
        std::vector<double> count(palette.size(), 0);
        for (std::size_t i = 0; i < total; ++i) {
            if (out.cells[i] == kEmpty)
                continue;
            sum[out.cells[i]].L += cellColour[i].L;
            sum[out.cells[i]].a += cellColour[i].a;
            sum[out.cells[i]].b += cellColour[i].b;
            count[out.cells[i]] += 1;
        }
        for (std::size_t c = 0; c < palette.size(); ++c) {
            // An entry without cells keeps its centre; it is dropped below as unused.
            if (count[c] > 0)
                palette[c] = {sum[c].L / count[c], sum[c].a / count[c], sum[c].b / count[c]};
        }
    }

    // Used colours only, one entry per #RRGGBB, in palette order.
    std::vector<int> used(palette.size(), 0);
    for (const std::uint8_t c : out.cells) {
        if (c != kEmpty)
            used[c] = 1;
    }
    std::vector<std::uint32_t> rgbs;
    std::vector<int> remap(palette.size(), -1);
    for (std::size_t c = 0; c < palette.size(); ++c) {
        if (!used[c])
            continue;
        // Exact pictures take the source's own RGB, which avoids any rounding on the way through
        // Lab and back.
        const std::uint32_t rgb = out.exact ? image.sourceColours[c] : rgbOf(palette[c]);
        const auto at = std::find(rgbs.begin(), rgbs.end(), rgb);
        // For a new colour at is the end, so the difference is the index it is about to get; it
        // must be read before push_back, which may invalidate at. Two centres that round to the
        // same RGB share one entry.
        remap[c] = static_cast<int>(at - rgbs.begin());
        if (at == rgbs.end())
            rgbs.push_back(rgb);
    }
    std::vector<Lab> labs;
    for (const std::uint32_t rgb : rgbs)
        labs.push_back(labOf(rgb));
    const std::vector<int> order = paletteOrder(labs);
    std::vector<int> position(order.size());
    for (std::size_t p = 0; p < order.size(); ++p) {
        // Inverts the order: for 2, 0, 1 the old index 2 gets position 0, 0 gets 1 and 1 gets 2.
        position[static_cast<std::size_t>(order[p])] = static_cast<int>(p);
        out.palette.push_back(rgbs[static_cast<std::size_t>(order[p])]);
    }
    for (std::uint8_t &c : out.cells) {
        // Two steps lead from the old index to the final one: remap to the entry without
        // duplicates, then position to its place in the order.
        if (c != kEmpty)
            c = static_cast<std::uint8_t>(position[static_cast<std::size_t>(remap[c])]);
    }
    return out;
}

ImportedPicture importImage(const QImage &image, int size, int colours)
{
    return reduceCells(averageCells(image, size), colours);
}

int parFor(int cells, int colours)
{
    // In 40ths of a second: 1.25 x 0.5 s a cell is 25, 1.25 x 5 s a colour is 250, 30 s is 1200.
    const long long fortieths = 25LL * cells + 250LL * colours + 1200;
    // 400 fortieths are 10 seconds, and adding 399 rounds up to the next 10: 100 cells and 5
    // colours give 4950, or 123.75 s, and so 130. Whole numbers keep the result free of
    // floating-point rounding.
    return static_cast<int>(std::min<long long>((fortieths + 399) / 400 * 10, kMaxPar));
}

std::string pixText(const ImportedPicture &picture, const PictureHeader &header)
{
    // One character per palette index, so a picture can have at most 36 colours here.
    static const char *kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::ostringstream text;
    text << "PIX 1\nid " << header.id << "\ntitle " << header.title << "\ncategory " << header.category << "\n";
    if (!header.tags.empty()) {
        text << "tags";
        for (const std::string &tag : header.tags)
            text << " " << tag;
        text << "\n";
    }
    // A par above 0 in the header wins; otherwise it is worked out from the painted cells and the
    // final palette.
    text << "par " << (header.par > 0 ? header.par : parFor(picture.cellCount(), static_cast<int>(picture.palette.size())))
         << "\nsize " << picture.width << " " << picture.height << "\nframes 1\npalette";
    for (const std::uint32_t rgb : picture.palette) {
        // Exactly "#", six digits and the terminating zero; the mask below keeps the number to six
        // digits.
        char entry[8];
        std::snprintf(entry, sizeof entry, "#%06X", rgb & 0xFFFFFFu);
        text << " " << entry;
    }
    text << "\n\n";
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t c = picture.cells[static_cast<std::size_t>(y) * picture.width + x];
            text << (c == kEmpty ? '.' : kDigits[c]);
        }
        text << "\n";
    }
    return text.str();
}

} // namespace cellora::pixtool
