/*
 * Splits a formatted number into one slot per character and works out which slots roll when it
 * changes. A new value or localization is reformatted, compared with the characters shown, and
 * published through one rolled signal.
 */
#include "widgets/rolling_number.h"

#include "l10n/localization_context.h"

namespace cellora {

QList<SlotChange> rollSlots(const QStringList &before, const QStringList &after)
{
    QList<SlotChange> changes;
    changes.reserve(after.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        if (i >= before.size()) {
            changes.append(SlotChange::Appear);
            continue;
        }
        // The place counted from the right is the same only when both numbers are equally long.
        const bool samePlace = before.size() == after.size();
        // From 129 to 130 this gives Keep, Roll, Roll. From 99 to 100 the lengths differ, so both
        // old slots roll and the third appears.
        changes.append(samePlace && before[i] == after[i] ? SlotChange::Keep : SlotChange::Roll);
    }
    return changes;
}

QStringList numberSlots(const QString &formatted)
{
    QStringList parts;
    for (qsizetype i = 0; i < formatted.size(); ++i) {
        // Keep a surrogate pair together; the digits of every supported script are single units.
        if (formatted[i].isHighSurrogate() && i + 1 < formatted.size()) {
            parts.append(formatted.mid(i, 2));
            ++i;
        } else {
            parts.append(QString(formatted[i]));
        }
    }
    return parts;
}

RollingDigits::RollingDigits(QObject *parent) : QObject(parent)
{
    // Fills the slots with "0" before any property is set.
    reformat();
}

void RollingDigits::componentComplete()
{
    m_complete = true;
}

void RollingDigits::setValue(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    // Handlers of this signal still see the old characters; the new ones are announced by rolled.
    emit valueChanged();
    reformat();
}

void RollingDigits::setL10n(L10n *l10n)
{
    if (l10n == m_l10n)
        return;
    m_l10n = l10n;
    emit valueChanged();
    reformat();
}

void RollingDigits::reformat()
{
    const QString text = m_l10n ? m_l10n->number(m_value) : QString::number(m_value, 'f', 0);
    const QStringList next = numberSlots(text);
    // Unchanged text leaves the previous and rolling lists as the last change set them.
    if (next == m_characters)
        return;
    const QList<SlotChange> changes = rollSlots(m_characters, next);
    m_previous.clear();
    m_rolling.clear();
    for (qsizetype i = 0; i < next.size(); ++i) {
        m_previous.append(i < m_characters.size() ? m_characters[i] : QString());
        m_rolling.append(m_complete && changes[i] == SlotChange::Roll);
    }
    // Replaced only now, because the loop above still reads the old characters.
    m_characters = next;
    emit rolled();
}

} // namespace cellora
