#include "game/paint_controller.h"

#include "common/errors.h"
#include "game/fingerprint.h"
#include "game/run_id.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

// The vector loops are for x86-64; CELLORA_PLAIN_LOOPS builds the portable ones there too, so
// that the tests can run them.
#if defined(__x86_64__) && !defined(CELLORA_PLAIN_LOOPS)
#define CELLORA_VECTOR_LOOPS 1
#include <immintrin.h>
#else
#define CELLORA_VECTOR_LOOPS 0
#endif

namespace cellora {

namespace {

constexpr int kComboDouble = 15;
constexpr int kComboTriple = 40;
constexpr int kColourBonus = 10;
constexpr int kStarBonus = 50;
constexpr double kEdgeInset = 1e-9;

CountControl controlFor(Tool tool)
{
    switch (tool) {
    case Tool::brush:
        return CountControl::draw;
    case Tool::bucket:
        return CountControl::fill;
    case Tool::eraser:
        return CountControl::erase;
    }
    return CountControl::draw;
}

// The counters name the tool buttons differently from the stroke actions.
CountControl buttonFor(Tool tool)
{
    switch (tool) {
    case Tool::brush:
        return CountControl::brush;
    case Tool::bucket:
        return CountControl::fill;
    case Tool::eraser:
        return CountControl::erase;
    }
    return CountControl::brush;
}

std::size_t at(int index)
{
    return static_cast<std::size_t>(index);
}

// Over one row of w cells: 1 where the target holds `colour` and `clear` is 0, else 0; stored in
// `out`, or added to what it holds.
template<bool Add>
void colourOverClear(const std::uint8_t *target, const std::uint8_t *clear, std::size_t w,
                     std::uint8_t colour, std::uint8_t *out)
{
    std::size_t x = 0;
#if CELLORA_VECTOR_LOOPS
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(colour));
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    for (; x + 16 <= w; x += 16) {
        const __m128i tv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(target + x));
        const __m128i cv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(clear + x));
        __m128i match
            = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(tv, wanted), _mm_cmpeq_epi8(cv, zero)), one);
        if constexpr (Add)
            match = _mm_or_si128(match, _mm_loadu_si128(reinterpret_cast<const __m128i *>(out + x)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), match);
    }
#endif
    for (; x < w; ++x) {
        const auto match = static_cast<std::uint8_t>(target[x] == colour && clear[x] == 0);
        out[x] = Add ? static_cast<std::uint8_t>(out[x] | match) : match;
    }
}

// Copies a block of `rows` x `cols` bytes to its transpose: src[r * srcStride + c] goes to
// dst[c * dstStride + r]. Tiles of 8 rows by 16 columns go through three rounds of byte
// interleaving; each round turns a byte's 7-bit position "row, column" one bit to the left, so
// that afterwards vector i holds column 2i in its low half and column 2i + 1 in its high half.
void transposeBytes(const std::uint8_t *src, std::size_t srcStride, std::uint8_t *dst, std::size_t dstStride,
                    std::size_t rows, std::size_t cols)
{
    std::size_t r0 = 0;
#if CELLORA_VECTOR_LOOPS
    for (; r0 + 8 <= rows; r0 += 8) {
        std::size_t c0 = 0;
        for (; c0 + 16 <= cols; c0 += 16) {
            // Unrolled throughout, so that the tile stays in registers.
            __m128i v[8];
#pragma GCC unroll 8
            for (std::size_t i = 0; i < 8; ++i)
                v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + (r0 + i) * srcStride + c0));
#pragma GCC unroll 3
            for (int round = 0; round < 3; ++round) {
                __m128i next[8];
#pragma GCC unroll 4
                for (std::size_t i = 0; i < 4; ++i) {
                    next[2 * i] = _mm_unpacklo_epi8(v[i], v[i + 4]);
                    next[2 * i + 1] = _mm_unpackhi_epi8(v[i], v[i + 4]);
                }
#pragma GCC unroll 8
                for (std::size_t i = 0; i < 8; ++i)
                    v[i] = next[i];
            }
#pragma GCC unroll 8
            for (std::size_t i = 0; i < 8; ++i) {
                std::uint8_t *column = dst + (c0 + 2 * i) * dstStride + r0;
                _mm_storel_epi64(reinterpret_cast<__m128i *>(column), v[i]);
                _mm_storel_epi64(reinterpret_cast<__m128i *>(column + dstStride),
                                 _mm_unpackhi_epi64(v[i], v[i]));
            }
        }
        for (std::size_t r = r0; r < r0 + 8; ++r) {
            for (std::size_t c = c0; c < cols; ++c)
                dst[c * dstStride + r] = src[r * srcStride + c];
        }
    }
#endif
    for (std::size_t r = r0; r < rows; ++r) {
        for (std::size_t c = 0; c < cols; ++c)
            dst[c * dstStride + r] = src[r * srcStride + c];
    }
}

// One byte per cell that a bucket fill may take (1), column by column: a fill walks mostly up
// and down columns, so the bytes it reads and clears in a row of steps lie side by side. Each
// column is followed by a clear byte (which is also the one above the next column), a clear
// column stands on either side of the grid, and kPad clear bytes lie before and after, so no
// neighbour needs an edge test and 16-byte reads may run past a column's end.
struct FillMap
{
    static constexpr std::size_t kPad = 16;
    static constexpr std::size_t kStrip = 16;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> strip; // kStrip rows of cells in reading order
    std::size_t stride = 0; // H + 1: from a cell to its right-hand neighbour

    std::uint8_t *origin() { return bytes.data() + kPad; }
    std::size_t at(std::size_t x, std::size_t y) const { return (x + 1) * stride + y; }

