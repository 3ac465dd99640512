/*
 * Opens the privacy policy through the host and keeps the lock of the privacy dialog. Pointer and
 * key events are filtered into start() and cancel(), which press and release one hold action; its
 * activation sets the unlocked flag once. The two classes share no state, so open() itself does
 * not check the lock.
 */
#include "privacy/grown_ups.h"

#include "catalogue/futures.h"
#include "platform/platform_channel.h"

#include <QUrl>

namespace cellora {

PrivacyPolicy::PrivacyPolicy(PlatformChannel &host, QString address, QObject *parent)
    : QObject(parent), m_host(host), m_address(std::move(address))
{
}

QString PrivacyPolicy::builtAddress(const QString &configured, const QString &assetDirectory)
{
    if (!configured.isEmpty())
        return configured;
    return QUrl::fromLocalFile(assetDirectory + QStringLiteral("/privacy/privacy.html")).toString();
}

void PrivacyPolicy::open()
{
    const QFuture<QVariant> opened
        = m_host.invoke(QString::fromLatin1(platform::openUrl), {{QString::fromLatin1(platform::urlKey), m_address}});
    whenFinished(opened, this, [this](QFuture<QVariant> answer) {
        std::exception_ptr error;
        const std::optional<QVariant> result = resultOf(answer, &error);
        // A failed call and an answer of false are treated alike.
        if (!result || !result->toBool())
            Q_EMIT openFailed(m_address);
    });
}

PrivacyDialogState::PrivacyDialogState(QObject *parent) : QObject(parent)
{
    connect(&m_hold, &HoldAction::holdingChanged, this, &PrivacyDialogState::holdingChanged);
    connect(&m_hold, &HoldAction::activated, this, [this] {
        // Keeps unlockedChanged to a single emission.
        if (m_unlocked)
            return;
        m_unlocked = true;
        Q_EMIT unlockedChanged();
    });
}

void PrivacyDialogState::start()
{
    if (!m_unlocked)
        m_hold.press();
}

void PrivacyDialogState::cancel()
{
    m_hold.release();
}

void PrivacyDialogState::pointerPressed(int buttons)
{
    // `buttons` is a mask, so left and right held together do not match.
    if (buttons == Qt::LeftButton)
        start();
}

bool PrivacyDialogState::isHoldKey(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Enter || key == Qt::Key_Return;
}

bool PrivacyDialogState::keyPressed(int key, bool autoRepeat)
{
    if (!isHoldKey(key))
        return false;
    // Repeats are consumed but start nothing, so they do not reach other handlers.
    if (!autoRepeat)
        start();
    return true;
}

bool PrivacyDialogState::keyReleased(int key, bool autoRepeat)
{
    if (!isHoldKey(key))
        return false;
    if (!autoRepeat)
        cancel();
    return true;
}

} // namespace cellora
