/*
 * Clusters weighted OKLab colours and finds a short path through a palette. kMeans draws starting
 * centres with seed from one Sequence, hands them to iterate and keeps the cheapest result;
 * iterate alternates nearestCentre and updateCentres until the assignment settles or the rounds
 * run out. lloyd enters the same loop with the caller's centres. paletteOrder picks the exact or
 * the heuristic search by the number of colours, then turns the path so that its lighter end comes
 * first. Ties go to the lower index or the earlier find, which keeps results repeatable.
 */
#include "colour_reduction.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>

namespace cellora::pixtool {

namespace {

// splitmix64: a small generator whose sequence is the same everywhere (the standard library's
// distributions are not), so imports repeat exactly.
class Sequence
{
public:
    double next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The top 53 bits fill a double's mantissa exactly, so the scaling never rounds up to 1.0.
        return static_cast<double>(z >> 11) * 0x1.0p-53; // [0, 1)
    }

private:
    std::uint64_t m_state = 0x43656C6C6F7261ull;
};

// k-means++: the first centre by weight, each further one with a chance in proportion to weight
// times squared distance to the nearest centre chosen so far.
std::vector<Lab> seed(const std::vector<WeightedColour> &points, int k, Sequence &random)
{
    const std::size_t n = points.size();
    std::vector<double> nearest(n, std::numeric_limits<double>::infinity());
    std::vector<Lab> centres;
    auto pick = [&](const std::vector<double> &mass) {
        const double total = std::accumulate(mass.begin(), mass.end(), 0.0);
        // Written as a negation so that a NaN total also ends here; no random number is used up in
        // this case.
        if (!(total > 0))
            return std::size_t(0);
        double at = random.next() * total;
        for (std::size_t i = 0; i < n; ++i) {
            // With masses 2, 0, 3 and a draw of 0.5, at starts at 2.5, goes to 0.5, stays 0.5,
            // then falls to -2.5, so index 2 is picked. A point of zero mass is never picked here.
            at -= mass[i];
            if (at < 0 && mass[i] > 0)
                return i;
        }
        // Rounding in the subtractions can leave at at zero or above after the last point; the
        // last point that has mass is taken then. The n - 1 needs at least one point, which kMeans
        // ensures.
        std::size_t last = n - 1;
        while (last > 0 && mass[last] <= 0)
            --last;
        return last;
    };
    std::vector<double> mass(n);
    for (std::size_t i = 0; i < n; ++i)
        mass[i] = points[i].weight;
    while (static_cast<int>(centres.size()) < k) {
        const std::size_t chosen = pick(mass);
        centres.push_back(points[chosen].lab);
        bool anyLeft = false;
        for (std::size_t i = 0; i < n; ++i) {
            // nearest already holds the minimum over the earlier centres, so comparing with the
            // newest one is enough. The chosen point itself drops to distance 0, hence to mass 0,
            // and is not drawn again.
            nearest[i] = std::min(nearest[i], squaredDistance(points[i].lab, centres.back()));
            mass[i] = points[i].weight * nearest[i];
            anyLeft = anyLeft || mass[i] > 0;
        }
        // Fewer than k centres come back in this case; a further pick would find no mass and add
        // point 0 again.
        if (!anyLeft)
            break; // every point is a centre already
    }
    return centres;
}

// Every assignment must be a valid index by now; the -1 that iterate starts with would index out
// of range.
double costOf(const std::vector<WeightedColour> &points, const Clusters &clusters)
{
    double cost = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
        cost += points[i].weight
            * squaredDistance(points[i].lab, clusters.centres[static_cast<std::size_t>(clusters.assignment[i])]);
    return cost;
}

// Weighted means of the points of each centre; a centre without points moves to the point
// farthest from its own centre. Returns whether some centre was moved that way.
bool updateCentres(const std::vector<WeightedColour> &points, Clusters &clusters)
{
    const std::size_t k = clusters.centres.size();
    std::vector<Lab> sum(k);
    std::vector<double> weight(k, 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto c = static_cast<std::size_t>(clusters.assignment[i]);
        sum[c].L += points[i].weight * points[i].lab.L;
        sum[c].a += points[i].weight * points[i].lab.a;
        sum[c].b += points[i].weight * points[i].lab.b;
        weight[c] += points[i].weight;
    }
    bool moved = false;
    for (std::size_t c = 0; c < k; ++c) {
        // A centre whose points weigh nothing has no mean, so this test also guards the division.
        if (weight[c] > 0) {
            clusters.centres[c] = {sum[c].L / weight[c], sum[c].a / weight[c], sum[c].b / weight[c]};
            continue;
        }
        std::size_t farthest = 0;
        double worst = -1;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // Distances here mix new and old centres: those before c have already been moved to
            // their means, those after c have not.
            const double d = points[i].weight
                * squaredDistance(points[i].lab,
                                  clusters.centres[static_cast<std::size_t>(clusters.assignment[i])]);
            if (d > worst) {
                worst = d;
                farthest = i;
            }
        }
        // When every point sits on its own centre there is nothing to gain, and the empty centre
        // stays where it is.
        if (worst > 0) {
            clusters.centres[c] = points[farthest].lab;
            // Reassigning the point puts its distance at 0, so a second empty centre in the same
            // call takes a different one. The centre that lost it keeps a mean that still counts
            // it until the next round.
            clusters.assignment[farthest] = static_cast<int>(c);
            moved = true;
        }
    }
    return moved;
}

