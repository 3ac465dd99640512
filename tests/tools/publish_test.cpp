/*
 * Runs the publish command in-process on picture sources in temporary folders and checks its
 * status, its messages and the tree it writes. One fixture supplies the sources and the output
 * path, and small helpers run the command, read JSON back and list keys. The success tests read
 * the output back from disk and compare it with the parsed pictures. The refusal tests share one
 * body: publish a first batch, disturb something, publish again, and require an error with an
 * unchanged tree. That order matters, because several refusals depend on a batch already being
 * there.
 */
#include "cellora_pix/commands.h"
#include "content_fixtures.h"

#include "pixfmt/parser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <regex>

namespace cellora::pixtool {
namespace {

using namespace testing;
using ::testing::HasSubstr;
using Json = nlohmann::ordered_json;

// What one run leaves behind. The tests expect status 0 for a batch that was published or is
// already there unchanged, 1 for a refusal explained in err, and 2 for wrong arguments.
struct Outcome
{
    int status;
    std::string out;
    std::string err;
};

// Passes the three positional arguments in the order source folder, batch id, output folder, and
// collects both streams in memory so that a test can search their text.
Outcome publish(const QString &src, const std::string &batch, const QString &out)
{
    std::ostringstream o, e;
    const int status = runPublish({src.toStdString(), batch, out.toStdString()}, o, e);
    return {status, o.str(), e.str()};
}

// Parses into ordered_json, which keeps members in file order, so key order can be tested. Text
// that is not valid JSON throws and fails the calling test.
Json readJson(const QString &path)
{
    const QByteArray bytes = readBytes(path);
    return Json::parse(bytes.begin(), bytes.end());
}

// Gives the keys in the order they stand in the file. Comparing the result with a list therefore
// catches a missing key, an extra key and a changed order alike.
std::vector<std::string> keysOf(const Json &object)
{
    std::vector<std::string> keys;
    for (const auto &item : object.items())
        keys.push_back(item.key());
    return keys;
}

// GoogleTest builds a new fixture for each test, so each one has its own temporary folder and no
// output carries over.
class Publish : public ::testing::Test
{
public:
    void SetUp() override
    {
        // This picture is three cells wide and two high, with one empty cell at the top right. Its
        // tags are parted by two spaces and by a UTF-8 no-break space (c2 a0). The hex escape ends
        // at the "p" of "pet"; a tag starting with a to f would be swallowed by it.
        writeText(src("a_cat.pix"), pictureText("cat-01", {"01.", "122"}, "tags cat  Cute\xc2\xa0pet\n"));
        writeText(src("b_walk.pix"), pictureText("walk-01", {"00", "11"}, "", 2));
        // The unknown line must not reach the batch file, which the exact key comparison later
        // proves.
        writeText(src("c_cat2.pix"), pictureText("cat-05", {"0"}, "replaces cat-01\nunknown kept out\n"));
        // The folder holds four files but the batch must count three, so this one has to be
        // skipped without an error.
        writeText(src("notes.txt"), "not a picture");
    }
    // With no name this gives the source folder itself. It is public, like out(), because the
    // refusal cases change the tree from functions outside the class.
    QString src(const QString &name = {}) const { return m_dir.filePath("src/" + name); }
    QString out(const QString &name = {}) const { return m_dir.filePath("out/" + name); }

protected:
    QTemporaryDir m_dir;
};

// What the game's content source will check, checked here on our own output: the manifest, the
// batch, every picture entry against its file, and the thumbnails.
TEST_F(Publish, WritesABatchInTheServerLayout)
{
    // A failed run stops the test here, since what follows reads the files it should have written.
    const Outcome run = publish(src(), "2026-01", out());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("published"));

