/*
 * Connects the game to the counters: it restores the stored consent, passes screen and painting
 * events on, and posts drained rows as JSON. An inactive configuration starts no timers and leaves
 * consent off. Otherwise restore() reads the choice, saves it back and only then switches counting
 * on, reporting the painting or area that is current by then. flush() runs from a timer, when the
 * app leaves the foreground and when a painting is left, with one upload at a time. A failed save
 * of the last day leads to stop(), which turns counting off.
 */
#include "analytics/session.h"

#include "build_config.h"
#include "common/run_on.h"
#include "state/app_storage.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QSysInfo>

#include <nlohmann/json.hpp>

namespace cellora {

namespace {

std::string systemName()
{
    const QString product = QSysInfo::productType();
    if (product == QLatin1String("osx"))
        return analyticsPlatformName("macos");
    if (product == QLatin1String("android") || product == QLatin1String("ios") || product == QLatin1String("macos")
        || product == QLatin1String("windows"))
        return analyticsPlatformName(product.toStdString());
    // Linux systems report their distribution as the product type, so the kernel type is used to
    // recognise them.
    return analyticsPlatformName(QSysInfo::kernelType().toStdString());
}

bool isCountedArea(const QString &name)
{
    return name == QLatin1String("library") || name == QLatin1String("daily") || name == QLatin1String("gallery")
        || name == QLatin1String("complete");
}

} // namespace

AnalyticsSession::AnalyticsSession(AnalyticsConfig config, QFuture<std::shared_ptr<AnalyticsPreferences>> preferences,
                                   QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_active(m_config.active()), m_platform(systemName())
{
    CountersOwner owner;
    owner.clock = m_config.clock;
    if (m_config.today)
        owner.today = m_config.today;
    owner.lastDay = [this] { return m_lastDay; };
    // Called while consent is being switched on; the counters have already read the old day, so it
    // can be replaced and saved.
    owner.storeDay = [this](const std::string &day) {
        m_lastDay = day;
        saveHistory();
    };
    owner.consentOff = [this] { m_lastDay.reset(); };
    m_counters = std::make_unique<GameplayCounters>(std::move(owner));

    m_uploadLimit.setSingleShot(true);
    connect(&m_uploadLimit, &QTimer::timeout, this, [this] {
        // Aborting makes the reply finish with an error, so the normal finished handler does the
        // clean-up.
        if (m_reply)
            m_reply->abort();
    });
    if (m_active) {
        connect(&m_tick, &QTimer::timeout, this, [this] { m_counters->tick(); });
        connect(&m_upload, &QTimer::timeout, this, &AnalyticsSession::flush);
        m_tick.start(m_config.tickMs);
        m_upload.start(m_config.uploadEveryMs);
        restore(std::move(preferences));
    } else {
        // As shipped: no preferences are read or written, no timer runs, nothing is sent.
        m_ready = QtFuture::makeReadyFuture();
    }
}

AnalyticsSession::~AnalyticsSession()
{
    m_ended = true;
    ++m_generation;
    m_tick.stop();
    m_upload.stop();
    m_uploadLimit.stop();
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        // m_reply is cleared and the reply disconnected before the abort, so its finished signal
        // cannot reach this half-destroyed object. With the handler gone, deleteLater must be
        // called here.
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void AnalyticsSession::restore(QFuture<std::shared_ptr<AnalyticsPreferences>> preferences)
{
    // Shared, because QPromise cannot be copied and several callbacks hold finish.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    m_ready = done->future();
    // Whatever happens, consent stays as it was (off) unless every step succeeded.
    const auto finish = [this, done] {
        if (!m_ended)
            Q_EMIT changed();
        done->finish();
    };

    // Every step continues on this object's thread (thenOn, not then: see whenFinished).
    const QFuture<AnalyticsChoice> stored
        = thenOn(this, preferences, [this](std::shared_ptr<AnalyticsPreferences> store) {
              m_preferences = std::move(store);
              return thenOn(this, m_preferences->read(), [](AnalyticsChoice choice) { return choice; });
          }).unwrap();
    thenOn(this, stored,
           [this, finish](AnalyticsChoice choice) {
               if (m_ended)
                   return finish();
               // Set before consent goes on, since the counters then ask for it to judge the
               // return.
               m_lastDay = choice.day;
               if (!choice.consent) {
                   m_lastDay.reset();
                   return finish();
               }
               // Saving first proves that the choice can be stored before anything is counted.
               thenOn(this, m_preferences->save(choice),
                      [this, finish] {
                          if (m_ended)
                              return finish();
                          m_counters->setConsent(true);
                          // The counters ignored earlier events for lack of consent, so the
                          // current painting, or else the last area, is reported now. Only the
                          // current state is replayed, not each event on the way.
                          if (m_openActivity) {
                              m_counters->open(*m_openActivity);
                              if (m_started)
                                  m_counters->start();
                          } else if (m_lastArea) {
                              m_counters->area(m_lastArea->toStdString());
                          }
                          finish();
                      })
                   .onFailed(this, [finish] { finish(); });
           })
        .onFailed(this, [finish] { finish(); });
}

void AnalyticsSession::saveHistory()
{
    if (!m_preferences)
        return;
    // A failure matters only in the generation that made the save: one made in generation 0 and
    // failing after stop() raised it to 1 is ignored.
    const int generation = m_generation;
    m_preferences->save({m_counters->consent(), m_lastDay}).onFailed(this, [this, generation] {
        if (generation == m_generation)
            stop();
    });
}

void AnalyticsSession::stop()
{
    ++m_generation;
    if (m_reply)
        m_reply->abort();
    m_counters->setConsent(false);
    m_lastDay.reset();
    if (!m_ended)
        Q_EMIT changed();
}

// Leaving the foreground pauses active time and sends the rows at once instead of waiting for the
// timer.
void AnalyticsSession::lifecycle(bool resumed)
{
    m_counters->pause("lifecycle", !resumed);
    if (!resumed)
        flush();
}

void AnalyticsSession::area(const QString &name)
{
    // A repeated area counts once, but opening a painting clears m_lastArea: library, library,
    // painting, library gives two counts.
    if (!isCountedArea(name) || m_lastArea == name)
        return;
    m_counters->area(name.toStdString());
    // Kept even without consent, for restore() to report later.
    m_lastArea = name;
}

void AnalyticsSession::openPainting(const std::string &activity)
{
    if (!analyticsPaintActivities().contains(activity))
        return;
    m_lastArea.reset();
    m_openActivity = activity;
    m_started = false;
    m_counters->open(activity);
}

void AnalyticsSession::startPainting()
{
    m_started = true;
    m_counters->start();
}

void AnalyticsSession::leavePainting()
{
    m_counters->leave();
    m_openActivity.reset();
    m_started = false;
    flush();
}

void AnalyticsSession::flush()
{
    // Checked before drain(), which empties the table: rows stay there while another upload is
    // running.
    if (!m_counters->consent() || !m_active || m_reply || m_ended)
        return;
    nlohmann::ordered_json rows = m_counters->drain();
    if (rows.empty())
        return;
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["schema"] = 1;
    body["platform"] = m_platform;
    body["rows"] = std::move(rows);

    QNetworkRequest request {QUrl(m_config.endpoint)};
    // Redirects are not followed, so the counts go to the configured endpoint only; a redirect
    // answer is not 204 and ends as undelivered.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
    if (m_config.tls)
        request.setSslConfiguration(*m_config.tls);
    QNetworkReply *reply = m_network.post(request, QByteArray::fromStdString(body.dump()));
    m_reply = reply;
    m_uploadLimit.start(m_config.uploadLimitMs);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        const bool delivered = reply->error() == QNetworkReply::NoError
            && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 204;
        if (reply == m_reply)
            finishUpload(delivered);
        reply->deleteLater();
    });
}

void AnalyticsSession::finishUpload(bool delivered)
{
    // Failures are dropped with their rows: counts are sent at most once.
    m_uploadLimit.stop();
    // Cleared before the signal, so a listener may start the next flush.
    m_reply = nullptr;
    Q_EMIT uploadEnded(delivered);
}

AnalyticsConfig builtAnalyticsConfig()
{
    AnalyticsConfig config;
    config.endpoint = QString::fromUtf8(build::countsEndpoint);
    return config;
}

std::unique_ptr<AnalyticsSession> createAnalyticsSession(AnalyticsConfig config, const AppStorage &storage,
                                                         PlatformChannel &host, QObject *parent)
{
    QFuture<std::shared_ptr<AnalyticsPreferences>> preferences;
    // The host is asked for a folder only when counting is active and the app itself stores to
    // files; otherwise the choice is kept in memory.
    if (config.active() && std::dynamic_pointer_cast<FileStorageBackend>(storage.backend()))
        preferences = fileAnalyticsPreferences(host);
    else
        preferences = QtFuture::makeReadyFuture(std::shared_ptr<AnalyticsPreferences>(
            std::make_shared<MemoryAnalyticsPreferences>()));
    return std::make_unique<AnalyticsSession>(std::move(config), std::move(preferences), parent);
}

} // namespace cellora