    void build(const std::vector<std::uint8_t> &target, const std::uint8_t *painted, int width, int height,
               std::uint8_t colour)
    {
        const auto w = static_cast<std::size_t>(width);
        const auto h = static_cast<std::size_t>(height);
        stride = h + 1;
        // Only the frame needs clearing: every cell of the grid is written below.
        bytes.resize(2 * kPad + (w + 2) * stride);
        std::fill_n(bytes.begin(), kPad + stride, 0);
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(kPad + at(w, 0)), bytes.end(), 0);
        for (std::size_t x = 0; x < w; ++x)
            origin()[at(x, h)] = 0;
        strip.resize(kStrip * w);
        for (std::size_t y0 = 0; y0 < h; y0 += kStrip) {
            const std::size_t rows = std::min(kStrip, h - y0);
            for (std::size_t r = 0; r < rows; ++r)
                colourOverClear<false>(target.data() + (y0 + r) * w, painted + (y0 + r) * w, w, colour,
                                       strip.data() + r * w);
            transposeBytes(strip.data(), w, origin() + at(0, y0), stride, rows, w);
        }
    }

    // After a walk: every cell of the colour whose byte is clear is painted, whether it was before
    // or the walk took it. Cells the walk did not reach keep their byte.
    void markTaken(const std::vector<std::uint8_t> &target, std::uint8_t *painted, int width, int height,
                   std::uint8_t colour)
    {
        const auto w = static_cast<std::size_t>(width);
        const auto h = static_cast<std::size_t>(height);
        for (std::size_t y0 = 0; y0 < h; y0 += kStrip) {
            const std::size_t rows = std::min(kStrip, h - y0);
            transposeBytes(origin() + at(0, y0), stride, strip.data(), w, w, rows);
            for (std::size_t r = 0; r < rows; ++r)
                colourOverClear<true>(target.data() + (y0 + r) * w, strip.data() + r * w, w, colour,
                                      painted + (y0 + r) * w);
        }
    }
};

// How many bytes from p on (p, p + 1, ...) are set, up to the first clear one; or, going up,
// from p back (p, p - 1, ...). A column's clear byte ends either count, and the map's padding
// keeps the 16-byte reads inside it.
std::size_t setRunDown(const std::uint8_t *p)
{
    std::size_t n = 0;
#if CELLORA_VECTOR_LOOPS
    const __m128i zero = _mm_setzero_si128();
    for (;; n += 16) {
        const auto v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + n));
        const auto clear = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
        if (clear != 0)
            return n + static_cast<std::size_t>(__builtin_ctz(clear));
    }
#else
    while (p[n])
        ++n;
    return n;
#endif
}

std::size_t setRunUp(const std::uint8_t *p)
{
    std::size_t n = 0;
#if CELLORA_VECTOR_LOOPS
    const __m128i zero = _mm_setzero_si128();
    for (;; n += 16) {
        const auto v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p - n - 15));
        const auto clear = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
        if (clear != 0)
            return n + 15 - static_cast<std::size_t>(31 - __builtin_clz(clear));
    }
#else
    while (p[-static_cast<std::ptrdiff_t>(n)])
        ++n;
    return n;
#endif
}

// Clears n bytes from p; short runs with one 16-byte read and write, which puts back the bytes
// after them as they were.
void clearBytes(std::uint8_t *p, std::size_t n)
{
#if CELLORA_VECTOR_LOOPS
    if (n <= 16) {
        const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const __m128i keep = _mm_cmpgt_epi8(lanes, _mm_set1_epi8(static_cast<char>(static_cast<int>(n) - 1)));
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm_and_si128(v, keep));
        return;
    }
#endif
    std::memset(p, 0, n);
}

// The walk's steps down (Step 1) or up (Step -1) a column, from the cell at `here` over the
// `steps` set bytes that follow it. Each cell between the two ends has the next one set and the
// one before taken, so it is listed and queues just its left and right neighbours, in that order;
// the run's last cell is left to be listed by the caller. Map bytes are 0 or 1, so a neighbour is
// queued without a branch: both candidates are written and the top moves past the set ones.
// The queue may be written up to kQueueSlack entries past its top.
constexpr std::size_t kQueueSlack = 16;

template<int Step>
void queueRunPlain(const std::uint8_t *here, std::uint32_t cell, std::size_t steps, std::size_t stride,
                   int *&order, std::uint32_t *&top)
{
    const auto side = static_cast<std::ptrdiff_t>(stride);
    const auto side32 = static_cast<std::uint32_t>(stride);
    int *out = order;
    std::uint32_t *queue = top;
    for (std::size_t k = 1; k < steps; ++k) {
        const std::ptrdiff_t d = Step * static_cast<std::ptrdiff_t>(k);
        const std::uint32_t c = cell + static_cast<std::uint32_t>(d);
        *out++ = static_cast<int>(c);
        const std::uint32_t left = here[d - side];
        const std::uint32_t right = here[d + side];
        queue[0] = c - side32;
        queue[left] = c + side32;
        queue += left + right;
    }
    order = out;
    top = queue;
}

#if CELLORA_VECTOR_LOOPS
// Sixteen cells at a time: their indices in one store, and their left and right neighbours
// interleaved, kept where set and packed together, eight cells (sixteen candidates) at a time.
template<int Step>
__attribute__((target("avx512f,avx512bw,avx512vl,ssse3,popcnt"))) void
queueRunAvx512(const std::uint8_t *here, std::uint32_t cell, std::size_t steps, std::size_t stride,
               int *&order, std::uint32_t *&top)
{
    const auto side = static_cast<std::ptrdiff_t>(stride);
    const auto s = static_cast<int>(stride);
    const __m512i sixteen = _mm512_mullo_epi32(
        _mm512_set1_epi32(Step), _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    // Cell j of eight, then its left (-S) and right (+S) neighbour.
    const __m512i eight = _mm512_add_epi32(
        _mm512_mullo_epi32(_mm512_set1_epi32(Step),
                           _mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7)),
        _mm512_mask_blend_epi32(0xAAAA, _mm512_set1_epi32(-s), _mm512_set1_epi32(s)));
    const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    int *out = order;
    std::uint32_t *queue = top;
    for (std::size_t k = 1; k < steps; k += 16) {
        const auto count = static_cast<unsigned>(std::min<std::size_t>(16, steps - k));
        const auto valid = static_cast<__mmask16>((1u << count) - 1);
        const int base = static_cast<int>(cell) + Step * static_cast<int>(k);
        _mm512_mask_storeu_epi32(out, valid, _mm512_add_epi32(_mm512_set1_epi32(base), sixteen));
        out += count;
        __m128i left;
        __m128i right;
        if constexpr (Step > 0) {
            const std::uint8_t *p = here + k;
            left = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p - side));
            right = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + side));
        } else {
            const std::uint8_t *p = here - k - 15;
            left = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p - side)), reverse);
            right = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + side)), reverse);
        }
        left = _mm_maskz_mov_epi8(valid, left);
        right = _mm_maskz_mov_epi8(valid, right);
        const __m128i firstEight = _mm_unpacklo_epi8(left, right);
        const __m128i lastEight = _mm_unpackhi_epi8(left, right);
        const __mmask16 first = _mm_test_epi8_mask(firstEight, firstEight);
        const __mmask16 last = _mm_test_epi8_mask(lastEight, lastEight);
        const __m512i candidates = _mm512_add_epi32(_mm512_set1_epi32(base), eight);
        _mm512_storeu_si512(queue, _mm512_maskz_compress_epi32(first, candidates));
        queue += _mm_popcnt_u32(first);
        _mm512_storeu_si512(
            queue,
            _mm512_maskz_compress_epi32(last, _mm512_add_epi32(candidates, _mm512_set1_epi32(8 * Step))));
        queue += _mm_popcnt_u32(last);
    }
    order = out;
    top = queue;
}
#endif

