// The interface texts of one language, looked up by key (area "." slug), as screens see them.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace cellora {

class InterfaceTexts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Texts come from the locale")
    Q_PROPERTY(QString languageTag READ languageTag CONSTANT)
    Q_PROPERTY(bool rtl READ rtl CONSTANT)

public:
    explicit InterfaceTexts(const QString &languageTag, QObject *parent = nullptr);

    QString languageTag() const { return m_languageTag; }
    // Right to left for Arabic, Hebrew, Persian and Urdu (by the first subtag).
    bool rtl() const;

    // The text of `key` with its {placeholders} filled from `values`; the key itself when the
    // catalogue lacks it, so a missing text shows up in --dump-texts instead of an empty box.
    Q_INVOKABLE QString text(const QString &key, const QVariantMap &values = {}) const;

    // The supported language tags, in the language picker's order.
    static const QStringList &supportedTags();

private:
    QString m_languageTag;
};

} // namespace cellora
