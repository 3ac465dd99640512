/*
 * Checks the rules that a text catalogue must meet, for the built-in English one, its United
 * States variant and the JSON translations among the assets. The first tests pin the content and
 * key names of English. Edited copies of it then go through validCatalog, the same check that real
 * translation files meet further down. The last test searches the sources for keys and looks them
 * up in English. File contents come through readFile from below CELLORA_SOURCE_DIR, so the source
 * tree must be on disk when the tests run.
 */
#include "l10n/catalog.h"
#include "l10n/locale.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

using namespace cellora;
using nlohmann::json;

namespace {

// Binary mode hands the bytes over unchanged, so a byte order mark or a carriage return still
// reaches the decoder. A file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string area(const std::string &key)
{
    // "common.retry" gives "common". Without a dot, find returns npos and the whole key comes
    // back.
    return key.substr(0, key.find('.'));
}

// Turns a text into the last part of its key: ASCII letters in lower case and digits stay, and a
// run of anything else becomes one underscore. The bytes of a non-ASCII character such as "·" fall
// outside both ranges, so they count as part of the gap.
std::string slug(const std::string &english)
{
    std::string result;
    bool gap = false;
    for (char c : english) {
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
            // The underscore is written only once another kept character follows, so none can
            // start or end the uncut slug. In "Resume your painting?" the question mark opens a
            // gap that is never written.
            if (gap && !result.empty())
                result += '_';
            gap = false;
            result += lower;
        } else {
            gap = true;
        }
    }
    // Long texts are cut to 76 characters, even in the middle of a word, so keys made from them
    // must be cut at the same place.
    return result.substr(0, 76);
}

TEST(CatalogTest, EnglishCatalogueHoldsEveryTextWithANote)
{
    const json &english = englishCatalog();
    // 388 texts, plus the storage gate's grown-ups hold, in-use notice and its close button,
    // and the desktop's words after a save (with the folder) and a share (to the clipboard).
    ASSERT_EQ(english.size(), 393u);
    std::map<std::string, int> perArea;
    for (const auto &[key, entry] : english.items()) {
        SCOPED_TRACE(key);
        ++perArea[area(key)];
        ASSERT_TRUE(entry.is_object());
        // contains has to come first: indexing a const JSON object with a key it lacks is
        // undefined in nlohmann::json.
        ASSERT_TRUE(entry.contains("description") && entry["description"].is_string());
        EXPECT_FALSE(entry["description"].get<std::string>().empty());
        const json &text = entry["text"];
        if (text.is_object()) {
            // The size and the two names together rule out a third category as well as a missing
            // one.
            EXPECT_EQ(text.size(), 2u);
            EXPECT_TRUE(text.contains("one") && text.contains("other"));
        } else {
            ASSERT_TRUE(text.is_string());
        }
        // The English catalogue passes its own check in every language with two forms.
    }
    // These four areas hold 131 + 142 + 3 + 1 = 277 of the 393 entries, which leaves 116 interface
    // texts. An area that is absent from the map reads as 0 and so fails the comparison.
    EXPECT_EQ(perArea["tag"], 131);
    EXPECT_EQ(perArea["picture"], 142);
    EXPECT_EQ(perArea["difficulty"], 3);
    EXPECT_EQ(perArea["brand"], 1);
    EXPECT_EQ(english["tag.cute"]["text"], "cute");
    EXPECT_EQ(english["picture.cat-02"]["text"], "Sleepy Cat");
    EXPECT_EQ(english["picture.p20261023-064-e32-v1"]["text"], "Turtle flower");
    EXPECT_EQ(english["picture.p20261023-002"]["description"],
              "Built-in picture title; keep stable picture ID unchanged.");
    EXPECT_EQ(english["common.colours"]["text"]["other"], "{count} colours");
    for (const auto &[key, entry] : english.items()) {
        if (area(key) == "tag") {
            // Skips the four characters of "tag.", so "tag.cute" must have the text "cute".
            EXPECT_EQ(entry["text"], key.substr(4)) << key;
            EXPECT_EQ(entry["description"],
                      "Category/tag display; raw metadata and search IDs remain unchanged.");
        }
    }
    EXPECT_TRUE(validCatalog(english, "de"));
}

