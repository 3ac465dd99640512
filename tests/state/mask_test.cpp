#include "common/errors.h"
#include "state/base64.h"
#include "state/mask.h"
#include "state_test_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace cellora;
using cellora::test::thrownMessage;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// A run list as stored after "rle1:": value, then the length big-endian.
Bytes runList(std::initializer_list<std::pair<std::uint8_t, unsigned>> runs)
{
    Bytes out;
    for (const auto &[value, length] : runs) {
        out.push_back(value);
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(length & 0xFF));
    }
    return out;
}

std::string rle(const Bytes &runs)
{
    return "rle1:" + base64Encode(runs);
}

TEST(Base64Test, KnownVectorsRoundTrip)
{
    const std::pair<const char *, const char *> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\xfd", "//79"},
    };
    for (const auto &[plain, encoded] : vectors) {
        SCOPED_TRACE(encoded);
        EXPECT_EQ(base64Encode(bytesOf(plain)), encoded);
        EXPECT_EQ(base64Decode(encoded), bytesOf(plain));
    }
}

TEST(Base64Test, RejectsAnythingButCanonicalPaddedText)
{
    const char *invalid[] = {
        "Zg", // no padding
        "Zg=", // short padding
        "Z===", // three padding characters
        "====", // padding only
        "Zm=v", // padding in the middle
        "Zg==Zm9v", // data after padding
        "Zh==", // bits hidden in the padding
        "Zm9=", // bits hidden in the padding
        "Zm9v\n", // whitespace
        "Zm 9", // whitespace
        "Zm-v", // URL alphabet
        "Zm_v", // URL alphabet
        "Zm9\x80", // outside ASCII
    };
    for (const char *text : invalid) {
        SCOPED_TRACE(text);
        EXPECT_EQ(thrownMessage<FormatError>([&] { base64Decode(text); }), "Invalid base64");
    }
}

TEST(MaskTest, EncodesToTheShorterForm)
{
    Bytes alternating(1000);
    for (std::size_t i = 0; i < alternating.size(); ++i)
        alternating[i] = i % 2;

    const struct
    {
        const char *name;
        Bytes mask;
        std::string expected;
    } cases[] = {
        {"empty", {}, ""},
        {"ten zeros", Bytes(10, 0), "rle1:AAAK"},
        {"first run not shorter", {1, 0}, "AQA="},
        // Two runs make six bytes: as long as the mask, so plain; one byte more and runs win.
        {"runs as long as mask", {0, 0, 0, 1, 1, 1}, base64Encode(Bytes {0, 0, 0, 1, 1, 1})},
        {"runs shorter than mask", {0, 0, 0, 1, 1, 1, 1}, rle(runList({{0, 3}, {1, 4}}))},
        {"long stretch split at 65535", Bytes(100000, 255), rle(runList({{255, 65535}, {255, 34465}}))},
        {"exactly one full run", Bytes(65535, 7), rle(runList({{7, 65535}}))},
        {"alternating bytes", alternating, base64Encode(alternating)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encodeMask(c.mask), c.expected);
        EXPECT_EQ(decodeMask(c.expected), c.mask);
    }
}

TEST(MaskTest, RoundTripsVariedMasks)
{
    std::mt19937 random(7);
    const auto make = [&](std::size_t size, unsigned distinct, unsigned meanRun) {
        Bytes mask;
        while (mask.size() < size) {
            const auto value
                = static_cast<std::uint8_t>(random() % distinct == 0 ? 255 : random() % distinct);
            const std::size_t run = 1 + random() % (2 * meanRun);
            mask.insert(mask.end(), std::min(run, size - mask.size()), value);
        }
        return mask;
    };
    const Bytes masks[] = {
        {0},
        {255},
        make(3, 2, 1),
        make(4096, 2, 40), // a half-painted grid
        make(4096, 36, 2), // wrong-colour marks scattered everywhere
        make(300000, 2, 50000), // stretches longer than one run can hold
        Bytes(1048576, 1), // the largest mask there can be
    };
    for (const auto &mask : masks) {
        SCOPED_TRACE(mask.size());
        EXPECT_EQ(decodeMask(encodeMask(mask)), mask);
    }
}

TEST(MaskTest, DecodesRunListsUpToTheLimit)
{
    EXPECT_EQ(decodeMask("rle1:"), Bytes {});
    EXPECT_EQ(decodeMask(rle(runList({{5, 1}, {9, 2}}))), (Bytes {5, 9, 9}));

    Bytes atLimit;
    for (int i = 0; i < 16; ++i)
        atLimit.insert(atLimit.end(), {0, 0xFF, 0xFF});
    atLimit.insert(atLimit.end(), {1, 0, 16}); // 16 x 65535 + 16 = 1048576
    const Bytes mask = decodeMask(rle(atLimit));
    ASSERT_EQ(mask.size(), 1048576u);
    EXPECT_EQ(mask.back(), 1);
}

TEST(MaskTest, RejectsBadEncodings)
{
    Bytes overLimit;
    for (int i = 0; i < 16; ++i)
        overLimit.insert(overLimit.end(), {0, 0xFF, 0xFF});
    overLimit.insert(overLimit.end(), {1, 0, 17}); // 1048577
    Bytes emptyThenOverLimit = runList({{0, 0}});
    emptyThenOverLimit.insert(emptyThenOverLimit.end(), overLimit.begin(), overLimit.end());
    Bytes overLimitThenEmpty = overLimit;
    overLimitThenEmpty.insert(overLimitThenEmpty.end(), {2, 0, 0});
    // A run list claiming far more than the limit: must fail before anything is allocated.
    Bytes huge;
    for (int i = 0; i < 100000; ++i)
        huge.insert(huge.end(), {0, 0xFF, 0xFF});

    const struct
    {
        const char *name;
        std::string text;
        const char *message;
    } cases[] = {
        {"too long", std::string(1398113, 'A'), "Encoded mask exceeds limit"},
        {"too long run list", "rle1:" + std::string(1398108, 'A'), "Encoded mask exceeds limit"},
        {"four bytes of runs", rle({0, 0, 4, 1}), "Invalid mask runs"},
        {"empty run", rle(runList({{3, 2}, {4, 0}})), "Invalid empty mask run"},
        {"empty run before the total passes the limit", rle(emptyThenOverLimit), "Invalid empty mask run"},
        {"total passes the limit before an empty run", rle(overLimitThenEmpty),
         "Mask allocation exceeds limit"},
        {"total 1048577", rle(overLimit), "Mask allocation exceeds limit"},
        {"total far above the limit", rle(huge), "Mask allocation exceeds limit"},
        {"plain text not base64", "not base64!", "Invalid base64"},
        {"run list not base64", "rle1:AAA", "Invalid base64"},
        {"prefix is case-sensitive", "RLE1:AAAK", "Invalid base64"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(thrownMessage<FormatError>([&] { decodeMask(c.text); }), c.message);
    }
}

TEST(MaskTest, AcceptsTheLongestEncodedText)
{
    // 1398112 characters is allowed; plain base64 of that length is 1048584 zero bytes. Whether
    // that many cells fit a record is the record's check, not the mask's.
    EXPECT_EQ(decodeMask(std::string(1398112, 'A')).size(), 1048584u);
}

} // namespace
