// The interface texts for screens: `L10n` is one language's texts as QML sees them, and
// `LocalizationContext` holds the one in force and replaces it when the language changes, so
// that every binding written as `l10n.text("key")` is evaluated again.
#pragma once

#include "l10n/localization.h"

#include <QFont>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace cellora {

// Loads the localisations of a locale: the English tags at once, any other supported tag from
// the translation among the game's resources, checked, with a silent English fallback.
class GameDelegate
{
public:
    // `assetRoot` is where "assets/l10n/<tag>.json" is found: the game's resources by default.
    explicit GameDelegate(QString assetRoot = QStringLiteral(":/"));

    // `localeTag` is any language tag; it is matched to a supported one first. The future is
    // already finished for English.
    QFuture<std::shared_ptr<const GameLocalizations>> load(const QString &localeTag) const;

    // The supported tag the device's preferred languages resolve to.
    static QString systemLanguageTag();

private:
    QString m_assetRoot;
};

// One language's texts for QML. Immutable: a language change brings a new object.
class L10n : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("L10n comes from the application's LocalizationContext")
    Q_PROPERTY(QString languageTag READ languageTag CONSTANT)
    Q_PROPERTY(bool rtl READ rtl CONSTANT)
    Q_PROPERTY(Qt::LayoutDirection layoutDirection READ layoutDirection CONSTANT)

public:
    // English ("en") when no localisations are given.
    explicit L10n(std::shared_ptr<const GameLocalizations> localizations = {}, QObject *parent = nullptr);

    const GameLocalizations &localizations() const { return *m_localizations; }
    QString languageTag() const;
    bool rtl() const { return m_localizations->rtl(); }
    Qt::LayoutDirection layoutDirection() const { return rtl() ? Qt::RightToLeft : Qt::LeftToRight; }

    // `values` maps placeholder names to strings or numbers; `count` (a number) picks the plural
    // form, else values.count does. In a right-to-left language, a text without a letter of its
    // own (only isolated values, numbers and symbols) starts with a right-to-left mark.
    Q_INVOKABLE QString text(const QString &key, const QVariantMap &values = {},
                             const QVariant &count = QVariant()) const;
    // Short form of text() for bindings.
    Q_INVOKABLE QString t(const QString &key, const QVariantMap &values = {},
                          const QVariant &count = QVariant()) const
    {
        return text(key, values, count);
    }
    // text(key, values), with the value `shortened` (a text) cut short with an ellipsis as far
    // as needed for the whole to fit in `width` in `font`; the rest stays whole.
    Q_INVOKABLE QString fitText(const QString &key, const QVariantMap &values, const QString &shortened,
                                const QFont &font, qreal width) const;
    Q_INVOKABLE QString number(double n) const;
    Q_INVOKABLE QString percent(double fraction) const;
    // `day` is a day key ("2026-03-07") or a date; anything else gives "".
    Q_INVOKABLE QString date(const QVariant &day) const;
    Q_INVOKABLE QString duration(double ms) const;
    Q_INVOKABLE QString size(int width, int height) const;
    Q_INVOKABLE QString picture(const QString &id, const QString &fallback) const;
    Q_INVOKABLE QString tagLabel(const QString &tag) const;

private:
    std::shared_ptr<const GameLocalizations> m_localizations;
};

// Owns the texts in force. The application root sets the language (the player's choice, or the
// system's); screens bind to `l10n`, which is replaced, with `languageChanged`, once the new
// language's texts are ready. English is replaced at once; a translation when its file has been
// read and checked.
class LocalizationContext : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application owns the LocalizationContext")
    Q_PROPERTY(cellora::L10n *l10n READ l10n NOTIFY languageChanged)
    Q_PROPERTY(QString languageTag READ languageTag NOTIFY languageChanged)
    Q_PROPERTY(bool rtl READ rtl NOTIFY languageChanged)

public:
    explicit LocalizationContext(GameDelegate delegate = GameDelegate(), QObject *parent = nullptr);

    L10n *l10n() const { return m_current; }
    QString languageTag() const { return m_current->languageTag(); }
    bool rtl() const { return m_current->rtl(); }

    // Loads the texts for `localeTag` (any tag; an empty one follows the system). A later call
    // wins over an earlier one that is still loading. The future finishes once the texts are in
    // force.
    QFuture<void> setLocale(const QString &localeTag);
    Q_INVOKABLE void setLocaleText(const QString &localeTag) { setLocale(localeTag); }

Q_SIGNALS:
    void languageChanged();

private:
    void apply(std::shared_ptr<const GameLocalizations> localizations);

    GameDelegate m_delegate;
    L10n *m_current;
    quint64 m_request = 0;
};

} // namespace cellora