TEST(CatalogTest, UnitedStatesVariantChangesFourSpellings)
{
    const json &english = englishCatalog();
    const json &us = englishUsCatalog();
    // The loop below walks the English keys only, so a key found only in the variant would show up
    // here and nowhere else.
    ASSERT_EQ(us.size(), english.size());
    std::set<std::string> changed;
    for (const auto &[key, entry] : english.items()) {
        // Whole entries are compared, so a changed description would put the key in the set just
        // as a changed text does.
        if (us[key] != entry)
            changed.insert(key);
    }
    EXPECT_EQ(changed,
              (std::set<std::string> {
                  "create_screen.pick_a_photo_choose_how_many_colours_and_paint_it_by_number",
                  "picture_print.choose_a_page_to_colour_or_your_finished_picture",
                  "common.palette_a11y",
                  "common.colours",
              }));
    EXPECT_EQ(us["common.colours"]["text"]["one"], "{count} color");
    EXPECT_EQ(us["common.palette_a11y"]["text"], "Color {number}");
    EXPECT_EQ(us["common.palette_a11y"]["description"], english["common.palette_a11y"]["description"]);
}

TEST(CatalogTest, ScreenKeysAreTheSlugOfTheirEnglishText)
{
    // Shared texts named by their role rather than by their words.
    const std::set<std::string> roleKeys = {
        "common.system",          "common.painted_today", "common.resume",      "common.no_results",
        "common.picture_details", "common.daily_details", "common.best_result", "common.palette_a11y",
        "common.retry_picture",   "common.picture_a11y",  "common.stars_a11y",  "common.colours",
        "common.search_clear",    "common.tile_details",  "common.tool_a11y",   "settings.privacy_summary",
    };
    // Keys in these areas do not follow the slug rule: "picture.cat-02", for example, has the text
    // "Sleepy Cat".
    const std::set<std::string> dataAreas = {"tag", "picture", "difficulty", "brand"};
    int checked = 0;
    for (const auto &[key, entry] : englishCatalog().items()) {
        if (dataAreas.count(area(key)) || roleKeys.count(key))
            continue;
        // Reading a plural object as a string would throw. A new interface text with plural forms
        // therefore needs a place in roleKeys, as common.colours has.
        ASSERT_TRUE(entry["text"].is_string()) << key;
        EXPECT_EQ(key, area(key) + "." + slug(entry["text"].get<std::string>()));
        ++checked;
    }
    EXPECT_EQ(slug("Resume your painting?"), "resume_your_painting");
    // Guards against a loop that skips nearly everything and still passes. Of the 116 interface
    // texts at most 16 are role keys, so at least 100 should be checked.
    EXPECT_GT(checked, 90);
}

TEST(CatalogTest, PlaceholdersAreNamesInBraces)
{
    EXPECT_EQ(placeholders("{title} · {percent} done"), (std::set<std::string> {"title", "percent"}));
    EXPECT_EQ(placeholders("{a_1}{B2} {count}×"), (std::set<std::string> {"a_1", "B2", "count"}));
    // A name starts with a letter and holds no spaces, so "1x", "_a", " a", "a b" and the empty
    // braces do not count. In "{{x}}" the inner pair is a placeholder, while the unclosed "{x" is
    // not.
    EXPECT_EQ(placeholders("{1x} {_a} { a} {a b} {} {{x}} {x"), (std::set<std::string> {"x"}));
}

