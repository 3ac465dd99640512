// The archive's PNG check: valid images from the renderer and other encoders pass, damaged,
// truncated and oversize ones fail, and the check agrees with a real decoder.
#include "state/archive_image.h"

#include "game/test_pictures.h"
#include "render/picture_renderer.h"

#include <QBuffer>
#include <QImage>

#include <zlib.h>

#include <gmock/gmock.h>

#include <functional>
#include <string>

namespace cellora {
namespace {

// Builds PNG files in memory and checks the verdict of validArchive on each. Good files come from
// the renderer and from Qt's encoder; the rest are assembled byte by byte by HandMade, which
// writes signature, header, optional palette, data and end through chunk and deflated, then lets a
// case alter the result. The parameterised test feeds such cases through one body that also asks
// Qt to decode the accepted ones. The view passed to the check borrows its bytes, so the array
// must outlive the call; a temporary does, until the full expression ends.
std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), std::size_t(bytes.size())};
}

QByteArray qtPng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return bytes;
}

// Appends the most significant byte first, the order PNG uses for its integers: 13 becomes 00 00
// 00 0d.
void put32(QByteArray &out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
}

// Frames data as length, type, data and checksum, 12 bytes more than the data itself. `type` must
// have at least four readable characters. The length counts the data alone, while the CRC covers
// type and data, which is why both are joined in `body` first.
QByteArray chunk(const char *type, const QByteArray &data)
{
    QByteArray out;
    put32(out, std::uint32_t(data.size()));
    QByteArray body = QByteArray(type, 4) + data;
    out += body;
    put32(out, std::uint32_t(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))));
    return out;
}

QByteArray deflated(const QByteArray &raw)
{
    // compressBound gives the worst-case size for the buffer; compress then overwrites `size` with
    // the length really used, and the resize below cuts off the unused tail.
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(raw.constData()),
             uLong(raw.size()));
    out.resize(qsizetype(size));
    return out;
}

// A hand-made PNG: 8-bit grey (colour type 0) unless told, `raw` the filtered scan lines.
struct HandMade
{
    std::uint32_t width = 2;
    std::uint32_t height = 2;
    int depth = 8;
    int colourType = 0;
    int interlace = 0;
    // Two lines, each a filter byte 00 and two grey samples: 00 aa bb, then 00 cc dd. A case that
    // changes size, depth or colour type must supply matching lines to stay valid.
    QByteArray raw = QByteArray::fromHex("00aabb00ccdd");
    bool palette = false;
    // Runs on the finished file, so checksums are not recomputed after it; a changed byte leaves
    // the old CRC behind.
    std::function<void(QByteArray &)> damage = {};

    QByteArray bytes() const
    {
        QByteArray header;
        put32(header, width);
        put32(header, height);
        header += char(depth);
        header += char(colourType);
        // Compression method and filter method, both zero, the one value PNG defines for each.
        header += QByteArray::fromHex("0000");
        header += char(interlace);
        QByteArray out = QByteArray::fromHex("89504e470d0a1a0a") + chunk("IHDR", header);
        // The palette has to stand before the image data. Its two entries, black and white, make 0
        // and 1 the usable indices.
        if (palette)
            out += chunk("PLTE", QByteArray::fromHex("000000ffffff"));
        out += chunk("IDAT", deflated(raw)) + chunk("IEND", {});
        if (damage)
            damage(out);
        return out;
    }
};

