// The catalogue's queries: replacement chains, categories, newest batch, search and trending tags.
#include "catalogue/catalogue.h"
#include "catalogue/text_order.h"
#include "common/errors.h"

#include <gmock/gmock.h>

namespace cellora {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Pictures are described here by the fields a test cares about. picture() expands each Spec into
// full metadata, catalogue() builds the object under test from them, and ids() turns query results
// back into strings to compare. The designated initializers in the tests must follow the
// declaration order, so moving a field here breaks their compilation.
struct Spec
{
    std::string id;
    std::string batch = "b1";
    std::optional<std::string> replaces = std::nullopt;
    // Used for both sides. The default of 16 makes a picture easy, so a test that needs another
    // difficulty, or none, has to set it.
    int size = 16;
    std::string category = "cute";
    std::vector<std::string> tags = {};
    bool animated = false;
    std::string title = "Title";
};

// Keeps the derived fields consistent: a size of 16 gives 256 cells, and an animated picture gets
// 2 frames at 4 fps where a still one gets 1 frame at 0 fps.
PictureMeta picture(const Spec &s)
{
    PictureMeta meta;
    meta.id = s.id;
    meta.batchId = s.batch;
    meta.title = s.title;
    meta.category = s.category;
    meta.tags = s.tags;
    meta.width = meta.height = s.size;
    meta.colours = 3;
    meta.cells = s.size * s.size;
    meta.frames = s.animated ? 2 : 1;
    meta.fps = s.animated ? 4 : 0;
    meta.animated = s.animated;
    meta.par = 60;
    meta.replacesId = s.replaces;
    return meta;
}

// Batches are given newest first, and pictures keep the order of the specs, which the expected
// lists below rely on. A FormatError from building the Catalogue passes through to the caller.
Catalogue catalogue(std::vector<std::string> batches, const std::vector<Spec> &specs)
{
    std::vector<PictureMeta> pictures;
    for (const Spec &s : specs)
        pictures.push_back(picture(s));
    return Catalogue(std::move(batches), std::move(pictures));
}

// Keeps the order of the query result, so ElementsAre checks order as well as content. The
// pointers are dereferenced unchecked and must not be null.
std::vector<std::string> ids(const std::vector<const PictureMeta *> &pictures)
{
    std::vector<std::string> result;
    for (const PictureMeta *p : pictures)
        result.push_back(p->id);
    return result;
}

TEST(CatalogueTest, ReplacementCyclesAreRefusedWhereverTheyStart)
{
    // Folds both outcomes into one string, the exception's message or "accepted", so a single
    // comparison checks that a cycle is refused and for the right reason.
    const auto cyclic = [](std::vector<Spec> specs) {
        try {
            catalogue({"b1"}, specs);
        } catch (const FormatError &e) {
            // Copied into a string because the text of what() does not outlive the exception.
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    EXPECT_EQ(cyclic({{.id = "a1", .replaces = "b1"}, {.id = "b1", .replaces = "a1"}}), "Cyclic picture replacement");
    EXPECT_EQ(cyclic({{.id = "a", .replaces = "a"}}), "Cyclic picture replacement");
    // The cycle sits behind a chain that starts outside it.
    EXPECT_EQ(cyclic({{.id = "x", .replaces = "y"}, {.id = "y", .replaces = "z"}, {.id = "z", .replaces = "y"}}),
              "Cyclic picture replacement");
    // Two chains meeting at one picture are no cycle.
    EXPECT_EQ(cyclic({{.id = "p", .replaces = "q"}, {.id = "r", .replaces = "q"}, {.id = "q"}}), "accepted");
    // A replacement may name an id the catalogue does not hold; the chain simply ends there.
    EXPECT_EQ(cyclic({{.id = "m", .replaces = "gone"}}), "accepted");
}

TEST(CatalogueTest, ChainLeavesOnlyItsNewestPictureActiveButKeepsAllFindable)
{
    const Catalogue c = catalogue({"b3", "b2", "b1"}, {{.id = "c", .batch = "b3", .replaces = "b"},
                                                       {.id = "b", .batch = "b2", .replaces = "a"},
                                                       {.id = "a", .batch = "b1"},
                                                       {.id = "other", .batch = "b1"}});
    // "c" replaces "b" and "b" replaces "a", so only the head of that chain stays, next to
    // "other", which was never part of one.
    EXPECT_THAT(ids(c.activePictures()), ElementsAre("c", "other"));
    ASSERT_NE(c.activeReplacementFor("a"), nullptr);
    // The whole chain is followed: "a" leads to "c", not to its direct replacement "b", which is
    // itself replaced.
    EXPECT_EQ(c.activeReplacementFor("a")->id, "c");
    EXPECT_EQ(c.activeReplacementFor("b")->id, "c");
    // Null means there is nothing newer, both for the head of a chain and for a picture nobody
    // replaces.
    EXPECT_EQ(c.activeReplacementFor("c"), nullptr);
    EXPECT_EQ(c.activeReplacementFor("other"), nullptr);
    ASSERT_NE(c.find("a"), nullptr);
    EXPECT_EQ(c.find("a")->batchId, "b1");
    EXPECT_EQ(c.find("nope"), nullptr);
    // b2 only holds a replaced picture.
    EXPECT_THAT(c.activeBatchIds(), ElementsAre("b3", "b1"));
}

TEST(CatalogueTest, NewestSkipsABatchWhosePicturesWereAllReplaced)
{
    // The replacement sits in the older batch: "n1" from "b1" replaces the only picture of "b2".
    // What counts is the link between pictures, not the age of their batches, so "b2" ends up with
    // nothing active and newest() falls through to "b1".
    const Catalogue c = catalogue({"b2", "b1"}, {{.id = "old", .batch = "b2"},
                                                 {.id = "n1", .batch = "b1", .replaces = "old"},
                                                 {.id = "n2", .batch = "b1"}});
    EXPECT_THAT(c.activeBatchIds(), ElementsAre("b1"));
    EXPECT_THAT(ids(c.newest()), ElementsAre("n1", "n2"));
    EXPECT_THAT(catalogue({}, {}).newest(), IsEmpty());
}

TEST(CatalogueTest, LaterPictureWithTheSameIdWinsLookup)
{
    // A repeated id is not an error when the catalogue is built; the second entry is the one
    // find() returns.
    const Catalogue c = catalogue({"b1"}, {{.id = "a", .title = "First"}, {.id = "a", .title = "Second"}});
    EXPECT_EQ(c.find("a")->title, "Second");
}

TEST(CatalogueTest, CategoriesPutTheFixedOnesFirstThenTextOrder)
{
    // "cute", "games" and "fantasy" come out in that fixed order although text order would put
    // "fantasy" before "games"; "art" and "gone" follow in text order. "art" has two pictures but
    // is listed once.
    const Catalogue c = catalogue({"b1"}, {{.id = "1", .category = "zoo"},
                                           {.id = "2", .category = "cute"},
                                           {.id = "3", .category = "art"},
                                           {.id = "4", .category = "fantasy"},
                                           {.id = "5", .category = "games"},
                                           {.id = "6", .replaces = "1", .category = "gone"},
                                           {.id = "7", .category = "art"}});
    // "zoo" only had a replaced picture.
    EXPECT_THAT(c.categories(), ElementsAre("cute", "games", "fantasy", "art", "gone"));
    EXPECT_THAT(ids(c.inCategory("art")), ElementsAre("3", "7"));
    EXPECT_THAT(c.inCategory("zoo"), IsEmpty());
}

TEST(CatalogueTest, AnimatedListsActiveAnimatedPicturesInOrder)
{
    // "c" is animated but replaced by the still picture "d", so neither is listed and only "a"
    // remains.
    const Catalogue c = catalogue({"b1"}, {{.id = "a", .animated = true},
                                           {.id = "b"},
                                           {.id = "c", .animated = true},
                                           {.id = "d", .replaces = "c"}});
    EXPECT_THAT(ids(c.animated()), ElementsAre("a"));
}

TEST(CatalogueTest, DifficultyFollowsTheLargerSide)
{
    struct Case
    {
        int width, height;
        // Empty for the sizes between easy and medium, which carry no difficulty tag.
        std::optional<std::string_view> tag;
        bool easy;
    };
    // The cases sit on the limits of the larger side: up to 32 is easy, 33 to 127 has no tag, 128
    // to 255 is medium and 256 upwards is hard. Some put the larger side in the width and others
    // in the height, so a check of one side alone would fail.
    for (const Case &k : {Case{32, 1, "easy", true}, Case{1, 33, std::nullopt, false}, Case{64, 64, std::nullopt, false},
                          Case{127, 1, std::nullopt, false}, Case{128, 2, "medium", false},
                          Case{3, 255, "medium", false}, Case{256, 256, "hard", false}, Case{512, 1, "hard", false}}) {
        PictureMeta meta;
        meta.width = k.width;
        meta.height = k.height;
        EXPECT_EQ(meta.difficultyTag(), k.tag) << k.width << "x" << k.height;
        EXPECT_EQ(meta.isEasy(), k.easy) << k.width << "x" << k.height;
    }
}

TEST(CatalogueTest, SearchMatchesTagsLabelsAndTitles)
{
    const Catalogue c = catalogue({"b1"}, {{.id = "cat1", .size = 16, .tags = {"cat", "pet"}, .title = "Sleepy"},
                                           {.id = "dog", .size = 64, .tags = {"dog"}, .title = "Good Dog"},
                                           {.id = "big", .size = 300, .tags = {"Castle"}, .title = "Tower"},
                                           {.id = "cat2", .replaces = "cat1", .size = 20, .tags = {"cat"}}});
    // Gives "dog" a label unlike its stored tag, so a match on "hund" can only come through this
    // callback.
    const Catalogue::TagLabel label = [](std::string_view tag) {
        return tag == "dog" ? std::string("Hund") : std::string(tag);
    };
    // Chosen by id, with the stored title as the fallback. "big" is stored as "Tower", so finding
    // it by "burg" shows that the supplied title is searched, in lower case.
    const Catalogue::PictureTitle title = [](std::string_view id, std::string_view fallback) {
        return id == "big" ? std::string("BURG") : std::string(fallback);
    };
    // The leading # and the outer white space are dropped and case is ignored. "cat1" has the tag
    // too but is replaced by "cat2".
    EXPECT_THAT(ids(c.search("#Cat ", label, title)), ElementsAre("cat2"));
    EXPECT_THAT(ids(c.search("  hUND", label, title)), ElementsAre("dog"));
    EXPECT_THAT(ids(c.search("burg", label, title)), ElementsAre("big"));
    EXPECT_THAT(ids(c.search("good d", label, title)), ElementsAre("dog"));
    // Tags are compared as stored: the label of "Castle" is lowered, so it still matches.
    EXPECT_THAT(ids(c.search("castle", label, title)), ElementsAre("big"));
    // No picture here has a stored "easy" tag; "cat2" matches through its size of 20.
    EXPECT_THAT(ids(c.search("Easy", label, title)), ElementsAre("cat2"));
    EXPECT_THAT(ids(c.search("#hard", label, title)), ElementsAre("big"));
    // A query with nothing left after trimming finds nothing, rather than everything. The
    // ideographic space U+3000 counts as white space, and a lone # is empty too.
    EXPECT_THAT(c.search("", label, title), IsEmpty());
    EXPECT_THAT(c.search(" \t\u3000", label, title), IsEmpty());
    EXPECT_THAT(c.search("#", label, title), IsEmpty());
}

TEST(CatalogueTest, TheDifficultyWordsOfTheLanguageInForceSelectThatDifficulty)
{
    // "e2" is the only picture that carries a raw "easy" tag; "e1" is just as easy by its size.
    const Catalogue c = catalogue({"b1"}, {{.id = "e1", .size = 16, .tags = {"cat"}},
                                           {.id = "e2", .size = 20, .tags = {"easy"}},
                                           {.id = "m", .size = 150, .tags = {"dog"}},
                                           {.id = "h", .size = 300, .tags = {"castle"}},
                                           {.id = "n", .size = 64, .tags = {"kite"}}});
    // The tag wording differs on purpose from the difficulty wording below ("einfach" against
    // "Leicht"), so each query shows which of the two callbacks it matched.
    const Catalogue::TagLabel tagLabel = [](std::string_view tag) {
        return tag == "easy" ? std::string("einfach") : tag == "hard" ? std::string("schwer") : std::string(tag);
    };
    const Catalogue::PictureTitle title = [](std::string_view, std::string_view t) { return std::string(t); };
    const Catalogue::DifficultyLabel shown = [](std::string_view difficulty) {
        return difficulty == "easy" ? std::string("Leicht") : difficulty == "medium" ? std::string("Mittel")
                                                                                    : std::string("Schwer");
    };
    struct Case
    {
        std::string_view query;
        std::vector<std::string> found;
    };
    // "leicht" equals the lowered difficulty label, so it selects by size and finds both "e1" and
    // "e2". "einfach", the label of the tag "easy", does the same. "einf" is only part of a word,
    // so it falls back to label search and finds just "e2", which stores the tag; "leich" is part
    // of no tag label or title and finds nothing.
    for (const Case &k : {Case{"leicht", {"e1", "e2"}}, Case{"#Schwer ", {"h"}}, Case{"MITTEL", {"m"}},
                          Case{"einfach", {"e1", "e2"}}, Case{"easy", {"e1", "e2"}}, Case{"#hard", {"h"}},
                          // Only the whole word selects: a part of one still searches labels as before.
                          Case{"einf", {"e2"}}, Case{"leich", {}}}) {
        EXPECT_EQ(ids(c.search(k.query, tagLabel, title, shown)), k.found) << k.query;
    }
    // Without the tile labels (and in English, where they are the tags themselves) nothing changes.
    EXPECT_EQ(ids(c.search("leicht", tagLabel, title)), std::vector<std::string>{});
    const Catalogue::TagLabel english = [](std::string_view tag) { return std::string(tag); };
    // Capitalises the first letter by ASCII arithmetic, "easy" to "Easy", which needs a non-empty
    // word starting with a lower case a to z.
    const Catalogue::DifficultyLabel englishShown = [](std::string_view difficulty) {
        std::string label(difficulty);
        label[0] = static_cast<char>(label[0] - 'a' + 'A');
        return label;
    };
    // Compares the two calls with each other instead of with fixed lists, over whole difficulty
    // words in mixed case, a part of one and an ordinary tag.
    for (std::string_view query : {"Easy", "medium", "#HARD", "eas", "kite"})
        EXPECT_EQ(ids(c.search(query, english, title, englishShown)), ids(c.search(query, english, title))) << query;
}

TEST(CatalogueTest, SearchLowersNonAsciiText)
{
    const Catalogue c = catalogue({"b1"}, {{.id = "a", .title = "ÉCOLE"}, {.id = "b", .title = "Straße"}});
    const Catalogue::TagLabel label = [](std::string_view tag) { return std::string(tag); };
    const Catalogue::PictureTitle title = [](std::string_view, std::string_view t) { return std::string(t); };
    // The stored É has to be lowered to é, which a lowering limited to ASCII would leave
    // unchanged.
    EXPECT_THAT(ids(c.search("école", label, title)), ElementsAre("a"));
    EXPECT_THAT(ids(c.search("STRASSE", label, title)), IsEmpty()); // lower case, not case folding
    // The capital ẞ lowers to ß, so this query becomes "straße" and equals the lowered title,
    // while "STRASSE" becomes "strasse" and does not.
    EXPECT_THAT(ids(c.search("STRAẞE", label, title)), ElementsAre("b"));
}

TEST(CatalogueTest, TrendingTagsCountEachPictureOnceWithTiesInTextOrder)
{
    // The repeated "zebra" on picture 1 guards the counting: counted twice it would reach 3 and
    // move ahead of "ant", while counted once both have 2 and text order puts "ant" first. "bee"
    // and "easy" tie at 1 in the same way.
    const Catalogue c = catalogue({"b1"}, {{.id = "1", .size = 10, .tags = {"zebra", "ant", "zebra", "easy"}},
                                           {.id = "2", .size = 64, .tags = {"ant", "zebra", "hard"}},
                                           {.id = "3", .size = 200, .tags = {"moon"}},
                                           {.id = "4", .replaces = "3", .size = 64, .tags = {"bee"}}});
    // ant and zebra: 2 each; "easy" comes from picture 1's size, not its tag; "hard" on a 64
    // picture is dropped; moon's picture is replaced.
    EXPECT_THAT(c.trendingTags(), ElementsAre("ant", "zebra", "bee", "easy"));
}

TEST(TextOrderTest, ComparesUtf16CodeUnits)
{
    // U+1F600 is a surrogate pair (0xD83D ...) and sorts before U+FF21, unlike in code point order.
    EXPECT_LT(compareUtf16("\U0001F600", "\uFF21"), 0);
    // Case is not ignored: B is 0x42 and a is 0x61.
    EXPECT_LT(compareUtf16("B", "a"), 0);
    // When one text is the start of the other, the shorter sorts first.
    EXPECT_LT(compareUtf16("ab", "abc"), 0);
    EXPECT_EQ(compareUtf16("same", "same"), 0);
    // One unit for the letter and two for the surrogate pair.
    EXPECT_EQ(utf16Length("a\U0001F600"), 3u);
    // The no-break space U+00A0 and the em space U+2003 are trimmed at the ends like the ordinary
    // ones; the space between the words stays.
    EXPECT_EQ(trimWhiteSpace("\u00a0 x y\u2003\n"), "x y");
}

TEST(CatalogueTest, FromJsonRequiresEveryKeyWithItsType)
{
    // A complete record with replacesId left out, since that key is optional. The loops below
    // break copies of it, one key at a time.
    const nlohmann::ordered_json good = nlohmann::ordered_json::parse(R"({"id":"p","title":"T","category":"cute",
        "tags":["a"],"width":4,"height":5,"colours":2,"cells":20,"frames":1,"fps":0,"animated":false,"par":30})");
    const PictureMeta meta = PictureMeta::fromJson("b9", good);
    // The batch id comes from the argument; the JSON has no such key.
    EXPECT_EQ(meta.batchId, "b9");
    EXPECT_EQ(meta.height, 5);
    EXPECT_FALSE(meta.replacesId);

    auto withNull = good;
    // An explicit null reads the same as a missing key.
    withNull["replacesId"] = nullptr;
    EXPECT_FALSE(PictureMeta::fromJson("b", withNull).replacesId);

    // Types are strict: 4.0 is refused although it is a whole number, and 0 does not pass for
    // false. 4294967296 is 2^32, which cut down to 32 bits would silently become 0. An array must
    // also hold the right element type, and the optional replacesId is still refused when present
    // as a number.
    const std::vector<std::pair<std::string, nlohmann::ordered_json>> broken = {
        {"width", 4.0}, {"width", "4"}, {"width", 4294967296LL}, {"animated", 0}, {"tags", "a"},
        {"tags", nlohmann::ordered_json::array({1})}, {"title", nullptr}, {"replacesId", 5}};
    for (const auto &[key, value] : broken) {
        auto changed = good;
        changed[key] = value;
        EXPECT_THROW(PictureMeta::fromJson("b", changed), FormatError) << key << " = " << value.dump();
    }
    // Walks the keys of the sample itself, so a newly required key is covered once it is added
    // there. The erase works on a copy, which leaves the object being iterated intact.
    for (const auto &[key, value] : good.items()) {
        auto missing = good;
        missing.erase(key);
        EXPECT_THROW(PictureMeta::fromJson("b", missing), FormatError) << "without " << key;
    }
}

} // namespace
} // namespace cellora
