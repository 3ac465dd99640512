/*
 * Offers the language choices as a flat list model and writes a picked tag back to the settings.
 * choose() touches no row itself: the check marks move when the store emits changed, which leads
 * to refresh() and makes views read data() again. Settings and translations may be set in either
 * order or be missing, since both are tested for null where they are used.
 */
#include "screens/language_button.h"

#include "l10n/locale.h"
#include "l10n/localization_context.h"
#include "state/settings_store.h"

namespace cellora {

LanguageChoices::LanguageChoices(QObject *parent) : QAbstractListModel(parent) { }

void LanguageChoices::setSettings(SettingsStore *settings)
{
    if (m_settings == settings)
        return;
    if (m_settings)
        m_settings->disconnect(this);
    m_settings = settings;
    if (m_settings)
        connect(m_settings, &SettingsStore::changed, this, [this] { refresh({CheckedRole}); });
    refresh({CheckedRole});
    Q_EMIT settingsChanged();
}

void LanguageChoices::setL10n(L10n *l10n)
{
    if (m_l10n == l10n)
        return;
    m_l10n = l10n;
    refresh({NameRole});
    Q_EMIT l10nChanged();
}

void LanguageChoices::refresh(QList<int> roles)
{
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), roles);
}

int LanguageChoices::rowCount(const QModelIndex &parent) const
{
    // One row more than there are languages: with 3 supported tags the model has 4 rows, and row 3
    // reads tag 2.
    return parent.isValid() ? 0 : static_cast<int>(supportedLanguageTags().size()) + 1;
}

QVariant LanguageChoices::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    // Row 0 follows the system; row i is the (i - 1)th supported language.
    const QString tag = index.row() == 0
                            ? QString()
                            : QString::fromStdString(supportedLanguageTags()[static_cast<std::size_t>(index.row() - 1)]);
    switch (role) {
    case TagRole:
        return tag;
    case NameRole:
        if (tag.isEmpty())
            return m_l10n ? m_l10n->text(QStringLiteral("common.system")) : QString();
        return QString::fromStdString(languageName(tag.toStdString()));
    case CheckedRole:
        // Row 0 has an empty tag, so it is the checked row while the stored text is empty; without
        // a store no row is checked.
        return m_settings && m_settings->languageText() == tag;
    default:
        return {};
    }
}

QHash<int, QByteArray> LanguageChoices::roleNames() const
{
    return {{TagRole, "tag"}, {NameRole, "name"}, {CheckedRole, "checked"}};
}

void LanguageChoices::choose(const QString &tag)
{
    if (m_settings)
        m_settings->setLanguageText(tag);
}

} // namespace cellora
