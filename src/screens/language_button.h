// The rows of the language picker: "System language", then every supported language in its
// own name, with the check mark on the stored choice; choosing a row stores it in the settings.
#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace cellora {

class L10n;
class SettingsStore;

class LanguageChoices : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(cellora::SettingsStore *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    // Only the system row is translated; the language names never change.
    Q_PROPERTY(cellora::L10n *l10n READ l10n WRITE setL10n NOTIFY l10nChanged)

public:
    enum Role { TagRole = Qt::UserRole + 1, NameRole, CheckedRole };

    explicit LanguageChoices(QObject *parent = nullptr);

    SettingsStore *settings() const { return m_settings; }
    void setSettings(SettingsStore *settings);
    L10n *l10n() const { return m_l10n; }
    void setL10n(L10n *l10n);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The tag of a row ("" follows the system) into the settings.
    Q_INVOKABLE void choose(const QString &tag);

Q_SIGNALS:
    void settingsChanged();
    void l10nChanged();

private:
    void refresh(QList<int> roles);

    QPointer<SettingsStore> m_settings;
    QPointer<L10n> m_l10n;
};

} // namespace cellora
