// The gate in front of the game: opens the state file before anything that reads saved data
// exists, shows a spinner meanwhile, a retry screen when opening failed and a notice when
// another copy of the game holds the data folder; then creates the scope of services.
#pragma once

#include "app/app_locale.h"
#include "app/app_scope.h"
#include "state/app_storage.h"

#include <QFuture>
#include <QObject>
#include "common/once_promise.h"
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace cellora {

class PlatformChannel;

class StorageBootstrap : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The gate is created by main")
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The scope of services, once the storage is open.
    Q_PROPERTY(cellora::AppScope *scope READ scope NOTIFY statusChanged)
    Q_PROPERTY(cellora::AppLocale *locale READ locale CONSTANT)

public:
    enum class Status {
        Opening, // the spinner
        Failed, // the retry screen
        InUse, // another copy of the game holds the data folder: a notice, no retry
        Open, // the game
    };
    Q_ENUM(Status)

    using Opener = std::function<QFuture<std::shared_ptr<AppStorage>>(StorageOpenMode)>;

    // Starts opening at once. `locale` serves the gate's texts before any settings exist and
    // then follows the settings' language.
    StorageBootstrap(Opener opener, AppLocale &locale, AppScope::Options options, QObject *parent = nullptr);
    ~StorageBootstrap() override;

    // The opener of the game: the host's data directory.
    static Opener nativeOpener(PlatformChannel &host);

    Status status() const { return m_status; }
    AppScope *scope() const { return m_scope.get(); }
    AppLocale *locale() const { return &m_locale; }
    // Why the last opening failed (for the log; never shown to the player).
    QString failure() const { return m_failure; }

    // Finishes when the first opening has ended, either way.
    QFuture<void> firstAttempt() const { return m_firstAttempt.future(); }

    // On the retry screen: opens again.
    Q_INVOKABLE void retry();
    // On the retry screen, after the grown-ups' hold: moves a damaged state file and its
    // backup aside and opens with empty saved data.
    Q_INVOKABLE void setDamagedAside();
    // On the in-use notice: the player closes the game.
    Q_INVOKABLE void quit();

    // The window has drawn its first settled frame: the scope, now or once there is one,
    // starts what that frame did not need (AppScope::startAfterFirstFrame).
    void startAfterFirstFrame();

Q_SIGNALS:
    void statusChanged();
    void quitRequested();

private:
    void open(StorageOpenMode mode);
    void setStatus(Status status);

    Opener m_opener;
    AppLocale &m_locale;
    AppScope::Options m_options;
    Status m_status = Status::Opening;
    QString m_failure;
    std::unique_ptr<AppScope> m_scope;
    OncePromise<void> m_firstAttempt;
    bool m_firstFrameDrawn = false;
    int m_attempt = 0;
};

} // namespace cellora