template<int Step>
void walkRun(std::uint8_t *here, std::uint32_t cell, std::size_t steps, std::size_t stride, int *&order,
             std::uint32_t *&top)
{
#if CELLORA_VECTOR_LOOPS
    static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512vl");
    if (avx512)
        queueRunAvx512<Step>(here, cell, steps, stride, order, top);
    else
        queueRunPlain<Step>(here, cell, steps, stride, order, top);
#else
    queueRunPlain<Step>(here, cell, steps, stride, order, top);
#endif
    // The run's bytes, and its sides along the cells between its ends.
    const auto side = static_cast<std::ptrdiff_t>(stride);
    const std::size_t between = steps - 1;
    std::uint8_t *const run = Step > 0 ? here + 1 : here - steps;
    std::uint8_t *const sides = Step > 0 ? here + 1 : here - between;
    clearBytes(run, steps);
    clearBytes(sides - side, between);
    clearBytes(sides + side, between);
}

// A walk lists its cells by their bytes' places in the map, m = (x + 1) S + y with S = H + 1;
// afterwards each becomes its grid index j = y W + x, with q = x + 1 = m / S and y = m - q S,
// and its centre (q - 0.5, y + 0.5). In float, eight at a time where the processor can,
// q = trunc((m + 0.5) / S): below 2^22 map bytes the quotient's rounding error (under
// (W + 2) * 2^-23) stays below its distance to the next whole number (at least 0.5 / S), so q is
// exact, and every other step is exact in float.
constexpr std::size_t kVectorCentresBelow = std::size_t {1} << 22;

void placeCellsPlain(int *order, std::size_t n, int width, int stride, float *pts)
{
    for (std::size_t i = 0; i < n; ++i) {
        const int m = order[i];
        const int q = m / stride;
        const int y = m - q * stride;
        order[i] = y * width + q - 1;
        pts[2 * i] = static_cast<float>(q) - 0.5f;
        pts[2 * i + 1] = static_cast<float>(y) + 0.5f;
    }
}

#if CELLORA_VECTOR_LOOPS
__attribute__((target("avx2"))) std::size_t placeCellsAvx2(int *order, std::size_t n, int width, int stride,
                                                           float *pts)
{
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 inverse = _mm256_set1_ps(1.0f / static_cast<float>(stride));
    const __m256i s = _mm256_set1_epi32(stride);
    const __m256i w = _mm256_set1_epi32(width);
    const __m256i one = _mm256_set1_epi32(1);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(order + i));
        const __m256 mf = _mm256_add_ps(_mm256_cvtepi32_ps(m), half);
        const __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(mf, inverse));
        const __m256i y = _mm256_sub_epi32(m, _mm256_mullo_epi32(q, s));
        const __m256i j = _mm256_add_epi32(_mm256_mullo_epi32(y, w), _mm256_sub_epi32(q, one));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(order + i), j);
        const __m256 px = _mm256_sub_ps(_mm256_cvtepi32_ps(q), half);
        const __m256 py = _mm256_add_ps(_mm256_cvtepi32_ps(y), half);
        // Lanes interleave within each 128-bit half; the two halves are put back in order.
        const __m256 low = _mm256_unpacklo_ps(px, py);
        const __m256 high = _mm256_unpackhi_ps(px, py);
        _mm256_storeu_ps(pts + 2 * i, _mm256_permute2f128_ps(low, high, 0x20));
        _mm256_storeu_ps(pts + 2 * i + 8, _mm256_permute2f128_ps(low, high, 0x31));
    }
    return i;
}
#endif

// Lists the eight cells from `first` on, whose centres are (x0 + k, y) for k < 8.
void writeEight(int first, float x0, float y, int *order, float *pts)
{
#if CELLORA_VECTOR_LOOPS
    const __m128i j = _mm_add_epi32(_mm_set1_epi32(first), _mm_setr_epi32(0, 1, 2, 3));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(order), j);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(order + 4), _mm_add_epi32(j, _mm_set1_epi32(4)));
    const __m128 ys = _mm_set1_ps(y);
    const __m128 xs = _mm_add_ps(_mm_set1_ps(x0), _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f));
    const __m128 xs4 = _mm_add_ps(xs, _mm_set1_ps(4.0f));
    _mm_storeu_ps(pts, _mm_unpacklo_ps(xs, ys));
    _mm_storeu_ps(pts + 4, _mm_unpackhi_ps(xs, ys));
    _mm_storeu_ps(pts + 8, _mm_unpacklo_ps(xs4, ys));
    _mm_storeu_ps(pts + 12, _mm_unpackhi_ps(xs4, ys));
#else
    for (int k = 0; k < 8; ++k) {
        order[k] = first + k;
        pts[2 * k] = x0 + static_cast<float>(k);
        pts[2 * k + 1] = y;
    }
#endif
}

