// The complete screen's decisions: the results of the saved finish, the timeline's once-only
// moments (confetti, one knock per earned star), and where "Next picture" goes. The QML file
// beside it lays them out and runs the 3.2 s animation that sets `progress`.
#pragma once

#include "canvas/effects_painter.h"
#include "canvas/frame_ticker.h"
#include "game/effects_controller.h"
#include "screens/reward_rules.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class QQuickWindow;

namespace cellora {

class AppScope;
class SpritesProvider;

class CompleteScreenModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/app_scope.h")
    Q_PROPERTY(cellora::AppScope *scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(QString pictureId READ pictureId WRITE setPictureId NOTIFY pictureIdChanged)
    // The timeline's value, 0 to 1; the screen's animation moves it over 3.2 s.
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(cellora::EffectsPainter *effectsPainter READ effectsPainter WRITE setEffectsPainter NOTIFY
                   effectsPainterChanged)
    // Across the screen: the confetti's width, and the burst's centre and height.
    Q_PROPERTY(double screenWidth MEMBER m_screenWidth NOTIFY screenSizeChanged)
    Q_PROPERTY(double screenHeight MEMBER m_screenHeight NOTIFY screenSizeChanged)

    Q_PROPERTY(int stars READ stars NOTIFY resultsChanged)
    Q_PROPERTY(double timeMs READ timeMs NOTIFY resultsChanged)
    Q_PROPERTY(double score READ score NOTIFY resultsChanged)
    Q_PROPERTY(double mistakes READ mistakes NOTIFY resultsChanged)
    Q_PROPERTY(bool manyMistakes READ manyMistakes NOTIFY resultsChanged)
    Q_PROPERTY(double paintedToday READ paintedToday NOTIFY resultsChanged)
    Q_PROPERTY(bool isDaily READ isDaily NOTIFY resultsChanged)
    // The catalogue entry: known once the catalogue is loaded and has the id.
    Q_PROPERTY(bool catalogueReady READ catalogueReady NOTIFY resultsChanged)
    Q_PROPERTY(bool known READ known NOTIFY resultsChanged)
    Q_PROPERTY(QString title READ title NOTIFY resultsChanged)
    Q_PROPERTY(double aspect READ aspect NOTIFY resultsChanged)
    Q_PROPERTY(bool celebrated READ celebrated NOTIFY progressChanged)
    Q_PROPERTY(int starsKnocked READ starsKnocked NOTIFY progressChanged)

public:
    using RandomSource = std::function<double()>;

    explicit CompleteScreenModel(QObject *parent = nullptr);
    ~CompleteScreenModel() override;

    AppScope *scope() const { return m_scope; }
    void setScope(AppScope *scope);
    QString pictureId() const { return m_id; }
    void setPictureId(const QString &id);
    double progress() const { return m_progress; }
    void setProgress(double t);
    EffectsPainter *effectsPainter() const { return m_painter; }
    void setEffectsPainter(EffectsPainter *painter);

    int stars() const { return static_cast<int>(m_results.stars); }
    double timeMs() const { return static_cast<double>(m_results.timeMs); }
    double score() const { return static_cast<double>(m_results.score); }
    double mistakes() const { return static_cast<double>(m_results.mistakes); }
    bool manyMistakes() const { return m_results.manyMistakes(); }
    double paintedToday() const { return static_cast<double>(m_paintedToday); }
    bool isDaily() const { return m_isDaily; }
    bool catalogueReady() const { return m_catalogueReady; }
    bool known() const { return m_known; }
    QString title() const { return m_title; }
    double aspect() const { return m_aspect; }
    bool celebrated() const { return m_timeline.celebrated(); }
    int starsKnocked() const { return m_timeline.starsKnocked(); }
    EffectsController &effects() { return m_effects; }

    // The curves of the timeline, for bindings that pass the current progress.
    Q_INVOKABLE double reveal(double t) const { return complete_timeline::reveal(t); }
    Q_INVOKABLE double appear(double t, double start) const { return complete_timeline::appear(t, start); }
    Q_INVOKABLE double appearOffset(double t, double start) const
    {
        return complete_timeline::appearOffset(t, start);
    }
    Q_INVOKABLE bool starLit(int index, double t) const;
    Q_INVOKABLE double starScale(int index, double t) const;
    // Degrees, as QML's rotation takes them.
    Q_INVOKABLE double starRotation(int index, double t) const;

    // Another picture (see pickNextPicture) in place of this screen; the library when there is
    // none. Does nothing while the catalogue is not loaded.
    Q_INVOKABLE void next();
    Q_INVOKABLE void backToLibrary();

    // Runs `done` once the complete screen shown in `window` has played its whole timeline, so
    // that its results and buttons are there; polls while `context` lives.
    static void whenTimelineEnded(QQuickWindow *window, QObject *context, std::function<void()> done);

    // Tests fix the next picture's random choice.
    void setRandomSource(RandomSource random) { m_random = std::move(random); }

Q_SIGNALS:
    void scopeChanged();
    void pictureIdChanged();
    void progressChanged();
    void effectsPainterChanged();
    void screenSizeChanged();
    void resultsChanged();

private Q_SLOTS:
    void refresh();

private:
    void watchScope();
    void useSprites();
    SpritesProvider *spritesHolder() const;

    QPointer<AppScope> m_scope;
    QString m_id;
    double m_progress = 0;
    double m_screenWidth = 0;
    double m_screenHeight = 0;
    CompleteTimeline m_timeline;
    FrameTickerSource m_tickers;
    EffectsController m_effects {m_tickers};
    QPointer<EffectsPainter> m_painter;
    FinishResults m_results;
    std::int64_t m_paintedToday = 0;
    bool m_isDaily = false;
    bool m_catalogueReady = false;
    bool m_known = false;
    QString m_title;
    double m_aspect = 1;
    RandomSource m_random;
    std::vector<QMetaObject::Connection> m_watches;
};

} // namespace cellora