TEST(ArchiveImageTest, RendererAndQtImagesAreValid)
{
    const QByteArray rendered = render::picturePng(*testing::makeDemoPicture(), 0);
    EXPECT_TRUE(validArchive(view(rendered)));
    // The renderer's largest artwork: 1024 pixels on the longer side.
    EXPECT_TRUE(validArchive(view(render::picturePng(*testing::makeFilledPicture(64, 3), 0))));

    QImage indexed(7, 5, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0)});
    indexed.fill(1);
    QImage mono(9, 3, QImage::Format_Mono);
    mono.fill(1);
    for (const QImage &image : {QImage(1, 1, QImage::Format_ARGB32), QImage(1024, 1024, QImage::Format_RGB32),
                                QImage(3, 700, QImage::Format_Grayscale8), QImage(5, 5, QImage::Format_RGBA64),
                                indexed, mono}) {
        // A QImage built from a size alone has undefined pixels, so it is filled here; the indexed
        // and mono images already hold index 1.
        QImage filled = image;
        if (filled.format() != QImage::Format_Indexed8 && filled.format() != QImage::Format_Mono)
            filled.fill(Qt::cyan);
        EXPECT_TRUE(validArchive(view(qtPng(filled)))) << image.width() << "x" << image.height() << " format "
                                                       << int(image.format());
    }
}

TEST(ArchiveImageTest, SidesAboveTheLimitAndEmptyFilesFail)
{
    const QByteArray wide = qtPng(QImage(1025, 10, QImage::Format_RGB32));
    ASSERT_FALSE(QImage::fromData(wide, "PNG").isNull()); // a real PNG, only too large
    EXPECT_FALSE(validArchive(view(wide)));
    EXPECT_FALSE(validArchive(view(qtPng(QImage(10, 1025, QImage::Format_RGB32)))));
    EXPECT_FALSE(validArchive({}));
    // The zero goes in before the header's CRC is computed, so the checksum is right and the width
    // itself is what is wrong.
    EXPECT_FALSE(validArchive(view(HandMade {.width = 0}.bytes())));

    // Over 16 MiB fails before anything is decoded, even behind a good header.
    QByteArray huge = HandMade {}.bytes();
    huge.resize(16777217, '\0');
    EXPECT_FALSE(validArchive(view(huge)));
}

TEST(ArchiveImageTest, EveryTruncationOfAValidImageFails)
{
    const QByteArray whole = render::picturePng(*testing::makeDemoPicture(), 0);
    ASSERT_TRUE(validArchive(view(whole)));
    // Stops one byte short of the whole file, so even a missing last checksum byte must be
    // noticed.
    for (qsizetype size = 0; size < whole.size(); ++size)
        EXPECT_FALSE(validArchive(view(whole.first(size)))) << "first " << size << " bytes";
}

struct DamageCase
{
    // Also becomes the suffix of the test's name, so it must be unique and made of letters and
    // digits.
    const char *name;
    HandMade png;
    bool valid;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const DamageCase &c, std::ostream *out)
{
    *out << c.name;
}

class ArchiveImageDecodeTest : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(ArchiveImageDecodeTest, DecodesOrRejects)
{
    const DamageCase &c = GetParam();
    const QByteArray bytes = c.png.bytes();
    EXPECT_EQ(validArchive(view(bytes)), c.valid);
    // A real decoder agrees wherever it is strict enough to tell.
    if (c.valid) {
        // Checked in one direction only: Qt may still open a file that the archive rejects.
        EXPECT_FALSE(QImage::fromData(bytes, "PNG").isNull());
    }
}

void flipByte(QByteArray &out, qsizetype at)
{
    out[at] = char(out[at] ^ 0x01);
}

