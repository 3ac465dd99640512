// Which language the game speaks: the settings' language when the player chose one, else the
// system's preferred languages, resolved to a supported tag; and the texts of that language.
#pragma once

#include "app/interface_texts.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace cellora {

class AppLocale : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The locale belongs to the storage gate")
    Q_PROPERTY(QString languageTag READ languageTag NOTIFY changed)
    Q_PROPERTY(bool rtl READ rtl NOTIFY changed)
    // The texts in force: screens call l10n.text(key).
    Q_PROPERTY(cellora::InterfaceTexts *l10n READ l10n NOTIFY changed)

public:
    using PreferredLocales = std::function<QStringList()>;

    // `preferred` gives the system's preferred languages, best first (tests pass their own).
    explicit AppLocale(PreferredLocales preferred = systemPreferredLocales, QObject *parent = nullptr);
    ~AppLocale() override;

    static QStringList systemPreferredLocales();

    QString languageTag() const;
    bool rtl() const;
    InterfaceTexts *l10n() const { return m_texts.get(); }

    // The settings' language; empty follows the system's languages.
    void setLanguage(const QString &settingsLanguage);
    // Reads the system's languages again (they changed).
    void refreshSystemLocales();

    // The tag in force for a settings language (empty: none) and a system list.
    static QString resolve(const QString &settingsLanguage, const QStringList &systemLocales);

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();

    PreferredLocales m_preferred;
    QString m_settingsLanguage;
    QStringList m_systemLocales;
    std::unique_ptr<InterfaceTexts> m_texts;
};

} // namespace cellora