TEST(CatalogTest, DecodeAcceptsOnlyAJsonObject)
{
    EXPECT_TRUE(decodeCatalog(R"({"a": {"text": "b"}})"));
    // A leading UTF-8 byte order mark is skipped. The empty object is accepted here because
    // decoding judges only the syntax and the outer type; validCatalog is what turns it down.
    EXPECT_TRUE(decodeCatalog("\xEF\xBB\xBF{}"));
    // Some of these are sound JSON of the wrong type, others are broken syntax, such as the
    // trailing comma or two documents in a row. In the last one, byte C3 announces a two-byte
    // UTF-8 character but 28 cannot continue it.
    for (const char *bad :
         {"", "[]", "null", "\"x\"", "{", "{\"a\": 1,}", "{} {}", "{\"a\": \"\xC3\x28\"}"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(decodeCatalog(bad));
    }
}

// A candidate built from the English catalogue, changed by one edit.
struct Edit
{
    const char *name;
    // The language whose plural rules the candidate is checked against.
    const char *tag;
    // Works in place on a private copy of the English catalogue.
    std::function<void(json &)> apply;
    bool valid;
};

// Replaces the forms of each plural entry with exactly the given categories and leaves plain texts
// alone. Each form keeps {count}, so the choice of categories alone decides whether the result is
// valid.
void setPlural(json &catalog, std::initializer_list<const char *> categories)
{
    for (auto &[key, entry] : catalog.items()) {
        if (!entry["text"].is_object())
            continue;
        json forms = json::object();
        for (const char *category : categories)
            forms[category] = "{count} x";
        entry["text"] = forms;
    }
}

TEST(CatalogTest, ValidCatalogRejectsEveryBrokenRule)
{
    const std::string kResume = "common.resume";
    const std::string kColours = "common.colours";
    // The rows with an empty edit test the language alone: the same English forms pass for "de"
    // but fail for "ru", "iw" (the older code for Hebrew) and "pt-BR", which ask for more
    // categories.
    const Edit edits[] = {
        {"unchanged", "de", [](json &) {}, true},
        {"one key missing", "de", [&](json &c) { c.erase(kResume); }, false},
        {"one key added", "de",
         [](json &c) {
             c["common.extra"] = {{"text", "Extra"}};
         },
         false},
        {"key swapped for another", "de",
         [&](json &c) {
             // One key out and one in keeps the number of keys equal, and the new text has the
             // same placeholders as the old one. Only a comparison of the key names can notice the
             // swap.
             c.erase(kResume);
             c["common.extra"] = {{"text", "{title} {percent}"}};
         },
         false},
        {"placeholder renamed", "de", [&](json &c) { c[kResume]["text"] = "{titel} · {percent} fertig"; },
         false},
        {"placeholder dropped", "de", [&](json &c) { c[kResume]["text"] = "{title} fertig"; }, false},
        {"placeholder added", "de", [](json &c) { c["common.retry"]["text"] = "Nochmal {count}"; }, false},
        {"placeholders reordered", "de", [&](json &c) { c[kResume]["text"] = "{percent} von {title}"; },
         true},
        {"blank form", "de", [](json &c) { c["common.retry"]["text"] = "   "; }, false},
        {"empty form", "de", [](json &c) { c["common.retry"]["text"] = ""; }, false},
        {"no-break spaces only", "de", [](json &c) { c["common.retry"]["text"] = "\u00A0\u3000"; }, false},
        {"blank plural form", "de", [&](json &c) { c[kColours]["text"]["one"] = " \t"; }, false},
        {"plural form without count", "de", [&](json &c) { c[kColours]["text"]["one"] = "eine Farbe"; },
         false},
        {"dual member", "de", [&](json &c) { c[kColours]["text"]["dual"] = "{count} Farben"; }, false},
        {"extra valid category", "de", [&](json &c) { c[kColours]["text"]["few"] = "{count} Farben"; }, true},
        {"plural made plain", "de", [&](json &c) { c[kColours]["text"] = "{count} Farben"; }, false},
        {"plain made plural", "de",
         [](json &c) {
             // The two forms would suit German, but the English entry is plain, and a translation
             // must have the same kind of text as English.
             c["common.retry"]["text"] = {{"one", "Nochmal"}, {"other", "Nochmal"}};
         },
         false},
        {"form not a string", "de", [&](json &c) { c[kColours]["text"]["other"] = 3; }, false},
        {"text missing", "de", [](json &c) { c["common.retry"].erase("text"); }, false},
        {"text a number", "de", [](json &c) { c["common.retry"]["text"] = 5; }, false},
        {"entry a string", "de", [](json &c) { c["common.retry"] = "Nochmal"; }, false},
        {"description missing", "de", [](json &c) { c["common.retry"].erase("description"); }, true},
        {"other members ignored", "de", [](json &c) { c["common.retry"]["note"] = 1; }, true},
        {"russian one and other only", "ru", [](json &) {}, false},
        {"russian four forms", "ru",
         [](json &c) {
             setPlural(c, {"one", "few", "many", "other"});
         },
         true},
        {"ukrainian without many", "uk_UA",
         [](json &c) {
             // The tag is written with an underscore and a region, and the Ukrainian rules must
             // still be found for it.
             setPlural(c, {"one", "few", "other"});
         },
         false},
        {"arabic five forms", "ar",
         [](json &c) {
             setPlural(c, {"zero", "one", "two", "few", "other"});
         },
         false},
        {"arabic six forms", "ar",
         [](json &c) {
             setPlural(c, {"zero", "one", "two", "few", "many", "other"});
         },
         true},
        {"japanese other only", "ja", [](json &c) { setPlural(c, {"other"}); }, true},
        {"japanese plural made plain", "ja", [&](json &c) { c[kColours]["text"] = "{count}色"; }, false},
        {"japanese without other", "ja", [](json &c) { setPlural(c, {"one"}); }, false},
        {"serbian latin three forms", "sr-Latn",
         [](json &c) {
             // The script part of the tag does not change the plural rules; one, few and other are
             // enough.
             setPlural(c, {"one", "few", "other"});
         },
         true},
        {"hebrew needs two", "iw", [](json &) {}, false},
        {"portuguese needs many", "pt-BR", [](json &) {}, false},
    };
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.name);
        // A fresh copy for each row keeps one edit from showing up in the next.
        json candidate = englishCatalog();
        edit.apply(candidate);
        EXPECT_EQ(validCatalog(candidate, edit.tag), edit.valid);
    }
    // A value that is not an object and an object without keys must both give false, not an
    // exception.
    EXPECT_FALSE(validCatalog(json::array(), "de"));
    EXPECT_FALSE(validCatalog(json::object(), "de"));
}

