#include "pixfmt/parser.h"

#include "pixfmt/exception.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cellora {

namespace {

// Limits of the format. The text limit is in UTF-16 code units, as every length of the format.
constexpr std::size_t kMaxTextUnits = 20u * 1024u * 1024u;
constexpr std::int64_t kMaxSide = 512;
constexpr std::int64_t kMaxFrames = 240;
constexpr std::int64_t kMaxTotalCells = 16'777'216;
constexpr std::size_t kMaxPaletteSize = 36;

// Decoded value of a byte that is no cell character. Any value at or above the palette size
// (at most 36) other than kEmptyCell is a fault, so one comparison catches both kinds.
constexpr std::uint8_t kNotACell = 254;

constexpr const char *kNotUtf8 = "picture text is not valid UTF-8";

using Byte = unsigned char;

[[noreturn]] void fail(std::string message, int line)
{
    throw PixFormatException(std::move(message), line);
}

std::string quoted(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + 2);
    result += '"';
    result += text;
    result += '"';
    return result;
}

// ---------------------------------------------------------------------------------------------
// UTF-8

struct Utf8Scan
{
    std::size_t badOffset = std::string_view::npos; // first byte of the first bad sequence
    std::size_t utf16Units = 0;
};

bool isContinuation(Byte b)
{
    return (b & 0xC0u) == 0x80u;
}

// Checks strict UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF, no truncated
// sequences) and counts the UTF-16 code units the text decodes to.
Utf8Scan scanUtf8(std::string_view text)
{
    const Byte *const begin = reinterpret_cast<const Byte *>(text.data());
    const Byte *const end = begin + text.size();
    const Byte *p = begin;
    Utf8Scan scan;
    std::size_t units = 0;
    while (p < end) {
        // Pictures are nearly all ASCII: skip eight bytes at a time while no high bit is set.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if (word & 0x8080808080808080ull)
                break;
            p += 8;
            units += 8;
        }
        if (p == end)
            break;
        const Byte b = *p;
        if (b < 0x80) {
            ++p;
            ++units;
            continue;
        }
        const std::ptrdiff_t left = end - p;
        std::ptrdiff_t length = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            if (left >= 2 && isContinuation(p[1]))
                length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            // E0 needs A0.. to avoid overlongs, ED needs ..9F to exclude the surrogates.
            const Byte low = b == 0xE0 ? 0xA0 : 0x80;
            const Byte high = b == 0xED ? 0x9F : 0xBF;
            if (left >= 3 && p[1] >= low && p[1] <= high && isContinuation(p[2]))
                length = 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            // F0 needs 90.. to avoid overlongs, F4 needs ..8F to stay at or below U+10FFFF.
            const Byte low = b == 0xF0 ? 0x90 : 0x80;
            const Byte high = b == 0xF4 ? 0x8F : 0xBF;
            if (left >= 4 && p[1] >= low && p[1] <= high && isContinuation(p[2]) && isContinuation(p[3]))
                length = 4;
        }
        if (length == 0) {
            scan.badOffset = static_cast<std::size_t>(p - begin);
            return scan;
        }
        p += length;
        units += length == 4 ? 2 : 1;
    }
    scan.utf16Units = units;
    return scan;
}

// UTF-16 length of valid UTF-8: every byte that starts a character counts one, and a
// four-byte character (outside the basic plane) one more.
std::size_t utf16Length(const Byte *begin, const Byte *end)
{
    std::size_t units = 0;
    for (const Byte *p = begin; p < end; ++p)
        units += static_cast<std::size_t>(!isContinuation(*p)) + static_cast<std::size_t>(*p >= 0xF0);
    return units;
}

// Byte length of the UTF-8 character that starts with `lead`.
std::size_t characterLength(Byte lead)
{
    if (lead < 0x80)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return 4;
}

// ---------------------------------------------------------------------------------------------
// White space: the Unicode White_Space characters plus U+FEFF, as they appear in UTF-8.

bool isAsciiSpace(Byte b)
{
    return b == 0x20 || (b >= 0x09 && b <= 0x0D);
}

