// The player's three preferences as an observable value, written to the "settings" section
// on every change.
#pragma once

#include "state/settings.h"

#include <QObject>
#include <QString>

#include <optional>
#include <string>

namespace cellora {

class AppStorage;

class SettingsStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool sparkle READ sparkle NOTIFY changed)
    Q_PROPERTY(bool numbers READ numbers NOTIFY changed)
    Q_PROPERTY(QString language READ languageText NOTIFY changed)

public:
    // Reads the "settings" section; writes nothing until the first change.
    explicit SettingsStore(AppStorage &storage, QObject *parent = nullptr);

    const Settings &settings() const { return m_settings; }
    bool sparkle() const { return m_settings.sparkle; }
    bool numbers() const { return m_settings.numbers; }
    // Empty while the device's languages decide.
    QString languageText() const;

    Q_INVOKABLE void toggleSparkle();
    Q_INVOKABLE void toggleNumbers();
    // nullopt follows the device's languages again.
    void setLanguage(std::optional<std::string> tag);
    // From QML: an empty tag follows the device.
    Q_INVOKABLE void setLanguageText(const QString &tag);

Q_SIGNALS:
    void changed();

private:
    void set(Settings settings);

    AppStorage &m_storage;
    Settings m_settings;
};

} // namespace cellora
