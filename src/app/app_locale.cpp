/*
 * Turns the settings' language and a held copy of the system's list into one tag and has the
 * localization context load its texts. The setter and the refresh, which a LocaleChange event also
 * triggers, store their input and then go through apply(), the one place that requests a load.
 * Listeners hear of it through the context's languageChanged, passed on as changed.
 */
#include "app/app_locale.h"

#include "l10n/locale.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>

#include <vector>

namespace cellora {

// m_systemLocales calls m_preferred, so m_preferred must stay declared before it in the class.
AppLocale::AppLocale(PreferredLocales preferred, GameDelegate delegate, QObject *parent)
    : QObject(parent), m_preferred(std::move(preferred)), m_context(std::move(delegate)),
      m_systemLocales(m_preferred())
{
    connect(&m_context, &LocalizationContext::languageChanged, this, &AppLocale::changed);
    apply();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

QStringList AppLocale::systemPreferredLocales()
{
    return QLocale::system().uiLanguages();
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
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LocaleChange)
        refreshSystemLocales();
    return QObject::eventFilter(watched, event);
}

void AppLocale::apply()
{
    const QString tag = resolve(m_settingsLanguage, m_systemLocales);
    // The same tag again starts no load, and m_ready stays the future of the earlier request.
    if (tag == m_requested)
        return;
    m_requested = tag;
    m_ready = m_context.setLocale(tag);
}

} // namespace cellora
