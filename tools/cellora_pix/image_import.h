// From an image to the cells and palette of a picture a child can paint.
//
// 1. The grid: N cells on the image's longer side, the shorter side in proportion (rounded,
//    at least 1). Each cell averages the pixels under it in linear light, weighted by their
//    opacity; a cell whose pixels are on average less than half opaque is empty.
// 2. Pixel art is kept exactly: when every pixel is fully opaque or fully clear, the image has at
//    most K colours and every cell covers pixels of one colour only (the grid fits the art), the
//    cells take those colours as they are: no averaging, no new colour, nothing merged.
// 3. Otherwise the cell colours are reduced to at most K by k-means in OKLab.
// 4. Tiny regions are merged: a region (cells of one colour joined by their sides) of fewer than
//    kMinRegionCells cells takes the colour of one of the regions beside it, the one whose
//    colour is nearest in OKLab to the region's own cells, when that colour is within
//    kDistinctRegion of them; smallest regions first, until none is left to merge. A tiny
//    region that stands out more than that from everything around it (an eye, a highlight) is
//    a feature, not noise, and stays; so does one with no coloured neighbour.
// 5. Each colour becomes the OKLab mean of the cells that have it; colours that no cell has, or
//    that come out as the same #RRGGBB, are dropped; the palette is put in an order in which
//    each colour is close to the next.
#pragma once

#include "oklab.h"

#include <QImage>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace cellora::pixtool {

inline constexpr int kMinImportSize = 8;
inline constexpr int kMaxImportSize = 512;
inline constexpr int kDefaultImportSize = 32;
inline constexpr int kMinImportColours = 2;
inline constexpr int kMaxImportColours = 36;
inline constexpr int kDefaultImportColours = 12;
inline constexpr int kMinRegionCells = 3;
inline constexpr double kDistinctRegion = 0.2; // OKLab distance, about ten times a just-visible step

// An image that cannot become a picture; the message says why.
struct ImportError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The image averaged into cells: per cell its colour in OKLab, or none for an empty cell.
struct CellImage
{
    int width = 0;
    int height = 0;
    std::vector<Lab> colour; // width x height, row-major
    std::vector<bool> filled; // false: an empty cell
    // Flat colours: every pixel fully opaque or fully clear, and at most kMaxImportColours
    // colours (pixel art, or a drawing made without smoothing).
    bool flat = false;
    std::vector<std::uint32_t> sourceColours; // with `flat`: the image's colours, 0xRRGGBB
    std::vector<std::uint8_t> majority; // with `flat`: per cell, the source colour covering most of it
    bool uniform = true; // with `flat`: every cell covers one colour only (or only clear pixels)
};

struct ImportedPicture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> cells; // palette indices, 255 for an empty cell
    std::vector<std::uint32_t> palette; // 0xRRGGBB, every entry used
    bool exact = false; // kept as pixel art
    int mergedRegions = 0;

    int cellCount() const;
};

// The grid size for an image of `imageWidth` x `imageHeight` pixels, N on the longer side.
std::pair<int, int> gridSize(int imageWidth, int imageHeight, int size);

// Averages `image` into the grid of gridSize (linear light, by opacity).
CellImage averageCells(const QImage &image, int size);

// The picture's cells and palette from the averaged cells. Throws ImportError when no cell is
// left to paint.
ImportedPicture reduceCells(const CellImage &cells, int colours);

// The whole import: both steps above.
ImportedPicture importImage(const QImage &image, int size, int colours);

// Merges the regions smaller than kMinRegionCells as step 4 says, given each cell's own colour
// (`colour`, ignored for empty cells) and the palette in OKLab; returns how many were merged.
int mergeTinyRegions(int width, int height, std::vector<std::uint8_t> &cells, const std::vector<Lab> &colour,
                     const std::vector<Lab> &palette);

// The regions of cells of one colour joined by their sides, with the number of cells of each.
std::vector<int> regionSizes(int width, int height, const std::vector<std::uint8_t> &cells);

// Par time in seconds: a child taps one cell every 0.5 s and takes 5 s to find and pick each
// colour, with a quarter of slack and 30 s on top, rounded up to whole 10 s; at most a day (the
// most a catalogue allows).
inline constexpr int kMaxPar = 86400;
int parFor(int cells, int colours);

struct PictureHeader
{
    std::string id;
    std::string title;
    std::string category;
    std::vector<std::string> tags;
    int par = 0; // 0: parFor the picture
};

// The "PIX 1" text of the picture.
std::string pixText(const ImportedPicture &picture, const PictureHeader &header);

} // namespace cellora::pixtool
