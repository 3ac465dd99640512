// The grown-ups' corner: the privacy policy's address and how it is opened, and the state of
// the privacy dialog, which opens only after a two-second hold so that a child's tap never
// reaches an outside link.
#pragma once

#include "app/hold_action.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace cellora {

class PlatformChannel;

// The privacy policy: its address, fixed when the game is built, and opening it in the
// system browser through the host.
class PrivacyPolicy : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The privacy policy belongs to the application scope")
    Q_PROPERTY(QString address READ address CONSTANT)

public:
    PrivacyPolicy(PlatformChannel &host, QString address, QObject *parent = nullptr);

    // The address the game was built with; without one, the privacy page installed with the
    // game under `assetDirectory`, as a local file address.
    static QString builtAddress(const QString &configured, const QString &assetDirectory);

    QString address() const { return m_address; }

    // Asks the host to open the address; openFailed(address) when it fails or opens nothing.
    Q_INVOKABLE void open();

Q_SIGNALS:
    void openFailed(const QString &address);

private:
    PlatformChannel &m_host;
    QString m_address;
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
