#include "app/app_locale.h"

#include "app/interface_texts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>

namespace cellora {

namespace {

// A supported tag for a language tag, or an empty string. Old codes are mapped, Chinese
// and Serbian get their script, English and Portuguese their variant.
QString matchSupported(const QString &tag)
{
    QStringList parts = QString(tag).replace(QLatin1Char('_'), QLatin1Char('-')).split(QLatin1Char('-'));
    QString language = parts.takeFirst().toLower();
    static const QHash<QString, QString> oldCodes {{"iw", "he"}, {"in", "id"}, {"ji", "yi"}, {"no", "nb"}, {"nn", "nb"}};
    language = oldCodes.value(language, language);
    QString script;
    QStringList regions;
    for (const QString &part : parts) {
        if (part.size() == 4 && script.isEmpty())
            script = part.left(1).toUpper() + part.mid(1).toLower();
        else
            regions.append(part.toUpper());
    }
    const auto anyRegion = [&regions](std::initializer_list<const char *> list) {
        for (const char *r : list) {
            if (regions.contains(QLatin1String(r)))
                return true;
        }
        return false;
    };
    if (language == QLatin1String("zh") && script.isEmpty())
        script = anyRegion({"TW", "HK", "MO"}) ? QStringLiteral("Hant") : QStringLiteral("Hans");
    if (language == QLatin1String("sr") && script.isEmpty())
        script = QStringLiteral("Cyrl");
    if (language == QLatin1String("en"))
        return anyRegion({"US", "CA"}) ? QStringLiteral("en-US") : QStringLiteral("en-GB");
    if (language == QLatin1String("pt") && script.isEmpty())
        return anyRegion({"BR"}) ? QStringLiteral("pt-BR") : QStringLiteral("pt-PT");
    const QString candidate = script.isEmpty() ? language : language + QLatin1Char('-') + script;
    return InterfaceTexts::supportedTags().contains(candidate) ? candidate : QString();
}

} // namespace

AppLocale::AppLocale(PreferredLocales preferred, QObject *parent)
    : QObject(parent), m_preferred(std::move(preferred)), m_systemLocales(m_preferred())
{
    apply();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

AppLocale::~AppLocale() = default;

QStringList AppLocale::systemPreferredLocales()
{
    return QLocale::system().uiLanguages();
}

QString AppLocale::languageTag() const
{
    return m_texts->languageTag();
}

bool AppLocale::rtl() const
{
    return m_texts->rtl();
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
    if (!settingsLanguage.isEmpty()) {
        const QString tag = matchSupported(settingsLanguage);
        return tag.isEmpty() ? QStringLiteral("en-GB") : tag;
    }
    for (const QString &locale : systemLocales) {
        const QString tag = matchSupported(locale);
        if (!tag.isEmpty())
            return tag;
    }
    return QStringLiteral("en-GB");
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
    if (m_texts && m_texts->languageTag() == tag)
        return;
    // The old texts stay alive until the screens have rebound to the new ones.
    if (m_texts)
        m_texts.release()->deleteLater();
    m_texts = std::make_unique<InterfaceTexts>(tag);
    Q_EMIT changed();
}

} // namespace cellora
