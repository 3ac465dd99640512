// The decisions of the paint screen: loading the picture and the sprites (PaintScreenState), and
// the run of one opened picture (PaintRun): what is saved when, what each tool button and key
// does, the timer in the background, and the finish. PaintScreen.qml lays out and binds.
//
// The paint controller's header must not follow any Qt header (its private member `emit` is a
// Qt keyword), so this header only names the run's parts; paint_screen.cpp includes it first.
#pragma once

#include "app/app_scope.h"
#include "common/clock.h"
#include "common/timer.h"
#include "game/ticker.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace cellora {

class EffectsController;
class GameplayCounters;
class GridModel;
class Haptics;
class PaintController;
class ParticleBurster;
class ProgressStore;
class SettingsStore;
class ViewTransform;
struct PixPicture;
struct Sprites;

// One opened picture: the controller, the view, the effects and the grid model, and the rules
// of the screen around them. Time comes through the injected clock and timers.
class PaintRun : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A run belongs to its paint screen")
    // Raised on every change the tool buttons and the top bar show.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(bool restoreProblem READ restoreProblem NOTIFY changed)
    Q_PROPERTY(bool done READ done NOTIFY changed)
    Q_PROPERTY(int multiplier READ multiplier NOTIFY changed)
    Q_PROPERTY(int bucketsLeft READ bucketsLeft NOTIFY changed)
    Q_PROPERTY(qreal displayedScore READ displayedScore NOTIFY scoreChanged)

public:
    // The round tool buttons, in the order of the column.
    enum Button { Find, Brush, Bucket, Eraser, Sparkle, Numbers, Fit, Print };
    Q_ENUM(Button)

    struct Services
    {
        ProgressStore *progress = nullptr;
        SettingsStore *settings = nullptr;
        GameplayCounters *counts = nullptr;
        Haptics *haptics = nullptr;
        TimerSource *timers = nullptr;
        const Clock *clock = nullptr;
        TickerSource *tickers = nullptr;
        // Calls back once with today's daily picture id, or none when it cannot be known.
        std::function<void(std::function<void(std::optional<std::string>)>)> dailyPicture;
        std::function<std::string()> today;
        // Stores the finished picture's image; failures are the archive's to report.
        std::function<void(const std::string &id)> archive;
        std::function<void()> refreshDay;
        std::function<void()> flushStorage;
        std::function<void(const QString &path)> go;
        // Leaves the screen for the tab below it.
        std::function<void()> leave;
        // Opens the print options; `closed` is called when they close, whether or not they failed.
        std::function<void(bool finished, std::function<void()> closed)> print;
    };

    // Throws whatever the controller throws for a picture that is not a paintable grid; a saved
    // record that does not fit the picture gives the restore problem instead.
    PaintRun(std::string id, std::shared_ptr<const PixPicture> picture, Services services,
             QObject *parent = nullptr);
    // Leaving the screen: the run is taken now and handed to the store one task later.
    ~PaintRun() override;

    PaintController &controller() const { return *m_ctrl; }
    ViewTransform &view() const { return *m_view; }
    EffectsController &effects() const { return *m_effects; }
    const GridModel &model() const { return *m_model; }
    const std::string &id() const { return m_id; }

    int revision() const { return m_revision; }
    bool restoreProblem() const { return !m_restoreError.empty(); }
    const std::string &restoreError() const { return m_restoreError; }
    bool done() const;
    int multiplier() const;
    int bucketsLeft() const;
    qreal displayedScore() const;
    bool savePending() const { return m_saveTimer && m_saveTimer->isPending(); }
    bool finishHandled() const { return m_completed; }

    Q_INVOKABLE qreal elapsedMs() const;
    Q_INVOKABLE bool isEnabled(int button) const;
    Q_INVOKABLE bool isActive(int button) const;
    Q_INVOKABLE void tap(int button);
    // A key pressed while the screen has focus (a Qt::Key); true when it did something.
    Q_INVOKABLE bool key(int key);
    Q_INVOKABLE void back();
    Q_INVOKABLE void startAgain();
    Q_INVOKABLE void saveNow();
    Q_INVOKABLE void find();
    // The canvas's size on every layout; the saved view applies to the first.
    Q_INVOKABLE void layoutCanvas(qreal width, qreal height);
    // Window positions of the score pill's centre and the canvas's top-left corner.
    Q_INVOKABLE void measured(qreal scoreX, qreal scoreY, qreal canvasX, qreal canvasY);
    // The application came to the foreground (true) or left it (false).
    void lifecycle(bool active);

