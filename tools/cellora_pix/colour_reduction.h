// Reducing many colours to a few, and ordering a palette, in OKLab. Deterministic: the same
// input always gives the same output, on every machine.
#pragma once

#include "oklab.h"

#include <vector>

namespace cellora::pixtool {

struct WeightedColour
{
    Lab lab;
    double weight = 1; // how many cells have this colour
};

struct Clusters
{
    std::vector<Lab> centres; // at most k, each the weighted mean of its points
    std::vector<int> assignment; // per point, the index of its centre
    double cost = 0; // sum of weight x squared distance to the assigned centre
};

// The nearest centre of `p` (the first of equally near ones).
int nearestCentre(const Lab &p, const std::vector<Lab> &centres);

// k-means (Lloyd's iterations) over weighted points, seeded by k-means++ from a fixed
// pseudo-random sequence; of a few seedings the one of least cost is kept. With k at least the
// number of distinct points every point is its own centre. A centre left without points is moved
// to the point farthest from its centre, so k centres stay in use while points allow.
Clusters kMeans(const std::vector<WeightedColour> &points, int k);

// Lloyd's iterations from the given centres until no point changes its centre: the plain form,
// for tests to compare with.
Clusters lloyd(const std::vector<WeightedColour> &points, std::vector<Lab> centres);

// Up to this many colours the palette order is the shortest path there is.
inline constexpr int kExactPaletteOrder = 12;

// An order of the colours in which each is close to the next, beginning at its lighter end: the
// shortest open path through them in OKLab for up to kExactPaletteOrder colours; for more, the
// shortest that nearest-neighbour walks from every colour give once improved by 2-opt and by
// moving runs of colours (a few per cent longer at most, in practice). Gives the indices into
// `colours` in palette order.
std::vector<int> paletteOrder(const std::vector<Lab> &colours);

// The length of the path through `colours` in `order`, in OKLab.
double pathLength(const std::vector<Lab> &colours, const std::vector<int> &order);

} // namespace cellora::pixtool
