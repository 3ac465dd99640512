// The bundled font folder as fontconfig's only one: each test runs in its own process, since
// fontconfig's configuration is the process's.
#include "app/app_locale.h"
#include "app/fonts.h"
#include "app/theme.h"
#include "l10n/locale.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>

#include <fontconfig/fontconfig.h>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>

namespace cellora {
namespace {

const QString kFontDirectory = QStringLiteral(CELLORA_FONT_DIR);

// Calls `each` with every font fontconfig lists, holding `object` (FC_FILE, FC_CHARSET, ...).
template<typename Each> void forEachListedFont(const char *object, Each each)
{
    FcPattern *all = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(object, nullptr);
    FcFontSet *fonts = FcFontList(nullptr, all, objects);
    for (int i = 0; fonts && i < fonts->nfont; ++i)
        each(fonts->fonts[i]);
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(all);
}

// The files of every font fontconfig lists.
QStringList listedFiles()
{
    QStringList files;
    forEachListedFont(FC_FILE, [&files](FcPattern *font) {
        FcChar8 *file = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch)
            files.append(QString::fromUtf8(reinterpret_cast<const char *>(file)));
    });
    return files;
}

// What fontconfig sets for drawing the family, as Qt asks for it.
std::pair<int, bool> hintStyleAndAntialias(const QString &family)
{
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.toUtf8().constData()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    int hintStyle = -1;
    FcBool antialias = FcFalse;
    if (match) {
        FcPatternGetInteger(match, FC_HINT_STYLE, 0, &hintStyle);
        FcPatternGetBool(match, FC_ANTIALIAS, 0, &antialias);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return {hintStyle, antialias == FcTrue};
}

TEST(OnlyBundledFonts, FontconfigKnowsTheBundledFolderAloneAndNothingIsRegistered)
{
    QTemporaryDir cache;
    ASSERT_TRUE(useOnlyBundledFonts(kFontDirectory, cache.path()));

    const QString folder = QDir(kFontDirectory).canonicalPath() + QLatin1Char('/');
    const QStringList files = listedFiles();
    ASSERT_FALSE(files.isEmpty());
    for (const QString &file : files)
        EXPECT_TRUE(QDir(file).canonicalPath().startsWith(folder)) << file.toStdString();
    // The next start reads the folder from this cache rather than every file.
    EXPECT_FALSE(QDir(cache.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());

    // Every script's family is there from the start, the CJK collections included.
    const QStringList families = QFontDatabase::families();
    for (const QString &family : {Theme::fontFamily(), Theme::iconFamily(), QStringLiteral("Noto Sans Arabic"),
                                  QStringLiteral("Noto Sans Devanagari"), QStringLiteral("Noto Sans CJK SC")})
        EXPECT_TRUE(families.contains(family)) << family.toStdString();
    EXPECT_EQ(QFontInfo(Theme::defaultFont()).family(), Theme::fontFamily());
    // Drawn as with a desktop's usual configuration: grey antialiasing, slight hinting.
    EXPECT_EQ(hintStyleAndAntialias(Theme::fontFamily()), std::make_pair(int(FC_HINT_SLIGHT), true));

    // Nothing left to register or to hold back.
    AppLocale locale([] { return QStringList {QStringLiteral("en-GB")}; });
    BundledFonts fonts(locale, kFontDirectory);
    EXPECT_TRUE(fonts.heldBackRegistered());
    EXPECT_EQ(fonts.families(), families);
    EXPECT_TRUE(QFontDatabase::applicationFontFamilies(0).isEmpty());
}

// Every text of `entry`: a plain one, or each plural form.
void collectTexts(const nlohmann::json &entry, std::vector<std::string> &texts)
{
    if (entry.is_string())
        texts.push_back(entry.get<std::string>());
    else if (entry.is_object())
        for (const auto &[key, value] : entry.items())
            collectTexts(value, texts);
}

// With no system font to fall back on, a character that no bundled font has would be drawn as a
// box: every interface text of every language, the pictures' titles among them, and every
// language's own name in the language sheet must be covered.
TEST(OnlyBundledFonts, EveryLanguagesTextsAndNamesHaveTheirGlyphs)
{
    QTemporaryDir cache;
    ASSERT_TRUE(useOnlyBundledFonts(kFontDirectory, cache.path()));
    FcCharSet *covered = FcCharSetCreate();
    int fonts = 0;
    forEachListedFont(FC_CHARSET, [&](FcPattern *font) {
        FcCharSet *chars = nullptr;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) == FcResultMatch)
            FcCharSetMerge(covered, chars, nullptr);
        ++fonts;
    });
    ASSERT_GT(fonts, 0);

    std::map<std::string, std::vector<std::string>> textsByLanguage;
    const QDir translations(QStringLiteral(CELLORA_L10N_DIR));
    const QStringList files = translations.entryList({QStringLiteral("*.json")});
    ASSERT_GE(files.size(), 30);
    for (const QString &name : files) {
        QFile file(translations.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto catalog = nlohmann::json::parse(file.readAll().toStdString());
        for (const auto &[key, entry] : catalog.items())
            collectTexts(entry.at("text"), textsByLanguage[name.toStdString()]);
    }
    for (const auto &[tag, name] : languageNames())
        textsByLanguage["language names"].push_back(name);

    std::set<std::string> missing;
    for (const auto &[language, texts] : textsByLanguage) {
        for (const std::string &text : texts) {
            for (const char32_t c : QString::fromStdString(text).toUcs4()) {
                const QChar::Category category = QChar::category(c);
                // Spaces, line breaks and the invisible format marks (isolates, joiners) are not drawn.
                if (category == QChar::Other_Format || category == QChar::Other_Control
                    || category == QChar::Separator_Space || category == QChar::Separator_Line
                    || category == QChar::Separator_Paragraph)
                    continue;
                if (!FcCharSetHasChar(covered, c))
                    missing.insert(language + " U+" + QString::number(c, 16).toUpper().toStdString());
            }
        }
    }
    FcCharSetDestroy(covered);
    EXPECT_THAT(missing, ::testing::IsEmpty());
}

TEST(OnlyBundledFonts, AFolderWithoutFontsChangesNothing)
{
    QTemporaryDir empty;
    QTemporaryDir cache;
    const QStringList before = listedFiles();
    EXPECT_FALSE(useOnlyBundledFonts(empty.path(), cache.path()));
    EXPECT_FALSE(useOnlyBundledFonts(empty.path() + QStringLiteral("/missing"), cache.path()));
    EXPECT_EQ(listedFiles(), before);
    // Still open to the real folder afterwards.
    EXPECT_TRUE(useOnlyBundledFonts(kFontDirectory, cache.path()));
}

} // namespace
} // namespace cellora
