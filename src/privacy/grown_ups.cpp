/*
 * Works out where the privacy policy lives, hands that address to the host to open, and keeps the
 * lock that a completed hold releases. The address is computed afresh on each request, and a
 * non-empty fixed address wins over the language pages. Pointer and key handlers both lead to
 * start() and cancel(), which press and release one HoldAction; its activated signal is what
 * unlocks the dialog.
 */
#include "privacy/grown_ups.h"

#include "catalogue/futures.h"
#include "platform/platform_channel.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace cellora {

PrivacyPolicy::PrivacyPolicy(PlatformChannel &host, QString address, QObject *parent)
    : QObject(parent), m_host(host), m_address(std::move(address))
{
}

PrivacyPolicy::PrivacyPolicy(PlatformChannel &host, QString configured, QString pagesDirectory,
                             std::function<QString()> language, QObject *parent)
    : QObject(parent), m_host(host), m_address(std::move(configured)), m_pagesDirectory(std::move(pagesDirectory)),
      m_language(std::move(language))
{
}

QString PrivacyPolicy::pageFor(const QString &pagesDirectory, const QString &languageTag)
{
    // For "pt-BR" this is "pt", so privacy.pt-BR.html is tried first and privacy.pt.html second.
    const QString primary = languageTag.section(QLatin1Char('-'), 0, 0);
    for (const QString &tag : {languageTag, primary}) {
        const QString page = pagesDirectory + QStringLiteral("/privacy.") + tag + QStringLiteral(".html");
        if (!tag.isEmpty() && QFileInfo(page).isFile())
            return QUrl::fromLocalFile(page).toString();
    }
    // Returned without checking that the file exists, unlike the pages tried above.
    return QUrl::fromLocalFile(pagesDirectory + QStringLiteral("/privacy.html")).toString();
}

QString PrivacyPolicy::address() const
{
    // The second test also keeps an empty std::function from being called, which would throw.
    if (!m_address.isEmpty() || !m_language)
        return m_address;
    return pageFor(m_pagesDirectory, m_language());
}

bool PrivacyPolicy::webAddress() const
{
    return !QUrl(address()).isLocalFile();
}

void PrivacyPolicy::languageChanged()
{
    // A fixed address does not depend on the language, so its bindings need no update.
    if (m_address.isEmpty())
        Q_EMIT addressChanged();
}

void PrivacyPolicy::open()
{
    // Captured by value below, so a failure reports the address that was tried even if the
    // language changes meanwhile.
    const QString address = this->address();
    const QFuture<QVariant> opened
        = m_host.invoke(QString::fromLatin1(platform::openUrl), {{QString::fromLatin1(platform::urlKey), address}});
    whenFinished(opened, this, [this, address](QFuture<QVariant> answer) {
        std::exception_ptr error;
        const std::optional<QVariant> result = resultOf(answer, &error);
        // A call without a result and an answer of false are reported alike.
        if (!result || !result->toBool()) {
            const QUrl url(address);
            Q_EMIT openFailed(url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : address);
        }
    });
}

PrivacyDialogState::PrivacyDialogState(QObject *parent) : QObject(parent)
{
    connect(&m_hold, &HoldAction::holdingChanged, this, &PrivacyDialogState::holdingChanged);
    connect(&m_hold, &HoldAction::activated, this, [this] {
        // A later activation is ignored, so unlockedChanged is emitted at most once.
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
    // Compares the whole button mask: left and right held together give 3, not 1, and start
    // nothing.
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
    if (!autoRepeat)
        start();
    // Repeats are consumed too, so a held key does not pass on to other handlers.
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
