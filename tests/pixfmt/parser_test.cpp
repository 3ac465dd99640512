#include "pixfmt/exception.h"
#include "pixfmt/parser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace cellora {
namespace {

using ::testing::ElementsAre;

// The 3 x 2 picture used throughout; with its final "\n" the text has 12 lines, the last empty.
const std::string kDemo = "PIX 1\n"
                          "id demo-01\n"
                          "size 3 2\n"
                          "frames 1\n"
                          "par 60\n"
                          "title Demo\n"
                          "category animals\n"
                          "palette #FF0000 #00ff00\n"
                          "\n"
                          "01.\n"
                          ".10\n";

// `text` with the first occurrence of `from` replaced by `to`.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    const auto at = text.find(from);
    // EXPECT_NE does not stop the function, and ASSERT_NE cannot be used because the function
    // returns a value. The check below therefore guards replace(), which throws std::out_of_range
    // for npos.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Also called while the tables at namespace scope are being built, before main runs. Variables in
// one source file are initialized in the order of their definitions, so kDemo must stay above
// those tables.
std::string demoWith(const std::string &from, const std::string &to)
{
    return replaced(kDemo, from, to);
}

// A picture with the given header lines (after the signature) and body.
std::string pictureText(const std::string &header, const std::string &body)
{
    // Adds the line end after the header but not the blank line that closes it. A body therefore
    // starts with "\n", as in "\n09az\n".
    return "PIX 1\n" + header + "\n" + body;
}

std::string paletteOf(int entries)
{
    std::string palette = "palette";
    // The remainder keeps each entry at six hex digits, so entry 12 is #000002 again. Repeated
    // colours are no fault in a palette.
    for (int i = 0; i < entries; ++i)
        palette += " #00000" + std::to_string(i % 10);
    return palette;
}

// A large picture made in memory: width x height cells per frame, rows cycling through the
// first ten palette indices and empty cells.
std::string bigPicture(int width, int height, int frames)
{
    // fps is written for any number of frames, because a picture with more than one frame is
    // refused without it.
    std::string text = "PIX 1\nid big\nsize " + std::to_string(width) + " " + std::to_string(height)
        + "\nframes " + std::to_string(frames) + "\nfps 12\npar 600\ntitle Big\ncategory test\n"
        + paletteOf(10) + "\n\n";
    std::string row;
    // Position 10 of the pattern is the empty cell and the pattern restarts after 11 characters,
    // so column 10 is empty and column 12 holds index 1.
    for (int x = 0; x < width; ++x)
        row += "0123456789."[x % 11];
    row += '\n';
    // Reserves the whole body at once: 64 frames of 512 rows with 513 bytes each are 16,809,984
    // bytes. The casts keep the product out of int.
    text.reserve(text.size()
                 + row.size() * static_cast<std::size_t>(height) * static_cast<std::size_t>(frames));
    for (int f = 0; f < frames; ++f) {
        for (int y = 0; y < height; ++y)
            text += row;
    }
    return text;
}

// One text that must be refused, with the message and the line it must give.
struct Failure
{
    // Also becomes part of the test's name, so it has to be unique and free of spaces and
    // punctuation.
    const char *name;
    std::string text;
    std::string message;
    int line;
};

// GoogleTest finds this overload through the argument's type and prints the short name instead of
// the raw contents of the struct.
void PrintTo(const Failure &failure, std::ostream *os)
{
    *os << failure.name;
}

// Holds no state; it just binds the test below to the Failure type.
class ParseFailure : public ::testing::TestWithParam<Failure>
{
};

TEST_P(ParseFailure, ReportsMessageAndLine)
{
    const Failure &failure = GetParam();
    try {
        parsePix(failure.text);
        // Reached when parsePix returns normally. An exception of another type is not caught here,
        // and GoogleTest reports it as a failure.
        ADD_FAILURE() << "parsed without error";
    } catch (const PixFormatException &e) {
        // The whole message is compared, so the table also fixes which fault wins when a text has
        // several. With no id and a stray "x" at the end, the "x" is reported: the body is read
        // before the id is asked for.
        EXPECT_EQ(e.message(), failure.message);
        EXPECT_EQ(e.line(), failure.line);
        EXPECT_EQ(e.toString(),
                  "PixFormatException(line " + std::to_string(failure.line) + "): " + failure.message);
    }
}

// One or more cases for every message the parser can give, each with the line it must carry.
const Failure kFailures[] = {
    {"SignatureWrongVersion", demoWith("PIX 1", "PIX 2"), "expected \"PIX 1\" on the first line", 1},
    {"SignatureEmptyText", "", "expected \"PIX 1\" on the first line", 1},
    {"SignatureTwoSpaces", demoWith("PIX 1", "PIX  1"), "expected \"PIX 1\" on the first line", 1},
    {"SignatureOnSecondLine", "\n" + kDemo, "expected \"PIX 1\" on the first line", 1},

    {"HeaderLeadingSpace", demoWith("par 60", " par 60"), "header line must be \"key value\"", 5},
    {"HeaderKeyOnlyWithTrailingBlanks", demoWith("par 60", "par   "), "header line must be \"key value\"", 5},
    {"HeaderTabSeparated", demoWith("par 60", "par\t60"), "header line must be \"key value\"", 5},

    {"SizeMissing", demoWith("size 3 2\n", ""), "missing required header \"size\"", 1},
    {"SizeOneNumber", demoWith("size 3 2", "size 3"), "header \"size\" must be \"width height\"", 1},
    {"SizeThreeNumbers", demoWith("size 3 2", "size 3 2 1"), "header \"size\" must be \"width height\"", 1},
    {"SizeZeroWidth", demoWith("size 3 2", "size 0 2"),
     "\"size\" must be two positive numbers no greater than 512", 1},
    {"SizeWordWidth", demoWith("size 3 2", "size three 2"),
     "\"size\" must be two positive numbers no greater than 512", 1},
    {"SizeHeight513", demoWith("size 3 2", "size 3 513"),
     "\"size\" must be two positive numbers no greater than 512", 1},
    {"SizeNegativeHeight", demoWith("size 3 2", "size 3 -2"),
     "\"size\" must be two positive numbers no greater than 512", 1},

    {"PaletteMissing", demoWith("palette #FF0000 #00ff00\n", ""), "missing required header \"palette\"", 1},
    {"Palette37Entries", demoWith("palette #FF0000 #00ff00", paletteOf(37)),
     "palette cannot exceed 36 colours", 1},
    {"PaletteShortEntry", demoWith("#00ff00", "#00ff0"), "palette entry \"#00ff0\" is not #RRGGBB", 1},
    {"PaletteNoHash", demoWith("#00ff00", "00ff00"), "palette entry \"00ff00\" is not #RRGGBB", 1},
    {"PaletteNotHex", demoWith("#FF0000", "#FG0000"), "palette entry \"#FG0000\" is not #RRGGBB", 1},
    {"PaletteFirstBadEntryReported", demoWith("#FF0000 #00ff00", "#FF0000 #12 #zz"),
     "palette entry \"#12\" is not #RRGGBB", 1},
    {"PaletteNonAsciiEntry", demoWith("#00ff00", "#00ff0\xC3\xA9"),
     "palette entry \"#00ff0\xC3\xA9\" is not #RRGGBB", 1},

    {"FramesMissing", demoWith("frames 1\n", ""), "missing required header \"frames\"", 1},
    {"FramesWord", demoWith("frames 1", "frames one"), "header \"frames\" must be a number", 1},
    {"FramesDecimal", demoWith("frames 1", "frames 1.0"), "header \"frames\" must be a number", 1},
    {"FramesZero", demoWith("frames 1", "frames 0"),
     "frame count or total cell allocation exceeds the supported limit", 1},
    {"Frames241", demoWith("frames 1", "frames 241\nfps 1"),
     "frame count or total cell allocation exceeds the supported limit", 1},

    {"AnimatedWithoutFps", demoWith("frames 1", "frames 2"),
     "an animated picture needs \"fps\" of at least 1", 1},
    {"AnimatedFpsZero", demoWith("frames 1", "frames 2\nfps 0"),
     "an animated picture needs \"fps\" of at least 1", 1},
    {"AnimatedFpsWord", demoWith("frames 1", "frames 2\nfps fast"),
     "an animated picture needs \"fps\" of at least 1", 1},

    {"RowTooLong", demoWith("01.\n", "01.0\n"), "row is 4 cells, expected 3", 10},
    {"RowTooShort", demoWith(".10\n", ".1\n"), "row is 2 cells, expected 3", 11},
    {"RowLeadingSpaceMakesItLonger", demoWith("01.\n", " 01.\n"), "row is 4 cells, expected 3", 10},
    {"RowNonAsciiCountsUtf16Units", demoWith("01.\n", "01\xC3\xA9.\n"), "row is 4 cells, expected 3", 10},

    {"CellUpperCase", demoWith(".10", ".A0"), "\"A\" is not a base-36 index or \".\"", 11},
    {"CellLeadingSpaceSameLength", demoWith(".10", " 10"), "\" \" is not a base-36 index or \".\"", 11},
    {"CellNonAsciiWrittenWhole",
     demoWith(".10",
              ".\xC3\xA9"
              "0"),
     "\"\xC3\xA9\" is not a base-36 index or \".\"", 11},
    {"CellFirstFaultWins", demoWith(".10", "#9A"), "\"#\" is not a base-36 index or \".\"", 11},
    {"CellOutsidePalette", demoWith(".10", ".12"), "cell \"2\" is outside the 2-colour palette", 11},
    {"CellLetterOutsidePalette", demoWith(".10", "a10"), "cell \"a\" is outside the 2-colour palette", 11},
    {"CellOutsideBeforeLaterBadChar", demoWith(".10", "5A0"), "cell \"5\" is outside the 2-colour palette",
     11},

    {"BlankLineInsideFrame", demoWith("01.\n", "01.\n\n"), "frame ended after 1 of 2 rows", 11},
    {"BlankWhitespaceLineInsideFrame", demoWith("01.\n", "01.\n \t\r\n"), "frame ended after 1 of 2 rows",
     11},
    {"LastFrameShortNoFinalNewline", demoWith("01.\n.10\n", "01."), "last frame has 1 of 2 rows", 10},
    {"LastFrameShortSecondFrame", demoWith("frames 1", "frames 2\nfps 1") + "1.0",
     "last frame has 1 of 2 rows", 13},
    // With a final "\n" the text ends in an empty line, so a cut-off frame ends at that blank line.
    {"CutOffBeforeFinalNewline", demoWith(".10\n", ""), "frame ended after 1 of 2 rows", 11},
    {"FewerFramesThanDeclared", demoWith("frames 1", "frames 3\nfps 4"), "found 1 frames, header says 3", 13},
    {"HeaderToEndNoRows", "PIX 1\nid a\nsize 3 2\nframes 1\npar 1\ntitle t\ncategory c\npalette #000000",
     "found 0 frames, header says 1", 8},
    {"NoRowsAfterBlankLines", demoWith("01.\n.10\n", "\n\n"), "found 0 frames, header says 1", 12},

    {"DataAfterLastFrame", kDemo + "\n\n01.\n", "unexpected data after the declared frames", 14},

    {"IdMissing", demoWith("id demo-01\n", ""), "missing required header \"id\"", 1},
    {"TitleMissing", demoWith("title Demo\n", ""), "missing required header \"title\"", 1},
    {"CategoryMissing", demoWith("category animals\n", ""), "missing required header \"category\"", 1},
    {"ParMissing", demoWith("par 60\n", ""), "missing required header \"par\"", 1},
    {"ParWord", demoWith("par 60", "par sixty"), "header \"par\" must be a number", 1},
    {"ParBeyondInt64", demoWith("par 60", "par 9223372036854775808"), "header \"par\" must be a number", 1},
    {"ParSignOnly", demoWith("par 60", "par -"), "header \"par\" must be a number", 1},
    {"ParDoubleSign", demoWith("par 60", "par +-6"), "header \"par\" must be a number", 1},

    // Which message wins when several faults are present.
    {"SizeBeforeId", demoWith("id demo-01\nsize 3 2\n", ""), "missing required header \"size\"", 1},
    {"BodyBeforeId", demoWith("id demo-01\n", "").append("x"), "unexpected data after the declared frames",
     11},
    {"HeaderLineBeforeSize", demoWith("size 3 2", "size"), "header line must be \"key value\"", 3},
};

// The table is copied into the generator, and the lambda names each case after its entry. A
// failure then reads as a name such as RowTooLong instead of an index.
INSTANTIATE_TEST_SUITE_P(AllMessages, ParseFailure, ::testing::ValuesIn(kFailures),
                         [](const auto &testCase) { return std::string(testCase.param.name); });

// One text with a malformed byte sequence, and the line on which its first bad byte stands.
struct BadUtf8
{
    const char *name;
    std::string text;
    int line;
};

// Kept apart from ParseFailure because these cases share one message and differ just in text and
// line.
class InvalidUtf8 : public ::testing::TestWithParam<BadUtf8>
{
};

TEST_P(InvalidUtf8, IsRejectedAtTheLineOfTheFirstBadByte)
{
    try {
        parsePix(GetParam().text);
        // A text that is accepted would otherwise pass unnoticed, since the checks stand in the
        // catch block.
        ADD_FAILURE() << "parsed without error";
    } catch (const PixFormatException &e) {
        // Overlong, truncated and out-of-range sequences share this message; the line is what
        // tells where the fault is.
        EXPECT_EQ(e.message(), "picture text is not valid UTF-8");
        EXPECT_EQ(e.line(), GetParam().line);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, InvalidUtf8,
    ::testing::Values(BadUtf8 {"OverlongSlash", demoWith("Demo", "De\xC0\xAFmo"), 6},
                      BadUtf8 {"OverlongThreeByte", demoWith("Demo", "\xE0\x80\xAF"), 6},
                      BadUtf8 {"OverlongFourByte", demoWith("Demo", "\xF0\x80\x80\xAF"), 6},
                      BadUtf8 {"Surrogate", demoWith("01.", "0\xED\xA0\x80"), 10},
                      BadUtf8 {"AboveMaxCodePoint", demoWith("animals", "\xF4\x90\x80\x80"), 7},
                      BadUtf8 {"ByteF5", demoWith("animals", "\xF5\x80\x80\x80"), 7},
                      BadUtf8 {"LoneContinuation", "\x80" + kDemo, 1},
                      BadUtf8 {"TruncatedBeforeNewline", demoWith("Demo", "Demo\xE2\x82"), 6},
                      BadUtf8 {"TruncatedAtEnd", kDemo + "\xF0\x9F\x98", 12},
                      BadUtf8 {"BadEvenBeforeSignature", demoWith("PIX 1", "PIX 1\xFF"), 1},
                      BadUtf8 {"InRowOfRightByteLength", demoWith("01.", "0\xFF."), 10},
                      BadUtf8 {"TruncatedSpaceEndingRow", demoWith("01.", "01.\xC2"), 10},
                      BadUtf8 {"InRowWithCrLf", demoWith("01.\n", "0\xFF.\r\n"), 10},
                      // A fault of the format on an earlier line does not hide a bad byte later.
                      BadUtf8 {"AfterAnEarlierRowFault", demoWith("01.\n.10", "0A.\n.1\xFF"), 11},
                      BadUtf8 {"AfterAnEarlierHeaderFault", demoWith("size 3 2", "size 3") + "\xFF", 12},
                      BadUtf8 {"InBlankLinesAfterFrames", kDemo + "\n \xE3\x80", 13}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST(ParsePix, DemoPictureAndItsDerivedValues)
{
    const PixPicture picture = parsePix(kDemo);
    EXPECT_EQ(picture.id, "demo-01");
    EXPECT_EQ(picture.title, "Demo");
    EXPECT_THAT(picture.palette, ElementsAre("#FF0000", "#00ff00"));
    EXPECT_EQ(picture.par, 60);
    // The demo has no fps line, which a single frame does not need; the value is then 0.
    EXPECT_EQ(picture.fps, 0);
    ASSERT_EQ(picture.frames.size(), 1u);
    EXPECT_EQ(picture.frames[0].width, 3);
    EXPECT_EQ(picture.frames[0].height, 2);
    // Cells are stored row after row, with 255 for an empty cell: "01." and ".10" become 0, 1, 255
    // and 255, 1, 0.
    EXPECT_THAT(picture.frames[0].cells, ElementsAre(0, 1, 255, 255, 1, 0));
    // Empty cells are not counted: 4 of the 6 are filled.
    EXPECT_EQ(picture.cellCount(), 4);
    // Entry n counts the cells with palette index n; here indices 0 and 1 occur twice each.
    EXPECT_THAT(picture.cellsPerColour(), ElementsAre(2, 2));
    // The palette's RRGGBB digits follow an opaque alpha of FF, and lower-case digits such as
    // those of #00ff00 are read as well.
    EXPECT_EQ(picture.argbAt(0), 0xFFFF0000u);
    EXPECT_EQ(picture.argbAt(1), 0xFF00FF00u);
}

TEST(ParsePix, DemoFixtureIsTheDemoPicture)
{
    // Opened in binary so that no platform translates line ends, because the comparison below is
    // byte for byte.
    std::ifstream file(CELLORA_FIXTURES "/pix/demo.pix", std::ios::binary);
    ASSERT_TRUE(file);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    // The fixture repeats kDemo, so a change to one has to be made to the other.
    EXPECT_EQ(bytes.str(), kDemo);
}

// Compares field by field, so a failure names the field that differs.
void expectSamePicture(const PixPicture &actual, const PixPicture &expected)
{
    EXPECT_EQ(actual.id, expected.id);
    EXPECT_EQ(actual.title, expected.title);
    EXPECT_EQ(actual.palette, expected.palette);
    EXPECT_EQ(actual.par, expected.par);
    EXPECT_EQ(actual.fps, expected.fps);
    // Must be fatal: with fewer expected frames, the loop below would index past the end. It
    // returns from this helper only, and the calling test goes on.
    ASSERT_EQ(actual.frames.size(), expected.frames.size());
    for (std::size_t i = 0; i < actual.frames.size(); ++i) {
        EXPECT_EQ(actual.frames[i].width, expected.frames[i].width);
        EXPECT_EQ(actual.frames[i].height, expected.frames[i].height);
        EXPECT_EQ(actual.frames[i].cells, expected.frames[i].cells);
    }
}

std::string replaceAll(std::string text, const std::string &from, const std::string &to)
{
    // The search resumes behind the inserted text. Replacing "\n" with "\r\n" would otherwise find
    // the new "\n" again and never end.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Variants of the demo that must read exactly like it: line ends, trailing and surrounding
// white space of every kind the format trims, and a byte-order mark.
TEST(ParsePix, WhiteSpaceVariantsReadLikeTheCleanFile)
{
    const PixPicture clean = parsePix(kDemo);
    // Written as UTF-8 bytes because the characters are invisible in source. U+0085 and U+2028 are
    // among them: the format trims them as white space and does not treat them as line ends.
    const std::string nbsp = "\xC2\xA0", ideographic = "\xE3\x80\x80", bom = "\xEF\xBB\xBF",
                      emSpace = "\xE2\x80\x83", nel = "\xC2\x85", lineSep = "\xE2\x80\xA8";
    // The variants are edits of kDemo as well. The one with blanks around the signature writes
    // "PIX 1" itself and appends kDemo.substr(5), which is the demo without those five characters.
    const struct
    {
        const char *name;
        std::string text;
    } variants[] = {
        {"crlf", replaceAll(kDemo, "\n", "\r\n")},
        {"trailing blanks", replaceAll(kDemo, "\n", " \t \n")},
        {"bom", bom + kDemo},
        {"bom, blanks around signature", bom + " PIX 1 \t" + kDemo.substr(5)},
        {"unicode trailing space", replaceAll(kDemo, "\n", nbsp + ideographic + nel + lineSep + bom + "\n")},
        {"unicode space inside values",
         demoWith("size 3 2", "size " + emSpace + "3" + nbsp + ideographic + "2 ")},
        {"blank line of unicode space", demoWith("\n\n01.", "\n" + ideographic + nbsp + "\n01.")},
        {"trimmed values", demoWith("title Demo", "title  " + ideographic + "Demo\t")},
        {"no final newline", kDemo.substr(0, kDemo.size() - 1)},
        {"blank lines after frames", kDemo + "\n \n\r\n" + nbsp},
        {"several blank lines before body", demoWith("\n\n01.", "\n\n\n\n01.")},
        {"unknown key and tags", demoWith("par 60", "par 60\ntags cat  dog\nauthor someone")},
        {"repeated title keeps last", demoWith("title Demo", "title First\ntitle Demo")},
        {"plus sign", demoWith("par 60", "par +60")},
    };
    for (const auto &variant : variants) {
        SCOPED_TRACE(variant.name);
        try {
            // The exception is caught inside the loop, so a variant that is refused is reported
            // under its name and the rest still run.
            expectSamePicture(parsePix(variant.text), clean);
        } catch (const PixFormatException &e) {
            ADD_FAILURE() << e.toString();
        }
    }
}

TEST(ParsePix, ValuesAreKeptAsWritten)
{
    // replaced() is wrapped around demoWith() to make a second edit to the same text.
    const PixPicture picture
        = parsePix(replaced(demoWith("#FF0000", "#abCDef"), "par 60", "par -9223372036854775808"));
    EXPECT_EQ(picture.palette[0], "#abCDef");
    // The palette keeps the letter case as written, while the colour value is the same for either
    // case.
    EXPECT_EQ(picture.argbAt(0), 0xFFABCDEFu);
    // The smallest 64-bit number must be read whole: its magnitude is one above the largest
    // positive value, so reading the digits as a positive number and negating it would overflow.
    EXPECT_EQ(picture.par, std::numeric_limits<std::int64_t>::min());

    const PixPicture unicodeTitle = parsePix(demoWith("title Demo", "title Kätzchen \xF0\x9F\x90\xB1"));
    EXPECT_EQ(unicodeTitle.title, "Kätzchen \xF0\x9F\x90\xB1");
}

TEST(ParsePix, CellAlphabetAndPaletteBounds)
{
    // "z" is index 35 and so needs all 36 colours; "a" is 10.
    const PixPicture full = parsePix(
        pictureText("id a\nsize 4 1\nframes 1\npar 1\ntitle t\ncategory c\n" + paletteOf(36), "\n09az\n"));
    // Digits stand for 0 to 9 and the letters go on from there: "a" is 10 and "z" is 35.
    EXPECT_THAT(full.frames[0].cells, ElementsAre(0, 9, 10, 35));
    // There is one entry for each palette colour, including those that no cell uses: 36 entries
    // for a row of four cells.
    EXPECT_EQ(full.cellsPerColour().size(), 36u);
    EXPECT_EQ(full.cellsPerColour()[35], 1);

    // With 35 colours the highest index is 34, so "z" is a valid character but lies one past the
    // palette.
    try {
        parsePix(pictureText("id a\nsize 4 1\nframes 1\npar 1\ntitle t\ncategory c\n" + paletteOf(35),
                             "\n09az\n"));
        ADD_FAILURE() << "z accepted with 35 colours";
    } catch (const PixFormatException &e) {
        EXPECT_EQ(e.message(), "cell \"z\" is outside the 35-colour palette");
    }
}

// Rows long enough to take the sixteen-at-a-time path, with a fault at each position, so the
// wide decoder and the reported fault agree wherever the fault falls.
TEST(ParsePix, WideRowsFindTheFaultAtAnyColumn)
{
    const std::string header = "id a\nsize 37 1\nframes 1\npar 1\ntitle t\ncategory c\n" + paletteOf(12);
    // 37 cells: twice the 13 characters "0123456789ab." and then 11 more. That makes two blocks of
    // sixteen with five cells left over, so faults fall into both blocks and into the rest.
    const std::string good = "0123456789ab.0123456789ab.0123456789a";
    const PixPicture picture = parsePix(pictureText(header, "\n" + good + "\n"));
    EXPECT_EQ(picture.frames[0].cells[11], 11);
    EXPECT_EQ(picture.frames[0].cells[12], 255);
    // 37 cells less the two empty ones.
    EXPECT_EQ(picture.cellCount(), 35);

    // Mostly the neighbours of the valid ranges: "/" and ":" stand just outside the digits, "`"
    // and "{" just outside the letters. "c" is a valid character, but its index 12 is one past a
    // palette of twelve.
    const struct
    {
        char bad;
        std::string message;
    } faults[] = {{'c', "cell \"c\" is outside the 12-colour palette"},
                  {'/', "\"/\" is not a base-36 index or \".\""},
                  {':', "\":\" is not a base-36 index or \".\""},
                  {'`', "\"`\" is not a base-36 index or \".\""},
                  {'{', "\"{\" is not a base-36 index or \".\""},
                  {'\t', "\"\t\" is not a base-36 index or \".\""},
                  {'\x7F', "\"\x7F\" is not a base-36 index or \".\""}};
    // Stops before the last column. A tab there would be trimmed as trailing white space and
    // change the length, and the two-byte replacement below needs two characters.
    for (std::size_t column = 0; column + 1 < good.size(); ++column) {
        for (const auto &fault : faults) {
            // A fresh copy for each fault, so a row contains exactly one bad cell and the message
            // cannot come from an earlier round.
            std::string row = good;
            row[column] = fault.bad;
            SCOPED_TRACE("column " + std::to_string(column) + " char " + std::to_string(fault.bad));
            try {
                parsePix(pictureText(header, "\n" + row + "\n"));
                ADD_FAILURE() << "accepted";
            } catch (const PixFormatException &e) {
                EXPECT_EQ(e.message(), fault.message);
                EXPECT_EQ(e.line(), 10);
            }
        }
        // A two-byte character in place of a cell: one cell short although the byte count
        // matches the width.
        std::string row = good;
        // Two one-byte cells give way to one character of two bytes. The row keeps its 37 bytes
        // but has 36 units, so a length check in bytes would let it pass.
        row.replace(column, 2, "\xC3\xA9");
        SCOPED_TRACE("non-ASCII at column " + std::to_string(column));
        try {
            parsePix(pictureText(header, "\n" + row + "\n"));
            ADD_FAILURE() << "accepted";
        } catch (const PixFormatException &e) {
            EXPECT_EQ(e.message(), "row is 36 cells, expected 37");
        }
    }
}

// Lengths count UTF-16 code units: a character outside the basic plane is two cells wide.
TEST(ParsePix, AstralCharacterCountsTwoCells)
{
    // Four bytes in UTF-8 and a surrogate pair in UTF-16, so it counts as two cells.
    const std::string cat = "\xF0\x9F\x90\xB1";
    try {
        parsePix(demoWith("01.\n", "0" + cat + "\n"));
        ADD_FAILURE() << "accepted";
    } catch (const PixFormatException &e) {
        // Three cells long, so the length passes and the character itself is the fault.
        EXPECT_EQ(e.message(), "\"" + cat + "\" is not a base-36 index or \".\"");
        EXPECT_EQ(e.line(), 10);
    }
    try {
        // Two cells and two units make four, so this time the length is the fault and the
        // character itself is not reported.
        parsePix(demoWith("01.\n", "01" + cat + "\n"));
        ADD_FAILURE() << "accepted";
    } catch (const PixFormatException &e) {
        EXPECT_EQ(e.message(), "row is 4 cells, expected 3");
    }
}

TEST(ParsePix, FramesBackToBackAndBetweenBlankLines)
{
    // Frame 2 follows frame 1 with no blank line; frame 3 follows two blank lines.
    const PixPicture picture
        = parsePix(demoWith("frames 1", "frames 3\nfps 8").append("1.0\n.0.\n\n\n..1\n000\n\n"));
    EXPECT_EQ(picture.fps, 8);
    // A frame is complete after as many rows as the height says, here two, so no blank line is
    // needed between frames. The size is asserted before the frames are indexed.
    ASSERT_EQ(picture.frames.size(), 3u);
    EXPECT_THAT(picture.frames[0].cells, ElementsAre(0, 1, 255, 255, 1, 0));
    EXPECT_THAT(picture.frames[1].cells, ElementsAre(1, 255, 0, 255, 0, 255));
    EXPECT_THAT(picture.frames[2].cells, ElementsAre(255, 255, 1, 0, 0, 0));
    // Derived values look at the first frame only.
    EXPECT_EQ(picture.cellCount(), 4);
    EXPECT_THAT(picture.cellsPerColour(), ElementsAre(2, 2));
}

TEST(ParsePix, FpsOfASingleFramePictureIsKeptAsRead)
{
    // With a single frame an unreadable fps is no error and gives 0, whereas the same fault in an
    // animated picture is refused. A negative number is kept as it is.
    EXPECT_EQ(parsePix(demoWith("par 60", "par 60\nfps x")).fps, 0);
    EXPECT_EQ(parsePix(demoWith("par 60", "par 60\nfps -3")).fps, -3);
    // Beyond the model's int: keeps its sign, so an animated picture still passes the check.
    EXPECT_EQ(parsePix(demoWith("frames 1", "frames 2\nfps 99999999999").append("000\n000\n")).fps,
              std::numeric_limits<int>::max());
}

TEST(ParsePix, LargestPictureIsAcceptedAndOneMoreFrameIsNot)
{
    // 512 * 512 * 64 are 16,777,216 cells, which is still accepted.
    const PixPicture picture = parsePix(bigPicture(512, 512, 64));
    ASSERT_EQ(picture.frames.size(), 64u);
    EXPECT_EQ(picture.frames[63].cells.size(), 512u * 512u);
    // 512 * 511 is the start of the last row. Column 10 of the repeating pattern is empty, and
    // column 12 is index 1, so the very end of the last frame was read correctly.
    EXPECT_EQ(picture.frames[63].cells[512 * 511 + 10], 255);
    EXPECT_EQ(picture.frames[63].cells[512 * 511 + 12], 1);

    // The limit is checked from the header alone, before any row is read.
    const std::string header = "id big\nsize 512 512\nfps 1\npar 1\ntitle t\ncategory c\n" + paletteOf(2);
    for (const char *frames : {"65", "240"}) {
        SCOPED_TRACE(frames);
        try {
            // The text has no rows at all. A parser that got as far as the body would complain
            // about missing frames, so the message below proves that the limit came first.
            parsePix(pictureText(header + "\nframes " + frames, ""));
            ADD_FAILURE() << "accepted";
        } catch (const PixFormatException &e) {
            EXPECT_EQ(e.message(), "frame count or total cell allocation exceeds the supported limit");
        }
    }
}

TEST(ParsePix, TextLimitCountsUtf16Units)
{
    // 20,971,520 UTF-16 units.
    constexpr std::size_t limit = 20u * 1024u * 1024u;
    // Padding after the frames: "é" is two bytes but one UTF-16 unit, so this text is well over
    // the limit in bytes and exactly at it in units. It passes the limit check and fails later.
    std::string atLimit = kDemo;
    // The demo is plain ASCII, with one byte to a unit. The remaining limit - kDemo.size() units
    // are filled with two-byte characters, hence the factor of 2.
    atLimit.resize(kDemo.size() + 2 * (limit - kDemo.size()));
    // An even number of bytes was added, so writing in pairs ends exactly at the end of the
    // string.
    for (std::size_t i = kDemo.size(); i < atLimit.size(); i += 2) {
        atLimit[i] = '\xC3';
        atLimit[i + 1] = '\xA9';
    }
    try {
        parsePix(atLimit);
        ADD_FAILURE() << "accepted";
    } catch (const PixFormatException &e) {
        // This fault lies behind the frames, so getting it shows that the text passed the limit
        // check.
        EXPECT_EQ(e.message(), "unexpected data after the declared frames");
    }

    // One more unit takes the text over the limit.
    atLimit += ' ';
    try {
        parsePix(atLimit);
        ADD_FAILURE() << "accepted";
    } catch (const PixFormatException &e) {
        EXPECT_EQ(e.message(), "picture text exceeds the supported limit");
        EXPECT_EQ(e.line(), 1);
    }
}

TEST(ParsePix, EmptyViewWithoutDataIsAnEmptyText)
{
    try {
        // A default string_view has a null data pointer and a length of 0, unlike the empty string
        // literal in the table above. Both must give the same error.
        parsePix(std::string_view {});
        ADD_FAILURE() << "accepted";
    } catch (const PixFormatException &e) {
        EXPECT_EQ(e.toString(), "PixFormatException(line 1): expected \"PIX 1\" on the first line");
    }
}

TEST(PixFormatException, TextFormWithoutALine)
{
    EXPECT_EQ(PixFormatException("broken", 0).toString(), "PixFormatException: broken");
    EXPECT_EQ(PixFormatException("broken", 7).toString(), "PixFormatException(line 7): broken");
}

} // namespace
} // namespace cellora
