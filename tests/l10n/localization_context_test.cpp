/*
 * Tests the Qt side of the localization, from loading a language to what a QML screen shows.
 * GameDelegate turns a locale name into a future that holds the localizations, LocalizationContext
 * makes the result current and emits languageChanged, and L10n offers the texts, numbers and
 * layout direction to bindings. English is ready without waiting, while other languages are
 * loaded, so those tests wait for the future before they look at the result. The last tests cover
 * what L10n adds itself: the direction mark for right-to-left languages and the shortening of a
 * text to a given width.
 */
#include "l10n/catalog.h"
#include "l10n/localization_context.h"
#include "platform/await_future.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace cellora;
using cellora::testing::await;

namespace {

// Invisible characters that open and close a left-to-right isolate around an inserted value.
// Expected strings must contain them, or the comparison fails though both look alike.
const QString LRI = QStringLiteral("\u2066");
const QString PDI = QStringLiteral("\u2069");

// Reads from the resources built into the program. An unreadable resource gives an empty array,
// which is why the German loading test asserts on it first.
QByteArray germanBytes()
{
    QFile file(QStringLiteral(":/assets/l10n/de.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(GameDelegateTest, EnglishIsReadyAtOnce)
{
    const GameDelegate delegate;
    // Region and separator may vary: "en_CA" leads to American English and "en-AU" to British.
    // "fa-IR" and "de-Latn-DE" also end at British English, so they too need no loading.
    const std::pair<const char *, const char *> cases[] = {
        {"en", "en-GB"}, {"en-AU", "en-GB"}, {"en_CA", "en-US"}, {"fa-IR", "en-GB"}, {"de-Latn-DE", "en-GB"},
    };
    for (const auto &[locale, tag] : cases) {
        SCOPED_TRACE(locale);
        const auto loading = delegate.load(QString::fromLatin1(locale));
        // Must hold before result() is called, because result() would block until a running load
        // was done and so hide a late answer.
        ASSERT_TRUE(loading.isFinished());
        EXPECT_EQ(loading.result()->languageTag(), tag);
    }
}

TEST(GameDelegateTest, LoadsTheGermanTranslationFromTheGamesResources)
{
    ASSERT_FALSE(germanBytes().isEmpty());
    const auto german = await(GameDelegate().load(QStringLiteral("de-AT")));
    EXPECT_EQ(german->languageTag(), "de");
    EXPECT_EQ(german->text("shell.library"), "Bibliothek");
    // The value 3.0 fills the placeholder and appears as "3"; the separate 3 picks the plural
    // form.
    EXPECT_EQ(german->text("common.stars_a11y", {{"count", 3.0}}, 3),
              (LRI + "3" + PDI + " Sterne").toStdString());
}

// Real files that are missing, broken or wrong for their language all give English, tag "en".
TEST(GameDelegateTest, ABrokenOrMissingTranslationFallsBackToEnglish)
{
    // The folder is deleted with this object, so it has to live until the last load has been
    // awaited.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("assets/l10n")));
    // The file is closed, and so flushed, when the lambda returns, so a later load sees all the
    // bytes. ASSERT_TRUE leaves only the lambda, not the test.
    const auto write = [&](const char *tag, const QByteArray &bytes) {
        QFile file(root.filePath(QStringLiteral("assets/l10n/%1.json").arg(QString::fromLatin1(tag))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const QByteArray german = germanBytes();
    // Without its last bytes the JSON is cut off before its end and no longer decodes.
    write("de", german.left(german.size() - 10));
    write("ru", german); // valid German, but without the Russian plural forms
    write("ar", "[]");
    write("it", "");
    // A folder where the file should be cannot be read.
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("assets/l10n/nl.json")));
    write("sv", german); // the same file under a language with the same plural rules is fine

    // With a root given, the catalogues come from the folder filled above instead of the program's
    // resources.
    const GameDelegate delegate(root.path() + QLatin1Char('/'));
    // "fr" has no file at all, and "nl" is a folder. The tag "en" in the result marks the
    // fallback, as distinct from the "en-GB" of a locale that resolves to English.
    for (const char *tag : {"de", "ru", "ar", "it", "nl", "fr"}) {
        SCOPED_TRACE(tag);
        const auto result = await(delegate.load(QString::fromLatin1(tag)));
        EXPECT_EQ(result->languageTag(), "en");
        EXPECT_EQ(result->text("shell.library"), "Library");
        EXPECT_FALSE(result->rtl());
    }
    // The words are still German: the check looks at keys, placeholders and plural forms, not at
    // the language of the text.
    EXPECT_EQ(await(delegate.load(QStringLiteral("sv")))->languageTag(), "sv");
}

// What a screen sees: bindings written as l10n.text("key") follow the language.
TEST(LocalizationContextTest, BoundTextsFollowTheLanguage)
{
    // Declared first so that it is destroyed last, after the engine and the screen whose bindings
    // read from it.
    LocalizationContext context;
    EXPECT_EQ(context.languageTag(), QStringLiteral("en"));

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        QtObject {
            required property QtObject context
            property string label: context.l10n.text("shell.library")
            property string colours: context.l10n.t("common.colours", {count: 2}, 2)
            property string size: context.l10n.size(32, 24)
            property string score: context.l10n.number(12345)
            property string day: context.l10n.date("2026-03-07")
            property bool rtl: context.l10n.rtl
        }
    )",
                      QUrl());
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // The context is a required property, so it must be set during creation; a plain create()
    // would fail. The caller owns the created object, hence the unique_ptr.
    std::unique_ptr<QObject> screen(
        component.createWithInitialProperties({{QStringLiteral("context"), QVariant::fromValue(&context)}}));
    ASSERT_TRUE(screen) << component.errorString().toStdString();
    EXPECT_EQ(screen->property("label").toString(), QStringLiteral("Library"));
    EXPECT_EQ(screen->property("colours").toString(), LRI + "2" + PDI + " colours");
    EXPECT_EQ(screen->property("size").toString(), LRI + QStringLiteral("32 × 24") + PDI);
    EXPECT_EQ(screen->property("score").toString(), QStringLiteral("12,345"));
    // Plain "en" joins British spelling, as in "colours" above, with the American order of the
    // date.
    EXPECT_EQ(screen->property("day").toString(), QStringLiteral("Saturday, March 7, 2026"));

    // Starts counting only now, so the counts below cover the two switches and nothing earlier.
    QSignalSpy changed(&context, &LocalizationContext::languageChanged);
    await(context.setLocale(QStringLiteral("de")));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(context.languageTag(), QStringLiteral("de"));
    // The screen has not been created again; the new value proves that the binding was evaluated
    // anew.
    EXPECT_EQ(screen->property("label").toString(), QStringLiteral("Bibliothek"));
    EXPECT_EQ(screen->property("colours").toString(), LRI + "2" + PDI + " Farben");
    EXPECT_EQ(screen->property("score").toString(), QStringLiteral("12.345"));
    EXPECT_EQ(screen->property("day").toString(), QStringLiteral("Samstag, 7. März 2026"));

    // English is applied before the call returns: no frame without texts.
    context.setLocale(QStringLiteral("en-US"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(screen->property("label").toString(), QStringLiteral("Library"));
    EXPECT_EQ(screen->property("colours").toString(), LRI + "2" + PDI + " colors");
    EXPECT_FALSE(screen->property("rtl").toBool());

    // The same language again changes nothing.
    context.setLocale(QStringLiteral("en_US"));
    // "en_US" and "en-US" lead to the same tag, so no signal is sent and no binding has to run.
    EXPECT_EQ(changed.count(), 2);
}

TEST(LocalizationContextTest, TheLatestChoiceWinsOverALoadStillRunning)
{
    LocalizationContext context;
    QSignalSpy changed(&context, &LocalizationContext::languageChanged);
    // The future is kept so that the test can wait for this load after the choice has moved on to
    // English.
    const QFuture<void> german = context.setLocale(QStringLiteral("de"));
    context.setLocale(QStringLiteral("en-GB"));
    cellora::testing::waitFor(german);
    // Delivers what the finished load may have queued for this thread. Without the wait and this
    // call, the check could run before a late German result had its chance to replace English.
    QCoreApplication::processEvents();
    EXPECT_EQ(context.languageTag(), QStringLiteral("en-GB"));
    EXPECT_EQ(changed.count(), 1);
}

TEST(LocalizationContextTest, ValuesFromQmlKeepTheirKind)
{
    const L10n l10n;
    // Text from QML gets the isolate that takes its direction from the content (U+2068), while a
    // number gets the left-to-right one.
    EXPECT_EQ(l10n.text(QStringLiteral("common.resume"),
                        {{QStringLiteral("title"), QStringLiteral("Cat")}, {QStringLiteral("percent"), 0.5}}),
              QStringLiteral("\u2068Cat\u2069 · ") + LRI + "0.5" + PDI + " done");
    EXPECT_EQ(l10n.text(QStringLiteral("common.stars_a11y"), {}, 1), QStringLiteral("{count} star"));
    // An invalid QVariant means that no count was given. It then counts as 0, which is plural in
    // English.
    EXPECT_EQ(l10n.text(QStringLiteral("common.stars_a11y"), {}, QVariant()),
              QStringLiteral("{count} stars"));
    EXPECT_EQ(l10n.duration(-5), LRI + "00:00" + PDI);
    EXPECT_EQ(l10n.duration(std::nan("")), LRI + "00:00" + PDI);
    // Huge values are limited before they become whole milliseconds: 150000000000000 minutes times
    // 60000 is 9e18, just below the largest 64-bit signed integer. Converting 1e300 directly would
    // be undefined.
    EXPECT_EQ(l10n.duration(1e300), LRI + QStringLiteral("150000000000000:00") + PDI);
    EXPECT_EQ(l10n.date(QStringLiteral("not a day")), QString());
    EXPECT_EQ(l10n.picture(QStringLiteral("cat-02"), QStringLiteral("Cat")), QStringLiteral("Sleepy Cat"));
    EXPECT_EQ(l10n.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(L10n(builtInLocalizations("en-US")).languageTag(), QStringLiteral("en-US"));
    // The catalogue pointer is null here; the direction comes from the tag alone.
    EXPECT_EQ(L10n(std::make_shared<const GameLocalizations>("ar", nullptr)).layoutDirection(),
              Qt::RightToLeft);
}

} // namespace

TEST(L10nTest, ATextWithoutLettersOfItsOwnTakesTheDirectionOfARightToLeftLanguage)
{
    // The right-to-left mark is invisible but counts as a letter of that direction.
    const QString rlm = QStringLiteral("\u200F");
    const QString size = QStringLiteral("\u2066٣٢ × ٣٢\u2069");
    const QVariantMap tile {{"size", size}, {"difficulty", QString::fromUtf8("سهل")}};
    for (const char *tag : {"ar", "he", "ur"}) {
        SCOPED_TRACE(tag);
        // Without a catalogue the texts are the English ones, yet the direction follows the tag.
        // Text inside isolates does not count when the direction of a paragraph is worked out, so
        // a text made only of those and a dot has nothing to decide it.
        const L10n rtl(std::make_shared<const GameLocalizations>(tag, nullptr));
        // Only isolated values and a dot: laid out left to right without the mark.
        const QString details = rtl.text("common.tile_details", tile);
        EXPECT_TRUE(details.startsWith(rlm)) << details.toStdString();
        // Behind the mark the text equals what GameLocalizations returns, so the mark is added by
        // L10n and nothing else changes.
        EXPECT_EQ(details.mid(1), QString::fromStdString(rtl.localizations().text(
                                      "common.tile_details", {{"size", size.toStdString()}, {"difficulty", "سهل"}})));
        EXPECT_TRUE(rtl.text("common.picture_details", {{"size", size}, {"colours", "٧ ألوان"}}).startsWith(rlm));
        // A text with a letter of its own already has a direction; a missing key is the key.
        EXPECT_FALSE(rtl.text("common.resume", {{"title", "x"}, {"percent", "٥٪"}}).startsWith(rlm));
        EXPECT_FALSE(rtl.text("shell.library").startsWith(rlm));
    }
    const L10n english;
    EXPECT_FALSE(english.text("common.tile_details", tile).startsWith(rlm));
}

TEST(L10nTest, FitTextShortensTheNamedValueAndKeepsTheRestWhole)
{
    const L10n english;
    QFont font;
    // A size in pixels keeps the widths below independent of the screen's resolution.
    font.setPixelSize(14);
    const QFontMetricsF metrics(font);
    const QVariantMap values {{"title", "A very long picture title that cannot fit"}, {"percent", "37%"}};
    const QString whole = english.text("common.resume", values);
    // Room enough: the whole text.
    EXPECT_EQ(english.fitText("common.resume", values, "title", font, metrics.horizontalAdvance(whole) + 1), whole);
    for (const qreal width : {220.0, 160.0}) {
        SCOPED_TRACE(width);
        const QString fitted = english.fitText("common.resume", values, "title", font, width);
        // The limit covers the whole result, including the percentage and the words after it, not
        // just the title.
        EXPECT_LE(metrics.horizontalAdvance(fitted), width);
        EXPECT_TRUE(fitted.contains(QStringLiteral("37%") + PDI + QStringLiteral(" done"))) << fitted.toStdString();
        EXPECT_TRUE(fitted.contains(QChar(0x2026))) << "the title ends in an ellipsis";
        EXPECT_TRUE(fitted.startsWith(QStringLiteral("\u2068A"))) << fitted.toStdString();
    }
    // Little or no room for the title: the rest still shows whole.
    for (const qreal width : {90.0, 10.0}) {
        // No width is checked here: the fixed part is kept whole even where it needs more room
        // than it is given.
        const QString bare = english.fitText("common.resume", values, "title", font, width);
        EXPECT_TRUE(bare.contains(QStringLiteral("37%") + PDI + QStringLiteral(" done"))) << bare.toStdString();
        EXPECT_FALSE(bare.contains(QStringLiteral("long"))) << bare.toStdString();
    }
}
