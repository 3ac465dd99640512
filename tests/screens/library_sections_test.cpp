// What the library shows below its header: the resume banner, the rows, the search lines, and
// the small decisions of the header (trending tags, columns, the floating language button).
#include "screens/library_sections.h"

#include "l10n/localization.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace cellora {
namespace {

using Kind = LibrarySection::Kind;
using ::testing::ElementsAre;

// Describes a picture by the few properties the sections depend on. The defaults let a test name
// only what it is about.
struct Spec
{
    std::string id;
    std::string batch = "b1";
    std::string category = "cute";
    std::vector<std::string> tags = {};
    bool animated = false;
    std::optional<std::string> replaces = std::nullopt;
};

Catalogue catalogue(std::vector<std::string> batches, const std::vector<Spec> &specs)
{
    std::vector<PictureMeta> pictures;
    for (const Spec &s : specs) {
        PictureMeta meta;
        meta.id = s.id;
        meta.batchId = s.batch;
        // The title holds none of the search words used below, so a hit there has to come from the
        // tags.
        meta.title = "Title " + s.id;
        meta.category = s.category;
        meta.tags = s.tags;
        // The size and the cell count must agree: 16 x 16 = 256.
        meta.width = meta.height = 16;
        meta.colours = 3;
        meta.cells = 256;
        meta.animated = s.animated;
        meta.frames = s.animated ? 2 : 1;
        meta.par = 60;
        meta.replacesId = s.replaces;
        pictures.push_back(meta);
    }
    // The order of the batches matters: the "new" row takes its pictures from the batch listed
    // first.
    return Catalogue(std::move(batches), std::move(pictures));
}

// A run with its first `done` cells painted, so that cellsDone agrees with the painted flags.
// `done` must not exceed `count`, or fill_n would write past the end.
ProgressEntry record(std::string id, std::int64_t done, std::int64_t count)
{
    PictureProgress progress;
    progress.cellsDone = done;
    progress.cellCount = count;
    progress.painted.assign(static_cast<std::size_t>(count), 0);
    std::fill_n(progress.painted.begin(), done, 1);
    progress.wrong.assign(static_cast<std::size_t>(count), 255);
    return {std::move(id), progress};
}

ProgressState progressWith(std::vector<ProgressEntry> entries, std::optional<std::string> lastPlayed = {})
{
    ProgressState state;
    state.byId = std::move(entries);
    state.lastPlayedId = std::move(lastPlayed);
    return state;
}

// These hand back the tag and the title unchanged, which keeps the expectations independent of the
// translations.
const Catalogue::TagLabel plainTag = [](std::string_view tag) { return std::string(tag); };
const Catalogue::PictureTitle plainTitle = [](std::string_view, std::string_view title) { return std::string(title); };

// The empty query is what selects browsing instead of searching.
std::vector<LibrarySection> browse(const Catalogue &c, const ProgressState &progress = {})
{
    return librarySections(c, progress, "", 2, plainTag, plainTitle);
}

// Fixed rows carry a title key and no category; category rows carry a category and no title key.
LibrarySection row(std::string titleKey, std::string category, std::vector<std::string> ids)
{
    return {Kind::Row, std::move(titleKey), std::move(category), std::move(ids)};
}

TEST(LibrarySections, BrowsingShowsResumeNewAnimatedThenOneRowPerCategory)
{
    const Catalogue c = catalogue({"b2", "b1"}, {{"a", "b1", "games"},
                                                 {"b", "b1", "cute", {}, true},
                                                 {"c", "b2", "zoo"},
                                                 {"d", "b2", "cute"}});
    const ProgressState progress = progressWith({record("a", 5, 256)});
    // Batch "b2" is listed first, so "new" holds c and d. The categories come out as cute, games,
    // zoo although "games" is first in the catalogue, while the pictures within a row keep
    // catalogue order. One picture may stand in several sections: b is both in the animated row
    // and in "cute".
    EXPECT_THAT(browse(c, progress),
                ElementsAre(LibrarySection{Kind::Resume, {}, {}, {"a"}}, row("library_screen.new", {}, {"c", "d"}),
                            row("library_screen.animated", {}, {"b"}), row({}, "cute", {"b", "d"}),
                            row({}, "games", {"a"}), row({}, "zoo", {"c"})));
}

TEST(LibrarySections, RowsWithoutPicturesAreLeftOut)
{
    // Nothing is animated, and the only "games" picture was replaced by a "cute" one.
    const Catalogue c = catalogue({"b2", "b1"}, {{"a", "b1", "games"}, {"b", "b2", "cute", {}, false, "a"}});
    // There is no progress either, so the list starts without a resume banner.
    EXPECT_THAT(browse(c), ElementsAre(row("library_screen.new", {}, {"b"}), row({}, "cute", {"b"})));
}

TEST(LibrarySections, ResumeBannerNeedsARunInProgressWhosePictureTheCatalogueKnows)
{
    const Catalogue c = catalogue({"b1"}, {{"a"}, {"b"}});
    // 37 of 120 cells: the percent pattern rounds to 31%.
    const auto choice = resumeChoice(c, progressWith({record("a", 37, 120)}));
    // ASSERT, because the next lines dereference the optional.
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->id, "a");
    EXPECT_EQ(GameLocalizations().percent(choice->fraction), "31%");