// Turns the walk's map places into grid indices and writes their centres.
void placeCells(int *order, std::size_t n, int width, int stride, std::size_t mapSize, float *pts)
{
    std::size_t done = 0;
#if CELLORA_VECTOR_LOOPS
    if (mapSize < kVectorCentresBelow) {
        static const bool avx2 = __builtin_cpu_supports("avx2");
        if (avx2)
            done = placeCellsAvx2(order, n, width, stride, pts);
    }
#else
    static_cast<void>(mapSize);
#endif
    placeCellsPlain(order + done, n - done, width, stride, pts + 2 * done);
}

// A fill that takes more than one cell in this many of the picture marks its cells from the map.
constexpr std::size_t kMarkFromMapAbove = 16;

// Kept per thread: a large region's fill touches no fresh memory after the first.
FillMap &fillMap()
{
    thread_local FillMap map;
    return map;
}

// A hand-built picture could index past the colour tables; a parsed one never does.
void checkPicture(const std::shared_ptr<const PixPicture> &picture)
{
    if (!picture || picture->frames.empty() || picture->palette.empty())
        throw ArgumentError("Picture has no frame or no palette");
    const PixFrame &frame = picture->frames.front();
    if (frame.width < 1 || frame.height < 1
        || frame.cells.size()
            != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height))
        throw ArgumentError("Picture frame size does not match its cells");
}

// How many cells hold each value, in one pass (four tables, so that runs of one colour do not
// wait on one counter). Shows whether every cell is in the palette and counts them per colour.
std::array<int, 256> histogram(const std::vector<std::uint8_t> &cells)
{
    std::array<std::array<int, 256>, 4> part {};
    const std::size_t n = cells.size();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        ++part[0][cells[i]];
        ++part[1][cells[i + 1]];
        ++part[2][cells[i + 2]];
        ++part[3][cells[i + 3]];
    }
    for (; i < n; ++i)
        ++part[0][cells[i]];
    std::array<int, 256> total {};
    for (const auto &counts : part)
        for (std::size_t v = 0; v < total.size(); ++v)
            total[v] += counts[v];
    return total;
}

} // namespace

std::string toString(Tool tool)
{
    switch (tool) {
    case Tool::brush:
        return "Tool.brush";
    case Tool::bucket:
        return "Tool.bucket";
    case Tool::eraser:
        return "Tool.eraser";
    }
    return "Tool.brush";
}

void CellFxList::push(const CellFx &fx)
{
    if (m_size == kCapacity) {
        m_head = (m_head + 1) % kCapacity;
        --m_size;
    }
    m_items[(m_head + m_size) % kCapacity] = fx;
    ++m_size;
}

PaintController::PaintController(GameplayCounters &counters, std::shared_ptr<const PixPicture> picture,
                                 const PictureProgress *restoreFrom, const Clock &clock)
    : m_counters(counters), m_picture((checkPicture(picture), std::move(picture))),
      m_target(&m_picture->frames.front().cells), m_runTimer(clock), m_clock(clock)
{
    const PixFrame &frame = m_picture->frames.front();
    m_width = frame.width;
    m_height = frame.height;
    m_invWidth = 1.0 / m_width;
    const std::size_t cells = frame.cells.size();
    const std::array<int, 256> counts = histogram(frame.cells);
    const std::size_t colours = m_picture->palette.size();
    for (std::size_t v = colours; v < kEmptyCell; ++v) {
        if (counts[v] != 0)
            throw ArgumentError("Picture cell is outside its palette");
    }
    m_colourTotals.assign(counts.begin(), counts.begin() + static_cast<std::ptrdiff_t>(colours));
    m_cellCount = static_cast<int>(cells) - counts[kEmptyCell];
    m_doneByColour.assign(m_colourTotals.size(), 0);
    m_paintedPts.resize(m_colourTotals.size());
    m_paintedLen.assign(m_colourTotals.size(), 0);

    m_fingerprint = pictureFingerprint(m_picture);
    m_runId = restoreFrom && restoreFrom->runId ? *restoreFrom->runId : newRunId();

    if (restoreFrom) {
        restore(*restoreFrom);
    } else {
        m_painted.assign(cells, 0);
        m_wrong.assign(cells, kEmptyCell);
        // Final sizes up front: painting never reallocates, so the painter can hold on to the
        // arrays. Written once here, so that no stroke or fill pays for fresh pages.
        for (std::size_t c = 0; c < m_colourTotals.size(); ++c)
            m_paintedPts[c].assign(2 * at(m_colourTotals[c]), 0.0f);
        m_paintedCells.assign(at(m_cellCount), 0);
        m_paintedCells.clear();
    }

    m_selected = firstUnfinishedFrom(m_selected);
    m_clock.start();
}

PaintController::~PaintController() = default;

