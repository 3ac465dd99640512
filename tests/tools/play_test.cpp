/*
 * Feeds scripts to the play command and checks the events it prints, the closing state line and
 * the exit status. A helper wraps the script as the input stream and collects both outputs. A
 * finished run gives 0, an unusable picture 1, and a bad script line or missing argument 2.
 */
#include "commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace cellora::pixtool {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string kDemo = std::string(CELLORA_FIXTURES) + "/pix/demo.pix";

struct Result
{
    int status;
    std::string out;
    std::string err;
};

Result play(const std::vector<std::string> &args, const std::string &script)
{
    std::istringstream in(script);
    std::ostringstream out;
    std::ostringstream err;
    const int status = runPlay(args, in, out, err);
    return {status, out.str(), err.str()};
}

// Cells are numbered row by row from 0, so in three columns cell (2, 1) is 1 * 3 + 2 = 5. The
// first start hits a colour 1 cell while colour 0 is selected, the one mistake. The move crosses
// both colour 1 cells without adding another, and the bucket then fills those two.
TEST(PlayTest, ScriptedRunOverTheDemoPicture)
{
    // Demo: row 0 "01.", row 1 ".10".
    const Result r = play({kDemo},
                          "time 1000\n"
                          "start 1 0\n"
                          "start 0 0\n"
                          "\n"
                          "move 0.5 0.5 2.5 1.5\n"
                          "select 1\n"
                          "tool bucket\n"
                          "start 1 0\n"
                          "find 0 0\n"
                          "time 999999\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The clock jumps to 999999 after PictureDone, yet stars stays 3: time after the last cell
    // does not count. The tool is back to brush once the bucket is used.
    EXPECT_EQ(r.out,
              "CellWrong 1 0\n"
              "CellPainted 0 0 1\n"
              "CellPainted 5 0 1\n"
              "ColourDone\n"
              "BucketFilled 2 1 2\n"
              "ColourDone\n"
              "PictureDone\n"
              "found none\n"
              "state score=174 combo=2 mistakes=1 bucketsLeft=2 cellsDone=4 selected=1 tool=brush "
              "done=true stars=3\n");
}

// The clock is set before the first stroke, so it counts: 90000 leaves 2 stars even without a
// mistake.
TEST(PlayTest, TimeDecidesTheStars)
{
    const Result r = play({kDemo},
                          "time 90000\nstart 0 0\nstart 2 1\nselect 1\nstart 1 0\nstart 1 1\n"
                          "find 1 1\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out,
                HasSubstr("found none\nstate score=124 combo=4 mistakes=0 bucketsLeft=3 cellsDone=4 "
                          "selected=1 tool=brush done=true stars=2\n"));
}

TEST(PlayTest, MalformedLinesStopTheRun)
{
    const struct
    {
        std::string script;
        std::string error;
    } cases[] = {
        {"paint 1 1\n", "line 1: "},
        {"select\n", "line 1: "},
        {"\n\nstart 1\n", "line 3: "},
        {"start 1 2 3\n", "line 1: "},
        {"start a 0\n", "line 1: "},
        {"start 1.5 0\n", "line 1: "},
        {"tool spray\n", "line 1: "},
        {"move 1 2 3\n", "line 1: "},
        {"move 1 2 3 nan\n", "line 1: "},
        {"find x 1\n", "line 1: "},
        {"select 0\ntime 500\ntime 400\n", "line 3: "},
        {"time -1\n", "line 1: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        const Result r = play({kDemo}, c.script);
        EXPECT_EQ(r.status, 2);
        EXPECT_THAT(r.err, StartsWith(c.error));
        EXPECT_THAT(r.out, ::testing::Not(HasSubstr("state ")));
    }
}

TEST(PlayTest, UnreadablePictures)
{
    const std::string bad = ::testing::TempDir() + "/play_test_bad.pix";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // play opens it.
    std::ofstream(bad) << "PIX 2\n";
    Result r = play({bad}, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "PixFormatException(line 1): expected \"PIX 1\" on the first line\n");
    EXPECT_EQ(r.out, "");

    r = play({::testing::TempDir() + "/play_test_missing.pix"}, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(play({}, "").status, 2);
}

} // namespace
} // namespace cellora::pixtool
