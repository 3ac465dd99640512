/*
 * Looks interface texts up in one built-in table and fills in their placeholders. The language tag
 * given at construction is fixed; it decides the reading direction and is handed back to QML, but
 * text() reads the same English table whatever the tag. The lookup table and the list of supported
 * tags are function-local statics, built on first use and shared by every instance.
 */
#include "app/interface_texts.h"

#include <QHash>
#include <QRegularExpression>

namespace cellora {

namespace {

// The English texts of the application root and the shell, and the titles its pages show
// until the screens themselves arrive. The localisation service's catalogue replaces this
// table, key for key.
const QHash<QString, QString> &englishTexts()
{
    // Built once, so returning a reference is cheap and stays valid between calls. Each key must
    // match the string a caller passes exactly, as there is no fallback but the key itself.
    static const QHash<QString, QString> texts {
        {QStringLiteral("main.your_saved_paintings_could_not_be_opened_please_try_again"),
         QStringLiteral("Your saved paintings could not be opened. Please try again.")},
        {QStringLiteral("main.try_again"), QStringLiteral("Try again")},
        {QStringLiteral("main.grown_ups_hold_to_set_the_damaged_save_aside_and_start_afresh"),
         QStringLiteral("Grown-ups: hold to set the damaged save aside and start afresh")},
        {QStringLiteral("main.cellora_is_already_open_in_another_window"),
         QStringLiteral("Cellora is already open in another window.")},
        {QStringLiteral("main.close"), QStringLiteral("Close")},
        {QStringLiteral("shell.library"), QStringLiteral("Library")},
        {QStringLiteral("shell.daily"), QStringLiteral("Daily")},
        {QStringLiteral("shell.gallery"), QStringLiteral("Gallery")},
        {QStringLiteral("daily_screen.daily_picture"), QStringLiteral("Daily picture")},
        {QStringLiteral("gallery_screen.gallery"), QStringLiteral("Gallery")},
        {QStringLiteral("complete_screen.complete"), QStringLiteral("Complete!")},
    };
    return texts;
}

} // namespace

InterfaceTexts::InterfaceTexts(const QString &languageTag, QObject *parent)
    : QObject(parent), m_languageTag(languageTag)
{
}

bool InterfaceTexts::rtl() const
{
    // Compares the primary subtag alone: "ar-EG" gives "ar" and is right to left, "sr-Latn" gives
    // "sr" and is not. A tag without a hyphen is taken whole.
    const QString language = m_languageTag.section(QLatin1Char('-'), 0, 0);
    return language == QLatin1String("ar") || language == QLatin1String("he") || language == QLatin1String("fa")
        || language == QLatin1String("ur");
}

QString InterfaceTexts::text(const QString &key, const QVariantMap &values) const
{
    // The second argument is the default, which makes an unknown key come back as its own text.
    QString text = englishTexts().value(key, key);
    // With values {"count": 3}, "{count} left" becomes "3 left". A placeholder without a value
    // stays in the text, braces included, and a value without a placeholder changes nothing.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value().toString());
    return text;
}

const QStringList &InterfaceTexts::supportedTags()
{
    static const QStringList tags {
        "en-GB", "en-US", "de",      "fr",      "es", "it", "pt-PT", "pt-BR",   "nl",      "pl",
        "uk",    "ro",    "hu",      "el",      "sv", "da", "nb",    "fi",      "bg",      "hr",
        "sr-Cyrl", "sr-Latn", "ru",  "cs",      "sk", "ar", "he",    "hi",      "bn",      "ur",
        "zh-Hans", "zh-Hant", "ja",  "ko",      "id", "vi", "th",    "tr",
    };
    return tags;
}

} // namespace cellora