bool isSpaceTail3(Byte b0, Byte b1, Byte b2)
{
    switch (b0) {
    case 0xE1: // U+1680
        return b1 == 0x9A && b2 == 0x80;
    case 0xE2:
        if (b1 == 0x80) // U+2000..U+200A, U+2028, U+2029, U+202F
            return (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF;
        return b1 == 0x81 && b2 == 0x9F; // U+205F
    case 0xE3: // U+3000
        return b1 == 0x80 && b2 == 0x80;
    case 0xEF: // U+FEFF
        return b1 == 0xBB && b2 == 0xBF;
    default:
        return false;
    }
}

// Length in bytes of the white-space character starting at `p`, or 0.
std::size_t spaceAt(const Byte *p, const Byte *end)
{
    const Byte b = *p;
    if (b < 0x80)
        return isAsciiSpace(b) ? 1 : 0;
    if (b == 0xC2)
        return end - p >= 2 && (p[1] == 0x85 || p[1] == 0xA0) ? 2 : 0;
    if (end - p >= 3 && isSpaceTail3(b, p[1], p[2]))
        return 3;
    return 0;
}

// Length in bytes of the white-space character that ends just before `p`, or 0. The text is
// valid UTF-8 and `begin` is a character boundary, so a matching lead byte really starts the
// character.
std::size_t spaceBefore(const Byte *begin, const Byte *p)
{
    const Byte b = p[-1];
    if (b < 0x80)
        return isAsciiSpace(b) ? 1 : 0;
    if (p - begin >= 2 && p[-2] == 0xC2 && (b == 0x85 || b == 0xA0))
        return 2;
    if (p - begin >= 3 && isSpaceTail3(p[-3], p[-2], b))
        return 3;
    return 0;
}

const Byte *trimEnd(const Byte *begin, const Byte *end)
{
    while (end > begin) {
        const std::size_t n = spaceBefore(begin, end);
        if (n == 0)
            break;
        end -= n;
    }
    return end;
}

const Byte *trimStart(const Byte *begin, const Byte *end)
{
    while (begin < end) {
        const std::size_t n = spaceAt(begin, end);
        if (n == 0)
            break;
        begin += n;
    }
    return begin;
}

std::string_view view(const Byte *begin, const Byte *end)
{
    return {reinterpret_cast<const char *>(begin), static_cast<std::size_t>(end - begin)};
}

std::string_view trimmed(std::string_view text)
{
    const Byte *begin = reinterpret_cast<const Byte *>(text.data());
    const Byte *end = trimEnd(begin, begin + text.size());
    return view(trimStart(begin, end), end);
}

// Splits a value that is already trimmed on both sides at runs of white space.
std::vector<std::string_view> splitAtSpace(std::string_view text)
{
    std::vector<std::string_view> parts;
    const Byte *p = reinterpret_cast<const Byte *>(text.data());
    const Byte *const end = p + text.size();
    while (p < end) {
        p = trimStart(p, end);
        const Byte *wordEnd = p;
        while (wordEnd < end && spaceAt(wordEnd, end) == 0)
            wordEnd += characterLength(*wordEnd);
        if (wordEnd > p)
            parts.push_back(view(p, wordEnd));
        p = wordEnd;
    }
    return parts;
}

// ---------------------------------------------------------------------------------------------
// Values

// Decimal digits with an optional leading "+" or "-"; nothing else, and nothing outside int64.
std::optional<std::int64_t> parseInteger(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    const std::uint64_t limit = negative ? std::uint64_t {1} << 63 : (std::uint64_t {1} << 63) - 1;
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (!negative)
        return static_cast<std::int64_t>(magnitude);
    if (magnitude == 0)
        return 0;
    return -static_cast<std::int64_t>(magnitude - 1) - 1;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The whole entry is "#" and six hex digits of either case.
bool isPaletteEntry(std::string_view entry)
{
    if (entry.size() != 7 || entry[0] != '#')
        return false;
    for (std::size_t i = 1; i < 7; ++i) {
        if (!isHexDigit(entry[i]))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Header

struct Header
{
    std::optional<std::string_view> size;
    std::optional<std::string_view> palette;
    std::optional<std::string_view> frames;
    std::optional<std::string_view> fps;
    std::optional<std::string_view> id;
    std::optional<std::string_view> title;
    std::optional<std::string_view> category;
    std::optional<std::string_view> par;

    // Only the listed keys matter; others are accepted and dropped. A repeated key replaces
    // the earlier value.
    void set(std::string_view key, std::string_view value)
    {
        if (key == "size")
            size = value;
        else if (key == "palette")
            palette = value;
        else if (key == "frames")
            frames = value;
        else if (key == "fps")
            fps = value;
        else if (key == "id")
            id = value;
        else if (key == "title")
            title = value;
        else if (key == "category")
            category = value;
        else if (key == "par")
            par = value;
    }
};

std::string_view required(const std::optional<std::string_view> &value, std::string_view key)
{
    if (!value || value->empty())
        fail("missing required header " + quoted(key), 1);
    return *value;
}

// ---------------------------------------------------------------------------------------------
// Cells

constexpr std::array<std::uint8_t, 256> makeCellTable()
{
    std::array<std::uint8_t, 256> table {};
    for (auto &value : table)
        value = kNotACell;
    for (int c = '0'; c <= '9'; ++c)
        table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'a'; c <= 'z'; ++c)
        table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(10 + c - 'a');
    table['.'] = kEmptyCell;
    return table;
}

constexpr std::array<std::uint8_t, 256> kCellTable = makeCellTable();

// Decodes `width` bytes as cells. Returns false when any byte is no cell of this palette
// (every byte of a non-ASCII character included); the caller then finds and reports the fault.
bool decodeAsciiRow(const Byte *src, std::size_t width, std::uint8_t paletteSize, std::uint8_t *dst)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen cells at a time with range tests in place of the table. SSE2 compares bytes
    // only as signed values, so both sides are shifted by 0x80 to compare them unsigned.
    const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
    const auto below = [](__m128i biasedValue, int limit) {
        return _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(0x80 + limit)), biasedValue);
    };
    __m128i bad = _mm_setzero_si128();
    for (; i + 16 <= width; i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        const __m128i digit = _mm_sub_epi8(c, _mm_set1_epi8('0'));
        const __m128i letter = _mm_sub_epi8(c, _mm_set1_epi8('a'));
        const __m128i isDigit = below(_mm_xor_si128(digit, bias), 10);
        const __m128i isLetter = below(_mm_xor_si128(letter, bias), 26);
        const __m128i isDot = _mm_cmpeq_epi8(c, _mm_set1_epi8('.'));
        const __m128i value = _mm_or_si128(_mm_and_si128(isDigit, digit),
                                           _mm_and_si128(isLetter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
        const __m128i inPalette
            = _mm_and_si128(_mm_or_si128(isDigit, isLetter), below(_mm_xor_si128(value, bias), paletteSize));
        // A dot's all-ones mask makes its byte 255, the empty cell.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), _mm_or_si128(value, isDot));
        bad = _mm_or_si128(bad, _mm_cmpeq_epi8(_mm_or_si128(inPalette, isDot), _mm_setzero_si128()));
    }
    if (_mm_movemask_epi8(bad) != 0)
        return false;
#endif
    unsigned faults = 0;
    for (; i < width; ++i) {
        const std::uint8_t value = kCellTable[src[i]];
        dst[i] = value;
        faults |= static_cast<unsigned>(value >= paletteSize && value != kEmptyCell);
    }
    return faults == 0;
}

// The careful path for a row the fast path refused: checks its length in UTF-16 code units,
// then decodes character by character and reports the first fault.
void decodeRowChecked(const Byte *begin, const Byte *end, std::size_t width, std::uint8_t paletteSize,
                      std::uint8_t *dst, int line)
{
    const std::size_t length = utf16Length(begin, end);
    if (length != width)
        fail("row is " + std::to_string(length) + " cells, expected " + std::to_string(width), line);
    for (const Byte *p = begin; p < end;) {
        const std::size_t n = characterLength(*p);
        const std::string_view character = view(p, p + n);
        const std::uint8_t value = n == 1 ? kCellTable[*p] : kNotACell;
        if (value == kNotACell)
            fail(quoted(character) + " is not a base-36 index or \".\"", line);
        if (value != kEmptyCell && value >= paletteSize)
            fail("cell " + quoted(character) + " is outside the " + std::to_string(paletteSize)
                     + "-colour palette",
                 line);
        *dst++ = value;
        p += n;
    }
}

// ---------------------------------------------------------------------------------------------
// Lines

// Walks the text line by line ("\n" separates lines; the text after the last "\n" is a line
// too, even when empty). Each line comes with its trailing white space removed.
//
// The bytes are not known to be UTF-8 yet: rows taken by takeRow() are plain ASCII by
// construction, and every other line must pass checkUtf8() before anything reads it. That
// spares the large frames a separate validation pass over the text.
class LineCursor
{
public:
    explicit LineCursor(std::string_view text)
        : m_next(reinterpret_cast<const Byte *>(text.data())), m_end(m_next + text.size())
    {
    }

    bool next()
    {
        if (m_done)
            return false;
        m_begin = m_next;
        // An empty view may have no data pointer at all, which memchr must not see.
        const void *newline
            = m_next == m_end ? nullptr : std::memchr(m_next, '\n', static_cast<std::size_t>(m_end - m_next));
        m_rawEnd = m_end;
        if (newline) {
            m_rawEnd = static_cast<const Byte *>(newline);
            m_next = m_rawEnd + 1;
        } else {
            m_next = m_end;
            m_done = true;
        }
        m_lineEnd = trimEnd(m_begin, m_rawEnd);
        ++m_number;
        return true;
    }

    // Fast path for the body: takes the next line when it is exactly `width` cells of this
    // palette followed by "\n", "\r\n" or the end of the text, decoding it into `dst`.
    // Otherwise the cursor stays put and the caller goes the careful way through next(). A
    // "\n" among the `width` bytes is no cell, so a successful decode proves the line ends
    // where it was assumed to.
    bool takeRow(std::size_t width, std::uint8_t paletteSize, std::uint8_t *dst)
    {
        if (m_done || static_cast<std::size_t>(m_end - m_next) < width)
            return false;
        const Byte *rowEnd = m_next + width;
        const Byte *after;
        if (rowEnd == m_end)
            after = m_end;
        else if (*rowEnd == '\n')
            after = rowEnd + 1;
        else if (*rowEnd == '\r' && m_end - rowEnd >= 2 && rowEnd[1] == '\n')
            after = rowEnd + 2;
        else
            return false;
        if (!decodeAsciiRow(m_next, width, paletteSize, dst))
            return false;
        m_begin = m_next;
        m_lineEnd = rowEnd;
        m_rawEnd = rowEnd; // a "\r" before the "\n" is ASCII, nothing to check there
        m_done = rowEnd == m_end;
        m_next = after;
        ++m_number;
        return true;
    }

    // Fails unless the whole current line, trailing white space included, is valid UTF-8.
    void checkUtf8() const
    {
        if (scanUtf8(view(m_begin, m_rawEnd)).badOffset != std::string_view::npos)
            fail(kNotUtf8, m_number);
    }

    const Byte *begin() const { return m_begin; }
    const Byte *end() const { return m_lineEnd; }
    std::size_t size() const { return static_cast<std::size_t>(m_lineEnd - m_begin); }
    bool blank() const { return m_lineEnd == m_begin; }
    std::string_view text() const { return view(m_begin, m_lineEnd); }
    // 1-based number of the current line; once next() has run out, the number of lines.
    int number() const { return m_number; }

private:
    const Byte *m_next;
    const Byte *m_end;
    const Byte *m_begin = nullptr;
    const Byte *m_lineEnd = nullptr; // end of the line without trailing white space
    const Byte *m_rawEnd = nullptr; // end of the line before its "\n"
    int m_number = 0;
    bool m_done = false;
};

// The parse proper, on text whose lines are checked for UTF-8 as they are reached.
PixPicture parseLines(std::string_view text)
{
    LineCursor lines(text);
    lines.next();
    lines.checkUtf8();
    if (trimmed(lines.text()) != "PIX 1")
        fail("expected \"PIX 1\" on the first line", 1);

    // Header: up to the first blank line or the end of the text.
    Header header;
    while (lines.next()) {
        lines.checkUtf8();
        if (lines.blank())
            break;
        const std::string_view line = lines.text();
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos || space == 0)
            fail("header line must be \"key value\"", lines.number());
        header.set(line.substr(0, space), trimmed(line.substr(space + 1)));
    }

    const std::vector<std::string_view> sizeParts = splitAtSpace(required(header.size, "size"));
    if (sizeParts.size() != 2)
        fail("header \"size\" must be \"width height\"", 1);
    const std::int64_t width = parseInteger(sizeParts[0]).value_or(0);
    const std::int64_t height = parseInteger(sizeParts[1]).value_or(0);
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide)
        fail("\"size\" must be two positive numbers no greater than 512", 1);

    const std::vector<std::string_view> paletteParts = splitAtSpace(required(header.palette, "palette"));
    if (paletteParts.size() > kMaxPaletteSize)
        fail("palette cannot exceed 36 colours", 1);
    for (const std::string_view entry : paletteParts) {
        if (!isPaletteEntry(entry))
            fail("palette entry " + quoted(entry) + " is not #RRGGBB", 1);
    }

    const std::optional<std::int64_t> frameCount = parseInteger(required(header.frames, "frames"));
    if (!frameCount)
        fail("header \"frames\" must be a number", 1);
    if (*frameCount < 1 || *frameCount > kMaxFrames || width * height * *frameCount > kMaxTotalCells)
        fail("frame count or total cell allocation exceeds the supported limit", 1);

    const std::int64_t fps = header.fps ? parseInteger(*header.fps).value_or(0) : 0;
    if (*frameCount > 1 && fps < 1)
        fail("an animated picture needs \"fps\" of at least 1", 1);

    // Body. Every limit is checked by now, so each frame's cells are allocated once, at their
    // final size, when its first row arrives. Rows are decoded into a small buffer that stays
    // in the cache and appended, so the frame's memory is written once.
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    const auto paletteSize = static_cast<std::uint8_t>(paletteParts.size());
    const auto declared = static_cast<std::size_t>(*frameCount);
    std::vector<PixFrame> frames;
    frames.reserve(declared);
    std::vector<std::uint8_t> cells;
    std::array<std::uint8_t, kMaxSide> rowCells;
    std::size_t row = 0;
    while (frames.size() < declared) {
        if (!lines.takeRow(w, paletteSize, rowCells.data())) {
            if (!lines.next()) {
                if (row > 0)
                    fail("last frame has " + std::to_string(row) + " of " + std::to_string(h) + " rows",
                         lines.number());
                fail("found " + std::to_string(frames.size()) + " frames, header says "
                         + std::to_string(declared),
                     lines.number());
            }
            lines.checkUtf8();
            if (lines.blank()) {
                if (row > 0)
                    fail("frame ended after " + std::to_string(row) + " of " + std::to_string(h) + " rows",
                         lines.number());
                continue;
            }
            if (lines.size() != w || !decodeAsciiRow(lines.begin(), w, paletteSize, rowCells.data()))
                decodeRowChecked(lines.begin(), lines.end(), w, paletteSize, rowCells.data(), lines.number());
        }
        if (row == 0)
            cells.reserve(w * h);
        cells.insert(cells.end(), rowCells.begin(), rowCells.begin() + static_cast<std::ptrdiff_t>(w));
        if (++row == h) {
            frames.push_back(PixFrame {static_cast<int>(width), static_cast<int>(height), std::move(cells)});
            cells = {};
            row = 0;
        }
    }

    while (lines.next()) {
        lines.checkUtf8();
        if (!lines.blank())
            fail("unexpected data after the declared frames", lines.number());
    }

    PixPicture picture;
    picture.id = required(header.id, "id");
    picture.title = required(header.title, "title");
    required(header.category, "category");
    const std::optional<std::int64_t> par = parseInteger(required(header.par, "par"));
    if (!par)
        fail("header \"par\" must be a number", 1);
    picture.par = *par;
    // The model keeps fps as int; a value beyond its range keeps its sign, which is all that
    // the animated-picture check and a player can use.
    picture.fps = static_cast<int>(
        std::clamp<std::int64_t>(fps, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    picture.palette.assign(paletteParts.begin(), paletteParts.end());
    picture.frames = std::move(frames);
    return picture;
}

[[noreturn]] void failAtBadByte(std::string_view text, std::size_t offset)
{
    const std::string_view before = text.substr(0, offset);
    fail(kNotUtf8, 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n')));
}

} // namespace

PixPicture parsePix(std::string_view utf8Text)
{
    // Text that is not UTF-8 is refused before any other fault is reported, as a decoder in
    // front of the parser would. The UTF-16 length matters only when the byte count could
    // exceed the limit, since a text never has more UTF-16 units than UTF-8 bytes.
    if (utf8Text.size() > kMaxTextUnits) {
        const Utf8Scan scan = scanUtf8(utf8Text);
        if (scan.badOffset != std::string_view::npos)
            failAtBadByte(utf8Text, scan.badOffset);
        if (scan.utf16Units > kMaxTextUnits)
            fail("picture text exceeds the supported limit", 1);
    }
    try {
        return parseLines(utf8Text);
    } catch (const PixFormatException &) {
        // The parse checks lines only as it reaches them, so a fault it found may lie before a
        // bad byte further on; the bad byte wins.
        const Utf8Scan scan = scanUtf8(utf8Text);
        if (scan.badOffset != std::string_view::npos)
            failAtBadByte(utf8Text, scan.badOffset);
        throw;
    }
}

std::vector<std::pair<std::string, std::string>> pixHeader(std::string_view utf8Text)
{
    std::vector<std::pair<std::string, std::string>> header;
    LineCursor lines(utf8Text);
    lines.next();
    while (lines.next() && !lines.blank()) {
        const std::string_view line = lines.text();
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos || space == 0)
            break;
        const std::string_view key = line.substr(0, space);
        std::string value(trimmed(line.substr(space + 1)));
        const auto known = std::find_if(header.begin(), header.end(),
                                        [key](const auto &entry) { return entry.first == key; });
        if (known != header.end())
            known->second = std::move(value);
        else
            header.emplace_back(std::string(key), std::move(value));
    }
    return header;
}

std::vector<std::string> pixWords(std::string_view value)
{
    const std::vector<std::string_view> parts = splitAtSpace(trimmed(value));
    return {parts.begin(), parts.end()};
}

} // namespace cellora