// Offsets follow from the layout: 8 signature bytes and a 25-byte header chunk put the data chunk
// at 33. Byte 29 (8 + 4 + 4 + 13) is the first byte of the header's CRC, byte 42 the second byte
// of compressed data, and the last 12 bytes are the end chunk. Line lengths round up to whole
// bytes: nine 1-bit pixels take two bytes plus the filter byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveImageDecodeTest,
    ::testing::Values(
        DamageCase {"Plain", {}, true},
        DamageCase {"Palette", {.colourType = 3, .raw = QByteArray::fromHex("000100000100"), .palette = true}, true},
        DamageCase {"PaletteMissing", {.colourType = 3, .raw = QByteArray::fromHex("000100000100")}, false},
        DamageCase {"PaletteInGreyImage", {.palette = true}, false},
        // Adam7 over 1 x 1 has one line in the first pass and six empty passes without filter bytes.
        DamageCase {"Interlaced1x1", {.width = 1, .height = 1, .interlace = 1, .raw = QByteArray::fromHex("007f")}, true},
        // 3 x 3 in Adam7: passes 1 (1x1), 4 (1x1), 5 (2x1), 6 (1x2), 7 (3x1) hold lines.
        DamageCase {"Interlaced3x3",
                    {.width = 3, .height = 3, .interlace = 1,
                     .raw = QByteArray::fromHex("0001" "0002" "000304" "0005" "0006" "00070809")},
                    true},
        DamageCase {"Interlaced3x3OneByteShort",
                    {.width = 3, .height = 3, .interlace = 1,
                     .raw = QByteArray::fromHex("0001" "0002" "000304" "0005" "0006" "000708")},
                    false},
        DamageCase {"RowMissing", {.raw = QByteArray::fromHex("00aabb")}, false},
        DamageCase {"ExtraRow", {.raw = QByteArray::fromHex("00aabb00ccdd00eeff")}, false},
        DamageCase {"UnknownFilter", {.raw = QByteArray::fromHex("05aabb00ccdd")}, false},
        DamageCase {"BadDepthForRgb", {.depth = 4, .colourType = 2}, false},
        DamageCase {"UnknownColourType", {.colourType = 5}, false},
        DamageCase {"SixteenBitGrey", {.depth = 16, .raw = QByteArray::fromHex("00aabbccdd00aabbccdd")}, true},
        DamageCase {"OneBitGrey", {.width = 9, .depth = 1, .raw = QByteArray::fromHex("00ff80" "0000ff")}, true},
        DamageCase {"BadHeaderCheckSum", {.damage = [](QByteArray &b) { flipByte(b, 29); }}, false},
        DamageCase {"BadDataByte", {.damage = [](QByteArray &b) { flipByte(b, 8 + 25 + 9); }}, false},
        DamageCase {"NoEnd", {.damage = [](QByteArray &b) { b.chop(12); }}, false},
        DamageCase {"UnknownCriticalChunk",
                    {.damage = [](QByteArray &b) { b.insert(8 + 25, chunk("ABCD", "x")); }}, false},
        DamageCase {"AncillaryChunkSkipped",
                    {.damage = [](QByteArray &b) { b.insert(8 + 25, chunk("tEXt", "Comment\0hi")); }}, true},
        DamageCase {"DataSplitAcrossChunks",
                    {.damage =
                         [](QByteArray &b) {
                             // Re-cut the one IDAT into two chunks.
                             const QByteArray data = deflated(QByteArray::fromHex("00aabb00ccdd"));
                             const qsizetype start = 8 + 25;
                             // The length is right only because `data` compresses the same lines
                             // as HandMade's default `raw`; the two must be changed together.
                             b.remove(start, 12 + data.size());
                             // Each piece gets its own length and CRC, but the compressed stream
                             // is cut after three bytes, so inflating must carry on from one chunk
                             // into the next.
                             b.insert(start, chunk("IDAT", data.first(3)) + chunk("IDAT", data.mid(3)));
                         }},
                    true},
        DamageCase {"DataInterrupted",
                    {.damage =
                         [](QByteArray &b) {
                             const QByteArray data = deflated(QByteArray::fromHex("00aabb00ccdd"));
                             const qsizetype start = 8 + 25;
                             b.remove(start, 12 + data.size());
                             // All three chunks are well formed and a text chunk is allowed
                             // elsewhere; the case fails because PNG requires the data chunks to
                             // be consecutive.
                             b.insert(start, chunk("IDAT", data.first(3)) + chunk("tEXt", "a\0b")
                                                 + chunk("IDAT", data.mid(3)));
                         }},
                    false}),
    [](const ::testing::TestParamInfo<DamageCase> &param) { return std::string(param.param.name); });

} // namespace
} // namespace cellora
