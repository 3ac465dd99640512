// The counting session: restores the stored choice, feeds the counters with where the player
// is, ticks them and posts the drained rows. Inert unless the build names an allowed endpoint.
#pragma once

#include "analytics/choice.h"
#include "analytics/counters.h"
#include "analytics/preferences.h"

#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>


namespace cellora {

class AppStorage;
class PlatformChannel;

struct AnalyticsConfig
{
    // The endpoint the build names; empty as shipped.
    QString endpoint;
    std::vector<std::string> allowedEndpoints = allowedCountsEndpoints();
    // Trust for the upload; the system's when not given.
    std::optional<QSslConfiguration> tls;
    // The counters' clock and the UTC day; tests set both.
    const Clock *clock = &SteadyClock::instance();
    std::function<std::string()> today;
    int tickMs = 1000;
    int uploadEveryMs = 30000;
    // The whole upload, connecting included, must finish within this.
    int uploadLimitMs = 8000;

    bool active() const { return countsEndpointAllowed(endpoint.toStdString(), allowedEndpoints); }
};

class AnalyticsSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)

public:
    // `preferences` gives the stored choice's home; with an inactive config it is never awaited.
    AnalyticsSession(AnalyticsConfig config, QFuture<std::shared_ptr<AnalyticsPreferences>> preferences,
                     QObject *parent = nullptr);
    // Ends the session: timers stop and an upload in flight is closed at once.
    ~AnalyticsSession() override;

    GameplayCounters &counts() { return *m_counters; }
    bool enabled() const { return m_counters->consent(); }
    // Completes when the stored choice has been restored, or restoring failed.
    QFuture<void> ready() const { return m_ready; }
    bool uploading() const { return m_reply != nullptr; }

    void lifecycle(bool resumed);
    // "library", "daily", "gallery" or "complete"; anything else is ignored.
    Q_INVOKABLE void area(const QString &name);
    void openPainting(const std::string &activity);
    void startPainting();
    void leavePainting();
    void flush();

Q_SIGNALS:
    void changed();
    // An upload ended (sent or not); for tests and diagnostics.
    void uploadEnded(bool delivered);

private:
    void restore(QFuture<std::shared_ptr<AnalyticsPreferences>> preferences);
    void saveHistory();
    void stop();
    void finishUpload(bool delivered);

    AnalyticsConfig m_config;
    bool m_active;
    std::string m_platform;
    std::unique_ptr<GameplayCounters> m_counters;
    std::shared_ptr<AnalyticsPreferences> m_preferences;
    QFuture<void> m_ready;
    QTimer m_tick;
    QTimer m_upload;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    QTimer m_uploadLimit;
    bool m_ended = false;
    int m_generation = 0;
    std::optional<std::string> m_lastDay;
    std::optional<std::string> m_openActivity;
    bool m_started = false;
    std::optional<QString> m_lastArea;
};

// The counts endpoint this build names (empty as shipped).
AnalyticsConfig builtAnalyticsConfig();

// The session for the opened storage: the stored choice lives in the host's analytics folder
// when the storage is on disk and the endpoint is allowed, otherwise in memory with no consent.
std::unique_ptr<AnalyticsSession> createAnalyticsSession(AnalyticsConfig config, const AppStorage &storage,
                                                         PlatformChannel &host, QObject *parent = nullptr);

} // namespace cellora
