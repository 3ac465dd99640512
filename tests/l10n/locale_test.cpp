/*
 * Checks how locale tags are normalized, matched to a supported language and split into parts. A
 * table sends the same tag through normalizeLocale, matchSupported and matchLocale, so the answers
 * stand side by side: matchSupported may have no answer, and matchLocale then gives en-GB. Other
 * tests cover the choice from an ordered list of locales and the supported list itself, whose tags
 * must come out of normalizing and matching unchanged.
 */
#include "l10n/locale.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

using namespace cellora;

namespace {

struct MatchCase
{
    const char *input;
    const char *normalized;
    std::optional<std::string> supported;
    const char *matched;
};

TEST(LocaleTest, MatchesTagsToSupportedLanguages)
{
    // Normalizing may add a script, and matching relies on it: zh-TW becomes zh-Hant-TW and so
    // reaches zh-Hant. A script that is already given is kept, so zh-Hant-CN stays with zh-Hant in
    // spite of its country.
    const MatchCase cases[] = {
        {"zh_TW", "zh-Hant-TW", "zh-Hant", "zh-Hant"},
        {"zh-HK", "zh-Hant-HK", "zh-Hant", "zh-Hant"},
        {"zh-MO", "zh-Hant-MO", "zh-Hant", "zh-Hant"},
        {"zh", "zh-Hans", "zh-Hans", "zh-Hans"},
        {"zh-CN", "zh-Hans-CN", "zh-Hans", "zh-Hans"},
        {"zh-SG", "zh-Hans-SG", "zh-Hans", "zh-Hans"},
        {"zh-Hant-CN", "zh-Hant-CN", "zh-Hant", "zh-Hant"},
        {"zh-hant-tw", "zh-Hant-TW", "zh-Hant", "zh-Hant"},
        {"sr", "sr-Cyrl", "sr-Cyrl", "sr-Cyrl"},
        {"sr-RS", "sr-Cyrl-RS", "sr-Cyrl", "sr-Cyrl"},
        {"sr-Latn-RS", "sr-Latn-RS", "sr-Latn", "sr-Latn"},
        {"iw-IL", "he-IL", "he", "he"},
        {"in", "id", "id", "id"},
        {"ji", "yi", std::nullopt, "en-GB"},
        {"no-NO", "nb-NO", "nb", "nb"},
        {"nn-NO", "nn-NO", "nb", "nb"},
        {"en", "en", "en-GB", "en-GB"},
        {"en-GB", "en-GB", "en-GB", "en-GB"},
        {"en-AU", "en-AU", "en-GB", "en-GB"},
        {"en-IN", "en-IN", "en-GB", "en-GB"},
        {"en-US", "en-US", "en-US", "en-US"},
        {"en_us", "en-US", "en-US", "en-US"},
        {"en-CA", "en-CA", "en-US", "en-US"},
        {"pt", "pt", "pt-PT", "pt-PT"},
        {"pt-AO", "pt-AO", "pt-PT", "pt-PT"},
        {"pt-BR", "pt-BR", "pt-BR", "pt-BR"},
        {"fr-CA", "fr-CA", "fr", "fr"},
        {"es-419", "es-419", "es", "es"},
        {"DE", "de", "de", "de"},
        {"de-Latn-DE", "de-Latn-DE", std::nullopt, "en-GB"},
        {"fa-IR", "fa-IR", std::nullopt, "en-GB"},
        {"", "", std::nullopt, "en-GB"},
    };
    for (const MatchCase &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(normalizeLocale(c.input), c.normalized);
        EXPECT_EQ(matchSupported(c.input), c.supported);
        EXPECT_EQ(matchLocale(c.input), c.matched);
    }
}

TEST(LocaleTest, ResolvesThePreferredLocalesInOrder)
{
    // An entry without a supported match is passed over instead of ending the search with en-GB:
    // fa-IR has none, so de-AT decides.
    EXPECT_EQ(resolvePreferredLocales({{"fa", std::nullopt, "IR"}, {"de", std::nullopt, "AT"}}), "de");
    EXPECT_EQ(resolvePreferredLocales({}), "en-GB");
    EXPECT_EQ(resolvePreferredLocales({{"fa", std::nullopt, "IR"}, {"sw", std::nullopt, std::nullopt}}),
              "en-GB");
    // Language, script and country are joined before matching.
    EXPECT_EQ(resolvePreferredLocales({{"zh", "Hant", "CN"}}), "zh-Hant");
    EXPECT_EQ(resolvePreferredLocales({{"en", std::nullopt, "CA"}, {"de", std::nullopt, std::nullopt}}),
              "en-US");
}

TEST(LocaleTest, LocaleFromTagSplitsLanguageScriptAndCountry)
{
    EXPECT_EQ(localeFromTag("zh-TW"), (LocaleValue {"zh", "Hant", "TW"}));
    EXPECT_EQ(localeFromTag("es-419"), (LocaleValue {"es", std::nullopt, "419"}));
    EXPECT_EQ(localeFromTag("de"), (LocaleValue {"de", std::nullopt, std::nullopt}));
    EXPECT_EQ(localeFromTag("sr_latn"), (LocaleValue {"sr", "Latn", std::nullopt}));
    // The parts come from the normalized tag, so iw is already he here.
    EXPECT_EQ(localeFromTag("iw_IL"), (LocaleValue {"he", std::nullopt, "IL"}));
}

TEST(LocaleTest, EverySupportedTagIsItsOwnMatchAndHasANativeName)
{
    const auto &tags = supportedLanguageTags();
    // A wrong size stops the test here, before front() and back() could touch an empty list.
    ASSERT_EQ(tags.size(), 38u);
    EXPECT_EQ(tags.front(), "en-GB");
    EXPECT_EQ(tags.back(), "tr");
    EXPECT_EQ(std::set<std::string>(tags.begin(), tags.end()).size(), tags.size());
    for (const std::string &tag : tags) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(normalizeLocale(tag), tag);
        EXPECT_EQ(matchSupported(tag), tag);
        // An unknown tag is returned as its own name, as "xx" is below, so a different result
        // proves that a name exists.
        EXPECT_NE(languageName(tag), tag);
    }
    EXPECT_EQ(languageName("sr-Cyrl"), "Српски (ћирилица)");
    EXPECT_EQ(languageName("de"), "Deutsch");
    EXPECT_EQ(languageName("xx"), "xx");
}

} // namespace
