/*
 * Runs the render, print and thumbs commands in process on a tiny picture and checks their exit
 * status, their error text and the images they leave behind. The fixture writes the picture into a
 * fresh temporary folder for each test, and the commands read it there and write beside it. A
 * helper gives each command its own output streams and hands back status and text together. One
 * test follows successful runs, the other walks a table of failing ones.
 */
#include "cellora_pix/commands.h"
#include "content_fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

namespace cellora::pixtool {
namespace {

using namespace testing;
using ::testing::HasSubstr;
using Command = int (*)(const std::vector<std::string> &, std::ostream &, std::ostream &);

struct Outcome
{
    int status;
    std::string out;
    std::string err;
};

Outcome run(Command command, const std::vector<std::string> &args)
{
    std::ostringstream out, err;
    const int status = command(args, out, err);
    return {status, out.str(), err.str()};
}

class ImageCommands : public ::testing::Test
{
protected:
    // The picture is 3 cells wide and 2 high. Frame 1 renders and frame 2 is refused in the tests
    // below, so frames count from 0.
    void SetUp() override { writeText(m_dir.filePath("pic.pix"), pictureText("pic", {"012", "2.1"}, "", 2)); }
    std::string path(const QString &name) const { return m_dir.filePath(name).toStdString(); }
    QImage image(const QString &name) const { return QImage(m_dir.filePath(name)); }
    QTemporaryDir m_dir;
};

TEST_F(ImageCommands, RenderPrintAndThumbsWriteTheirImages)
{
    EXPECT_EQ(run(runRender, {path("pic.pix"), path("art.png"), "--frame", "1"}).status, 0);
    // 1023 / 3 and 682 / 2 are both 341, so each cell is a square of whole pixels.
    EXPECT_EQ(image("art.png").size(), QSize(1023, 682));
    for (const char *mode : {"empty", "numbered", "colour"}) {
        const Outcome printed = run(runPrint, {path("pic.pix"), path(QString("page-%1.png").arg(mode)), "--mode", mode});
        EXPECT_EQ(printed.status, 0) << printed.err;
        EXPECT_EQ(image(QString("page-%1.png").arg(mode)).width(), 3120) << mode;
    }
    EXPECT_EQ(run(runThumbs, {path("pic.pix"), path("thumbs")}).status, 0);
    // Again square cells: 255 / 3 and 170 / 2 are both 85. Nothing here creates the thumbs folder,
    // so the command has to.
    EXPECT_EQ(image("thumbs/thumb.png").size(), QSize(255, 170));
    EXPECT_EQ(image("thumbs/thumb_colour.png").size(), QSize(255, 170));
}

TEST_F(ImageCommands, BadArgumentsPrintTheUsageAndFailuresSayWhy)
{
    struct Case
    {
        Command command;
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // Status 2 means that the arguments cannot be used; status 1 means that they were understood
    // but the picture, the frame or a file failed.
    const std::vector<Case> cases {
        {runRender, {}, 2, kRenderUsage},
        {runRender, {path("pic.pix"), path("a.png"), "--frame", "x"}, 2, "--frame needs a whole number"},
        {runRender, {path("pic.pix"), path("a.png"), "--zoom", "2"}, 2, "unknown or incomplete option \"--zoom\""},
        {runRender, {path("pic.pix"), path("a.png"), "--frame", "2"}, 1, "Invalid picture or frame"},
        {runRender, {path("missing.pix"), path("a.png")}, 1, "cannot read"},
        {runPrint, {path("pic.pix"), path("p.png")}, 2, kPrintUsage},
        {runPrint, {path("pic.pix"), path("p.png"), "--mode", "sepia"}, 2, "--mode is empty, numbered or colour"},
        {runThumbs, {path("pic.pix")}, 2, kThumbsUsage},
        {runRender, {path("pic.pix"), path("no/such/dir/a.png")}, 1, "cannot write"},
    };
    for (const Case &c : cases) {
        const Outcome result = run(c.command, c.args);
        EXPECT_EQ(result.status, c.status) << c.message;
        EXPECT_THAT(result.err, HasSubstr(c.message));
    }
    writeText(m_dir.filePath("bad.pix"), "PIX 2\n");
    // The message has to name both the file and the line, so that one bad picture can be found
    // among many.
    EXPECT_THAT(run(runThumbs, {path("bad.pix"), path("t")}).err,
                HasSubstr("bad.pix: PixFormatException(line 1): expected \"PIX 1\" on the first line"));
}

} // namespace
} // namespace cellora::pixtool
