// The slots of a rolling number: one per character of the formatted value, and which of them
// roll when the value changes.
#pragma once

#include <QList>
#include <QObject>
#include <QQmlParserStatus>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace cellora {

class L10n;

enum class SlotChange {
    Keep, // same place from the right and same character: stays still
    Roll, // the old character leaves, the new one rolls in
    Appear, // a slot beyond the old number's end: shown at once
};

// Slots are matched by their index from the left; a slot is the same when its place counted
// from the right and its character are both unchanged.
QList<SlotChange> rollSlots(const QStringList &before, const QStringList &after);

// One string per character, as the number is shown (the number's own digits and separators).
QStringList numberSlots(const QString &formatted);

class RollingDigits : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // A score can reach 2^53, beyond 32 bits; a double holds every integer up to it exactly.
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(cellora::L10n *l10n READ l10n WRITE setL10n NOTIFY valueChanged)
    Q_PROPERTY(QStringList characters READ characters NOTIFY rolled)
    // Per slot: the character it showed before the last change ("" when it is new).
    Q_PROPERTY(QStringList previous READ previous NOTIFY rolled)
    // Per slot: whether the last change rolls it.
    Q_PROPERTY(QVariantList rolling READ rolling NOTIFY rolled)

public:
    explicit RollingDigits(QObject *parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    L10n *l10n() const { return m_l10n; }
    void setL10n(L10n *l10n);
    QStringList characters() const { return m_characters; }
    QStringList previous() const { return m_previous; }
    QVariantList rolling() const { return m_rolling; }

    void classBegin() override { }
    // The value a number is created with shows at once; only later changes roll.
    void componentComplete() override;

signals:
    void valueChanged();
    void rolled();

private:
    void reformat();

    double m_value = 0;
    bool m_complete = false;
    QPointer<L10n> m_l10n;
    QStringList m_characters;
    QStringList m_previous;
    QVariantList m_rolling;
};

} // namespace cellora
