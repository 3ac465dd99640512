/*
 * Chooses the language tag from the settings or, when those name none, from a cached list of
 * system locales, and passes it to the localization context. Construction, a new setting and a
 * system locale change all end in apply(), which acts only when the resolved tag differs from the
 * last one requested. The static helpers build the system list and put back scripts that Qt leaves
 * out.
 */
#include "app/app_locale.h"

#include "l10n/locale.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <vector>

namespace cellora {

AppLocale::AppLocale(PreferredLocales preferred, GameDelegate delegate, QObject *parent)
    : QObject(parent), m_preferred(std::move(preferred)), m_context(std::move(delegate)),
      m_systemLocales(m_preferred())
{
    connect(&m_context, &LocalizationContext::languageChanged, this, &AppLocale::changed);
    apply();
    // Without an application object there is nothing to watch, and the system list then changes
    // only through refreshSystemLocales().
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

QStringList AppLocale::systemPreferredLocales()
{
    // Where the system's names carry the script as a modifier ("sr_RS.UTF-8@latin"), Qt
    // drops it and reads them as the language's default script.
    QStringList names = qEnvironmentVariable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // The first non-empty variable wins, in POSIX order. LANGUAGE was added before it, so its
    // script has precedence for the same language.
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty()) {
            names.append(name);
            break;
        }
    }
    return withScriptModifiers(QLocale::system().uiLanguages(), names);
}

QStringList AppLocale::withScriptModifiers(const QStringList &uiLanguages, const QStringList &posixNames)
{
    // language -> script, from names such as "sr@latin" and "sr_RS.UTF-8@latin".
    QHash<QString, QString> scripts;
    for (const QString &name : posixNames) {
        const qsizetype at = name.indexOf(QLatin1Char('@'));
        if (at < 0)
            continue;
        const QString modifier = name.mid(at + 1).toLower();
        // Other modifiers, such as "euro", give an empty script and are skipped below.
        const QString script = modifier == QLatin1String("latin")      ? QStringLiteral("Latn")
                             : modifier == QLatin1String("cyrillic") ? QStringLiteral("Cyrl")
                                                                       : QString();
        // Takes the leading letters only: "sr_RS.UTF-8@latin" stops at the underscore and gives
        // "sr".
        qsizetype end = 0;
        while (end < at && name[end].isLetter())
            ++end;
        const QString language = name.left(end).toLower();
        if (!script.isEmpty() && !language.isEmpty() && !scripts.contains(language))
            scripts.insert(language, script);
    }
    if (scripts.isEmpty())
        return uiLanguages;
    QStringList result;
    for (const QString &tag : uiLanguages) {
        QStringList parts = tag.split(QRegularExpression(QStringLiteral("[-_]")));
        const auto script = scripts.constFind(parts.value(0).toLower());
        if (script != scripts.constEnd()) {
            // A second part of four characters is taken as the script and replaced; otherwise the
            // script is inserted. With "sr" mapped to "Latn", both "sr-Cyrl-RS" and "sr-RS" become
            // "sr-Latn-RS", and the check below keeps only the first, so the order of preference
            // holds.
            if (parts.size() > 1 && parts[1].size() == 4)
                parts[1] = *script;
            else
                parts.insert(1, *script);
        }
        const QString fixed = parts.join(QLatin1Char('-'));
        if (!result.contains(fixed))
            result.append(fixed);
    }
    return result;
}

void AppLocale::setLanguage(const QString &settingsLanguage)
{
    if (settingsLanguage == m_settingsLanguage)
        return;
    m_settingsLanguage = settingsLanguage;
    apply();
}

void AppLocale::refreshSystemLocales()
{
    m_systemLocales = m_preferred();
    apply();
}

// A non-empty setting decides alone, and the system list is not consulted even as a fallback.
// Otherwise the list is passed on in its order of preference.
QString AppLocale::resolve(const QString &settingsLanguage, const QStringList &systemLocales)
{
    if (!settingsLanguage.isEmpty())
        return QString::fromStdString(matchLocale(settingsLanguage.toStdString()));
    std::vector<LocaleValue> preferred;
    for (const QString &locale : systemLocales)
        preferred.push_back(localeFromTag(locale.toStdString()));
    return QString::fromStdString(resolvePreferredLocales(preferred));
}

bool AppLocale::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object also sees events meant for other objects, so the target
    // is checked to avoid a refresh for each of them.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LocaleChange)
        refreshSystemLocales();
    return QObject::eventFilter(watched, event);
}

void AppLocale::apply()
{
    const QString tag = resolve(m_settingsLanguage, m_systemLocales);
    if (tag == m_requested)
        return;
    // Recorded before the call, so an apply() reached again while the locale is being set finds
    // the same tag and returns.
    m_requested = tag;
    m_ready = m_context.setLocale(tag);
}

} // namespace cellora