void PaintController::restore(const PictureProgress &progress)
{
    const std::size_t cells = m_target->size();
    const auto paletteSize = static_cast<std::int64_t>(m_colourTotals.size());
    if (progress.painted.size() != cells || progress.wrong.size() != cells
        || progress.cellCount != m_cellCount
        || (progress.fingerprint && *progress.fingerprint != m_fingerprint) || progress.selected < 0
        || progress.selected >= paletteSize || progress.bucketsLeft < 0
        || progress.bucketsLeft > kStartingBuckets || progress.score < 0 || progress.combo < 0
        || progress.mistakes < 0 || progress.elapsedMs < 0)
        throw FormatError("Saved painting does not match this picture");

    // One pass without branches: a bad cell anywhere refuses the whole record.
    const std::uint8_t *painted = progress.painted.data();
    const std::uint8_t *wrong = progress.wrong.data();
    const std::uint8_t *target = m_target->data();
    const auto lastColour = static_cast<unsigned>(std::min<std::int64_t>(paletteSize - 1, kEmptyCell - 1));
    unsigned bad = 0;
    unsigned anyWrong = 0;
    std::int64_t paintedCount = 0;
    std::size_t i = 0;
#if CELLORA_VECTOR_LOOPS
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i one = _mm_set1_epi8(1);
        const __m128i empty = _mm_set1_epi8(static_cast<char>(kEmptyCell));
        const __m128i last = _mm_set1_epi8(static_cast<char>(lastColour));
        __m128i badLanes = zero;
        __m128i wrongLanes = zero;
        __m128i count = zero;
        for (; i + 16 <= cells; i += 16) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(painted + i));
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(wrong + i));
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i *>(target + i));
            const __m128i unpainted = _mm_cmpeq_epi8(p, zero);
            const __m128i unmarked = _mm_cmpeq_epi8(w, empty);
            // Lanes of all ones where the cell is bad: painted more than once, an empty cell
            // painted or marked, a mark outside the palette, or painted and marked at once.
            const __m128i overPainted
                = _mm_andnot_si128(_mm_cmpeq_epi8(_mm_max_epu8(p, one), one), _mm_set1_epi8(-1));
            const __m128i emptyUsed
                = _mm_andnot_si128(_mm_and_si128(unpainted, unmarked), _mm_cmpeq_epi8(t, empty));
            const __m128i markInPalette = _mm_cmpeq_epi8(_mm_max_epu8(w, last), last);
            const __m128i markOutside
                = _mm_andnot_si128(_mm_or_si128(markInPalette, unmarked), _mm_set1_epi8(-1));
            const __m128i both = _mm_andnot_si128(_mm_or_si128(unpainted, unmarked), _mm_set1_epi8(-1));
            badLanes = _mm_or_si128(
                badLanes,
                _mm_or_si128(_mm_or_si128(overPainted, emptyUsed), _mm_or_si128(markOutside, both)));
            wrongLanes = _mm_or_si128(wrongLanes, _mm_andnot_si128(unmarked, _mm_set1_epi8(-1)));
            count = _mm_add_epi64(count, _mm_sad_epu8(p, zero));
        }
        bad = static_cast<unsigned>(_mm_movemask_epi8(badLanes));
        anyWrong = static_cast<unsigned>(_mm_movemask_epi8(wrongLanes));
        paintedCount = _mm_cvtsi128_si64(count) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(count, count));
    }
#endif
    for (; i < cells; ++i) {
        const unsigned p = painted[i];
        const unsigned w = wrong[i];
        const unsigned hasWrong = w != kEmptyCell;
        bad |= static_cast<unsigned>(p > 1) | ((target[i] == kEmptyCell) & ((p != 0) | hasWrong))
            | (hasWrong & static_cast<unsigned>(w > lastColour)) | ((p != 0) & hasWrong);
        anyWrong |= hasWrong;
        paintedCount += p;
    }
    if (bad)
        throw FormatError("Saved painting has an invalid cell");
    if (paintedCount != progress.cellsDone)
        throw FormatError("Invalid painted cell count");

    m_painted = progress.painted;
    m_wrong = progress.wrong;

    m_score = progress.score;
    m_combo = progress.combo;
    m_mistakes = progress.mistakes;
    m_bucketsLeft = static_cast<int>(progress.bucketsLeft);
    m_selected = static_cast<int>(progress.selected);
    m_elapsedBase = progress.elapsedMs;

    m_done = progress.cellsDone == m_cellCount;
    // The saved score already holds the star bonus.
    if (m_done)
        m_stars = starsFor(progress.elapsedMs, m_picture->par, m_mistakes);

    // The painted cells in reading order, as recordPainted would list them one by one. The
    // arrays get their final sizes without being cleared first: this pass writes the painted
    // part, and the rest is cleared after it, so every page is written once.
    std::vector<float *> points(m_paintedPts.size());
    for (std::size_t c = 0; c < points.size(); ++c) {
        m_paintedPts[c].resize(2 * at(m_colourTotals[c]));
        points[c] = m_paintedPts[c].data();
    }
    m_paintedCells.resize(at(m_cellCount));
    int *order = m_paintedCells.data();
    // Runs of one colour keep its write position in a register rather than in the table, and
    // eight painted cells of that colour in a row go at once.
    int colour = -1;
    float *pts = nullptr;
    constexpr std::uint64_t eachByte = 0x0101010101010101;
    for (int y = 0, j = 0; y < m_height; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        for (int x = 0; x < m_width;) {
            if (x + 8 <= m_width && colour >= 0) {
                std::uint64_t paintedEight = 0;
                std::uint64_t targetEight = 0;
                std::memcpy(&paintedEight, painted + j, 8);
                std::memcpy(&targetEight, target + j, 8);
                if (paintedEight == eachByte
                    && targetEight == eachByte * static_cast<std::uint64_t>(colour)) {
                    writeEight(j, static_cast<float>(x) + 0.5f, py, order, pts);
                    order += 8;
                    pts += 16;
                    x += 8;
                    j += 8;
                    continue;
                }
            }
            if (painted[j]) {
                if (target[j] != colour) {
                    if (colour >= 0)
                        points[at(colour)] = pts;
                    colour = target[j];
                    pts = points[at(colour)];
                }
                pts[0] = static_cast<float>(x) + 0.5f;
                pts[1] = py;
                pts += 2;
                *order++ = j;
            }
            ++x;
            ++j;
        }
    }
    if (colour >= 0)
        points[at(colour)] = pts;
    for (std::size_t c = 0; c < points.size(); ++c) {
        m_paintedLen[c] = static_cast<int>((points[c] - m_paintedPts[c].data()) / 2);
        m_doneByColour[c] = m_paintedLen[c];
        std::fill(m_paintedPts[c].begin() + 2 * m_paintedLen[c], m_paintedPts[c].end(), 0.0f);
    }
    std::fill(m_paintedCells.begin() + paintedCount, m_paintedCells.end(), 0);
    m_paintedCells.resize(at(static_cast<int>(paintedCount)));
    m_cellsDone = static_cast<int>(paintedCount);

    if (anyWrong) {
        for (int j = 0; j < static_cast<int>(cells); ++j) {
            if (wrong[j] != kEmptyCell)
                m_wrongCells.insert(m_wrongCells.end(), j);
        }
        ++m_wrongRevision;
    }
}

PaintController::ListenerToken PaintController::addListener(Listener listener)
{
    const ListenerToken token = m_nextToken++;
    m_listeners.push_back({token, std::make_shared<Listener>(std::move(listener))});
    return token;
}

void PaintController::removeListener(ListenerToken token)
{
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if (it->token != token)
            continue;
        if (m_notifyDepth > 0) {
            // Erasing now would shift the entries under the running loop.
            it->listener.reset();
            m_listenersRemoved = true;
        } else {
            m_listeners.erase(it);
        }
        return;
    }
}

