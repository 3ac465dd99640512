/*
 * Opens one picture for painting and keeps its saving, its clock and its finish in order.
 * PaintScreenState::evaluate runs again on each change it waits for; once the picture and the
 * sprites are ready it fills the services, builds the PaintRun and wires it to the canvas items.
 * From then on the controller's listener drives the run: a change schedules a delayed save, and
 * the first change that finds the picture done leads to finish(). The canvas items get plain
 * pointers to the run's parts, so they must be unwired before the run goes.
 */
#include "game/paint_controller.h"

#include "screens/paint_screen.h"

#include "analytics/activities.h"
#include "analytics/session.h"
#include "app/app_scope.h"
#include "canvas/effects_painter.h"
#include "canvas/gesture_layer_item.h"
#include "canvas/grid_painter.h"
#include "canvas/palette_strip_item.h"
#include "canvas/particle_burst.h"
#include "canvas/qt_timing.h"
#include "canvas/sprites.h"
#include "common/errors.h"
#include "common/haptics.h"
#include "game/effects_controller.h"
#include "game/grid_model.h"
#include "game/view_transform.h"
#include "state/progress_store.h"
#include "state/settings_store.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>

namespace cellora {

namespace {

Q_LOGGING_CATEGORY(lcPaint, "cellora.paint")

constexpr int kSaveDelayMs = 1500;
// Counted from when the finish has been handled, so a late answer about the daily picture also
// delays the move to the next page.
constexpr int kCompleteDelayMs = 1500;
// The finder zooms to at least this scale, to kFinderScale when closer than kFinderMinScale.
constexpr double kFinderMinScale = 22;
constexpr double kFinderScale = 30;

// A record counts as untouched when only opening it was saved: nothing painted, no mistakes,
// no time and every bucket left.
bool untouched(const PictureProgress &record)
{
    // All four must hold: a record with no cells painted but one mistake is still restored.
    return record.cellsDone < 1 && record.mistakes < 1 && record.elapsedMs < 1 && record.bucketsLeft > 2;
}

bool finished(const PictureProgress &record)
{
    // A record of 0 cells counts as finished too, as 0 >= 0, and is therefore not restored.
    return record.cellsDone >= record.cellCount;
}

// The palette strip's bursts go to the run's effects.
class EffectsBurster final : public ParticleBurster
{
public:
    // Keeps only a reference to the effects, so no burst may be asked for once the run is gone;
    // unwire() takes the burster off the strip before that.
    explicit EffectsBurster(EffectsController &effects) : m_effects(effects) { }
    void burst(PointF point, std::uint32_t argb, int count, double speed, double gravity, double life) override
    {
        m_effects.burst(point, argb, count, speed, gravity, life);
    }

private:
    EffectsController &m_effects;
};

} // namespace

PaintRun::PaintRun(std::string id, std::shared_ptr<const PixPicture> picture, Services services, QObject *parent)
    : QObject(parent), m_id(std::move(id)), m_picture(std::move(picture)), m_services(std::move(services))
{
    // A finished record is painted again from scratch; an untouched one holds nothing worth
    // restoring, not even its view.
    std::optional<PictureProgress> record;
    if (const PictureProgress *saved = m_services.progress->state().of(m_id);
        saved && !finished(*saved) && !untouched(*saved))
        record = *saved;
    // The scale decides whether there is a saved view at all; with a scale but no offset, the
    // offset counts as 0.
    if (record && record->viewScale) {
        m_savedScale = record->viewScale;
        m_savedOffsetX = record->viewOffsetX.value_or(0);
        m_savedOffsetY = record->viewOffsetY.value_or(0);
    }
    // Only a refused record is handled here. The second attempt below passes no record, and an
    // exception from it leaves the constructor.
    try {
        m_ctrl = std::make_unique<PaintController>(*m_services.counts, m_picture, record ? &*record : nullptr,
                                                   *m_services.clock);
    } catch (const FormatError &error) {
        // The stored record stays as it is until the player chooses to start again.
        m_restoreError = error.what();
        // The saved view belongs to the refused record, so the fresh run must not start with it.
        m_savedScale.reset();
        m_savedOffsetX.reset();
        m_savedOffsetY.reset();
        m_ctrl = std::make_unique<PaintController>(*m_services.counts, m_picture, nullptr, *m_services.clock);
        m_services.counts->loadError();
    }
    // The order matters: the view needs the controller's size, and the effects take pointers to
    // both. The destructor takes them down the other way round.
    m_view = std::make_unique<ViewTransform>(m_ctrl->width(), m_ctrl->height(), *m_services.tickers);
    m_effects = std::make_unique<EffectsController>(*m_services.tickers, m_ctrl.get(), m_view.get());
    // Set before the score listener is added, so a restored score raises no scoreChanged.
    m_effects->setDisplayedScore(m_ctrl->score());
    m_effects->setSparkle(m_services.settings->sparkle());
    m_model = std::make_unique<GridModel>(*m_picture, *m_ctrl);

    // Both listeners capture this, so their tokens are kept for the destructor to remove them.
    m_ctrlToken = m_ctrl->addListener([this] { controllerChanged(); });
    m_scoreToken = m_effects->scoreChanges().add([this] {
        // The score can change without an arrival, so the counts are compared: going from 4 to 5
        // raises bumped, staying at 4 raises only scoreChanged. Several arrivals between two calls
        // give one bumped.
        if (m_effects->arrivalCount() != m_arrivals) {
            m_arrivals = m_effects->arrivalCount();
            Q_EMIT bumped();
        }
        Q_EMIT scoreChanged();
    });
    connect(m_services.settings, &SettingsStore::changed, this, [this] {
        m_effects->setSparkle(m_services.settings->sparkle());
        // isActive reads sparkle and numbers from the settings, so the revision must rise here too
        // for bindings on it to ask again.
        ++m_revision;
        Q_EMIT changed();
    });
    m_ctrl->startTimer();
    if (m_services.settings->sparkle() && m_ctrl->cellsDone() > 0)
        m_effects->ensureTicking();
}

// Takes the run apart in a fixed order: timers first, as their callbacks capture this, then the
// last progress while controller and view still exist, then the listeners and the parts.
PaintRun::~PaintRun()
{
    m_saveTimer.reset();
    m_completeTimer.reset();
    m_ctrl->pauseTimer();
    // A done run is left to recordFinish, and a run with a restore problem must not replace the
    // stored record.
    if (!m_ctrl->done() && m_restoreError.empty()) {
        // Taken while the run still exists; stored just after, outside the teardown.
        const PictureProgress progress
            = m_ctrl->toProgress(m_view->scale(), m_view->offset().x, m_view->offset().y);
        ProgressStore *store = m_services.progress;
        // The task holds the id and the progress by value and nothing of the run. With the store
        // as its context, it is dropped if the store is destroyed first.
        QTimer::singleShot(0, store, [store, id = m_id, progress] {
            try {
                store->save(id, progress);
            } catch (const std::exception &error) {
                qCWarning(lcPaint) << "The run could not be saved on leaving:" << error.what();
            }
        });
    }
    // The listeners come off while their owners still exist. Then the effects go before the view
    // and the controller they point to.
    m_effects->scoreChanges().remove(m_scoreToken);
    m_ctrl->removeListener(m_ctrlToken);
    m_effects.reset();
    m_view->dispose();
    m_view.reset();
    // Disposed but not yet deleted: the grid model was built on the controller and, being declared
    // after it, is destroyed before it.
    m_ctrl->dispose();
}

bool PaintRun::done() const
{
    return m_ctrl->done();
}

int PaintRun::multiplier() const
{
    return m_ctrl->multiplier();
}

int PaintRun::bucketsLeft() const
{
    return m_ctrl->bucketsLeft();
}

qreal PaintRun::displayedScore() const
{
    return static_cast<qreal>(m_effects->displayedScore());
}

qreal PaintRun::elapsedMs() const
{
    return static_cast<qreal>(m_ctrl->elapsedMs());
}

void PaintRun::controllerChanged()
{
    ++m_revision;
    Q_EMIT changed();
    if (m_ctrl->done()) {
        // The controller may report more changes after the picture is done; the flag lets finish()
        // run once.
        if (!m_completed) {
            m_completed = true;
            finish();
        }
        return;
    }
    // Changes within the next 1.5 s ride on the same save.
    if (!savePending())
        m_saveTimer = m_services.timers->startTimer(kSaveDelayMs, [this] { saveNow(); });
}

// Reached from the timer, from back() and lifecycle(), and from the gesture layer's signals
// connected in wire(). A failure is logged and never reaches the caller.
void PaintRun::saveNow()
{
    // A run that replaced an unreadable record never overwrites it.
    if (m_ctrl->done() || !m_restoreError.empty())
        return;
    try {
        m_services.progress->save(m_id, m_ctrl->toProgress(m_view->scale(), m_view->offset().x,
                                                           m_view->offset().y));
    } catch (const std::exception &error) {
        // The saved progress is unreadable and stays untouched; painting goes on.
        qCWarning(lcPaint) << "The run could not be saved:" << error.what();
    }
}

// Asks for the daily picture first, because the finish record says whether this picture was the
// daily one. Recording, archiving and the move to the complete page follow in the callback.
void PaintRun::finish()
{
    m_services.haptics->heavyImpact();
    m_saveTimer.reset();
    // The answer may come at once or much later, so the callback holds a guarded pointer instead
    // of this.
    QPointer<PaintRun> self(this);
    m_services.dailyPicture([self](std::optional<std::string> daily) {
        if (!self)
            return;
        PaintRun &run = *self;
        PaintController &ctrl = *run.m_ctrl;
        run.m_effects->settleScore(ctrl.score());
        // A failed record is only logged; archiving and the move to the complete page still
        // happen.
        try {
            // An unknown daily picture counts as not being this one.
            run.m_services.progress->recordFinish(run.m_id, ctrl.toProgress(), daily && *daily == run.m_id,
                                                  ctrl.stars(), run.m_services.today());
        } catch (const std::exception &error) {
            qCWarning(lcPaint) << "The finish could not be recorded:" << error.what();
        }
        if (run.m_services.archive)
            run.m_services.archive(run.m_id);
        run.m_completeTimer = run.m_services.timers->startTimer(kCompleteDelayMs, [self] {
            if (self)
                self->m_services.go(QStringLiteral("/complete/") + QString::fromStdString(self->m_id));
        });
    });
}

bool PaintRun::isEnabled(int button) const
{
    // Only the bucket can be disabled. An unknown number counts as enabled and then falls to the
    // default case in tap().
    return button != Bucket || m_ctrl->bucketsLeft() > 0;
}

bool PaintRun::isActive(int button) const
{
    switch (button) {
    case Brush:
        return m_ctrl->tool() == Tool::brush;
    case Bucket:
        return m_ctrl->tool() == Tool::bucket;
    case Eraser:
        return m_ctrl->tool() == Tool::eraser;
    case Sparkle:
        return m_services.settings->sparkle();
    case Numbers:
        return m_services.settings->numbers();
    // Find, Fit and Print act once and have no state to show, so they end here.
    default:
        return false;
    }
}

void PaintRun::tap(int button)
{
    if (!isEnabled(button))
        return;
    switch (button) {
    case Find:
        find();
        break;
    case Brush:
        m_ctrl->setTool(Tool::brush);
        break;
    case Bucket:
        m_services.haptics->selectionClick();
        m_ctrl->setTool(Tool::bucket);
        break;
    case Eraser:
        m_services.haptics->selectionClick();
        m_ctrl->setTool(Tool::eraser);
        break;
    case Sparkle:
        m_services.settings->toggleSparkle();
        break;
    case Numbers:
        m_services.settings->toggleNumbers();
        break;
    case Fit:
        m_view->fit();
        break;
    case Print: {
        // Asks the stored record, not this run: a picture counts as finished before only once a
        // finish has been stored for it.
        const PictureProgress *record = m_services.progress->state().of(m_id);
        const bool finishedBefore = record && record->timesFinished > 0;
        GameplayCounters &counts = *m_services.counts;
        counts.action(CountControl::save);
        counts.pause("print", true);
        // Without a print service the pause just opened is closed at once, so that each start has
        // its end.
        if (!m_services.print) {
            counts.pause("print", false);
            break;
        }
        // The run's clock stops while the print options and the system's print dialog are
        // open: a child must not lose a star to a dialog.
        m_printing = true;
        m_ctrl->pauseTimer();
        QPointer<PaintRun> self(this);
        // The counters are captured directly and not reached through the run, so the pause is
        // ended even when the run is gone by the time the options close.
        m_services.print(finishedBefore, [&counts, self] {
            counts.pause("print", false);
            if (self) {
                self->m_printing = false;
                // In the background the clock stays stopped; lifecycle(true) starts it later, as
                // m_printing is false by then.
                if (self->m_active)
                    self->m_ctrl->startTimer();
            }
        });
        break;
    }
    default:
        break;
    }
}

bool PaintRun::key(int key)
{
    // While the restore problem stands no key is taken, not even Escape.
    if (restoreProblem())
        return false;
    if (key >= Qt::Key_1 && key <= Qt::Key_9) {
        // Key 1 is colour 0. With 5 colours, key 7 gives 6 and selects nothing, yet it still
        // counts as handled.
        const int colour = key - Qt::Key_1;
        if (colour < static_cast<int>(m_picture->palette.size()))
            m_ctrl->select(colour);
        return true;
    }
    switch (key) {
    case Qt::Key_Escape:
        back();
        return true;
    case Qt::Key_F:
        find();
        return true;
    case Qt::Key_E:
        // Sets the tool directly, so unlike a tap on the button it gives no haptic click.
        m_ctrl->setTool(Tool::eraser);
        return true;
    case Qt::Key_B:
        m_ctrl->setTool(Tool::brush);
        return true;
    case Qt::Key_N:
        m_services.settings->toggleNumbers();
        return true;
    case Qt::Key_S:
        m_services.settings->toggleSparkle();
        return true;
    case Qt::Key_0:
        m_view->fit();
        return true;
    default:
        return false;
    }
}

void PaintRun::back()
{
    m_services.counts->action(CountControl::back);
    // Saved before leaving, while the run surely still exists. The destructor takes the progress
    // once more when the run goes.
    saveNow();
    m_services.leave();
}

// The fresh run has existed since the constructor, so only the stored record is reset. Clearing
// the error then lifts the block on saveNow() and key(), even when the reset failed. Without a
// restore problem this does nothing.
void PaintRun::startAgain()
{
    if (m_restoreError.empty())
        return;
    m_services.counts->retry();
    try {
        m_services.progress->resetForReplay(m_id);
    } catch (const std::exception &error) {
        qCWarning(lcPaint) << "The saved run could not be reset:" << error.what();
    }
    m_restoreError.clear();
    ++m_revision;
    Q_EMIT changed();
}

void PaintRun::find()
{
    // The search starts from the cell in the middle of what the player sees, not from the
    // picture's corner.
    const PointF centre = m_view->viewportCentreCell();
    const std::optional<int> cell = m_ctrl->findNext(centre.x, centre.y);
    if (!cell)
        return;
    m_services.haptics->lightImpact();
    // Zooms in but never out: a scale of 10 becomes 30, while 25 stays 25.
    const double scale = m_view->scale() < kFinderMinScale ? kFinderScale : m_view->scale();
    const int width = m_ctrl->width();
    // Cells are numbered row by row: with a width of 10, cell 23 is column 3, row 2, and its
    // middle is (3.5, 2.5). The division must stay an integer one.
    m_view->zoomToCell({*cell % width + 0.5, *cell / width + 0.5}, scale);
    m_effects->ensureTicking();
}

void PaintRun::layoutCanvas(qreal width, qreal height)
{
    // A canvas without a size yet is ignored, so the saved view is not spent on it.
    if (width <= 0 || height <= 0)
        return;
    std::optional<PointF> offset;
    if (m_savedOffsetX)
        offset = PointF {*m_savedOffsetX, m_savedOffsetY.value_or(0)};
    // The saved values are passed on every layout and are not cleared here; the view has to know
    // which call is the first.
    m_view->setViewport({width, height}, offset, m_savedScale);
}

void PaintRun::measured(qreal scoreX, qreal scoreY, qreal canvasX, qreal canvasY)
{
    m_effects->setFlyTarget({scoreX, scoreY});
    m_effects->setCanvasOrigin({canvasX, canvasY});
}

// Going to the background stops the clock first, then saves, then flushes, so the flush comes
// after the newest progress was handed over. Coming back starts the clock only if the picture is
// not done and no print dialog is open; the dialog's callback starts it otherwise.
void PaintRun::lifecycle(bool active)
{
    m_active = active;
    if (active) {
        m_services.refreshDay();
        if (!m_ctrl->done() && !m_printing)
            m_ctrl->startTimer();
        return;
    }
    m_ctrl->pauseTimer();
    if (!m_ctrl->done())
        saveNow();
    m_services.flushStorage();
}

// ---------------------------------------------------------------------------------------------

PaintScreenState::PaintScreenState(QObject *parent) : QObject(parent) { }

// The canvas items must let go of the run's parts first. Resetting the run then hands its last
// progress to the store, and the painting is reported as left only after that.
PaintScreenState::~PaintScreenState()
{
    unwire();
    m_run.reset();
    m_burster.reset();
    // An attempt opened while the picture was still loading, or failed to load, is left too.
    if (m_openReported && m_scope)
        m_scope->analytics()->leavePainting();
}

// This setter and setPictureId both end in evaluate(), so the QML may set the two properties in
// either order.
void PaintScreenState::setScope(AppScope *scope)
{
    if (m_scope == scope)
        return;
    m_scope = scope;
    Q_EMIT scopeChanged();
    evaluate();
}

void PaintScreenState::setPictureId(const QString &id)
{
    if (m_id == id)
        return;
    m_id = id;
    Q_EMIT pictureIdChanged();
    evaluate();
}

int PaintScreenState::colourCount() const
{
    return m_run ? static_cast<int>(m_run->controller().picture().palette.size()) : 0;
}

void PaintScreenState::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

// May be called any number of times. It returns at once while the scope or the id is missing or
// when the run exists, and the flags let each connection and report happen once.
void PaintScreenState::evaluate()
{
    if (!m_scope || m_id.isEmpty() || m_run)
        return;
    AppScope &scope = *m_scope;
    // Set before anything else, so a change raised while the sprites start reading cannot connect
    // everything twice.
    if (!m_started) {
        // Every holder this screen waits for says when it changed.
        m_started = true;
        connect(scope.catalogue(), &CatalogueProvider::changed, this, &PaintScreenState::evaluate);
        connect(scope.pictures()->entry(m_id), &PictureEntry::changed, this, &PaintScreenState::evaluate);
        connect(scope.sprites(), &SpritesProvider::changed, this, &PaintScreenState::evaluate);
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // The application may change state before there is a run, hence the check.
            if (m_run)
                m_run->lifecycle(state == Qt::ApplicationActive);
        });
        // Quitting saves the run like going to the background: the last 1.5 s of painting
        // would wait for a save that never comes.
        connect(scope.appState(), &CelloraAppState::quitting, this, [this] {
            if (m_run)
                m_run->lifecycle(false);
        });
        if (scope.sprites()->status() == SpritesProvider::Status::idle)
            scope.sprites()->read();
    }
    // Waits for the catalogue to settle, because the report carries the picture's category and
    // size. If the catalogue failed or does not know the picture, the report goes out with empty
    // values.
    if (!m_openReported && scope.catalogue()->status() != AsyncStatus::Loading) {
        m_openReported = true;
        const PictureMeta *meta = scope.catalogue()->value() ? scope.catalogue()->value()->find(m_id.toStdString())
                                                            : nullptr;
        scope.analytics()->openPainting(meta ? pictureActivity(meta->id, meta->category, meta->width, meta->height)
                                             : pictureActivity({}, {}, 0, 0));
    }
    PictureEntry *entry = scope.pictures()->entry(m_id);
    SpritesProvider *sprites = scope.sprites();
    // One failure is enough, even while the other part is still loading.
    if (entry->status() == AsyncStatus::Failed || sprites->status() == SpritesProvider::Status::failed) {
        // Further change signals come through here again; the flag counts a failure once until
        // retry() clears it.
        if (!m_loadErrorReported) {
            m_loadErrorReported = true;
            scope.analytics()->counts().loadError();
        }
        setStatus(LoadProblem);
        return;
    }
    if (entry->status() != AsyncStatus::Ready || sprites->status() != SpritesProvider::Status::ready) {
        setStatus(Loading);
        return;
    }
    if (!m_startReported) {
        m_startReported = true;
        scope.analytics()->startPainting();
    }

    PaintRun::Services services;
    services.progress = scope.progress();
    services.settings = scope.settings();
    services.counts = &scope.analytics()->counts();
    services.haptics = &scope.haptics();
    services.timers = &QtTimerSource::instance();
    services.clock = &SteadyClock::instance();
    services.tickers = &QtTickerSource::instance();
    // Capturing this is fine for as long as the run lives, since this object owns the run and
    // resets it in its destructor.
    services.dailyPicture = [this](std::function<void(std::optional<std::string>)> done) {
        waitForDaily(std::move(done));
    };
    CurrentDay *day = scope.currentDay();
    services.today = [day] { return day->key(); };
    services.refreshDay = [day] { day->refresh(); };
    AppStorage *storage = scope.storage();
    services.flushStorage = [storage] { storage->flush().onFailed(storage, [](const std::exception &) {}); };
    CompletedArtworkProvider *archive = scope.archive();
    // The picture is captured now, so the archive gets the same one the run was built with. Saving
    // can fail in two ways: by throwing at once or later through onFailed.
    services.archive = [archive, picture = entry->picture()](const std::string &id) {
        // A failed image is the archive's own to report; the finish stands.
        try {
            archive->save(picture, QString::fromStdString(id)).onFailed(archive, [](const std::exception &) {});
        } catch (const std::exception &error) {
            qCWarning(lcPaint) << "The finished picture could not be archived:" << error.what();
        }
    };
    Router *router = scope.router();
    services.go = [router](const QString &path) { router->go(path); };
    services.leave = [router] { router->back(); };
    // The callback waits in m_printClosed until the QML reports through printClosed() that the
    // options have closed.
    services.print = [this](bool finishedBefore, std::function<void()> closed) {
        m_printClosed = std::move(closed);
        Q_EMIT printRequested(finishedBefore);
    };
    m_run = std::make_unique<PaintRun>(m_id.toStdString(), entry->picture(), std::move(services));
    // Must exist before wire(), which hands it to the palette strip.
    m_burster = std::make_unique<EffectsBurster>(m_run->effects());
    wire();
    // Comes last, because statusChanged also announces run and colourCount, which have to be in
    // place by then.
    setStatus(Painting);
}

