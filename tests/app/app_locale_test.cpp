// The system's languages as Linux names them: a script given as a modifier ("sr_RS.UTF-8@latin",
// "sr@latin") reaches the game, here in the pure step and in the real game started with them.
#include "app/app_locale.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using cellora::AppLocale;

namespace {

TEST(AppLocaleModifiers, AScriptModifierPutsItsScriptIntoThatLanguagesTags)
{
    struct Case
    {
        QStringList uiLanguages;
        QStringList names;
        QStringList expected;
        const char *resolved;
    };
    const Case cases[] = {
        // What Qt makes of the names, and what the game makes of them.
        {{"sr-Cyrl-RS", "sr-RS", "sr"}, {"sr@latin", "sr_RS.UTF-8@latin"}, {"sr-Latn-RS", "sr-Latn"}, "sr-Latn"},
        {{"sr-RS"}, {"sr_RS.UTF-8@latin"}, {"sr-Latn-RS"}, "sr-Latn"},
        {{"sr_RS", "en-GB"}, {"sr@latin", "en_GB.UTF-8"}, {"sr-Latn-RS", "en-GB"}, "sr-Latn"},
        {{"sr-Latn-RS"}, {"sr_RS@cyrillic"}, {"sr-Cyrl-RS"}, "sr-Cyrl"},
        // Without a script modifier nothing changes: Cyrillic stays the default.
        {{"sr-RS", "sr"}, {"sr_RS.UTF-8"}, {"sr-RS", "sr"}, "sr-Cyrl"},
        {{"de-DE"}, {"de_DE.UTF-8@euro"}, {"de-DE"}, "de"},
        // The modifier belongs to its language only.
        {{"de-DE", "sr-RS"}, {"sr@latin", "de_DE.UTF-8"}, {"de-DE", "sr-Latn-RS"}, "de"},
        {{}, {"sr@latin"}, {}, "en-GB"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.names.join(' ').toStdString());
        const QStringList got = AppLocale::withScriptModifiers(k.uiLanguages, k.names);
        EXPECT_EQ(got, k.expected);
        EXPECT_EQ(AppLocale::resolve({}, got), k.resolved);
    }
}

// The real game with Debian's names for Serbian in Latin letters shows its Latin texts.
TEST(AppLocaleModifiers, TheGameStartedWithSerbianLatinFromTheEnvironmentSpeaksIt)
{
    struct Run
    {
        const char *lang;
        const char *language;
        const char *library;
    };
    for (const Run &run : {Run{"sr_RS.UTF-8@latin", "sr@latin", "Biblioteka"}, Run{"sr_RS.UTF-8@latin", "", "Biblioteka"},
                           Run{"sr_RS.UTF-8", "", "Библиотека"}}) {
        SCOPED_TRACE(std::string(run.lang) + " / " + run.language);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString texts = dir.filePath("texts.jsonl");
        QProcess game;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("LC_ALL");
        env.remove("LC_MESSAGES");
        env.insert("LANG", run.lang);
        if (*run.language)
            env.insert("LANGUAGE", run.language);
        else
            env.remove("LANGUAGE");
        game.setProcessEnvironment(env);
        game.start(CELLORA_EXECUTABLE, {"--data-dir", dir.filePath("data"), "--dump-texts", texts});
        ASSERT_TRUE(game.waitForFinished(60000));
        ASSERT_EQ(game.exitCode(), 0) << game.readAllStandardError().toStdString();
        QFile file(texts);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString library;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QJsonObject text = QJsonDocument::fromJson(line).object();
            if (text["objectName"].toString() == "tabLibraryLabel")
                library = text["text"].toString();
        }
        EXPECT_EQ(library.toStdString(), run.library);
    }
}

} // namespace