    const Json manifest = readJson(out("manifest.json"));
    EXPECT_EQ(keysOf(manifest), (std::vector<std::string> {"version", "batches"}));
    // The JSON library treats 1 and 1.0 as equal, so the type needs its own check beside the
    // value.
    EXPECT_TRUE(manifest["version"].is_number_integer());
    EXPECT_EQ(manifest["version"], 1);
    ASSERT_EQ(manifest["batches"].size(), 1u);
    const Json &entry = manifest["batches"][0];
    EXPECT_EQ(keysOf(entry), (std::vector<std::string> {"id", "count", "sha"}));
    EXPECT_EQ(entry["id"], "2026-01");
    EXPECT_TRUE(entry["count"].is_number_integer());
    EXPECT_EQ(entry["count"], 3);
    EXPECT_TRUE(std::regex_match(entry["sha"].get<std::string>(), std::regex("^[0-9a-f]{16,64}$")));

    const Json batch = readJson(out("batches/2026-01/batch.json"));
    EXPECT_EQ(keysOf(batch), (std::vector<std::string> {"id", "count", "pictures"}));
    EXPECT_EQ(batch["id"], "2026-01");
    EXPECT_EQ(batch["count"], 3);
    ASSERT_EQ(batch["pictures"].size(), 3u);
    const std::vector<std::string> metaKeys {"id",      "title", "category", "tags", "width",    "height",
                                             "colours", "cells", "frames",   "fps",  "animated", "par"};
    for (const Json &picture : batch["pictures"]) {
        std::vector<std::string> expectedKeys = metaKeys;
        // The only optional key. When present it must come last, after the fixed ones.
        if (picture.contains("replacesId"))
            expectedKeys.push_back("replacesId");
        EXPECT_EQ(keysOf(picture), expectedKeys);
        const std::string id = picture["id"];
        const QString folder = out(QString::fromStdString("batches/2026-01/" + id + "/"));
        // The picture file is the source, byte for byte, and matches its entry as the game demands.
        const QByteArray pix = readBytes(folder + "image.pix");
        // The view only borrows the bytes, so pix has to stay alive while the parser reads them.
        const PixPicture parsed
            = parsePix(std::string_view(pix.constData(), static_cast<std::size_t>(pix.size())));
        EXPECT_EQ(parsed.id, id);
        EXPECT_EQ(picture["title"], parsed.title);
        EXPECT_EQ(picture["width"], parsed.width());
        EXPECT_EQ(picture["height"], parsed.height());
        EXPECT_EQ(picture["cells"], parsed.cellCount());
        EXPECT_EQ(picture["colours"], parsed.palette.size());
        EXPECT_EQ(picture["frames"], parsed.frames.size());
        EXPECT_EQ(picture["fps"], parsed.fps);
        EXPECT_EQ(picture["par"], parsed.par);
        EXPECT_EQ(picture["animated"], parsed.frames.size() > 1);
        EXPECT_EQ(picture["category"], "cute");
        for (const char *name : {"thumb.png", "thumb_colour.png"}) {
            const QByteArray png = readBytes(folder + name);
            ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n")) << name;
            // Naming the format makes Qt decode the data as PNG instead of guessing.
            const QImage image = QImage::fromData(png, "PNG");
            ASSERT_FALSE(image.isNull()) << name;
            EXPECT_LE(std::max(image.width(), image.height()), 256);
        }
    }
    // Batch order is file-name order; tags split at any white space; "replaces" gives replacesId.
    EXPECT_EQ(batch["pictures"][0]["id"], "cat-01");
    // The double space gives no empty tag, and "Cute" keeps its capital.
    EXPECT_EQ(batch["pictures"][0]["tags"], Json::array({"cat", "Cute", "pet"}));
    EXPECT_EQ(batch["pictures"][1]["id"], "walk-01");
    EXPECT_EQ(batch["pictures"][1]["animated"], true);
    EXPECT_EQ(batch["pictures"][1]["fps"], 6);
    EXPECT_EQ(batch["pictures"][2]["replacesId"], "cat-01");
    // A picture without tags still has the key, holding an empty array.
    EXPECT_EQ(batch["pictures"][2]["tags"], Json::array());

