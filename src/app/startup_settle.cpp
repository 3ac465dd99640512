/*
 * Decides when the first screen counts as complete and finishes one future at that moment.
 * settleOnFirstScreen() chains the waits: the start-up jobs, then the catalogue leaving Loading,
 * then whatever the current page needs, ending in contentReady(). StartupSettle turns that call or
 * its cap timer, whichever is first, into the one settle(). The cap is armed when the jobs have
 * ended, so their own duration does not count against it.
 */
#include "app/startup_settle.h"

#include "app/app_locale.h"
#include "app/app_scope.h"
#include "app/router.h"
#include "app/storage_bootstrap.h"
#include "common/run_on.h"
#include "screens/complete_screen.h"

namespace cellora {

StartupSettle::StartupSettle(TimerSource &timers, int capMs, QObject *parent)
    : QObject(parent), m_timers(timers), m_capMs(capMs)
{
}

StartupSettle::~StartupSettle() = default;

void StartupSettle::waitFor(QList<QFuture<void>> jobs, std::function<void()> jobsEnded)
{
    m_jobs = std::move(jobs);
    m_jobsEnded = std::move(jobsEnded);
    waitNext();
}

// Takes one job per call and is called again when that job ends. For two jobs it runs three times,
// and the third run finds the list empty.
void StartupSettle::waitNext()
{
    if (m_jobs.isEmpty()) {
        // Armed before the callback, which may settle at once: settle() then drops this timer. In
        // the other order it would be left running after the end.
        m_cap = m_timers.startTimer(m_capMs, [this] { settle(); });
        if (auto ended = std::exchange(m_jobsEnded, nullptr))
            ended();
        return;
    }
    whenFinished(m_jobs.takeFirst(), this, [this](QFuture<void>) { waitNext(); });
}

void StartupSettle::contentReady(int graceMs)
{
    // The first call wins. Later calls during the grace time do not restart it, so repeated change
    // signals cannot push the end back.
    if (isSettled() || m_grace)
        return;
    if (graceMs <= 0) {
        settle();
        return;
    }
    m_grace = m_timers.startTimer(graceMs, [this] { settle(); });
}

void StartupSettle::settle()
{
    // The cap, the grace timer and contentReady() all lead here; only the call that finishes the
    // promise goes on to drop the timers.
    if (!m_settled.finish())
        return;
    m_cap.reset();
    m_grace.reset();
}

namespace {

void settleOnPage(StartupSettle &settle, AppScope *scope, QQuickWindow *window)
{
    if (scope && scope->router()->page() == QLatin1String("complete")) {
        CompleteScreenModel::whenTimelineEnded(window, &settle, [&settle] { settle.contentReady(); });
        return;
    }
    // Without a scope the gate's own screen is what shows, and a tab has nothing further to wait
    // for.
    if (!scope || scope->router()->page() != QLatin1String("paint")) {
        settle.contentReady();
        return;
    }
    PictureEntry *picture = scope->pictures()->entry(scope->router()->pageId());
    SpritesProvider *sprites = scope->sprites();
    // Runs on each change of either source and once directly, since both may be done already. If
    // the picture is loaded while the sprites are not, it returns, and the sprites' change starts
    // the grace time. A failure counts as an end too.
    const auto check = [&settle, picture, sprites] {
        const auto spritesStatus = sprites->status();
        if (picture->status() == AsyncStatus::Loading
            || (spritesStatus != SpritesProvider::Status::ready && spritesStatus != SpritesProvider::Status::failed))
            return;
        // The tool buttons and the score animate into their state once the run is built.
        settle.contentReady(800);
    };
    QObject::connect(picture, &PictureEntry::changed, &settle, check);
    QObject::connect(sprites, &SpritesProvider::changed, &settle, check);
    check();
}

} // namespace

void settleOnFirstScreen(StartupSettle &settle, StorageBootstrap &bootstrap, AppLocale &locale,
                         QQuickWindow *window)
{
    // The locale's first texts are asked for while the state file opens; both must have ended.
    settle.waitFor({bootstrap.firstAttempt(), locale.ready()}, [&settle, &bootstrap, window] {
        AppScope *scope = bootstrap.scope();
        CatalogueProvider *catalogue = scope ? scope->catalogue() : nullptr;
        if (!catalogue || catalogue->status() != AsyncStatus::Loading) {
            settleOnPage(settle, scope, window);
            return;
        }
        // The slot needs its own connection to cut it, but the handle exists only once connect()
        // has returned, hence the shared pointer. Without the cut, each later catalogue change
        // would run settleOnPage() again and add more connections.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(catalogue, &CatalogueProvider::changed, &settle,
                                       [&settle, scope, catalogue, connection, window] {
                                           if (catalogue->status() == AsyncStatus::Loading)
                                               return;
                                           QObject::disconnect(*connection);
                                           settleOnPage(settle, scope, window);
                                       });
    });
}

} // namespace cellora
