/*
 * Hands out owning handles around QTimer: a one-shot that runs its callback once from the event
 * loop, and a repeating ticker that passes its callback the seconds since start(). A one-shot is
 * already counting down when it is returned, whereas a ticker stays idle until start(). Both
 * timeout handlers call a local copy of the callback rather than the stored one.
 */
#include "canvas/qt_timing.h"

#include <QElapsedTimer>
#include <QTimer>

namespace cellora {

namespace {

class QtOneShot final : public OneShotTimer
{
public:
    QtOneShot(int delayMs, std::function<void()> callback) : m_timer(new QTimer)
    {
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, [callback = std::move(callback)] {
            // The callback may destroy this handle; the copy and the timer outlive that.
            const std::function<void()> run = callback;
            run();
        });
        // A negative delay counts as 0; even then the callback waits for the event loop and does
        // not run inside this constructor.
        m_timer->start(std::max(delayMs, 0));
    }
    ~QtOneShot() override
    {
        // Destroyed from inside its own timeout, the timer must not be deleted under Qt's feet.
        m_timer->stop();
        m_timer->disconnect();
        m_timer->deleteLater();
    }
    bool isPending() const override { return m_timer->isActive(); }

private:
    QTimer *m_timer;
};

constexpr int kFrameMs = 16;

class QtFrameTicker final : public Ticker
{
public:
    explicit QtFrameTicker(TickCallback callback) : m_callback(std::move(callback))
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kFrameMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const TickCallback tick = m_callback;
            // Nanoseconds become seconds, so 16,000,000 gives 0.016. The value is the total since
            // start(), not the step since the previous tick.
            tick(static_cast<double>(m_elapsed.nsecsElapsed()) / 1e9);
        });
    }
    void start() override
    {
        // Restarting the clock makes the ticks count from 0 again after a stop().
        m_elapsed.start();
        m_timer.start();
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    QElapsedTimer m_elapsed;
    TickCallback m_callback;
};

} // namespace

std::unique_ptr<OneShotTimer> QtTimerSource::startTimer(int delayMs, std::function<void()> callback)
{
    return std::make_unique<QtOneShot>(delayMs, std::move(callback));
}

QtTimerSource &QtTimerSource::instance()
{
    static QtTimerSource source;
    return source;
}

std::unique_ptr<Ticker> QtTickerSource::createTicker(TickCallback callback)
{
    return std::make_unique<QtFrameTicker>(std::move(callback));
}

QtTickerSource &QtTickerSource::instance()
{
    static QtTickerSource source;
    return source;
}

} // namespace cellora
