// When the first screen is complete: the moment a --screenshot is taken, and after which the
// fonts held back and the work that waits for the first frame start.
#pragma once

#include "common/once_promise.h"
#include "common/timer.h"

#include <QFuture>
#include <QList>
#include <QObject>

class QQuickWindow;

#include <functional>
#include <memory>

namespace cellora {

class AppLocale;
class StorageBootstrap;

// Settles once the start-up jobs have ended (successfully or not) and the first screen's content
// has arrived, or at the latest `capMs` after the jobs ended. The settled future finishes exactly
// once, whichever of the content and the cap comes second.
class StartupSettle : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultCapMs = 10000;

    explicit StartupSettle(TimerSource &timers, int capMs = defaultCapMs, QObject *parent = nullptr);
    ~StartupSettle() override;

    QFuture<void> settled() const { return m_settled.future(); }
    bool isSettled() const { return m_settled.isFinished(); }

    // Waits for every job, one after the other, then calls `jobsEnded` and starts the cap. A
    // failed or cancelled job has ended as well. Called once.
    void waitFor(QList<QFuture<void>> jobs, std::function<void()> jobsEnded);
    // The first screen's content is there: settles `graceMs` later (at once for 0), so that
    // what animates into its state has arrived.
    void contentReady(int graceMs = 0);

private:
    void waitNext();
    void settle();

    TimerSource &m_timers;
    const int m_capMs;
    OncePromise<void> m_settled;
    QList<QFuture<void>> m_jobs;
    std::function<void()> m_jobsEnded;
    std::unique_ptr<OneShotTimer> m_cap;
    std::unique_ptr<OneShotTimer> m_grace;
};

// The game's own content: after the state file's first opening and the texts of the language in
// force, the catalogue's first value (or failure), and on "/paint/<id>" also the picture and the
// sprites, with 800 ms for the tools and the score to animate into their state; on
// "/complete/<id>" the end of the screen's timeline, which brings in its results and buttons.
void settleOnFirstScreen(StartupSettle &settle, StorageBootstrap &bootstrap, AppLocale &locale,
                         QQuickWindow *window);

} // namespace cellora