void PaintController::notify()
{
    ++m_notifyDepth;
    // Listeners added during the loop are called from the next change on.
    const std::size_t count = m_listeners.size();
    for (std::size_t i = 0; i < count && i < m_listeners.size(); ++i) {
        const std::shared_ptr<Listener> listener = m_listeners[i].listener;
        if (listener)
            (*listener)();
    }
    if (--m_notifyDepth == 0 && m_listenersRemoved) {
        std::erase_if(m_listeners, [](const ListenerEntry &entry) { return !entry.listener; });
        m_listenersRemoved = false;
    }
}

void PaintController::emit(const PaintEvent &event)
{
    if (m_eventListener)
        m_eventListener(event);
}

int PaintController::multiplier() const
{
    if (m_combo < kComboDouble)
        return 1;
    if (m_combo < kComboTriple)
        return 2;
    return 3;
}

void PaintController::select(int colour)
{
    if (colour == m_selected || colour < 0 || colour >= static_cast<int>(m_colourTotals.size()))
        return;
    m_counters.action(CountControl::colour);
    m_selected = colour;
    if (m_tool == Tool::eraser)
        m_tool = Tool::brush;
    notify();
}

void PaintController::setTool(Tool tool)
{
    if (tool == Tool::bucket && m_bucketsLeft <= 0)
        return;
    m_tool = tool == m_tool ? Tool::brush : tool;
    m_counters.action(buttonFor(m_tool));
    notify();
}

void PaintController::strokeStart(int x, int y)
{
    if (m_done)
        return;
    m_counters.action(controlFor(m_tool));
    const int doneBefore = m_cellsDone;
    m_strokeColour = m_selected;
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    const int i = y * m_width + x;
    if (!cellIsPaintable(i))
        return;
    m_operationMs = clockMs();

    switch (m_tool) {
    case Tool::eraser:
        erase(i);
        break;
    case Tool::bucket:
        // A refused fill changes nothing, so nobody needs to redraw.
        if (m_bucketsLeft <= 0 || m_painted[at(i)])
            return;
        bucketFill(i);
        break;
    case Tool::brush:
        if (m_painted[at(i)])
            return;
        if ((*m_target)[at(i)] == m_selected)
            paintCorrectly(i);
        else
            paintWrongly(i);
        break;
    }

    if (m_cellsDone > doneBefore)
        m_counters.progress();
    notify();
}

void PaintController::strokeMove(double x0, double y0, double x1, double y1)
{
    if (m_done || m_tool == Tool::bucket || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1)
        || !std::isfinite(y1))
        return;
    m_counters.input(false);

    const double dx = x1 - x0;
    const double dy = y1 - y0;
    // Finite ends can still be too far apart for a double; such a segment has no usable cells.
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return;
    const double w = m_width;
    const double h = m_height;

    // Clip to the grid by segment parameter: t = 0 at (x0, y0), 1 at (x1, y1).
    double tEntry = 0.0;
    double tExit = 1.0;
    const auto clipAxis = [&](double start, double delta, double size) {
        if (delta == 0.0)
            return start >= 0.0 && start < size;
        const double a = (0.0 - start) / delta;
        const double b = (size - start) / delta;
        tEntry = std::max(tEntry, std::min(a, b));
        tExit = std::min(tExit, std::max(a, b));
        return true;
    };
    if (!clipAxis(x0, dx, w) || !clipAxis(y0, dy, h) || tEntry > tExit)
        return;

    const auto inside = [](double v, double size) { return std::clamp(v, 0.0, size - kEdgeInset); };
    int cx = static_cast<int>(std::floor(inside(x0 + tEntry * dx, w)));
    int cy = static_cast<int>(std::floor(inside(y0 + tEntry * dy, h)));
    const int lastX = static_cast<int>(std::floor(inside(x0 + tExit * dx, w)));
    const int lastY = static_cast<int>(std::floor(inside(y0 + tExit * dy, h)));

    // Grid walk; parameters are along the whole unclipped segment.
    constexpr double inf = std::numeric_limits<double>::infinity();
    const int stepX = dx > 0 ? 1 : dx < 0 ? -1 : 0;
    const int stepY = dy > 0 ? 1 : dy < 0 ? -1 : 0;
    const double deltaTX = dx != 0 ? 1.0 / std::abs(dx) : inf;
    const double deltaTY = dy != 0 ? 1.0 / std::abs(dy) : inf;
    double nextTX = dx != 0 ? ((stepX > 0 ? cx + 1 : cx) - x0) / dx : inf;
    double nextTY = dy != 0 ? ((stepY > 0 ? cy + 1 : cy) - y0) / dy : inf;

    m_operationMs = clockMs();
    const int doneBefore = m_cellsDone;
    bool changed = false;
    const long long maxVisits = static_cast<long long>(m_width) + m_height + 1;
    for (long long visits = 1;; ++visits) {
        const int i = cy * m_width + cx;
        if (cellIsPaintable(i)) {
            if (m_tool == Tool::eraser) {
                if (m_wrong[at(i)] != kEmptyCell) {
                    clearMistake(i);
                    emit(CellErased {});
                    changed = true;
                }
            } else if (!m_painted[at(i)] && (*m_target)[at(i)] == m_strokeColour) {
                paintCorrectly(i);
                changed = true;
            }
        }
        if ((cx == lastX && cy == lastY) || visits >= maxVisits)
            break;
        if (nextTX < nextTY) {
            cx += stepX;
            nextTX += deltaTX;
        } else if (nextTY < nextTX) {
            cy += stepY;
            nextTY += deltaTY;
        } else {
            // Exactly through a corner: the diagonal cell is crossed, the two side cells are not.
            cx += stepX;
            cy += stepY;
            nextTX += deltaTX;
            nextTY += deltaTY;
        }
        if (cx < 0 || cy < 0 || cx >= m_width || cy >= m_height)
            break;
    }

    if (m_cellsDone > doneBefore)
        m_counters.progress();
    if (changed)
        notify();
}

