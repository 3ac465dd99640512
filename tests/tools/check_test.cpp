/*
 * Runs the check command in-process, on fixture pictures and on files written to the temp folder,
 * and compares its exit status and the text it puts into two string streams. Status 0 stands for
 * all files passing, 1 for at least one failure and 2 for a call without files. Each file gets its
 * own line on the out stream, whether it passes or fails, and the usage text goes to err. Expected
 * fingerprints come from parsing the same fixture, so the summary test checks what is printed and
 * not a fixed hash.
 */
#include "cellora_pix/commands.h"
#include "game/fingerprint.h"
#include "pixfmt/parser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace cellora::pixtool {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string kPix = CELLORA_FIXTURES "/pix/";

// getline yields no extra entry for a final newline, so the size of the result is the number of
// report lines.
std::vector<std::string> outputLines(const std::ostringstream &out)
{
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string fingerprintOf(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return pictureFingerprint(parsePix(bytes.str()));
}

TEST(RunCheck, ValidPicturesPrintTheirSummaryAndExitZero)
{
    std::ostringstream out, err;
    const int status = runCheck({kPix + "demo.pix", kPix + "animated.pix"}, out, err);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err.str(), "");
    const auto lines = outputLines(out);
    // ASSERT and not EXPECT, because the lines below index into the vector.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              kPix + "demo.pix: ok id=demo-01 size=3x2 frames=1 colours=2 cells=4 fingerprint="
                  + fingerprintOf(kPix + "demo.pix"));
    EXPECT_EQ(lines[1],
              kPix + "animated.pix: ok id=walk-02 size=2x2 frames=2 colours=1 cells=2 fingerprint="
                  + fingerprintOf(kPix + "animated.pix"));
}

TEST(RunCheck, EveryFileIsReportedAndAnyFailureExitsOne)
{
    std::ostringstream out, err;
    // The good file comes last, so its line shows that the three failures before it did not end
    // the run.
    const int status
        = runCheck({kPix + "bad_cell.pix", kPix + "missing.pix", kPix, kPix + "demo.pix"}, out, err);
    EXPECT_EQ(status, 1);
    const auto lines = outputLines(out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0],
              kPix + "bad_cell.pix: PixFormatException(line 11): \"A\" is not a base-36 index or \".\"");
    EXPECT_THAT(lines[1], StartsWith(kPix + "missing.pix: cannot read file"));
    EXPECT_THAT(lines[1], HasSubstr("No such file"));
    // A directory is no readable file either.
    EXPECT_THAT(lines[2], StartsWith(kPix + ": cannot read file"));
    EXPECT_THAT(lines[3], StartsWith(kPix + "demo.pix: ok id=demo-01 "));
}

// check holds a picture to the catalogue's rules as well as the file format's, so what it passes
// publish accepts: a large picture with the par of the old rule (164,100 s for 512 x 512), fps
// beyond 120 or a title of more than 256 characters parse, but are no catalogue pictures.
TEST(RunCheck, APictureTheCatalogueWouldRefuseFails)
{
    // Two cells of colour 0 in one row; `header` goes in before the blank line that ends the
    // header lines.
    const auto picture = [](const std::string &header) {
        return "PIX 1\nid big-01\ntitle Big\ncategory cute\nsize 2 1\nframes 1\npalette #FF0000\n" + header
            + "\n00\n";
    };
    const struct
    {
        const char *name;
        std::string text;
        const char *reason;
    } cases[] = {
        {"par.pix", picture("par 164100\n"), "\"par\" must be 1 to 86400 seconds"},
        {"fps.pix", picture("par 60\nfps 121\n"), "\"fps\" must be 0 to 120"},
        {"title.pix",
         "PIX 1\nid big-01\ntitle " + std::string(257, 'a')
             + "\ncategory cute\nsize 2 1\nframes 1\npalette #FF0000\npar 60\n\n00\n",
         "the title is longer than 256 characters"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = ::testing::TempDir() + c.name;
        // The unnamed stream closes at the end of this statement, so the bytes are on disk before
        // runCheck opens the file.
        std::ofstream(path, std::ios::binary) << c.text;
        std::ostringstream out, err;
        EXPECT_EQ(runCheck({path}, out, err), 1);
        EXPECT_EQ(out.str(), path + ": a valid picture file, but not for the catalogue: " + c.reason + "\n");
    }
}

TEST(RunCheck, NoFilesIsAUsageError)
{
    std::ostringstream out, err;
    EXPECT_EQ(runCheck({}, out, err), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_THAT(err.str(), HasSubstr("check FILE"));
}

} // namespace
} // namespace cellora::pixtool