    // Each of these breaks one condition: the picture must be in the catalogue, and the cells done
    // must be above zero and below the total.
    EXPECT_FALSE(resumeChoice(c, progressWith({record("gone", 37, 120)}))) << "picture left the catalogue";
    EXPECT_FALSE(resumeChoice(c, progressWith({record("a", 120, 120)}))) << "complete";
    EXPECT_FALSE(resumeChoice(c, progressWith({record("a", 0, 120)}))) << "not started";

    // The last played run wins over a later one.
    const auto last = resumeChoice(c, progressWith({record("a", 3, 120), record("b", 4, 120)}, "a"));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->id, "a");
}

TEST(LibrarySections, SearchResultsComeInLinesOfTheColumnsAndNothingFoundSaysSo)
{
    const Catalogue c = catalogue({"b1"}, {{"a", "b1", "cute", {"cat"}},
                                           {"b", "b1", "cute", {"cat"}},
                                           {"c", "b1", "cute", {"dog"}},
                                           {"d", "b1", "cute", {"cat"}},
                                           {"e", "b1", "cute", {"cat"}},
                                           {"f", "b1", "cute", {"cat"}}});
    const auto results = [&](std::string_view query, int columns) {
        return librarySections(c, ProgressState{}, query, columns, plainTag, plainTitle);
    };
    // Five pictures match, since c is tagged "dog". Two columns split them into lines of 2, 2 and
    // 1, four columns into 4 and 1; the last line is not padded.
    EXPECT_THAT(results("cat", 2), ElementsAre(LibrarySection{Kind::Results, {}, {}, {"a", "b"}},
                                               LibrarySection{Kind::Results, {}, {}, {"d", "e"}},
                                               LibrarySection{Kind::Results, {}, {}, {"f"}}));
    EXPECT_THAT(results("cat", 4), ElementsAre(LibrarySection{Kind::Results, {}, {}, {"a", "b", "d", "e"}},
                                               LibrarySection{Kind::Results, {}, {}, {"f"}}));
    // An empty result is one section without ids rather than an empty list, so the screen has an
    // item to show the message in.
    EXPECT_THAT(results("xyz", 4), ElementsAre(LibrarySection{Kind::NoResults, {}, {}, {}}));
    // A query of white space searches nothing, which is not browsing either.
    EXPECT_THAT(results("  ", 4), ElementsAre(LibrarySection{Kind::NoResults, {}, {}, {}}));
}

TEST(LibrarySections, SearchMatchesTheLabelsOfTheLanguageInForce)
{
    const Catalogue c = catalogue({"b1"}, {{"a", "b1", "cute", {"cat"}}, {"b", "b1", "cute", {"dog"}}});
    // The tag "cat" does not contain "katz", so a match can only come from the label "Katze". It
    // also shows that part of a word is enough and that case is ignored.
    const Catalogue::TagLabel german = [](std::string_view tag) {
        return tag == "cat" ? std::string("Katze") : std::string(tag);
    };
    EXPECT_THAT(librarySections(c, ProgressState{}, "katz", 2, german, plainTitle),
                ElementsAre(LibrarySection{Kind::Results, {}, {}, {"a"}}));
}

TEST(LibrarySections, ResultGridHasFourColumnsFromAWidthOf600)
{
    EXPECT_EQ(libraryResultColumns(599), 2);
    // The width may be fractional and is not rounded up to the limit.
    EXPECT_EQ(libraryResultColumns(599.5), 2);
    EXPECT_EQ(libraryResultColumns(600), 4);
    EXPECT_EQ(libraryResultColumns(1200), 4);
}

TEST(LibrarySections, TrendingTagSelectionAndTaps)
{
    struct Case
    {
        const char *field;
        bool selected;
        const char *tapQuery;
    };
    // The field counts as selected when it equals the tag after one '#' is dropped, wherever that
    // stands: "cu#te" matches, but "##cute" still has a '#' left. Spaces and case count. Tapping a
    // selected tag empties the field; otherwise "#cute" replaces the whole text.
    const Case cases[] = {
        {"#cute", true, ""},     {"cute", true, ""},       {"", false, "#cute"},
        {"#cute ", false, "#cute"}, {"##cute", false, "#cute"}, {"cu#te", true, ""},
        {"#Cute", false, "#cute"},
    };
    for (const Case &c : cases) {
        // Names the field text in a failure, as all cases share the same two expectations.
        SCOPED_TRACE(c.field);
        EXPECT_EQ(trendingTagSelected(c.field, "cute"), c.selected);
        EXPECT_EQ(trendingTagTapQuery(c.field, "cute"), c.tapQuery);
    }
}

TEST(LibrarySections, LanguageButtonPinsOncePastTheInsetPlus14WithOneScrollPosition)
{
    // The limit is 24 + 14 = 38 and is itself not enough; the offset has to be greater.
    EXPECT_FALSE(languageButtonPinned(1, 38, 24));
    EXPECT_TRUE(languageButtonPinned(1, 38.5, 24));
    EXPECT_FALSE(languageButtonPinned(0, 500, 24)) << "no list attached";
    EXPECT_FALSE(languageButtonPinned(2, 500, 24)) << "more than one scroll position";
}

} // namespace
} // namespace cellora