TEST(CatalogTest, RequiredPluralCategoriesFollowTheLanguage)
{
    // Arabic has the longest list, all six categories. The lines below compare vectors, so the
    // order is fixed too. A language without rules of its own, here "xx", gets the same pair as
    // German.
    EXPECT_EQ(pluralCategories("ar").size(), 6u);
    EXPECT_EQ(pluralCategories("ru"), (std::vector<std::string> {"one", "few", "many", "other"}));
    EXPECT_EQ(pluralCategories("ja"), (std::vector<std::string> {"other"}));
    EXPECT_EQ(pluralCategories("de"), (std::vector<std::string> {"one", "other"}));
    EXPECT_EQ(pluralCategories("xx"), (std::vector<std::string> {"one", "other"}));
}

// A broken translation must fail the test run, not quietly show English to a child.
TEST(CatalogTest, EveryTranslationAmongTheAssetsIsValid)
{
    const std::filesystem::path folder = std::filesystem::path(CELLORA_SOURCE_DIR) / "assets" / "l10n";
    int files = 0;
    for (const auto &file : std::filesystem::directory_iterator(folder)) {
        // The file name is the language tag: "de.json" is checked against the rules for "de".
        const std::string tag = file.path().stem().string();
        SCOPED_TRACE(file.path().string());
        EXPECT_EQ(file.path().extension(), ".json");
        EXPECT_TRUE(tag == "en" || isSupportedLanguageTag(tag));
        const std::optional<json> catalog = decodeCatalog(readFile(file.path()));
        // The catalogue is dereferenced on the next line, so a file that does not decode ends the
        // test here. One that decodes but is invalid is only recorded, and the loop goes on.
        ASSERT_TRUE(catalog);
        EXPECT_TRUE(validCatalog(*catalog, tag));
        ++files;
    }
    EXPECT_GE(files, 2); // en and de at least
}

// Every interface-text key written into the game's sources must exist, or the player would see
// the raw key.
TEST(CatalogTest, EveryKeyTheSourcesUseExists)
{
    // Group 1 is the whole key and group 3 the part after the area. The key must fill the literal
    // from quote to quote, so one joined together from pieces at run time is not found. A new area
    // has to be added to this list before its keys are checked.
    const std::regex literal(
        R"re(["'](((?:library_screen|paint_screen|daily_screen|gallery_screen|complete_screen|create_screen|main|shell|picture_print|picture_export|picture_tile|settings|common|difficulty|brand|tag|picture)\.)([A-Za-z0-9_\-]+))["'])re");
    // File names look the same ("settings.json").
    const std::set<std::string> fileExtensions
        = {"json", "qml", "png", "pix", "cpp", "h", "tmp", "bak", "txt", "js"};
    const std::filesystem::path src = std::filesystem::path(CELLORA_SOURCE_DIR) / "src";
    int found = 0;
    for (const auto &file : std::filesystem::recursive_directory_iterator(src)) {
        const std::string extension = file.path().extension().string();
        if (extension != ".qml" && extension != ".cpp" && extension != ".h")
            continue;
        // The match iterator points into this string, so it must be a named variable that outlives
        // the loop below.
        const std::string source = readFile(file.path());
        for (auto match = std::sregex_iterator(source.begin(), source.end(), literal);
             match != std::sregex_iterator(); ++match) {
            // "settings.json" matches with the area "settings" and "json" in group 3, and is
            // dropped here.
            if (fileExtensions.count((*match)[3].str()))
                continue;
            ++found;
            EXPECT_TRUE(englishCatalog().contains((*match)[1].str()))
                << (*match)[1].str() << " in " << file.path().string();
        }
    }
    // Puts the number of matched keys into the test's report.
    RecordProperty("keys_found", found);
}

} // namespace
