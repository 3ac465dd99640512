// Which language the game speaks: the settings' language when the player chose one, else the
// system's preferred languages, resolved to a supported tag; and the texts of that language.
#pragma once

#include "l10n/localization_context.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace cellora {

class AppLocale : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The locale belongs to the storage gate")
    Q_PROPERTY(QString languageTag READ languageTag NOTIFY changed)
    Q_PROPERTY(bool rtl READ rtl NOTIFY changed)
    // The texts in force: screens call l10n.text(key). A new object on every language change.
    Q_PROPERTY(cellora::L10n *l10n READ l10n NOTIFY changed)

public:
    using PreferredLocales = std::function<QStringList()>;

    // `preferred` gives the system's preferred languages, best first; `delegate` loads the
    // texts (tests pass their own of both).
    explicit AppLocale(PreferredLocales preferred = systemPreferredLocales,
                       GameDelegate delegate = GameDelegate(), QObject *parent = nullptr);

    static QStringList systemPreferredLocales();
    // `uiLanguages` with the script that a modifier of the system's locale names gives ("@latin",
    // "@cyrillic", as in LANG=sr_RS.UTF-8@latin or LANGUAGE=sr@latin) put in for that language:
    // sr-RS becomes sr-Latn-RS.
    static QStringList withScriptModifiers(const QStringList &uiLanguages, const QStringList &posixNames);

    // The tag of the texts in force (a translation that could not be used gives English).
    QString languageTag() const { return m_context.languageTag(); }
    bool rtl() const { return m_context.rtl(); }
    L10n *l10n() const { return m_context.l10n(); }
    // The tag asked for: what the settings and the system resolve to.
    QString requestedTag() const { return m_requested; }

    // The settings' language; empty follows the system's languages.
    void setLanguage(const QString &settingsLanguage);
    // Reads the system's languages again (they changed).
    void refreshSystemLocales();

    // Finishes when the texts of the language last asked for are in force.
    QFuture<void> ready() const { return m_ready; }

    // The tag for a settings language (empty: none) and the system's list.
    static QString resolve(const QString &settingsLanguage, const QStringList &systemLocales);

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();

    PreferredLocales m_preferred;
    LocalizationContext m_context;
    QString m_settingsLanguage;
    QStringList m_systemLocales;
    QString m_requested;
    QFuture<void> m_ready;
};

} // namespace cellora
