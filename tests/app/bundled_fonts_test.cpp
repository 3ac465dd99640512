// The bundled font folder as fontconfig's only one: each test runs in its own process, since
// fontconfig's configuration is the process's.
#include "app/app_locale.h"
#include "app/fonts.h"
#include "app/theme.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>

#include <fontconfig/fontconfig.h>

#include <gmock/gmock.h>

namespace cellora {
namespace {

const QString kFontDirectory = QStringLiteral(CELLORA_FONT_DIR);

// The files of every font fontconfig lists.
QStringList listedFiles()
{
    FcPattern *all = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet *fonts = FcFontList(nullptr, all, objects);
    QStringList files;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8 *file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            files.append(QString::fromUtf8(reinterpret_cast<const char *>(file)));
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(all);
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

TEST(OnlyBundledFonts, AFolderWithoutFontsChangesNothing)
{
    QTemporaryDir empty;
    QTemporaryDir cache;
    EXPECT_FALSE(useOnlyBundledFonts(empty.path(), cache.path()));
    EXPECT_FALSE(useOnlyBundledFonts(empty.path() + QStringLiteral("/missing"), cache.path()));
    // Still open to the real folder afterwards.
    EXPECT_TRUE(useOnlyBundledFonts(kFontDirectory, cache.path()));
}

} // namespace
} // namespace cellora
