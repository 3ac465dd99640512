/*
 * Feeds the completion page: it gathers the finished picture's results, turns animation progress
 * into effects and haptics, and picks where to go next. Changes of scope, picture id or the
 * watched stores all end in refresh(), which recomputes the values and emits resultsChanged. The
 * scope, the painter and the sprites can arrive in any order, so useSprites() is tried after each.
 * setProgress() drives the timeline, whose star count comes from the last refresh.
 */
#include "screens/complete_screen.h"

#include "app/app_scope.h"
#include "canvas/effects_painter.h"
#include "canvas/sprites.h"
#include "screens/scope_holders.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <numbers>

namespace cellora {

// The generator yields values from 0 up to but not including 1; next() passes it to the picture
// choice.
CompleteScreenModel::CompleteScreenModel(QObject *parent)
    : QObject(parent), m_random([] { return QRandomGenerator::global()->generateDouble(); })
{
}

CompleteScreenModel::~CompleteScreenModel()
{
    // The painter may outlive this object by a moment while the page is torn down.
    if (m_painter)
        m_painter->setEffects(nullptr);
}

void CompleteScreenModel::setScope(AppScope *scope)
{
    if (scope == m_scope)
        return;
    m_scope = scope;
    // Runs before the signal, so listeners to scopeChanged read values already refreshed from the
    // new scope.
    watchScope();
    Q_EMIT scopeChanged();
}

void CompleteScreenModel::setPictureId(const QString &id)
{
    if (id == m_id)
        return;
    m_id = id;
    refresh();
    Q_EMIT pictureIdChanged();
}

void CompleteScreenModel::watchScope()
{
    // Without this, the previous scope's stores would keep triggering refreshes, and setting a
    // scope again would connect it twice.
    for (const QMetaObject::Connection &watch : m_watches)
        disconnect(watch);
    m_watches.clear();
    if (m_scope) {
        m_watches.push_back(connect(m_scope->progress(), &ProgressStore::changed, this, &CompleteScreenModel::refresh));
        m_watches.push_back(
            connect(m_scope->catalogue(), &CatalogueProvider::changed, this, &CompleteScreenModel::refresh));
        m_watches.push_back(connect(m_scope->daily(), &DailyPictureProvider::changed, this, &CompleteScreenModel::refresh));
        if (SpritesProvider *sprites = spritesHolder()) {
            // Connected before read(), so a change announced during the read is not missed.
            m_watches.push_back(connect(sprites, &SpritesProvider::changed, this, &CompleteScreenModel::useSprites));
            sprites->read();
        }
    }
    // Called directly because data already loaded may send no further change signal.
    refresh();
    useSprites();
}

SpritesProvider *CompleteScreenModel::spritesHolder() const
{
    return spritesOf(m_scope);
}

void CompleteScreenModel::useSprites()
{
    SpritesProvider *sprites = spritesHolder();
    // Does nothing until both the painter and the loaded sprites exist; whichever comes last
    // completes the pair.
    if (m_painter && sprites && sprites->sprites())
        m_painter->setSprites(sprites->sprites());
}

void CompleteScreenModel::setEffectsPainter(EffectsPainter *painter)
{
    if (painter == m_painter)
        return;
    // The effects belong to this object, so the outgoing painter must let go of them before it is
    // replaced.
    if (m_painter)
        m_painter->setEffects(nullptr);
    m_painter = painter;
    if (m_painter)
        m_painter->setEffects(&m_effects);
    useSprites();
    Q_EMIT effectsPainterChanged();
}

void CompleteScreenModel::refresh()
{
    if (!m_scope)
        return;
    const std::string id = m_id.toStdString();
    const ProgressState &state = m_scope->progress()->state();
    m_results = finishResults(state, id);
    m_paintedToday = state.paintedToday;

    const CataloguePtr catalogue = m_scope->catalogue()->value();
    // A catalogue value may be present while the status is not Ready; it is then ignored, leaving
    // the picture unknown and its title empty.
    m_catalogueReady = catalogue && m_scope->catalogue()->status() == AsyncStatus::Ready;
    const PictureMeta *meta = m_catalogueReady ? catalogue->find(id) : nullptr;
    m_known = meta != nullptr;
    m_title = meta ? QString::fromStdString(meta->title) : QString();
    // The cast avoids integer division: 48 x 32 gives 1.5, not 1. A missing or zero size falls
    // back to a square.
    m_aspect = meta && meta->width > 0 && meta->height > 0 ? double(meta->width) / meta->height : 1.0;

    m_isDaily = m_scope->daily()->isDaily(m_id);
    Q_EMIT resultsChanged();
}

// Checks every 50 ms until a model under the window reaches progress 1, then calls `done` once.
// The timer is a child of `context`, so destroying the context cancels the wait. Nothing is called
// once the window is gone.
void CompleteScreenModel::whenTimelineEnded(QQuickWindow *window, QObject *context, std::function<void()> done)
{
    auto *poll = new QTimer(context);
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, window = QPointer<QQuickWindow>(window), done] {
        if (!window)
            return;
        const QList<CompleteScreenModel *> shown = window->findChildren<CompleteScreenModel *>();
        // Also true for an empty list, so the wait goes on while the page has not been created.
        if (std::none_of(shown.begin(), shown.end(), [](const CompleteScreenModel *m) { return m->progress() >= 1; }))
            return;
        // Stopped before done() so that an event loop run inside it cannot fire the callback
        // again. Deletion is deferred because this lambda is still running from the timer's own
        // signal.
        poll->stop();
        poll->deleteLater();
        done();
    });
    poll->start();
}