// Answers at once when there is no provider or it has settled, otherwise on its first change out
// of Loading. A failed provider answers with none, so the finish need not wait for a picture that
// will not come.
void PaintScreenState::waitForDaily(std::function<void(std::optional<std::string>)> done)
{
    DailyPictureProvider *daily = m_scope ? m_scope->daily() : nullptr;
    const auto answer = [daily, done] {
        done(daily->status() == AsyncStatus::Ready ? std::optional(daily->pictureId().toStdString())
                                                   : std::nullopt);
    };
    if (!daily) {
        done(std::nullopt);
        return;
    }
    if (daily->status() != AsyncStatus::Loading) {
        answer();
        return;
    }
    // Only the first settled answer counts; the connection goes with this screen.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(daily, &DailyPictureProvider::changed, this, [daily, answer, connection] {
        if (daily->status() == AsyncStatus::Loading)
            return;
        // The handle is shared because connect() returns it only after the lambda that needs it
        // has been made.
        disconnect(*connection);
        answer();
    });
}

// The old items are unwired before their pointers are replaced, or they would keep pointing into
// the run. Before the run exists wire() does nothing; evaluate() calls it again once the run is
// built, so either may come first.
void PaintScreenState::attach(QQuickItem *grid, QQuickItem *gestures, QQuickItem *palette, QQuickItem *effects)
{
    unwire();
    m_grid = grid;
    m_gestures = gestures;
    m_palette = palette;
    m_effectsItem = effects;
    wire();
}