int PaintController::rowOf(int cell) const
{
    // A multiply instead of a division: large fills and restores do this for every cell. The
    // half cell keeps the quotient well clear of rounding for any grid that fits in memory.
    return static_cast<int>((cell + 0.5) * m_invWidth);
}

void PaintController::recordPainted(int cell, int colour)
{
    const int y = rowOf(cell);
    recordPainted(cell, colour, cell - y * m_width, y);
}

void PaintController::recordPainted(int cell, int colour, int x, int y)
{
    ++m_cellsDone;
    ++m_doneByColour[at(colour)];
    int &len = m_paintedLen[at(colour)];
    float *pts = m_paintedPts[at(colour)].data() + 2 * at(len);
    pts[0] = static_cast<float>(x) + 0.5f;
    pts[1] = static_cast<float>(y) + 0.5f;
    ++len;
    m_paintedCells.push_back(cell);
}

void PaintController::paintCorrectly(int cell)
{
    const int colour = (*m_target)[at(cell)];
    m_painted[at(cell)] = 1;
    clearMistake(cell);
    const int points = multiplier();
    ++m_combo;
    m_score += points;
    recordPainted(cell, colour);
    addFx(cell, false);
    if (m_finderCell == cell)
        m_finderCell.reset();
    emit(CellPainted {cell, colour, points});
    checkCompletion(colour);
}

void PaintController::paintWrongly(int cell)
{
    if (m_wrong[at(cell)] != m_selected)
        ++m_wrongRevision;
    m_wrong[at(cell)] = static_cast<std::uint8_t>(m_selected);
    m_wrongCells.insert(cell);
    ++m_mistakes;
    m_combo = 0;
    addFx(cell, true);
    emit(CellWrong {cell, m_selected});
}

void PaintController::clearMistake(int cell)
{
    if (m_wrong[at(cell)] == kEmptyCell)
        return;
    m_wrong[at(cell)] = kEmptyCell;
    m_wrongCells.erase(cell);
    ++m_wrongRevision;
}

void PaintController::erase(int cell)
{
    if (m_wrong[at(cell)] == kEmptyCell)
        return;
    clearMistake(cell);
    emit(CellErased {});
}

void PaintController::bucketFill(int start)
{
    const int colour = (*m_target)[at(start)];
    std::uint8_t *painted = m_painted.data();
    const std::size_t width = at(m_width);
    const std::size_t remaining = at(m_colourTotals[at(colour)] - m_doneByColour[at(colour)]);

    // A cell's byte is cleared once it is queued, so a set byte means "fillable and not yet
    // visited".
    FillMap &map = fillMap();
    map.build(*m_target, painted, m_width, m_height, static_cast<std::uint8_t>(colour));
    std::uint8_t *fillable = map.origin();
    const std::size_t stride = map.stride;

    // A cell travels as its byte's place in the map: a step is one addition, and a queued cell
    // one 4-byte store.
    thread_local std::vector<std::uint32_t> stack;
    if (stack.size() < remaining + kQueueSlack)
        stack.resize(remaining + kQueueSlack);
    std::uint32_t *const bottom = stack.data();
    std::uint32_t *top = bottom;

    // The fill order goes straight to the end of paintedCells (reserved for every cell), as map
    // places until the walk ends; the points and the painted mask are written from the order
    // (or, for a large region, the mask from the map) after the walk.
    const std::size_t first = m_paintedCells.size();
    m_paintedCells.resize(first + remaining);
    int *const orderBegin = m_paintedCells.data() + first;
    int *order = orderBegin;

    // Depth first over 4-neighbours: pop the last queued cell, list it, then queue its left,
    // right, upper and lower neighbours in that order. The last neighbour queued would be the
    // next one popped, so the walk steps onto it straight away, clearing its byte as it goes.
    // The walk's byte is also kept as a pointer, so that no neighbour needs its address worked
    // out.
    const std::size_t startY = at(start) / width;
    auto cell = static_cast<std::uint32_t>(map.at(at(start) - startY * width, startY));
    const auto side = static_cast<std::ptrdiff_t>(stride);
    const auto side32 = static_cast<std::uint32_t>(stride);
    std::uint8_t *here = fillable + cell;
    *here = 0;
    for (;;) {
        *order++ = static_cast<int>(cell);
        const bool left = here[-side];
        const bool right = here[side];
        const bool above = here[-1];
        const bool below = here[1];
        const auto push = [&](std::uint8_t &neighbour, std::uint32_t queued) {
            neighbour = 0;
            *top++ = queued;
        };
        if (below) {
            if (left)
                push(here[-side], cell - side32);
            if (right)
                push(here[side], cell + side32);
            if (above)
                push(here[-1], cell - 1);
            // The walk goes on down while it can; the run's last cell is listed at the top.
            const std::size_t steps = setRunDown(here + 1);
            walkRun<1>(here, cell, steps, stride, order, top);
            here += steps;
            cell += static_cast<std::uint32_t>(steps);
            continue;
        }
        if (above) {
            if (left)
                push(here[-side], cell - side32);
            if (right)
                push(here[side], cell + side32);
            const std::size_t steps = setRunUp(here - 1);
            walkRun<-1>(here, cell, steps, stride, order, top);
            here -= steps;
            cell -= static_cast<std::uint32_t>(steps);
            continue;
        }
        if (right) {
            if (left)
                push(here[-side], cell - side32);
            here += side;
            cell += side32;
        } else if (left) {
            here -= side;
            cell -= side32;
        } else {
            // Queued cells whose neighbours are all taken end where they are listed.
            for (;;) {
                if (top == bottom)
                    goto walked;
                cell = *--top;
                here = fillable + cell;
                if ((here[-1] | here[1] | here[-side] | here[side]) != 0)
                    break;
                *order++ = static_cast<int>(cell);
            }
            continue;
        }
        *here = 0;
    }
walked:
    const auto n = static_cast<std::size_t>(order - orderBegin);
    m_paintedCells.resize(first + n);
    const std::span<const int> filled(orderBegin, n);
    int &len = m_paintedLen[at(colour)];
    placeCells(orderBegin, n, m_width, static_cast<int>(stride), map.bytes.size(),
               m_paintedPts[at(colour)].data() + 2 * at(len));
    // A small region is marked cell by cell; a large one from the map, row by row, which reads
    // the whole map back.
    if (n * kMarkFromMapAbove < m_target->size()) {
        for (int j : filled)
            painted[at(j)] = 1;
    } else {
        map.markTaken(*m_target, painted, m_width, m_height, static_cast<std::uint8_t>(colour));
    }
    len += static_cast<int>(n);
    m_cellsDone += static_cast<int>(n);
    m_doneByColour[at(colour)] += static_cast<int>(n);

    // A mistake mark sits only on an unpainted cell, so the marks on cells painted now are
    // exactly the ones this fill covered.
    if (!m_wrongCells.empty()) {
        std::vector<int> covered;
        for (int w : m_wrongCells) {
            if (painted[at(w)])
                covered.push_back(w);
        }
        for (int w : covered)
            clearMistake(w);
    }

    --m_bucketsLeft;
    m_tool = Tool::brush;
    m_selected = colour;

    // At most kCapacity animations however large the region: every k-th cell of the fill.
    const std::size_t every = (n + CellFxList::kCapacity - 1) / CellFxList::kCapacity;
    for (std::size_t p = 0; p < n; p += every)
        addFx(filled[p], false);
    m_score += static_cast<std::int64_t>(n);
    if (m_finderCell && m_painted[at(*m_finderCell)])
        m_finderCell.reset();
    emit(BucketFilled {filled, colour, static_cast<int>(n)});
    checkCompletion(colour);
}

