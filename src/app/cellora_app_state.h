// The application's reaction to the lifecycle and to navigation: coming back to the foreground
// refreshes today's date; leaving it, in any way, and quitting flush the state file. It also
// reports the counts area of the current route to the counts session.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace cellora {

class AnalyticsSession;
class AppStorage;
class CurrentDay;
class Router;

class CelloraAppState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application state belongs to the scope")
    Q_PROPERTY(QString area READ area NOTIFY areaChanged)

public:
    // Registers for the application's lifecycle notices and the router's changes, and takes
    // the current route's area at once.
    CelloraAppState(AppStorage &storage, CurrentDay &day, Router &router, AnalyticsSession &analytics,
                    QObject *parent = nullptr);
    ~CelloraAppState() override;

    // The counts area of the current route ("library", "daily", "gallery", "complete" or empty).
    QString area() const { return m_area; }

    // Every change reaches the counts session. Resumed: today's date again. Inactive, hidden or
    // suspended: flush the state file; its failure shows in the storage's own error, not here.
    void applicationStateChanged(Qt::ApplicationState state);

Q_SIGNALS:
    void areaChanged();
    // The application came back to the foreground (after today's date was refreshed).
    void resumed();
    // The application quits: what a screen holds back (a save that waits for a pause in the
    // painting) goes to the storage now, whose flush follows.
    void quitting();

private:
    void routeChanged();
    void flushOnQuit();

    AppStorage &m_storage;
    CurrentDay &m_day;
    Router &m_router;
    AnalyticsSession &m_analytics;
    QString m_area;
};

} // namespace cellora