void PaintScreenState::wire()
{
    if (!m_run || !m_scope)
        return;
    std::shared_ptr<const Sprites> sprites = m_scope->sprites()->sprites();
    // The cast gives null for an item that is missing, already destroyed or of another type, and
    // that part is simply skipped.
    if (auto *grid = qobject_cast<GridPainter *>(m_grid.data())) {
        grid->setRun(&m_run->controller(), &m_run->view(), &m_run->model());
        grid->setSprites(sprites);
        grid->setEffects(&m_run->effects());
    }
    if (auto *layer = qobject_cast<PaintGestureLayerItem *>(m_gestures.data())) {
        layer->setHaptics(m_scope->haptics());
        layer->setController(&m_run->controller());
        layer->setView(&m_run->view());
        // The end of a stroke saves at once instead of waiting for the delayed save. With the run
        // as receiver, the connection also ends with it.
        connect(layer, &PaintGestureLayerItem::strokeEnded, m_run.get(), &PaintRun::saveNow);
        connect(layer, &PaintGestureLayerItem::viewSettled, m_run.get(), &PaintRun::saveNow);
    }
    if (auto *strip = qobject_cast<PaletteStripItem *>(m_palette.data())) {
        strip->setHaptics(m_scope->haptics());
        strip->setBurster(m_burster.get());
        strip->setController(&m_run->controller());
    }
    if (auto *painter = qobject_cast<EffectsPainter *>(m_effectsItem.data())) {
        painter->setSprites(sprites);
        painter->setEffects(&m_run->effects());
    }
}

