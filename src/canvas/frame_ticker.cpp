#include "canvas/frame_ticker.h"

#include <QAbstractAnimation>

namespace cellora {

namespace {

// An animation without end whose every step is one frame.
class FrameAnimation final : public QAbstractAnimation
{
public:
    explicit FrameAnimation(TickCallback callback) : m_callback(std::move(callback)) { }
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int currentTime) override
    {
        // The first step comes at time 0; the callback wants the time since start().
        m_callback(currentTime / 1000.0);
    }

private:
    TickCallback m_callback;
};

class FrameTicker final : public Ticker
{
public:
    explicit FrameTicker(TickCallback callback) : m_animation(std::move(callback)) { }
    void start() override
    {
        m_animation.stop();
        m_animation.start();
    }
    void stop() override { m_animation.stop(); }
    bool isActive() const override { return m_animation.state() == QAbstractAnimation::Running; }

private:
    FrameAnimation m_animation;
};

} // namespace

std::unique_ptr<Ticker> FrameTickerSource::createTicker(TickCallback callback)
{
    return std::make_unique<FrameTicker>(std::move(callback));
}

} // namespace cellora