void PaintController::addFx(int cell, bool wrong)
{
    m_fx.push(CellFx {cell, m_operationMs, wrong});
}

void PaintController::checkCompletion(int colour)
{
    if (m_doneByColour[at(colour)] >= m_colourTotals[at(colour)]) {
        m_score += kColourBonus;
        emit(ColourDone {});
        if (colour == m_selected)
            m_selected = firstUnfinishedFrom(colour);
    }
    if (m_cellsDone >= m_cellCount)
        finish();
}

int PaintController::firstUnfinishedFrom(int colour) const
{
    const int count = static_cast<int>(m_colourTotals.size());
    for (int k = 0; k < count; ++k) {
        const int c = (colour + k) % count;
        if (m_doneByColour[at(c)] < m_colourTotals[at(c)])
            return c;
    }
    return colour;
}

int PaintController::starsFor(std::int64_t elapsedMs, std::int64_t parSeconds, std::int64_t mistakes)
{
    // In doubles: par comes straight from the picture file and has no range limit.
    const double t = static_cast<double>(elapsedMs);
    const double par = static_cast<double>(parSeconds) * 1000.0;
    if (t < par && mistakes <= 3)
        return 3;
    if (t >= 1.5 * par && mistakes > 10)
        return 1;
    return 2;
}

void PaintController::finish()
{
    m_counters.progress();
    m_counters.complete();
    m_done = true;
    m_runTimer.stop();
    m_stars = starsFor(elapsedMs(), m_picture->par, m_mistakes);
    m_score += kStarBonus * m_stars;
    emit(PictureDone {});
}

std::optional<int> PaintController::findNext(double x, double y)
{
    m_counters.action(CountControl::help);
    std::optional<int> best;
    double bestDistance = 0.0;
    const std::vector<std::uint8_t> &target = *m_target;
    for (int i = 0; i < static_cast<int>(target.size()); ++i) {
        if (target[at(i)] != m_selected || m_painted[at(i)])
            continue;
        const double ddx = (i % m_width) + 0.5 - x;
        const double ddy = (i / m_width) + 0.5 - y;
        const double distance = ddx * ddx + ddy * ddy;
        if (!best || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (!best)
        return std::nullopt;
    m_finderCell = best;
    m_finderAtMs = clockMs();
    notify();
    return best;
}

std::vector<std::vector<float>> PaintController::targetPointsByColour() const
{
    std::vector<std::vector<float>> points(m_colourTotals.size());
    for (std::size_t c = 0; c < points.size(); ++c)
        points[c].reserve(2 * at(m_colourTotals[c]));
    const std::vector<std::uint8_t> &target = *m_target;
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (target[i] == kEmptyCell)
            continue;
        std::vector<float> &pts = points[target[i]];
        pts.push_back(static_cast<float>(i % at(m_width)) + 0.5f);
        pts.push_back(static_cast<float>(i / at(m_width)) + 0.5f);
    }
    return points;
}

std::int64_t PaintController::elapsedMs() const
{
    return m_elapsedBase + m_runTimer.elapsedMs();
}

std::int64_t PaintController::clockMs() const
{
    return m_clock.elapsedMs();
}

void PaintController::startTimer()
{
    if (!m_done)
        m_runTimer.start();
}

void PaintController::pauseTimer()
{
    m_runTimer.stop();
}

PictureProgress PaintController::toProgress(std::optional<double> viewScale,
                                            std::optional<double> viewOffsetX,
                                            std::optional<double> viewOffsetY) const
{
    PictureProgress progress;
    progress.painted = m_painted;
    progress.wrong = m_wrong;
    progress.score = m_score;
    progress.combo = m_combo;
    progress.mistakes = m_mistakes;
    progress.bucketsLeft = m_bucketsLeft;
    progress.selected = m_selected;
    progress.cellsDone = m_cellsDone;
    progress.cellCount = m_cellCount;
    progress.elapsedMs = elapsedMs();
    progress.viewScale = viewScale;
    progress.viewOffsetX = viewOffsetX;
    progress.viewOffsetY = viewOffsetY;
    progress.fingerprint = m_fingerprint;
    progress.runId = m_runId;
    // The best and last results belong to the progress store, which merges them in.
    progress.finishedRunId.reset();
    progress.bestTimeMs.reset();
    progress.bestStars = progress.bestScore = progress.timesFinished = 0;
    progress.lastStars = progress.lastMistakes = progress.lastTimeMs = progress.lastScore = 0;
    return progress;
}

void PaintController::dispose()
{
    m_runTimer.stop();
    m_clock.stop();
    if (m_notifyDepth > 0) {
        for (ListenerEntry &entry : m_listeners)
            entry.listener.reset();
        m_listenersRemoved = true;
    } else {
        m_listeners.clear();
    }
    m_eventListener = nullptr;
}

} // namespace cellora
