// The CJK font collections that the game registers only after its first frame: when they are
// registered, and that a text laid out before they arrived is then drawn with them. The test
// process sees no system fonts at all (its fontconfig file names an empty folder), so CJK
// glyphs can only come from the bundled collections.
#include "app/app_locale.h"
#include "app/fonts.h"
#include "app/theme.h"

#include <QFontDatabase>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/QTest>

#include <gmock/gmock.h>

#include <memory>

namespace cellora {
namespace {

// Before main: fontconfig reads its file once, at the first use of a font.
const bool kOnlyBundledFonts = qputenv("FONTCONFIG_FILE", CELLORA_NO_SYSTEM_FONTS_CONF);

const QString kCjkFamily = QStringLiteral("Noto Sans CJK SC");

bool known(const QString &family)
{
    return QFontDatabase::families().contains(family);
}

// A window with one text of the theme's fonts, drawn once.
class TextWindow
{
public:
    explicit TextWindow(const QString &text)
    {
        m_engine.loadData(R"(import QtQuick
Window { width: 360; height: 80; visible: true; color: "black"
    Text { objectName: "names"; x: 8; y: 8; color: "white" } })");
        m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst());
        QQuickItem *names = m_window->contentItem()->childItems().constFirst();
        names->setProperty("font", buildTheme().titleLarge.font);
        names->setProperty("text", text);
    }

    QImage grab() const { return m_window->grabWindow(); }

private:
    QQmlApplicationEngine m_engine;
    QQuickWindow *m_window = nullptr;
};

std::unique_ptr<AppLocale> localeFor(const QString &systemLanguage)
{
    return std::make_unique<AppLocale>([systemLanguage] { return QStringList {systemLanguage}; });
}

TEST(HeldBackFonts, WaitUnlessTheLanguageInForceOrAskedForIsWrittenWithThem)
{
    ASSERT_TRUE(kOnlyBundledFonts);
    ASSERT_FALSE(known(kCjkFamily)) << "the test must not see the system's CJK fonts";
    ASSERT_TRUE(BundledFonts::isHeldBack(QStringLiteral("NotoSansCJK-Regular.ttc")));
    ASSERT_FALSE(BundledFonts::isHeldBack(QStringLiteral("NotoSansThai-Regular.ttf")));

    // English: everything but the collections, which come when the player picks Korean.
    const auto english = localeFor(QStringLiteral("en-GB"));
    BundledFonts fonts(*english, QStringLiteral(CELLORA_FONT_DIR));
    EXPECT_TRUE(fonts.families().contains(QStringLiteral("Noto Sans")));
    EXPECT_TRUE(fonts.families().contains(QStringLiteral("Noto Sans Thai")));
    EXPECT_FALSE(fonts.families().contains(kCjkFamily));
    EXPECT_FALSE(fonts.heldBackRegistered());
    EXPECT_FALSE(known(kCjkFamily));
    // They come with the Korean texts, before anything can be laid out in them.
    english->setLanguage(QStringLiteral("ko"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return english->languageTag() == QLatin1String("ko"); }, 5000));
    EXPECT_TRUE(fonts.heldBackRegistered());
    EXPECT_TRUE(fonts.families().contains(kCjkFamily));
    EXPECT_TRUE(known(kCjkFamily));

    // A system that speaks Japanese, Chinese or Korean has them before the window exists.
    for (const char *system : {"ja-JP", "zh-TW", "zh", "ko-KR"}) {
        SCOPED_TRACE(system);
        const auto locale = localeFor(QString::fromLatin1(system));
        BundledFonts cjk(*locale, QStringLiteral(CELLORA_FONT_DIR));
        EXPECT_TRUE(cjk.heldBackRegistered());
    }
    for (const char *system : {"en-GB", "ar", "th-TH", "ru"}) {
        SCOPED_TRACE(system);
        EXPECT_FALSE(BundledFonts::needsHeldBack(QString::fromLatin1(system)));
    }
}

TEST(HeldBackFonts, ATextLaidOutBeforeTheyArriveIsDrawnWithThemAfter)
{
    // The language sheet's own names of the CJK languages, beside a Latin one.
    const QString names = QString::fromUtf8("日本語 한국어 简体中文 English");
    const auto english = localeFor(QStringLiteral("en-GB"));
    BundledFonts fonts(*english, QStringLiteral(CELLORA_FONT_DIR));
    ASSERT_FALSE(fonts.heldBackRegistered());

    TextWindow early(names);
    const QImage without = early.grab();
    ASSERT_FALSE(without.isNull());

    fonts.registerHeldBack();
    ASSERT_TRUE(known(kCjkFamily));
    // The same text in a window made after the fonts came: what the early one must now show.
    TextWindow late(names);
    const QImage expected = late.grab();
    EXPECT_NE(without, expected) << "before the collections the ideographs cannot be drawn as they are";
    EXPECT_TRUE(QTest::qWaitFor([&] { return early.grab() == expected; }, 5000))
        << "the early text kept its layout without the CJK fonts";
}

} // namespace
} // namespace cellora
