// The grown-ups' corner: the privacy policy's address and how it is opened, and the state of
// the privacy dialog, which opens only after a two-second hold so that a child's tap never
// reaches an outside link.
#pragma once

#include "app/hold_action.h"

#include <QObject>
#include <QString>

#include <functional>
#include <QtQml/qqmlregistration.h>

namespace cellora {

class PlatformChannel;

// The privacy policy: its address, fixed when the game is built, and opening it in the
// system browser through the host. Without a web address, the page installed with the game in
// the player's language.
class PrivacyPolicy : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The privacy policy belongs to the application scope")
    Q_PROPERTY(QString address READ address NOTIFY addressChanged)
    // A web address, worth showing for a grown-up to copy; a page installed with the game is
    // not (its path says nothing and may be a build folder).
    Q_PROPERTY(bool webAddress READ webAddress NOTIFY addressChanged)

public:
    // A fixed address: a web address, or a local page address.
    PrivacyPolicy(PlatformChannel &host, QString address, QObject *parent = nullptr);
    // The address the game was built with (`configured`); without one, the page of the current
    // language (from `language`) among those in `pagesDirectory` (see pageFor).
    PrivacyPolicy(PlatformChannel &host, QString configured, QString pagesDirectory,
                  std::function<QString()> language, QObject *parent = nullptr);

    // The installed page for a language tag: "privacy.<tag>.html", else the page of its first
    // subtag, else the English "privacy.html"; as a local file address.
    static QString pageFor(const QString &pagesDirectory, const QString &languageTag);

    QString address() const;
    bool webAddress() const;

    // Asks the host to open the address; openFailed(what to show) when it fails or opens
    // nothing: the web address, or the page's path.
    Q_INVOKABLE void open();

public Q_SLOTS:
    // The language changed: the local page follows it.
    void languageChanged();

Q_SIGNALS:
    void openFailed(const QString &address);
    void addressChanged();

private:
    PlatformChannel &m_host;
    QString m_address; // fixed: a web address or a given page
    QString m_pagesDirectory; // otherwise the page for the language, from here
    std::function<QString()> m_language;
};

// The dialog's lock, created with the dialog and discarded with it. Only a hold of the whole
// duration, started by the primary button alone or by Space or Enter, unlocks it; it never
// locks again.
class PrivacyDialogState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool unlocked READ unlocked NOTIFY unlockedChanged)
    Q_PROPERTY(bool holding READ holding NOTIFY holdingChanged)
    Q_PROPERTY(int holdDuration READ holdDuration CONSTANT)

public:
    explicit PrivacyDialogState(QObject *parent = nullptr);

    bool unlocked() const { return m_unlocked; }
    bool holding() const { return m_hold.holding(); }
    int holdDuration() const { return m_hold.duration(); }

    // Begins a hold unless one runs or the dialog is already unlocked.
    Q_INVOKABLE void start();
    Q_INVOKABLE void cancel();
    // A pointer press on the hold button: only the primary button alone starts.
    Q_INVOKABLE void pointerPressed(int buttons);
    // Keys on the focused hold button: Space and Enter start and end a hold and are consumed
    // (true); every other key passes on. A key held down repeats its press and release, which
    // must neither restart nor end the hold.
    Q_INVOKABLE bool keyPressed(int key, bool autoRepeat = false);
    Q_INVOKABLE bool keyReleased(int key, bool autoRepeat = false);

Q_SIGNALS:
    void unlockedChanged();
    void holdingChanged();

private:
    static bool isHoldKey(int key);

    HoldAction m_hold;
    bool m_unlocked = false;
};

} // namespace cellora
