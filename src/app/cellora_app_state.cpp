/*
 * Turns application state changes and router moves into calls on borrowed services, which must
 * outlive this object. A state change goes to the counts session first, then either renews the
 * date or flushes the storage. Router moves are compared with the last area reported, so only a
 * different area goes further.
 */
#include "app/cellora_app_state.h"

#include "analytics/session.h"
#include "app/router.h"
#include "state/app_storage.h"
#include "state/current_day.h"

#include <QGuiApplication>

namespace cellora {

CelloraAppState::CelloraAppState(AppStorage &storage, CurrentDay &day, Router &router,
                                 AnalyticsSession &analytics, QObject *parent)
    : QObject(parent), m_storage(storage), m_day(day), m_router(router), m_analytics(analytics),
      m_area(router.area())
{
    // Reported here because routeChanged() skips an area equal to m_area, which already holds this
    // one.
    m_analytics.area(m_area);
    // Null under a plain QCoreApplication: then only the router is followed.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                &CelloraAppState::applicationStateChanged);
        connect(app, &QCoreApplication::aboutToQuit, this, &CelloraAppState::flushOnQuit);
    }
    connect(&router, &Router::locationChanged, this, &CelloraAppState::routeChanged);
}

CelloraAppState::~CelloraAppState() = default;

void CelloraAppState::applicationStateChanged(Qt::ApplicationState state)
{
    m_analytics.lifecycle(state == Qt::ApplicationActive);
    if (state == Qt::ApplicationActive) {
        // A night in the background must not leave yesterday's date in force.
        m_day.refresh();
        Q_EMIT resumed();
        return;
    }
    // The process may be ended without another word in any of these states.
    m_storage.flush().onFailed(this, [](const std::exception &) {});
}

void CelloraAppState::routeChanged()
{
    const QString area = m_router.area();
    // Moves between routes of one area end here, without a second report.
    if (area == m_area)
        return;
    m_area = area;
    m_analytics.area(m_area);
    Q_EMIT areaChanged();
}

void CelloraAppState::flushOnQuit()
{
    // Directly connected slots finish inside this emit, so what they store precedes the flush; a
    // queued slot would run too late.
    Q_EMIT quitting();
    m_storage.flushBeforeExit();
}

} // namespace cellora