    // Thumbnails: 3 x 2 cells become 255 x 170 pixels of crisp squares; grey in the grid's greys.
    const QImage grey = QImage::fromData(readBytes(out("batches/2026-01/cat-01/thumb.png")), "PNG");
    const QImage colour = QImage::fromData(readBytes(out("batches/2026-01/cat-01/thumb_colour.png")), "PNG");
    // The cell size is the whole number of pixels that fits 256 along the longer side: 256 / 3
    // gives 85, so 3 * 85 = 255 and 2 * 85 = 170.
    EXPECT_EQ(grey.size(), QSize(255, 170));
    EXPECT_EQ(colour.pixel(10, 10), 0xFFFF0000u);
    // With 85-pixel cells, 84 is the last pixel of the first cell and 85 the first of the next.
    // Red on one side and green on the other shows a sharp edge without blending.
    EXPECT_EQ(colour.pixel(84, 84), 0xFFFF0000u);
    EXPECT_EQ(colour.pixel(85, 10), 0xFF00FF00u);
    EXPECT_EQ(grey.pixel(10, 10), 0xFF8B8B8Fu); // the grey of pure red
    // 200 / 85 gives column 2 and 10 / 85 gives row 0, which is the "." of "01.". It must be fully
    // transparent.
    EXPECT_EQ(qAlpha(grey.pixel(200, 10)), 0); // an empty cell
}

TEST_F(Publish, SameSourcesGiveTheSameBytesAndRepublishingChangesNothing)
{
    ASSERT_EQ(publish(src(), "b1", out()).status, 0);
    const auto first = snapshot(out());
    // Publishing to an untouched folder makes the command produce each file again, so equal
    // snapshots show that the bytes do not depend on the output path or an earlier run.
    ASSERT_EQ(publish(src(), "b1", m_dir.filePath("again")).status, 0);
    EXPECT_EQ(snapshot(m_dir.filePath("again")), first);
    const Outcome republish = publish(src(), "b1", out());
    EXPECT_EQ(republish.status, 0);
    EXPECT_THAT(republish.out, HasSubstr("nothing changed"));
    EXPECT_EQ(snapshot(out()), first);

    // A second batch joins the manifest after the first and leaves the first alone.
    QTemporaryDir more;
    // The id must be new, because an id already published in another batch is refused.
    writeText(more.filePath("x.pix"), pictureText("dog-01", {"12"}));
    ASSERT_EQ(publish(more.path(), "b2", out()).status, 0);
    const Json manifest = readJson(out("manifest.json"));
    ASSERT_EQ(manifest["batches"].size(), 2u);
    EXPECT_EQ(manifest["batches"][0]["id"], "b1");
    EXPECT_EQ(manifest["batches"][1]["id"], "b2");
    EXPECT_NE(manifest["batches"][0]["sha"], manifest["batches"][1]["sha"]);
    // The snapshot dates from before b2. Only the manifest may differ from it, as it gains an
    // entry.
    for (const auto &[path, bytes] : first) {
        if (path != "manifest.json") {
            EXPECT_EQ(readBytes(out(path)), bytes) << path.toStdString();
        }
    }
}

// One refusal. The cases are built before any fixture exists, so the change is stored as a
// function that receives the running test's fixture.
struct RefusalCase
{
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    std::function<void(Publish &)> arrange; // changes the sources (or the tree) after a first batch
    std::string batch;
    std::vector<std::string> expected; // pieces of the error text
};

class PublishRefuses : public Publish, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(PublishRefuses, WithAClearMessageAndNothingWritten)
{
    ASSERT_EQ(publish(src(), "first", out()).status, 0);
    GetParam().arrange(*this);
    // Taken after the case's change, as some cases edit the published tree themselves. Taken
    // earlier, it would count that edit as something the command wrote.
    const auto before = snapshot(out());
    const Outcome run = publish(src(), GetParam().batch, out());
    EXPECT_EQ(run.status, 1);
    for (const std::string &piece : GetParam().expected)
        EXPECT_THAT(run.err, HasSubstr(piece));
    EXPECT_EQ(snapshot(out()), before);
}

// Changes nothing, for cases where the batch id alone brings the refusal: an unsafe id, or the
// same pictures under a second id.
const auto kFirstFile = [](Publish &) {};

// Sources that could be published as a second batch, so that only what the case adds stands in
// the way.
void freshSources(Publish &p)
{
    // The original pictures are already in the first batch, and leaving them would bring a refusal
    // for their ids.
    QDir(p.src()).removeRecursively();
    writeText(p.src("e.pix"), pictureText("dog-07", {"01"}));
}

// Adds a member nested `depth` arrays deep to the manifest, beside fresh sources.
void nestManifest(Publish &p, int depth)
{
    freshSources(p);
    const QString path = p.out("manifest.json");
    std::string text = readBytes(path).toStdString();
    // Cuts the closing brace and whatever follows it. The new member is added after existing ones,
    // so the comma is valid; depth 2 would append ,"x":[[]]} and the text stays well-formed JSON.
    text.erase(text.find_last_of('}'));
    text += ",\"x\":" + std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']') + "}";
    writeText(path, text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PublishRefuses,
    ::testing::Values(
        RefusalCase {"changed_batch",
                     [](Publish &p) {
                         // One cell of the first row changes from 0 to 1, enough to make the
                         // picture differ from the one published under the same batch id.
                         writeText(p.src("b_walk.pix"), pictureText("walk-01", {"01", "11"}, "", 2));
                     },
                     "first",
                     {"batch \"first\" is already published", "walk-01/image.pix", "never change"}},
        RefusalCase {"parser_failure",
                     [](Publish &p) { writeText(p.src("d_bad.pix"), "PIX 1\nid x\n"); },
                     "second",
                     {"d_bad.pix: PixFormatException(line 1): missing required header \"size\""}},
        RefusalCase {"unsafe_picture_id",
                     [](Publish &p) { writeText(p.src("d.pix"), pictureText("-bad", {"0"})); },
                     "second",
                     {"d.pix: picture id \"-bad\" is not a safe id"}},
        RefusalCase {"par_out_of_range",
                     [](Publish &p) {
                         std::string text = pictureText("slow", {"0"});
                         // The length 6 is that of "par 90", which the fixture text must contain,
                         // or replace throws. The value 0 lies just below the allowed range.
                         text.replace(text.find("par 90"), 6, "par 0");
                         writeText(p.src("d.pix"), text);
                     },
                     "second",
                     {"d.pix: \"par\" must be 1 to 86400 seconds"}},
        RefusalCase {"nothing_to_paint",
                     [](Publish &p) { writeText(p.src("d.pix"), pictureText("blank", {".."})); },
                     "second",
                     {"d.pix: the first frame has no cell to paint"}},
        RefusalCase {"too_many_fps",
                     [](Publish &p) { writeText(p.src("d.pix"), pictureText("fast", {"0"}, "fps 121\n")); },
                     "second",
                     {"d.pix: \"fps\" must be 0 to 120"}},
        RefusalCase {"duplicate_id",
                     [](Publish &p) { writeText(p.src("z.pix"), pictureText("cat-05", {"1"})); },
                     "second",
                     {"z.pix: picture id \"cat-05\" is also the id of", "c_cat2.pix"}},
        RefusalCase {"unsafe_batch_id", kFirstFile, "../up", {"batch id \"../up\" is not a safe id"}},
        // A server picture with a built-in id would take the built-in one's place in the game.
        RefusalCase {"built_in_id",
                     [](Publish &p) {
                         freshSources(p);
                         writeText(p.src("d.pix"), pictureText("cat-02", {"0"}));
                     },
                     "second",
                     {"d.pix: picture id \"cat-02\" is the id of a built-in picture",
                      "\"2026-10-01-starter\"", "\"replaces cat-02\""}},
        // The game reads no manifest nested deeper than 64; far deeper is refused just as calmly.
        RefusalCase {"manifest_nested_65", [](Publish &p) { nestManifest(p, 65); },
                     "second", {"manifest.json: Unsupported content manifest"}},
        RefusalCase {"manifest_nested_100000",
                     [](Publish &p) { nestManifest(p, 100000); },
                     "second", {"manifest.json: Unsupported content manifest"}},
        RefusalCase {"published_batch_the_game_refuses",
                     [](Publish &p) {
                         freshSources(p);
                         const QString path = p.out("batches/first/batch.json");
                         std::string text = readBytes(path).toStdString();
                         // Matches the writer's exact spacing, nine characters long, and changes
                         // only the first entry found. The sources are fine here; it is the batch
                         // published earlier that causes the refusal.
                         text.replace(text.find("\"par\": 90"), 9, "\"par\": 0");
                         writeText(path, text);
                     },
                     "second", {"batches/first/batch.json: the published batch is unreadable"}},
        RefusalCase {"id_of_another_batch",
                     kFirstFile,
                     "second",
                     {"picture id \"cat-01\" is already published in batch \"first\""}},
        RefusalCase {"replacement_cycle",
                     [](Publish &p) {
                         // Both new pictures have unused ids, so the loop from p to q and back is
                         // the only thing wrong.
                         QDir(p.src()).removeRecursively();
                         writeText(p.src("a.pix"), pictureText("p", {"0"}, "replaces q\n"));
                         writeText(p.src("b.pix"), pictureText("q", {"0"}, "replaces p\n"));
                     },
                     "second",
                     {"\"replaces\" makes a cycle"}},
        RefusalCase {"no_pictures",
                     [](Publish &p) {
                         QDir(p.src()).removeRecursively();
                         // The folder is made again so that the case tests an empty source folder,
                         // not a missing one.
                         QDir().mkpath(p.src());
                     },
                     "second",
                     {"no picture files"}}),
    [](const auto &tested) { return std::string(tested.param.name); });

TEST_F(Publish, ADamagedManifestIsRefused)
{
    // This is well-formed JSON, so the refusal comes from checking the batch entry, which has no
    // "sha" and a count of 1001.
    writeText(out("manifest.json"), R"({"version": 1, "batches": [{"id": "a", "count": 1001}]})");
    const Outcome run = publish(src(), "b", out());
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("manifest.json: Invalid manifest batch"));
    // The refusal must come before any batch folder is created.
    EXPECT_FALSE(QFileInfo::exists(out("batches")));
}

// A new version of a built-in picture has its own id and names the built-in one it replaces.
TEST_F(Publish, ANewVersionOfABuiltInPictureIsPublished)
{
    // Leaves a single picture, so index 0 below is certain to be the new one.
    QDir(src()).removeRecursively();
    writeText(src("a.pix"), pictureText("cat-02-v2", {"01"}, "replaces cat-02\n"));
    const Outcome run = publish(src(), "2026-12", out());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readJson(out("batches/2026-12/batch.json"))["pictures"][0]["replacesId"], "cat-02");
}

TEST(PublishUsage, BadArgumentsPrintTheUsage)
{
    // No arguments, one too few, one too many, and the right number with an option where the
    // source folder belongs.
    for (const std::vector<std::string> &args : {std::vector<std::string> {},
                                                 {"src", "id"},
                                                 {"src", "id", "out", "more"},
                                                 {"--force", "id", "out"}}) {
        std::ostringstream out, err;
        EXPECT_EQ(runPublish(args, out, err), 2);
        // Compares the whole text, so nothing but the usage may be printed to the error stream.
        EXPECT_EQ(err.str(), kPublishUsage);
    }
}

} // namespace
} // namespace cellora::pixtool