Q_SIGNALS:
    void changed();
    void scoreChanged();
    // A point fly-in landed: the score pill pulses.
    void bumped();

private:
    void controllerChanged();
    void finish();

    std::string m_id;
    std::shared_ptr<const PixPicture> m_picture;
    Services m_services;
    std::unique_ptr<PaintController> m_ctrl;
    std::unique_ptr<ViewTransform> m_view;
    std::unique_ptr<EffectsController> m_effects;
    std::unique_ptr<GridModel> m_model;
    std::uint64_t m_ctrlToken = 0;
    std::uint64_t m_scoreToken = 0;
    std::unique_ptr<OneShotTimer> m_saveTimer;
    std::unique_ptr<OneShotTimer> m_completeTimer;
    bool m_completed = false;
    // The run's clock runs only while the game is in front and no print dialog is open.
    bool m_active = true;
    bool m_printing = false;
    std::string m_restoreError;
    std::optional<double> m_savedScale;
    std::optional<double> m_savedOffsetX;
    std::optional<double> m_savedOffsetY;
    std::int64_t m_arrivals = 0;
    int m_revision = 0;
};

// The screen's loading: waits for the picture and the sprites, reports the counts of opening,
// offers the load problem with retry, and builds the run once both are there. It also hands
// the run to the canvas items the QML gives it.
class PaintScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(cellora::AppScope *scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(QString pictureId READ pictureId WRITE setPictureId NOTIFY pictureIdChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(cellora::PaintRun *run READ run NOTIFY statusChanged)
    Q_PROPERTY(int colourCount READ colourCount NOTIFY statusChanged)

public:
    enum Status { Loading, LoadProblem, Painting };
    Q_ENUM(Status)

    explicit PaintScreenState(QObject *parent = nullptr);
    ~PaintScreenState() override;

    AppScope *scope() const { return m_scope; }
    void setScope(AppScope *scope);
    QString pictureId() const { return m_id; }
    void setPictureId(const QString &id);
    Status status() const { return m_status; }
    PaintRun *run() const { return m_run.get(); }
    int colourCount() const;

    // The canvas items to draw and drive the run (GridPainter, PaintGestureLayer, PaletteStrip,
    // EffectsPainter); they are handed the run now or once it exists.
    Q_INVOKABLE void attach(QQuickItem *grid, QQuickItem *gestures, QQuickItem *palette, QQuickItem *effects);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void goToLibrary();
    // The banner's retry after a failed write; a new failure shows in the banner again.
    Q_INVOKABLE void retrySaving();
    // The print options closed (the screen counts the pause).
    Q_INVOKABLE void printClosed();

Q_SIGNALS:
    void scopeChanged();
    void pictureIdChanged();
    void statusChanged();
    // Open the print options for this picture.
    void printRequested(bool finished);

private:
    void evaluate();
    void wire();
    void unwire();
    void setStatus(Status status);
    void waitForDaily(std::function<void(std::optional<std::string>)> done);

    QPointer<AppScope> m_scope;
    QString m_id;
    Status m_status = Status::Loading;
    std::unique_ptr<PaintRun> m_run;
    bool m_openReported = false;
    bool m_startReported = false;
    bool m_loadErrorReported = false;
    bool m_started = false;
    std::function<void()> m_printClosed;
    std::unique_ptr<ParticleBurster> m_burster;
    QPointer<QQuickItem> m_grid;
    QPointer<QQuickItem> m_gestures;
    QPointer<QQuickItem> m_palette;
    QPointer<QQuickItem> m_effectsItem;
};

} // namespace cellora
