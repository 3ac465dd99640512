#include "state/archive_image.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace cellora {

namespace {

constexpr std::array<unsigned char, 8> kSignature {137, 80, 78, 71, 13, 10, 26, 10};

std::uint32_t bigEndian32(const unsigned char *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

bool isType(const unsigned char *type, const char (&name)[5])
{
    return std::memcmp(type, name, 4) == 0;
}

// Bits per pixel of a valid colour type and bit depth pair; 0 for a pair PNG does not allow.
unsigned bitsPerPixel(unsigned colourType, unsigned depth)
{
    const auto oneOf = [depth](std::initializer_list<unsigned> allowed) {
        for (unsigned d : allowed) {
            if (d == depth)
                return true;
        }
        return false;
    };
    switch (colourType) {
    case 0: // grey
        return oneOf({1, 2, 4, 8, 16}) ? depth : 0;
    case 2: // RGB
        return oneOf({8, 16}) ? 3 * depth : 0;
    case 3: // palette
        return oneOf({1, 2, 4, 8}) ? depth : 0;
    case 4: // grey and alpha
        return oneOf({8, 16}) ? 2 * depth : 0;
    case 6: // RGBA
        return oneOf({8, 16}) ? 4 * depth : 0;
    default:
        return 0;
    }
}

// The byte length of each scan line of the image data in order (both forms of interlacing),
// each preceded by its filter byte.
std::vector<std::uint32_t> scanLines(std::uint32_t width, std::uint32_t height, unsigned bits, bool interlaced)
{
    std::vector<std::uint32_t> lines;
    const auto addPass = [&](std::uint32_t w, std::uint32_t h) {
        if (w == 0 || h == 0)
            return; // an empty pass has no lines, not even filter bytes
        const std::uint32_t bytes = std::uint32_t((std::uint64_t(w) * bits + 7) / 8);
        lines.insert(lines.end(), h, bytes);
    };
    if (!interlaced) {
        addPass(width, height);
        return lines;
    }
    // Adam7: start column, start row, column step, row step of the seven passes.
    static constexpr std::array<std::array<std::uint32_t, 4>, 7> passes {{
        {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
    for (const auto &[x0, y0, dx, dy] : passes) {
        const std::uint32_t w = width > x0 ? (width - x0 + dx - 1) / dx : 0;
        const std::uint32_t h = height > y0 ? (height - y0 + dy - 1) / dy : 0;
        addPass(w, h);
    }
    return lines;
}

// Inflates the image data piece by piece without keeping it, checking that it holds exactly the
// promised scan lines and that every line's filter is one of the five PNG knows.
class ImageDataCheck
{
public:
    explicit ImageDataCheck(std::vector<std::uint32_t> lines) : m_lines(std::move(lines))
    {
        m_ok = inflateInit(&m_stream) == Z_OK;
        m_initialised = m_ok;
    }
    ~ImageDataCheck()
    {
        if (m_initialised)
            inflateEnd(&m_stream);
    }
    ImageDataCheck(const ImageDataCheck &) = delete;
    ImageDataCheck &operator=(const ImageDataCheck &) = delete;

    void feed(const unsigned char *data, std::uint32_t size)
    {
        if (!m_ok || m_ended) {
            // Image data after the end of the compressed stream: not something to decode.
            m_ok = m_ok && size == 0;
            return;
        }
        m_stream.next_in = const_cast<Bytef *>(data);
        m_stream.avail_in = size;
        while (m_ok && !m_ended && m_stream.avail_in > 0) {
            std::array<unsigned char, 16384> out;
            m_stream.next_out = out.data();
            m_stream.avail_out = out.size();
            const int status = inflate(&m_stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END) {
                m_ok = false;
                return;
            }
            consume(out.data(), out.size() - m_stream.avail_out);
            if (status == Z_STREAM_END) {
                m_ended = true;
                m_ok = m_ok && m_stream.avail_in == 0;
            }
        }
    }

    // The stream ended exactly after the last scan line.
    bool complete() const { return m_ok && m_ended && m_line == m_lines.size() && m_offset == 0; }

private:
    void consume(const unsigned char *data, std::size_t size)
    {
        for (std::size_t i = 0; i < size && m_ok;) {
            if (m_line >= m_lines.size()) {
                m_ok = false; // more data than the lines hold
                return;
            }
            if (m_offset == 0) {
                if (data[i] > 4) {
                    m_ok = false;
                    return;
                }
                ++i;
                ++m_offset;
            } else {
                const std::size_t lineEnd = std::size_t(m_lines[m_line]) + 1;
                const std::size_t take = std::min(size - i, lineEnd - m_offset);
                i += take;
                m_offset += take;
            }
            if (m_offset == std::size_t(m_lines[m_line]) + 1) {
                ++m_line;
                m_offset = 0;
            }
        }
    }

    std::vector<std::uint32_t> m_lines;
    std::size_t m_line = 0;
    std::size_t m_offset = 0; // within the current line, its filter byte included
    z_stream m_stream {};
    bool m_initialised = false;
    bool m_ok = false;
    bool m_ended = false;
};

} // namespace

bool validArchive(std::string_view text)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t size = text.size();
    if (size < 24 || size > kMaxArchiveImageBytes)
        return false;
    if (std::memcmp(bytes, kSignature.data(), kSignature.size()) != 0)
        return false;
    const std::uint32_t width = bigEndian32(bytes + 16);
    const std::uint32_t height = bigEndian32(bytes + 20);
    if (width < 1 || width > kMaxArchiveImageSide || height < 1 || height > kMaxArchiveImageSide)
        return false;

    std::size_t at = kSignature.size();
    bool sawHeader = false, sawPalette = false, sawData = false, dataEnded = false;
    unsigned colourType = 0;
    std::unique_ptr<ImageDataCheck> data;
    while (true) {
        if (size - at < 12)
            return false; // truncated: no room for a chunk's length, type and check sum
        const std::uint32_t length = bigEndian32(bytes + at);
        if (length > 0x7fffffffu || length > size - at - 12)
            return false;
        const unsigned char *type = bytes + at + 4;
        const unsigned char *body = bytes + at + 8;
        const std::uint32_t storedCrc = bigEndian32(body + length);
        if (crc32(crc32(0, nullptr, 0), type, 4 + length) != storedCrc)
            return false;
        at += 12 + std::size_t(length);

        if (!sawHeader) {
            // The header comes first; the width and height above were read from it.
            if (!isType(type, "IHDR") || length != 13)
                return false;
            const unsigned depth = body[8];
            colourType = body[9];
            const unsigned bits = bitsPerPixel(colourType, depth);
            if (bits == 0 || body[10] != 0 || body[11] != 0 || body[12] > 1)
                return false;
            data = std::make_unique<ImageDataCheck>(scanLines(width, height, bits, body[12] == 1));
            sawHeader = true;
            continue;
        }
        if (isType(type, "IHDR"))
            return false;
        if (isType(type, "PLTE")) {
            if (sawPalette || sawData || length == 0 || length % 3 != 0 || length / 3 > 256
                || colourType == 0 || colourType == 4)
                return false;
            sawPalette = true;
            continue;
        }
        if (isType(type, "IDAT")) {
            if (dataEnded || (colourType == 3 && !sawPalette))
                return false;
            sawData = true;
            data->feed(body, length);
            continue;
        }
        if (sawData)
            dataEnded = true;
        if (isType(type, "IEND"))
            return length == 0 && sawData && data->complete();
        // Any other chunk a decoder must understand (upper-case first letter) cannot be decoded.
        if ((type[0] & 0x20) == 0)
            return false;
    }
}

} // namespace cellora
