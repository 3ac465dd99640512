/*
 * Tests GameLocalizations, which turns a language tag and an optional catalogue into texts,
 * numbers, dates and a layout direction, and the functions that create it. With a null catalogue
 * the texts are English while digits, dates and direction still follow the tag, so many tests need
 * no file. A key that the catalogue lacks is looked up in English and then shown itself; a plural
 * form is picked by count, and inserted values are wrapped in direction isolates.
 * localizationsFromAsset is stricter: when a catalogue cannot be used, the whole result is
 * English, including tag and direction.
 */
#include "l10n/catalog.h"
#include "l10n/locale.h"
#include "l10n/localization.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

using namespace cellora;
using nlohmann::json;

namespace {

const std::string LRI = "\u2066";
// Opens an isolate that takes its direction from the first letter inside it, whereas LRI fixes
// left to right. PDI closes either one.
const std::string FSI = "\u2068";
const std::string PDI = "\u2069";

// The English catalogue with every plural form saying which category it is.
std::shared_ptr<const json> categoryNamingCatalog(std::initializer_list<const char *> categories)
{
    // A copy, so the shared English catalogue stays as it is. Plain texts in it are left unchanged
    // below.
    json catalog = englishCatalog();
    for (auto &[key, entry] : catalog.items()) {
        if (!entry["text"].is_object())
            continue;
        json forms = json::object();
        // Makes forms such as "few {count}", so a test can read from the result which category was
        // picked.
        for (const char *category : categories)
            forms[category] = std::string(category) + " {count}";
        entry["text"] = forms;
    }
    return std::make_shared<const json>(std::move(catalog));
}

TEST(LocalizationTest, PluralFormsFollowTheLanguage)
{
    const GameLocalizations english;
    // The value fills the placeholder and the last argument picks the form; neither replaces the
    // other when both are given.
    EXPECT_EQ(english.text("common.colours", {{"count", 2.0}}, 2), LRI + "2" + PDI + " colours");
    EXPECT_EQ(english.text("common.colours", {{"count", 1.0}}, 1), LRI + "1" + PDI + " colour");
    EXPECT_EQ(english.text("common.colours", {{"count", 0.0}}, 0), LRI + "0" + PDI + " colours");
    // Without an explicit count, values.count decides; without either, 0.
    EXPECT_EQ(english.text("common.stars_a11y", {{"count", 1.0}}), LRI + "1" + PDI + " star");
    // The count 1.5 picks "other" in English but fills nothing in: with no value of that name, the
    // placeholder stays visible.
    EXPECT_EQ(english.text("common.stars_a11y", {}, 1.5), "{count} stars");
    // A count given as text is no number: the "other" form, with the text inserted.
    EXPECT_EQ(english.text("common.stars_a11y", {{"count", std::string("1")}}), LRI + "1" + PDI + " stars");

    const GameLocalizations russian("ru", categoryNamingCatalog({"one", "few", "many", "other"}));
    // The last digits decide: 1 and 21 are "one" but 11 is "many", and 22 is "few" like 2. Zero is
    // "many", and a fraction takes "other".
    const std::pair<double, const char *> cases[] = {
        {1, "one"},   {2, "few"},  {3, "few"},  {4, "few"},  {5, "many"},
        {11, "many"}, {21, "one"}, {22, "few"}, {0, "many"}, {1.5, "other"},
    };
    for (const auto &[n, category] : cases) {
        SCOPED_TRACE(n);
        // No value is passed, so {count} remains and the text begins with the name of the
        // category.
        EXPECT_EQ(russian.text("common.colours", {}, n), std::string(category) + " {count}");
    }

    // A translation without the category ICU picks falls back to "other".
    const GameLocalizations arabic("ar", categoryNamingCatalog({"one", "other"}));
    // Two has a category of its own in Arabic, which this catalogue does not provide.
    EXPECT_EQ(arabic.text("common.colours", {}, 2), "other {count}");
}

TEST(LocalizationTest, InsertedValuesAreIsolatedOnce)
{
    const GameLocalizations english;
    // Values made of digits, signs and spaces get the left-to-right isolate; words, and also the
    // empty string, get the one that follows the content. Direction controls already in the value
    // are taken out first, so a stray override cannot spill over and a wrapped size is not wrapped
    // twice.
    const struct
    {
        const char *name;
        std::string query;
        std::string shown;
    } cases[] = {
        {"word", "cat", FSI + "cat" + PDI},
        {"time", "12:30", LRI + "12:30" + PDI},
        {"override removed", "ca\u202Et", FSI + "cat" + PDI},
        {"all controls removed", "\u061C\u200E\u200F\u202A\u202B\u202C\u202D1\u2066\u2067\u2068\u2069",
         LRI + "1" + PDI},
        {"arabic digits and percent", "\u0665\u0660\u066A", LRI + "\u0665\u0660\u066A" + PDI},
        {"signed with spaces", "+1 - 2,5", LRI + "+1 - 2,5" + PDI},
        {"already isolated size", LRI + "32 × 24" + PDI, LRI + "32 × 24" + PDI},
        {"hebrew", "\u05D7\u05EA\u05D5\u05DC", FSI + "\u05D7\u05EA\u05D5\u05DC" + PDI},
        {"empty", "", FSI + PDI},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The isolate sits inside the quotation marks, which belong to the sentence around it.
        EXPECT_EQ(english.text("common.no_results", {{"query", c.query}}),
                  "Nothing tagged “" + c.shown + "” yet");
    }
    // size and duration return text that is already isolated, and it still appears with one pair
    // only. 65000 ms are 65 seconds, shown as 01:05.
    EXPECT_EQ(english.text("common.daily_details",
                           {{"size", english.size(32, 24)},
                            {"colours", std::string("3 colours")},
                            {"time", english.duration(65000)}}),
              LRI + "32 × 24" + PDI + " · " + FSI + "3 colours" + PDI + " · par " + LRI + "01:05" + PDI);
    // A number given as a value is written in the language's format, here with a comma between the
    // thousands. The two values that were not passed stay as placeholders.
    EXPECT_EQ(english.text("common.best_result", {{"score", 12345.0}}),
              "Best {time} · best score " + LRI + "12,345" + PDI + " · finished {count}×");
}

TEST(LocalizationTest, MissingValuesKeysAndEntriesShowThemselves)
{
    const GameLocalizations english;
    EXPECT_EQ(english.text("common.resume", {{"title", std::string("Cat")}}),
              FSI + "Cat" + PDI + " · {percent} done");
    EXPECT_EQ(english.text("common.retry"), "Retry");
    // A value that the text has no placeholder for is ignored.
    EXPECT_EQ(english.text("common.retry", {{"unused", 1.0}}), "Retry");
    EXPECT_EQ(english.text("nowhere.at_all"), "nowhere.at_all");

    // A translation that lacks a key or holds a malformed entry (only possible for catalogues
    // that never went through validCatalog) falls back to English, then to the key.
    json partial = {
        {"common.retry", {{"text", "Nochmal"}}}, {"common.try_again", {{"text", 7}}}, {"common.language", 1}};
    const GameLocalizations german("de", std::make_shared<const json>(partial));
    EXPECT_EQ(german.text("common.retry"), "Nochmal");
    // The key is absent from the German catalogue, so the English text is used.
    EXPECT_EQ(german.text("common.system"), "System language");
    // Here the entry exists but its text is a number. Such an entry shows the key, not the English
    // text, as does the next one, which is no object at all.
    EXPECT_EQ(german.text("common.try_again"), "common.try_again");
    EXPECT_EQ(german.text("common.language"), "common.language");
    // Braces that are not placeholders are text.
    json braces = {{"common.retry", {{"text", "{ {1} {a b} {{x}} {x"}}}};
    const GameLocalizations odd("de", std::make_shared<const json>(braces));
    // Only the inner {x} is replaced, and its outer braces stay. The filled value is not needed
    // for the rest, which is copied as it stands.
    EXPECT_EQ(odd.text("common.retry", {{"x", std::string("y")}}),
              "{ {1} {a b} {" + FSI + "y" + PDI + "} {x");
}

TEST(LocalizationTest, DurationsAreMinutesAndSeconds)
{
    const GameLocalizations english;
    // Negative times count as zero, and part seconds are dropped, so 59999 ms is still 00:59.
    // Minutes never turn into hours: 3725000 ms are 3725 seconds, or 62 minutes and 5 seconds.
    // They have at least two digits and grow as needed.
    const std::pair<std::int64_t, const char *> cases[] = {
        {-5, "00:00"},     {0, "00:00"},       {999, "00:00"},      {59999, "00:59"},      {60000, "01:00"},
        {187000, "03:07"}, {3725000, "62:05"}, {6000000, "100:00"}, {60000000, "1000:00"},
    };
    for (const auto &[ms, shown] : cases) {
        SCOPED_TRACE(ms);
        EXPECT_EQ(english.duration(ms), LRI + shown + PDI);
    }
    const GameLocalizations arabic("ar", nullptr);
    // The digits are Arabic, but the isolate is still left to right, so the minutes stay in front
    // of the seconds.
    EXPECT_EQ(arabic.duration(3725000), LRI + "\u0666\u0662:\u0660\u0665" + PDI);
}

TEST(LocalizationTest, NumbersUseTheLanguagesDigits)
{
    // Separators and percent signs differ as well as digits. German puts a no-break space before
    // the sign, and Arabic adds an invisible direction mark after it. The unknown "xx" is
    // formatted like English.
    const struct
    {
        const char *tag;
        std::string number;
        std::string percent;
    } cases[] = {
        {"en", "1,234", "50%"},
        {"en-GB", "1,234", "50%"},
        {"de", "1.234", "50\u00A0%"},
        {"ar", "\u0661\u066C\u0662\u0663\u0664", "\u0665\u0660\u066A\u061C"},
        {"fa", "\u06F1\u066C\u06F2\u06F3\u06F4", "\u06F5\u06F0\u066A"},
        {"bn", "\u09E7,\u09E8\u09E9\u09EA", "\u09EB\u09E6%"},
        {"xx", "1,234", "50%"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        const GameLocalizations l10n(c.tag, nullptr);
        // number and percent return bare text, without isolates; those are added when a value is
        // inserted into a text.
        EXPECT_EQ(l10n.number(1234), c.number);
        EXPECT_EQ(l10n.percent(0.5), c.percent);
    }
    const GameLocalizations english;
    EXPECT_EQ(english.number(1234567.5), "1,234,567.5");
    // Percentages are rounded to whole numbers: 12.3 becomes 12.
    EXPECT_EQ(english.percent(0.123), "12%");
    EXPECT_EQ(english.size(32, 24), LRI + "32 × 24" + PDI);
    const GameLocalizations arabic("ar", nullptr);
    // English words around an Arabic digit: the null catalogue affects only the text.
    EXPECT_EQ(arabic.text("common.colours", {{"count", 3.0}}, 3), LRI + "\u0663" + PDI + " colours");
}

TEST(LocalizationTest, DatesUseTheLanguagesLongForm)
{
    using namespace std::chrono;
    // The name day already means the variable inside its own initializer, so the type needs its
    // full name there.
    const year_month_day day {year(2026), month(3), std::chrono::day(7)};
    EXPECT_EQ(GameLocalizations("en-GB", nullptr).date(day), "Saturday, 7 March 2026");
    EXPECT_EQ(GameLocalizations("en-US", nullptr).date(day), "Saturday, March 7, 2026");
    EXPECT_EQ(GameLocalizations("de", nullptr).date(day), "Samstag, 7. März 2026");
    EXPECT_EQ(GameLocalizations("ar", nullptr).date(day), "السبت، ٧ مارس ٢٠٢٦");
    // Thai counts the years of the Buddhist era: 2026 is 2569.
    EXPECT_EQ(GameLocalizations("th", nullptr).date(day), "วันเสาร์ที่ 7 มีนาคม 2569");
    // Every other language keeps the Gregorian year, in its own digits.
    for (const std::string &tag : supportedLanguageTags()) {
        if (tag == "th")
            continue;
        const GameLocalizations l10n(tag, nullptr);
        // Built digit by digit, because number(2026) would put a thousands separator into the
        // year.
        const std::string year = l10n.number(2) + l10n.number(0) + l10n.number(2) + l10n.number(6);
        EXPECT_NE(l10n.date(day).find(year), std::string::npos) << tag << ": " << l10n.date(day);
    }
    // The day before the Unix epoch, so the count of days is negative; weekday and year must still
    // be right.
    EXPECT_EQ(
        GameLocalizations("en", nullptr).date(year_month_day {year(1969), month(12), std::chrono::day(31)}),
        "Wednesday, December 31, 1969");
}

TEST(LocalizationTest, FormatLocalesFallBackToTheLanguageThenEnglish)
{
    // Format locales are written with underscores. An unknown region is dropped, so "de-XY"
    // becomes "de", and an unknown language ends at "en".
    const std::tuple<const char *, const char *> cases[] = {
        {"en", "en"},           {"en-GB", "en_GB"}, {"de", "de"}, {"pt-PT", "pt_PT"}, {"zh-Hant", "zh_Hant"},
        {"sr-Latn", "sr_Latn"}, {"nb", "nb"},       {"he", "he"}, {"de-XY", "de"},    {"xx", "en"},
    };
    for (const auto &[tag, locale] : cases) {
        SCOPED_TRACE(tag);
        const GameLocalizations l10n(tag, nullptr);
        EXPECT_EQ(l10n.formatLocale(), locale);
        EXPECT_EQ(l10n.dateLocale(), locale);
    }
}

TEST(LocalizationTest, RightToLeftLanguages)
{
    for (const std::string &tag : supportedLanguageTags()) {
        SCOPED_TRACE(tag);
        // Of the supported languages exactly these three run from right to left. Adding another
        // such language means extending this line.
        const bool rtl = tag == "ar" || tag == "he" || tag == "ur";
        EXPECT_EQ(GameLocalizations(tag, nullptr).rtl(), rtl);
    }
    // Direction depends on the language itself, not on whether it is among the supported ones.
    EXPECT_TRUE(GameLocalizations("fa", nullptr).rtl());
    EXPECT_FALSE(GameLocalizations().rtl());
}

// Uses catalogAssetPath, so the tests read the file that the loader's path names. A file that
// cannot be read gives an empty string.
std::string readAsset(const std::string &tag)
{
    std::ifstream in(std::filesystem::path(CELLORA_SOURCE_DIR) / catalogAssetPath(tag), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(LocalizationTest, TitlesAndTagsAreLookedUpOnlyForKnownOnes)
{
    const GameLocalizations english;
    // The title passed in is only a substitute for pictures whose ID the catalogue does not know,
    // as with "new-picture-99" below.
    EXPECT_EQ(english.picture("cat-02", "Cat"), "Sleepy Cat");
    EXPECT_EQ(english.picture("balloon-13-e32-v1", "Balloon"), "Hot Air Balloon");
    EXPECT_EQ(english.picture("new-picture-99", "Fresh Fish"), "Fresh Fish");
    EXPECT_EQ(english.tagLabel("cute"), "cute");
    EXPECT_EQ(english.tagLabel("brand-new-tag"), "brand-new-tag");

    const auto german = localizationsFromAsset("de", readAsset("de"));
    // A catalogue that could not be used would give English here and not an error, so the tag is
    // checked before the German texts are compared.
    ASSERT_EQ(german->languageTag(), "de");
    EXPECT_EQ(german->picture("cat-02", "Cat"), "Schlafende Katze");
    EXPECT_EQ(german->picture("new-picture-99", "Fresh Fish"), "Fresh Fish");
    EXPECT_EQ(german->tagLabel("cat"), "Katze");
    EXPECT_EQ(german->tagLabel("brand-new-tag"), "brand-new-tag");
    EXPECT_EQ(german->text("common.colours", {{"count", 1.0}}, 1), LRI + "1" + PDI + " Farbe");
    EXPECT_EQ(german->number(1234), "1.234");
}

TEST(LocalizationTest, LoaderServesEnglishAtOnceAndFallsBackSilently)
{
    const auto british = builtInLocalizations("en-GB");
    ASSERT_TRUE(british);
    EXPECT_EQ(british->languageTag(), "en-GB");
    EXPECT_EQ(british->text("common.palette_a11y", {{"number", 3.0}}), "Colour " + LRI + "3" + PDI);
    const auto american = builtInLocalizations("en-US");
    ASSERT_TRUE(american);
    EXPECT_EQ(american->text("common.palette_a11y", {{"number", 3.0}}), "Color " + LRI + "3" + PDI);
    EXPECT_EQ(american->text("common.colours", {}, 2), "{count} colors");
    EXPECT_EQ(builtInLocalizations("en")->languageTag(), "en");
    // For a language that has to be loaded the result is a null pointer, which is why the pointers
    // above are checked before use.
    EXPECT_FALSE(builtInLocalizations("de"));
    EXPECT_EQ(catalogAssetPath("pt-BR"), "assets/l10n/pt-BR.json");

    const std::string german = readAsset("de");
    ASSERT_FALSE(german.empty());
    const struct
    {
        const char *name;
        // No value means that there was no asset to read, which is a different case from an asset
        // with no bytes.
        std::optional<std::string> bytes;
    } failures[] = {
        {"missing asset", std::nullopt},
        {"empty file", std::string()},
        {"truncated", german.substr(0, german.size() / 2)},
        {"not an object", "[" + german + "]"},
        {"invalid for the language", german},
    };
    for (const auto &failure : failures) {
        SCOPED_TRACE(failure.name);
        // The German file is valid German but lacks the Russian plural forms.
        const std::string tag = std::string(failure.name) == "invalid for the language" ? "ru" : "de";
        // The result can be used without a null check: each of these failures still gives a
        // complete English object.
        const auto result = localizationsFromAsset(tag, failure.bytes);
        EXPECT_EQ(result->languageTag(), "en");
        EXPECT_EQ(result->text("shell.library"), "Library");
        EXPECT_FALSE(result->rtl());
        // Numbers and dates turn English as well, so a failed translation never mixes two
        // languages.
        EXPECT_EQ(result->formatLocale(), "en");
    }
    // A failed Arabic catalogue leaves the whole interface left-to-right English.
    const auto arabic = localizationsFromAsset("ar", std::string("{}"));
    // "{}" decodes, but it has none of the required keys, so the check turns it down.
    EXPECT_EQ(arabic->languageTag(), "en");
    EXPECT_FALSE(arabic->rtl());
    // Western digits, where a GameLocalizations made directly for "ar" would write Arabic ones.
    EXPECT_EQ(arabic->number(12), "12");
}

} // namespace