// Works without a run as well, since the items are only given nulls.
void PaintScreenState::unwire()
{
    if (auto *grid = qobject_cast<GridPainter *>(m_grid.data())) {
        grid->setEffects(nullptr);
        grid->setRun(nullptr, nullptr, nullptr);
    }
    if (auto *layer = qobject_cast<PaintGestureLayerItem *>(m_gestures.data())) {
        // Cut here, because attaching the same layer again would otherwise connect saveNow() twice
        // and save twice per stroke.
        if (m_run)
            disconnect(layer, nullptr, m_run.get(), nullptr);
        layer->setController(nullptr);
        layer->setView(nullptr);
    }
    if (auto *strip = qobject_cast<PaletteStripItem *>(m_palette.data())) {
        strip->setController(nullptr);
        strip->setBurster(nullptr);
    }
    if (auto *painter = qobject_cast<EffectsPainter *>(m_effectsItem.data()))
        painter->setEffects(nullptr);
}

// Asks for both the picture and the sprites again, whichever of them failed. The cleared flag lets
// a new failure be counted, and the closing evaluate() updates the status even if neither raises a
// change.
void PaintScreenState::retry()
{
    if (!m_scope || m_status != LoadProblem)
        return;
    m_loadErrorReported = false;
    m_scope->analytics()->counts().retry();
    m_scope->pictures()->retry(m_id);
    m_scope->sprites()->recompute();
    evaluate();
}

void PaintScreenState::goToLibrary()
{
    if (m_scope)
        m_scope->router()->go(QStringLiteral("/library"));
}

void PaintScreenState::retrySaving()
{
    if (m_scope)
        m_scope->storage()->flush().onFailed(m_scope->storage(), [](const std::exception &) {});
}

void PaintScreenState::printClosed()
{
    // Emptied before the call, so a second close does nothing and a new print request made inside
    // the callback is not wiped.
    if (auto closed = std::exchange(m_printClosed, {}))
        closed();
}

} // namespace cellora
