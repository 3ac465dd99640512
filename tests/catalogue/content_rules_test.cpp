// The content rules: manifest, batches, picture entries, the saved catalogue, refresh planning and
// the checks of downloaded files.
#include "catalogue/content_rules.h"
#include "common/errors.h"
#include "pixfmt/exception.h"

#include <gmock/gmock.h>

namespace cellora {
namespace {

using Json = nlohmann::ordered_json;
using ::testing::ElementsAre;

// A picture entry that keeps all the rules: 4 filled cells in an area of 3 x 2 = 6, and a single
// frame with fps 0 and no animation. Tests change a field of it to break a rule, and it also
// matches the picture text used further down.
Json pictureJson(const std::string &id)
{
    return Json{{"id", id},     {"title", "Picture " + id}, {"category", "cute"}, {"tags", {"cat"}},
                {"width", 3},   {"height", 2},              {"colours", 2},       {"cells", 4},
                {"frames", 1},  {"fps", 0},                 {"animated", false},  {"par", 60}};
}

// Takes the count from the list itself, so the batch is consistent until a test alters it.
Json batchJson(const std::string &id, const std::vector<std::string> &pictures)
{
    // Starts as an explicit array because a default Json is null, and an empty batch would then
    // have no list at all.
    Json list = Json::array();
    for (const std::string &p : pictures)
        list.push_back(pictureJson(p));
    return Json{{"id", id}, {"count", pictures.size()}, {"pictures", list}};
}

// Without a sha the key is left out altogether. The case of a sha that is present but null is
// tested separately.
Json entry(const std::string &id, int count, std::optional<std::string> sha = std::nullopt)
{
    Json e{{"id", id}, {"count", count}};
    if (sha)
        e["sha"] = *sha;
    return e;
}

// Builds a version 1 manifest. The unknown key "extra" is there so that tests can check that
// saving and refreshing keep what they don't understand.
Json manifest(std::vector<Json> entries)
{
    Json m{{"version", 1}, {"batches", Json::array()}, {"extra", "kept"}};
    for (Json &e : entries)
        m["batches"].push_back(std::move(e));
    return m;
}

// Runs the function and returns its exception's message, or "no error", so that a rule that fails
// to refuse something shows up as a text mismatch.
std::string errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "no error";
}

TEST(ContentRulesTest, SafeContentIds)
{
    // Letters and digits may come first; hyphen and underscore are accepted after that.
    for (const char *id : {"a", "0", "batch-2026_01", "Z9"})
        EXPECT_TRUE(isSafeContentId(id)) << id;
    // Hyphen and underscore are refused as the first character. Dots and slashes are refused
    // anywhere, which rules out ".." and nested paths, and so are blanks and letters outside
    // ASCII.
    for (const char *id : {"", "-a", "_a", "a/b", "a.b", "a b", "..", "é"})
        EXPECT_FALSE(isSafeContentId(id)) << id;
    // 128 characters is the longest id allowed.
    EXPECT_TRUE(isSafeContentId(std::string(128, 'x')));
    EXPECT_FALSE(isSafeContentId(std::string(129, 'x')));
}

TEST(ContentRulesTest, ManifestRules)
{
    const std::string sha16 = "0123456789abcdef";
    // Covers both ends of the count, 0 and 1000, and shows that entries keep the manifest's order,
    // with b2 before b1, and that the sha may be missing.
    EXPECT_THAT(manifestEntries(manifest({entry("b2", 0, sha16), entry("b1", 1000)})),
                ElementsAre(ManifestEntry{"b2", 0, sha16}, ManifestEntry{"b1", 1000, std::nullopt}));
    Json nullSha = manifest({entry("b1", 1)});
    // A null sha reads the same as a missing one.
    nullSha["batches"][0]["sha"] = nullptr;
    EXPECT_EQ(manifestEntries(nullSha).front().sha, std::nullopt);

    struct Case
    {
        const char *name;
        Json manifest;
        const char *error;
    };
    // Faults of the manifest as a whole give one message, faults of a single entry the other. The
    // version must be the integer 1, so 1.0 is refused although it is numerically equal. A sha of
    // 15 or 65 characters is refused, as are upper-case digits.
    const std::vector<Case> cases = {
        {"version 2", Json{{"version", 2}, {"batches", Json::array()}}, "Unsupported content manifest"},
        {"version 1.0", Json{{"version", 1.0}, {"batches", Json::array()}}, "Unsupported content manifest"},
        {"batches object", Json{{"version", 1}, {"batches", Json::object()}}, "Unsupported content manifest"},
        {"count 1001", manifest({entry("b1", 1001)}), "Invalid manifest batch"},
        {"count -1", manifest({entry("b1", -1)}), "Invalid manifest batch"},
        {"upper-case sha", manifest({entry("b1", 1, "0123456789ABCDEF")}), "Invalid manifest batch"},
        {"short sha", manifest({entry("b1", 1, "0123456789abcde")}), "Invalid manifest batch"},
        {"long sha", manifest({entry("b1", 1, std::string(65, 'a'))}), "Invalid manifest batch"},
        {"id starting with -", manifest({entry("-b1", 1)}), "Invalid manifest batch"},
        {"duplicate id", manifest({entry("b1", 1), entry("b1", 2)}), "Invalid manifest batch"},
        {"entry not an object", manifest({Json("b1")}), "Invalid manifest batch"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf([&] { manifestEntries(c.manifest); }), c.error) << c.name;
}

TEST(ContentRulesTest, PictureRules)
{
    // Each change is applied to a fresh valid entry. With an area of 6, 7 cells are too many. The
    // row with 241 frames also sets the animation fields, so that the frame count is the only
    // fault. The rows with one and two frames tie the fields together: a picture is animated
    // exactly when it has more than one frame, and then it needs an fps above 0.
    const std::vector<std::pair<const char *, std::function<void(Json &)>>> broken = {
        {"unsafe id", [](Json &p) { p["id"] = "a/b"; }},
        {"replaces itself", [](Json &p) { p["replacesId"] = p["id"]; }},
        {"unsafe replacesId", [](Json &p) { p["replacesId"] = "../x"; }},
        {"blank title", [](Json &p) { p["title"] = " \t "; }},
        {"title of 257", [](Json &p) { p["title"] = std::string(257, 't'); }},
        {"width 0", [](Json &p) { p["width"] = 0; }},
        {"height 513", [](Json &p) { p["height"] = 513; }},
        {"cells above area", [](Json &p) { p["cells"] = 7; }},
        {"cells 0", [](Json &p) { p["cells"] = 0; }},
        {"colours 37", [](Json &p) { p["colours"] = 37; }},
        {"frames 241", [](Json &p) { p["frames"] = 241; p["animated"] = true; p["fps"] = 1; }},
        {"fps 121", [](Json &p) { p["fps"] = 121; }},
        {"frames 1 animated", [](Json &p) { p["animated"] = true; p["fps"] = 4; }},
        {"frames 2 fps 0", [](Json &p) { p["frames"] = 2; p["animated"] = true; }},
        {"frames 2 still", [](Json &p) { p["frames"] = 2; p["fps"] = 4; }},
        {"par 0", [](Json &p) { p["par"] = 0; }},
        {"par 86401", [](Json &p) { p["par"] = 86401; }},
        {"51 tags", [](Json &p) { p["tags"] = std::vector<std::string>(51, "t"); }},
        {"tag of 101", [](Json &p) { p["tags"] = {std::string(101, 't')}; }},
        {"missing par", [](Json &p) { p.erase("par"); }},
    };
    for (const auto &[name, change] : broken) {
        Json picture = pictureJson("p1");
        change(picture);
        // The batch is built empty and then filled by hand, with its count set to 1 to match.
        // Otherwise "Incomplete content batch" would be reported in place of the picture's own
        // fault.
        Json batch = batchJson("b1", {});
        batch["pictures"] = {picture};
        batch["count"] = 1;
        // Goes through the decoding of a whole catalogue, which shows that the picture rules are
        // applied there and not just when checkPictureRules is called directly.
        EXPECT_EQ(errorOf([&] { decodeCatalogue(manifest({entry("b1", 1)}), Json{{"b1", batch}}); }),
                  "Invalid picture metadata")
            << name;
    }
    // The limits themselves are allowed; a title is measured in UTF-16 units.
    Json edge = pictureJson("p1");
    edge["title"] = std::string(256, 't');
    // The most tags allowed, 50, each of the greatest length, 100.
    edge["tags"] = std::vector<std::string>(50, std::string(100, 't'));
    edge["frames"] = 240;
    edge["animated"] = true;
    edge["fps"] = 120;
    edge["par"] = 86400;
    EXPECT_NO_THROW(checkPictureRules(PictureMeta::fromJson("b1", edge)));
    // The emoji is one code point but two UTF-16 units, so the title measures 2 + 255 = 257 units,
    // one above the limit. Counted in code points it would be 256 and pass.
    edge["title"] = "\U0001F600" + std::string(255, 't');
    EXPECT_THROW(checkPictureRules(PictureMeta::fromJson("b1", edge)), FormatError);
}

TEST(ContentRulesTest, BatchesMustBeCompleteAndIdsUnique)
{
    const Json m = manifest({entry("b1", 2), entry("b2", 1)});
    const Json good{{"b1", batchJson("b1", {"p1", "p2"})}, {"b2", batchJson("b2", {"p3"})}};
    const Catalogue c = decodeCatalogue(m, good);
    // The manifest lists b1 first, but the catalogue puts the batch ids in descending order.
    EXPECT_THAT(c.batchIds(), ElementsAre("b2", "b1"));
    EXPECT_EQ(c.pictures().size(), 3u);
    // Pictures follow the order of their batches, so the one from b2 comes first.
    EXPECT_EQ(c.pictures().front().id, "p3");

    // The row with one picture fewer also removes the batch's own count, so the count in the
    // manifest has to reveal the gap. The next row does the opposite: the list is complete and the
    // batch's own count is wrong.
    const std::vector<std::pair<const char *, std::function<void(Json &)>>> broken = {
        {"missing batch", [](Json &b) { b.erase("b2"); }},
        {"one picture fewer", [](Json &b) { b["b1"]["pictures"].erase(1); b["b1"].erase("count"); }},
        {"count disagrees", [](Json &b) { b["b1"]["count"] = 3; }},
        {"other id", [](Json &b) { b["b1"]["id"] = "b3"; }},
        {"pictures not a list", [](Json &b) { b["b2"]["pictures"] = Json::object(); }},
    };
    for (const auto &[name, change] : broken) {
        Json batches = good;
        change(batches);
        EXPECT_EQ(errorOf([&] { decodeCatalogue(m, batches); }), "Incomplete content batch") << name;
    }
    Json duplicate = good;
    // Both batches are complete in themselves. The fault is that p1 occurs in b1 and in b2, so
    // picture ids must be unique across the whole catalogue.
    duplicate["b2"] = batchJson("b2", {"p1"});
    EXPECT_EQ(errorOf([&] { decodeCatalogue(m, duplicate); }), "Invalid picture metadata");
    Json cycle = good;
    // Neither replacement is wrong by itself, but p1 replaces p2 and p2 replaces p1, so following
    // them would not end.
    cycle["b1"]["pictures"][0]["replacesId"] = "p2";
    cycle["b1"]["pictures"][1]["replacesId"] = "p1";
    EXPECT_EQ(errorOf([&] { decodeCatalogue(m, cycle); }), "Cyclic picture replacement");
}

TEST(ContentRulesTest, SavedCatalogueRoundTripsAndRefusesDamage)
{
    const Json m = manifest({entry("b1", 1)});
    const Json batches{{"b1", batchJson("b1", {"p1"})}};
    const std::string bytes = encodeSavedCatalogue(m, batches);
    const SavedCatalogue saved = decodeSavedCatalogue(bytes);
    // The whole JSON is compared, so the unknown key "extra" has to survive the round trip too.
    EXPECT_EQ(saved.manifest, m);
    EXPECT_EQ(saved.batches, batches);
    EXPECT_EQ(saved.catalogue.pictures().size(), 1u);

    // An empty file, a single byte, half of the file, and all but the last byte. The last cut
    // matters most: a file that lacks just its end must not pass as complete.
    for (std::size_t cut : {std::size_t(0), std::size_t(1), bytes.size() / 2, bytes.size() - 1})
        EXPECT_THROW(decodeSavedCatalogue(bytes.substr(0, cut)), FormatError) << "cut at " << cut;
    // Well-formed JSON, but the manifest is a list where an object is needed.
    EXPECT_THROW(decodeSavedCatalogue(R"({"manifest":[],"batches":{}})"), FormatError);
    // The byte 0xFF can't occur in UTF-8, so this string is not valid JSON text.
    EXPECT_THROW(decodeSavedCatalogue("{\"manifest\":\"\xff\"}"), FormatError);
    // Brackets nested 100 deep are balanced, yet they must end in the same FormatError as any
    // other damage.
    EXPECT_THROW(decodeSavedCatalogue(std::string(100, '[') + std::string(100, ']')), FormatError);
}

TEST(ContentRulesTest, MergeKeepsContentPictureOverBuiltInAndSorts)
{
    // The picture "same" exists in both catalogues under different batches and titles, which lets
    // the end of the test tell which of the two was kept.
    PictureMeta builtInShared = PictureMeta::fromJson("a1", pictureJson("same"));
    builtInShared.title = "built-in";
    const Catalogue builtIn({"a1"}, {PictureMeta::fromJson("a1", pictureJson("zz")), builtInShared});
    PictureMeta serverShared = PictureMeta::fromJson("s1", pictureJson("same"));
    serverShared.title = "server";
    // The server also has a batch a1, like the built-in copy, so the merge has to combine the
    // pictures of one batch from both sides.
    const Catalogue server({"s1", "a1"}, {PictureMeta::fromJson("s1", pictureJson("m")), serverShared,
                                          PictureMeta::fromJson("a1", pictureJson("b"))});
    const Catalogue merged = mergeCatalogues(builtIn, server);
    EXPECT_THAT(merged.batchIds(), ElementsAre("s1", "a1"));
    std::vector<std::string> order;
    for (const PictureMeta &p : merged.pictures())
        order.push_back(p.batchId + "/" + p.id);
    // Batches are in descending order and pictures in ascending order of id within a batch. In a1,
    // "b" comes from the server and "zz" from the built-in copy, while the built-in "same" is gone
    // because the server's picture replaces it.
    EXPECT_THAT(order, ElementsAre("s1/m", "s1/same", "a1/b", "a1/zz"));
    EXPECT_EQ(merged.find("same")->title, "server");
}

TEST(ContentRulesTest, RefreshPlanHonoursImmutableBatches)
{
    const std::string shaA = "aaaaaaaaaaaaaaaa";
    const std::string shaB = "bbbbbbbbbbbbbbbb";
    // One saved batch has a sha and the other has none, so the rows below can drop a sha as well
    // as add one.
    const Json saved = manifest({entry("b1", 1, shaA), entry("b0", 1)});
    const Json known{{"b1", batchJson("b1", {"p1"})}, {"b0", batchJson("b0", {"p0"})}};

    // b1 is known and its entry is unchanged, so the new b2 is the only batch left to fetch.
    EXPECT_THAT(batchesToFetch(saved, manifestEntries(manifest({entry("b2", 1), entry("b1", 1, shaA)})), known),
                ElementsAre("b2"));
    // An entry must agree with the saved one in both count and sha. A sha that appears or
    // disappears counts as a change, even though the sha is optional in a manifest.
    const std::vector<std::pair<const char *, Json>> changed = {
        {"other sha", manifest({entry("b1", 1, shaB)})},
        {"sha dropped", manifest({entry("b1", 1)})},
        {"sha added", manifest({entry("b0", 1, shaA)})},
        {"other count", manifest({entry("b1", 2, shaA)})},
    };
    for (const auto &[name, next] : changed)
        EXPECT_EQ(errorOf([&] { batchesToFetch(saved, manifestEntries(next), known); }),
                  "Published immutable batch changed")
            << name;

    // The server stops listing b0: it stays, after the new entries.
    const Catalogue builtIn({}, {});
    // The function that builds the refreshed catalogue is given the batch bodies already fetched,
    // the retained b0 included.
    Json batches = known;
    batches["b2"] = batchJson("b2", {"p2"});
    const Json next = manifest({entry("b2", 1), entry("b1", 1, shaA)});
    const RefreshedCatalogue refreshed = buildRefreshedCatalogue(next, saved, batches, builtIn);
    std::vector<std::string> ids;
    for (const Json &e : refreshed.manifest["batches"])
        ids.push_back(e["id"]);
    // First the new manifest's entries in their own order, then the saved entries it no longer
    // lists.
    EXPECT_THAT(ids, ElementsAre("b2", "b1", "b0"));
    EXPECT_EQ(refreshed.manifest["extra"], "kept");
    EXPECT_THAT(refreshed.catalogue.batchIds(), ElementsAre("b2", "b1", "b0"));
    EXPECT_NE(refreshed.catalogue.find("p0"), nullptr);
}

// One catalogue holds at most kMaxContentBatches batches and kMaxContentPictures pictures, the
// saved batches that the new manifest no longer lists included; beyond that nothing is fetched.
TEST(ContentRulesTest, ACatalogueBeyondItsLimitsIsRefusedBeforeAnyBatchIsFetched)
{
    // Makes a manifest of numbered batches with equal counts, so that a test can reach the limits
    // without any batch bodies.
    const auto many = [](const char *prefix, std::size_t batches, int count) {
        Json list = Json::array();
        for (std::size_t i = 0; i < batches; ++i)
            list.push_back(entry(prefix + std::to_string(i), count));
        return Json{{"version", 1}, {"batches", list}};
    };
    const Json none = manifest({});
    const Json known = Json::object();
    // Exactly the greatest number of batches is still accepted.
    EXPECT_EQ(batchesToFetch(none, manifestEntries(many("b", kMaxContentBatches, 20)), known).size(),
              kMaxContentBatches);
    // 10 batches of 1000 make 10,000 pictures, which is still accepted.
    EXPECT_EQ(batchesToFetch(none, manifestEntries(many("b", 10, 1000)), known).size(), 10u);
    // The first two rows go one past a limit: one batch more than allowed, then 10,001 pictures.
    // In the last row 6,000 saved and 5,000 new pictures would each fit, but the 11,000 together
    // don't.
    const struct
    {
        const char *name;
        Json saved;
        Json next;
    } refused[] = {
        {"one batch too many", none, many("b", kMaxContentBatches + 1, 1)},
        {"one picture too many", none, [&] {
             Json m = many("b", 10, 1000);
             m["batches"].push_back(entry("extra", 1));
             return m;
         }()},
        // 400 batches of 1,000 pictures, as a hostile server might list them
        {"400 full batches", none, many("b", 400, 1000)},
        {"saved batches count too", many("old", 6, 1000), many("new", 5, 1000)},
    };
    // The planning step throws before it returns a list of batches to fetch, so a manifest beyond
    // the limits does not lead to any batch download.
    for (const auto &c : refused)
        EXPECT_THAT(errorOf([&] { batchesToFetch(c.saved, manifestEntries(c.next), known); }),
                    ::testing::StartsWith("Content catalogue too large: "))
            << c.name;
}

TEST(ContentRulesTest, AssetPathsNeedSafeIds)
{
    PictureMeta meta;
    meta.batchId = "b1";
    meta.id = "p1";
    EXPECT_EQ(assetPath(meta, "thumb.png"), "batches/b1/p1/thumb.png");
    meta.id = "..";
    EXPECT_EQ(errorOf([&] { assetPath(meta, "thumb.png"); }), "Unsafe picture id");
    // The picture id is made valid again so that the batch id alone causes the next error.
    meta.id = "p1";
    meta.batchId = "a/b";
    EXPECT_EQ(errorOf([&] { assetPath(meta, "image.pix"); }), "Unsafe picture id");
}

TEST(ContentRulesTest, DownloadedPictureMustMatchItsEntry)
{
    // Agrees with pictureJson in every compared field: the rows "01." and ".10" fill 4 of the 6
    // cells, using two colours. No fps is given, which goes with the 0 in the entry.
    const std::string demo = "PIX 1\nid p1\nsize 3 2\nframes 1\npar 60\ntitle Demo\ncategory cute\n"
                             "palette #FF0000 #00ff00\n\n01.\n.10\n";
    const PictureMeta meta = PictureMeta::fromJson("b1", pictureJson("p1"));
    EXPECT_EQ(parsePicture(meta, demo).cellCount(), 4);
    // The picture text stays the same and one field of the entry is changed at a time, so each row
    // shows that its field really takes part in the comparison.
    const std::vector<std::pair<const char *, std::function<void(PictureMeta &)>>> mismatches = {
        {"id", [](PictureMeta &m) { m.id = "p2"; }},       {"width", [](PictureMeta &m) { m.width = 2; }},
        {"height", [](PictureMeta &m) { m.height = 3; }},  {"cells", [](PictureMeta &m) { m.cells = 6; }},
        {"colours", [](PictureMeta &m) { m.colours = 3; }}, {"frames", [](PictureMeta &m) { m.frames = 2; }},
        {"fps", [](PictureMeta &m) { m.fps = 1; }},        {"par", [](PictureMeta &m) { m.par = 61; }},
    };
    for (const auto &[name, change] : mismatches) {
        PictureMeta other = meta;
        change(other);
        EXPECT_EQ(errorOf([&] { parsePicture(other, demo); }), "Picture does not match catalogue") << name;
    }
    // Cutting three characters removes "10" and the newline, which leaves a last row of one cell
    // where three are needed. The parser refuses that with its own exception type before any
    // comparison with the entry.
    EXPECT_THROW(parsePicture(meta, demo.substr(0, demo.size() - 3)), PixFormatException);
}

TEST(ContentRulesTest, ThumbnailHeader)
{
    // Builds the first 24 bytes of a PNG: 8 of signature, 8 for the length and name of the IHDR
    // chunk, then 4 each for width and height.
    const auto png = [](std::uint32_t width, std::uint32_t height) {
        std::string bytes = "\x89PNG\r\n\x1a\n";
        // The explicit length is needed because the literal contains zero bytes, at which a plain
        // C string would end.
        bytes += std::string("\0\0\0\x0dIHDR", 8);
        // PNG stores numbers with the highest byte first, so the shifts run from 24 down to 0. A
        // width of 4096 becomes 00 00 10 00.
        for (std::uint32_t v : {width, height})
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes += static_cast<char>((v >> shift) & 0xff);
        return bytes;
    };
    // Both ends of the range, 1 and 2048, are allowed.
    EXPECT_NO_THROW(checkThumbnailHeader(png(1, 2048)));
    EXPECT_EQ(errorOf([&] { checkThumbnailHeader(png(4096, 16)); }), "Invalid thumbnail dimensions");
    EXPECT_EQ(errorOf([&] { checkThumbnailHeader(png(0, 16)); }), "Invalid thumbnail dimensions");
    EXPECT_EQ(errorOf([&] { checkThumbnailHeader(png(16, 2049)); }), "Invalid thumbnail dimensions");
    // One byte short of the end of the height, so the size can't be read in full.
    EXPECT_EQ(errorOf([&] { checkThumbnailHeader(png(16, 16).substr(0, 23)); }), "Invalid PNG thumbnail");
    // With 36 bytes the data is long enough, so the wrong signature is what gets it refused.
    EXPECT_EQ(errorOf([&] { checkThumbnailHeader("GIF89a" + std::string(30, '\0')); }), "Invalid PNG thumbnail");
}

} // namespace
} // namespace cellora