void CompleteScreenModel::setProgress(double t)
{
    if (t == m_progress)
        return;
    m_progress = t;
    // Takes the star count as it stands now, so results should be refreshed before the animation
    // runs.
    const CompleteTimeline::Moments moments = m_timeline.advance(t, m_results.stars);
    if (moments.confetti) {
        m_effects.confetti(m_screenWidth);
        // Centred horizontally and 30% down: on a 400 x 800 screen the burst starts at (200, 240).
        m_effects.burst({m_screenWidth / 2, m_screenHeight * 0.3}, EffectsController::kGold, 40, 300, 0, 1.2);
    }
    if (m_scope) {
        // One progress step can yield several knocks, and each gets its own impact. The effects
        // above need no scope, but haptics do.
        for (int i = 0; i < moments.knocks; ++i)
            m_scope->haptics().mediumImpact();
    }
    Q_EMIT progressChanged();
}

bool CompleteScreenModel::starLit(int index, double t) const
{
    // Depends on the given t rather than the stored progress, as do the scale and rotation below.
    return complete_timeline::star(index, t, m_results.stars).lit;
}

double CompleteScreenModel::starScale(int index, double t) const
{
    return complete_timeline::star(index, t, m_results.stars).scale;
}

double CompleteScreenModel::starRotation(int index, double t) const
{
    // Converts radians to degrees: pi / 6 becomes 30.
    return complete_timeline::star(index, t, m_results.stars).rotation * 180 / std::numbers::pi;
}

void CompleteScreenModel::next()
{
    if (!m_scope || !m_catalogueReady)
        return;
    const CataloguePtr catalogue = m_scope->catalogue()->value();
    const NextPicture next = pickNextPicture(*catalogue, m_scope->progress()->state(), m_random);
    // An empty id means no picture was chosen, so the player returns to the library.
    if (next.id.empty()) {
        m_scope->router()->go(QStringLiteral("/library"));
        return;
    }
    // The replay is started before navigating, so it is already under way when the painting route
    // opens.
    if (next.replay)
        startReplay(*m_scope, *catalogue, next.id);
    m_scope->router()->go(QStringLiteral("/paint/") + QString::fromStdString(next.id));
}

void CompleteScreenModel::backToLibrary()
{
    if (m_scope)
        m_scope->router()->go(QStringLiteral("/library"));
}

} // namespace cellora