Clusters iterate(const std::vector<WeightedColour> &points, std::vector<Lab> centres, int maxRounds)
{
    Clusters clusters;
    clusters.centres = std::move(centres);
    // No centre has index -1, so the first round marks every point as changed and goes on to
    // updateCentres.
    clusters.assignment.assign(points.size(), -1);
    for (int round = 0; round < maxRounds; ++round) {
        bool changed = false;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const int c = nearestCentre(points[i].lab, clusters.centres);
            if (c != clusters.assignment[i]) {
                clusters.assignment[i] = c;
                changed = true;
            }
        }
        if (!changed)
            break;
        updateCentres(points, clusters);
    }
    // If the rounds ran out, the centres are one update newer than the nearest-centre search, and
    // the cost is that of the pair as it stands.
    clusters.cost = costOf(points, clusters);
    return clusters;
}

} // namespace

int nearestCentre(const Lab &p, const std::vector<Lab> &centres)
{
    int best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t c = 0; c < centres.size(); ++c) {
        const double d = squaredDistance(p, centres[c]);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(c);
        }
    }
    return best;
}

Clusters kMeans(const std::vector<WeightedColour> &points, int k)
{
    if (points.empty() || k < 1)
        return {};
    // No iteration is needed: each point lies on its own centre, so the cost keeps its default of
    // 0.
    if (static_cast<std::size_t>(k) >= points.size()) {
        Clusters own;
        for (std::size_t i = 0; i < points.size(); ++i) {
            own.centres.push_back(points[i].lab);
            own.assignment.push_back(static_cast<int>(i));
        }
        return own;
    }
    // Several seedings where the work is small (a 48-cell picture), fewer for big pictures.
    const double work = static_cast<double>(points.size()) * k;
    // 10000 points and 20 centres make 200000 units of work and a quotient of 200, held to 16
    // seedings; 100000 points and 100 centres make 10 million and 4 seedings. Work is at least 2
    // here, so the quotient fits an int.
    const int seedings = std::clamp(static_cast<int>(4.0e7 / work), 1, 16);
    // Shared by all the seedings: a new generator for each would repeat the same draws and the
    // same centres.
    Sequence random;
    Clusters best;
    for (int s = 0; s < seedings; ++s) {
        Clusters candidate = iterate(points, seed(points, k, random), 300);
        // The first candidate must be taken unseen, since best starts with cost 0 and nothing
        // could be below that.
        if (s == 0 || candidate.cost < best.cost)
            best = std::move(candidate);
    }
    return best;
}

// Needs at least one centre when there are points: nearestCentre answers 0 for an empty list, and
// updateCentres then uses that as an index.
Clusters lloyd(const std::vector<WeightedColour> &points, std::vector<Lab> centres)
{
    return iterate(points, std::move(centres), std::numeric_limits<int>::max());
}

double pathLength(const std::vector<Lab> &colours, const std::vector<int> &order)
{
    double length = 0;
    for (std::size_t i = 1; i < order.size(); ++i)
        length += distance(colours[static_cast<std::size_t>(order[i - 1])],
                           colours[static_cast<std::size_t>(order[i])]);
    return length;
}

