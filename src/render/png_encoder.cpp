/*
 * Writes an image as a PNG byte array with 8 bits per channel, as RGB or, for formats with alpha,
 * RGBA. encodePng brings the image to a 32-bit format, then takes it row by row through rowBytes,
 * filterRow and one zlib stream, whose output appendChunk wraps in IDAT chunks. Rows must run from
 * top to bottom, since the "up" filter refers to the row before. A null image, a failed conversion
 * or a zlib error gives an empty array.
 */
#include "render/png_encoder.h"

#include <QImage>
#include <QtEndian>

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace cellora {

namespace {

void appendChunk(QByteArray &out, const char type[4], const unsigned char *data, std::size_t size)
{
    const auto length = static_cast<quint32>(size);
    char header[8];
    qToBigEndian(length, header);
    std::memcpy(header + 4, type, 4);
    out.append(header, 8);
    if (size > 0)
        out.append(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // The checksum covers type and data but not the length. An empty chunk such as IEND skips the
    // second step, because zlib's crc32 returns its start value for a null buffer and would lose
    // the checksum of the type.
    uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(type), 4);
    if (size > 0)
        crc = crc32(crc, data, static_cast<uInt>(size));
    char crcBytes[4];
    qToBigEndian(static_cast<quint32>(crc), crcBytes);
    out.append(crcBytes, 4);
}

// Unfiltered bytes of one row: R, G, B (and A) per pixel.
void rowBytes(const QImage &image, int y, bool alpha, unsigned char *dst)
{
    const auto *src = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    const int width = image.width();
    // PNG stores colours that are not multiplied by alpha, hence the conversion back.
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    for (int x = 0; x < width; ++x) {
        QRgb pixel = src[x];
        if (premultiplied)
            pixel = qUnpremultiply(pixel);
        *dst++ = static_cast<unsigned char>(qRed(pixel));
        *dst++ = static_cast<unsigned char>(qGreen(pixel));
        *dst++ = static_cast<unsigned char>(qBlue(pixel));
        if (alpha)
            *dst++ = static_cast<unsigned char>(qAlpha(pixel));
    }
}

// Picks the filter of a row by the usual heuristic (least sum of the filtered bytes read as
// signed values) among "sub" and "up"; pixel art repeats rows, which "up" turns into zeros.
void filterRow(const unsigned char *row, const unsigned char *previous, std::size_t size, int bpp,
               unsigned char *out)
{
    long sumSub = 0;
    long sumUp = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Differences wrap modulo 256 and count as signed, so 255 weighs 1. For a white RGB row
        // below a white one, "sub" sums to 3 (the first pixel has no left neighbour) and "up" to
        // 0, so "up" is taken; it also wins a tie. The first row has no previous one and takes
        // "sub".
        const auto sub = static_cast<signed char>(row[i] - (i >= std::size_t(bpp) ? row[i - bpp] : 0));
        const auto up = static_cast<signed char>(row[i] - (previous ? previous[i] : 0));
        sumSub += std::abs(sub);
        sumUp += std::abs(up);
    }
    if (previous && sumUp <= sumSub) {
        out[0] = 2;
        for (std::size_t i = 0; i < size; ++i)
            out[i + 1] = static_cast<unsigned char>(row[i] - previous[i]);
    } else {
        out[0] = 1;
        for (std::size_t i = 0; i < size; ++i)
            out[i + 1] = static_cast<unsigned char>(row[i] - (i >= std::size_t(bpp) ? row[i - bpp] : 0));
    }
}

} // namespace

QByteArray encodePng(const QImage &source)
{
    if (source.isNull())
        return {};
    QImage converted;
    const QImage *image = &source;
    const QImage::Format format = source.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
        && format != QImage::Format_ARGB32_Premultiplied) {
        converted = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                     : QImage::Format_RGB32);
        if (converted.isNull())
            return {};
        image = &converted;
    }
    const bool alpha = image->format() != QImage::Format_RGB32;
    const int bpp = alpha ? 4 : 3;
    const auto width = static_cast<std::size_t>(image->width());
    const std::size_t rowSize = width * static_cast<std::size_t>(bpp);

    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    unsigned char ihdr[13];
    qToBigEndian(static_cast<quint32>(image->width()), ihdr);
    qToBigEndian(static_cast<quint32>(image->height()), ihdr + 4);
    ihdr[8] = 8; // bits per channel
    ihdr[9] = alpha ? 6 : 2; // RGBA or RGB
    ihdr[10] = ihdr[11] = ihdr[12] = 0; // deflate, adaptive filters, no interlace
    appendChunk(out, "IHDR", ihdr, sizeof ihdr);

    z_stream stream {};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    std::vector<unsigned char> rows[2] = {std::vector<unsigned char>(rowSize), std::vector<unsigned char>(rowSize)};
    std::vector<unsigned char> filtered(rowSize + 1);
    std::vector<unsigned char> compressed(256 * 1024);
    QByteArray idat;
    bool ok = true;
    const auto drain = [&](int flush) {
        // Without a flush the loop runs until deflate leaves room in the buffer, which means it
        // has used up its input; the filtered row may then be overwritten. With Z_FINISH it runs
        // until the stream has ended.
        do {
            stream.next_out = compressed.data();
            stream.avail_out = static_cast<uInt>(compressed.size());
            const int status = deflate(&stream, flush);
            if (status == Z_STREAM_ERROR) {
                ok = false;
                return;
            }
            idat.append(reinterpret_cast<const char *>(compressed.data()),
                         static_cast<qsizetype>(compressed.size() - stream.avail_out));
            if (flush == Z_FINISH && status == Z_STREAM_END)
                return;
        } while (stream.avail_out == 0 || flush == Z_FINISH);
    };
    for (int y = 0; y < image->height() && ok; ++y) {
        unsigned char *row = rows[y % 2].data();
        // The two buffers take turns: row 3 goes into rows[1] while rows[0] still holds row 2.
        const unsigned char *previous = y > 0 ? rows[(y + 1) % 2].data() : nullptr;
        rowBytes(*image, y, alpha, row);
        filterRow(row, previous, rowSize, bpp, filtered.data());
        stream.next_in = filtered.data();
        stream.avail_in = static_cast<uInt>(filtered.size());
        drain(Z_NO_FLUSH);
        // The compressed stream goes out in chunks as it grows, so the whole image's
        // compressed bytes are never held twice.
        if (idat.size() >= 1 << 20) {
            appendChunk(out, "IDAT", reinterpret_cast<const unsigned char *>(idat.constData()),
                        static_cast<std::size_t>(idat.size()));
            idat.clear();
        }
    }
    if (ok)
        drain(Z_FINISH);
    // Runs after failure as well as success, so zlib's memory is freed before either return.
    deflateEnd(&stream);
    if (!ok)
        return {};
    // What is left after Z_FINISH, including the end of the stream; decoders join consecutive IDAT
    // chunks into one stream.
    appendChunk(out, "IDAT", reinterpret_cast<const unsigned char *>(idat.constData()),
                static_cast<std::size_t>(idat.size()));
    appendChunk(out, "IEND", nullptr, 0);
    return out;
}

} // namespace cellora