namespace {

// The shortest open path by dynamic programming over subsets (for a few colours).
std::vector<int> exactPath(int n, const std::function<double(int, int)> &d)
{
    const std::size_t subsets = std::size_t(1) << n;
    const double none = std::numeric_limits<double>::infinity();
    // An entry is the length of the shortest path that visits exactly the colours in the bit set
    // and stops at end. The table has n x 2^n entries, 49152 for 12 colours, which is why n must
    // stay small.
    std::vector<double> best(subsets * static_cast<std::size_t>(n), none);
    std::vector<int> before(subsets * static_cast<std::size_t>(n), -1);
    const auto at = [n](std::size_t set, int end) { return set * static_cast<std::size_t>(n) + static_cast<std::size_t>(end); };
    for (int i = 0; i < n; ++i)
        best[at(std::size_t(1) << i, i)] = 0;
    // Adding a colour sets a bit and so gives a larger number; going upwards, each set is final
    // before it is extended.
    for (std::size_t set = 1; set < subsets; ++set) {
        for (int end = 0; end < n; ++end) {
            const double length = best[at(set, end)];
            if (length == none)
                continue;
            for (int next = 0; next < n; ++next) {
                if (set & (std::size_t(1) << next))
                    continue;
                const std::size_t grown = set | (std::size_t(1) << next);
                const double candidate = length + d(end, next);
                // The margin keeps rounding noise from choosing between paths of equal length; the
                // one found first stays.
                if (candidate < best[at(grown, next)] - 1e-12) {
                    best[at(grown, next)] = candidate;
                    before[at(grown, next)] = end;
                }
            }
        }
    }
    const std::size_t full = subsets - 1;
    int end = 0;
    for (int i = 1; i < n; ++i) {
        if (best[at(full, i)] < best[at(full, end)] - 1e-12)
            end = i;
    }
    std::vector<int> path;
    // Walks back from the full set, removing the end and stepping to its predecessor; the -1
    // stored for single colours ends it. For three colours ending at 2, with predecessors 0 and
    // then 1, the sets are 7, 3, 2 and the path is 2, 0, 1.
    for (std::size_t set = full; end >= 0;) {
        path.push_back(end);
        const int previous = before[at(set, end)];
        set &= ~(std::size_t(1) << end);
        end = previous;
    }
    return path;
}

// Nearest-neighbour walks from every colour, each shortened by 2-opt and by moving runs of up
// to three colours elsewhere, until neither finds a shorter path.
std::vector<int> heuristicPath(int n, const std::function<double(int, int)> &d)
{
    const auto length = [&](const std::vector<int> &path) {
        double sum = 0;
        for (std::size_t i = 1; i < path.size(); ++i)
            sum += d(path[i - 1], path[i]);
        return sum;
    };
    std::vector<int> best;
    double bestLength = std::numeric_limits<double>::infinity();
    for (int start = 0; start < n; ++start) {
        std::vector<int> path {start};
        std::vector<bool> used(static_cast<std::size_t>(n), false);
        used[static_cast<std::size_t>(start)] = true;
        while (static_cast<int>(path.size()) < n) {
            int next = -1;
            for (int j = 0; j < n; ++j) {
                if (!used[static_cast<std::size_t>(j)] && (next < 0 || d(path.back(), j) < d(path.back(), next)))
                    next = j;
            }
            used[static_cast<std::size_t>(next)] = true;
            path.push_back(next);
        }
        double current = length(path);
        for (bool improved = true; improved;) {
            improved = false;
            // 2-opt on an open path: reversing path[i..j].
            for (int i = 0; i < n - 1; ++i) {
                for (int j = i + 1; j < n; ++j) {
                    std::vector<int> candidate = path;
                    std::reverse(candidate.begin() + i, candidate.begin() + j + 1);
                    const double l = length(candidate);
                    // An accepted move must gain more than the margin, so moves that merely undo
                    // each other, or reverse the whole path, cannot keep the loop running.
                    if (l < current - 1e-12) {
                        path = std::move(candidate);
                        current = l;
                        improved = true;
                    }
                }
            }
            // Or-opt: a run of 1 to 3 colours moved to another place, either way round.
            for (int run = 1; run <= 3 && run < n; ++run) {
                for (int i = 0; i + run <= n; ++i) {
                    std::vector<int> rest = path;
                    const std::vector<int> piece(rest.begin() + i, rest.begin() + i + run);
                    rest.erase(rest.begin() + i, rest.begin() + i + run);
                    // Candidates are built from rest and piece, not from path, so they stay
                    // complete orders even after path has been replaced within these loops.
                    for (int place = 0; place <= static_cast<int>(rest.size()); ++place) {
                        for (const bool flip : {false, true}) {
                            std::vector<int> candidate = rest;
                            std::vector<int> inserted = piece;
                            if (flip)
                                std::reverse(inserted.begin(), inserted.end());
                            candidate.insert(candidate.begin() + place, inserted.begin(), inserted.end());
                            const double l = length(candidate);
                            if (l < current - 1e-12) {
                                path = std::move(candidate);
                                current = l;
                                improved = true;
                            }
                        }
                    }
                    // Positions were counted on the old path, so the search starts over with
                    // 2-opt. After a 2-opt gain improved is already set, and just the first run is
                    // tried; the pass that ends the loop has tried them all.
                    if (improved)
                        break;
                }
                if (improved)
                    break;
            }
        }
        if (current < bestLength - 1e-12) {
            bestLength = current;
            best = path;
        }
    }
    return best;
}

} // namespace

std::vector<int> paletteOrder(const std::vector<Lab> &colours)
{
    const int n = static_cast<int>(colours.size());
    // The searches and the front and back below need at least one colour.
    if (n == 0)
        return {};
    const std::function<double(int, int)> d = [&](int i, int j) {
        return distance(colours[static_cast<std::size_t>(i)], colours[static_cast<std::size_t>(j)]);
    };
    std::vector<int> best = n <= kExactPaletteOrder ? exactPath(n, d) : heuristicPath(n, d);
    if (colours[static_cast<std::size_t>(best.front())].L < colours[static_cast<std::size_t>(best.back())].L)
        std::reverse(best.begin(), best.end());
    return best;
}

} // namespace cellora::pixtool
