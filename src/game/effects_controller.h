// The short-lived celebrations of the paint and complete screens: particles, bursts, fireworks,
// confetti, the sparkle on painted cells, flying score labels, delayed actions and the displayed
// score. Pure: time comes from an injected frame ticker, chance from an injected random source;
// the effects painter draws what this computes.
#pragma once

#include "game/geometry.h"
#include "game/ticker.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cellora {

class PaintController;
class ViewTransform;
struct CellPainted;
struct CellWrong;
struct BucketFilled;

// A plain change signal: listeners are called synchronously, in the order they were added.
class Notifier
{
public:
    using Listener = std::function<void()>;
    using Token = std::uint64_t;

    Token add(Listener listener);
    void remove(Token token);
    void notify();
    void clear() { m_listeners.clear(); }

private:
    struct Entry
    {
        Token token;
        std::shared_ptr<Listener> listener;
    };
    std::vector<Entry> m_listeners;
    Token m_next = 1;
};

enum class Space { screen, cell };

// The five shapes of the effects atlas, in atlas order.
enum class ParticleSprite { star = 0, softDot = 1, confetti = 2, streak = 3, ring = 4 };

struct Particle
{
    Space space = Space::screen;
    ParticleSprite sprite = ParticleSprite::star;
    double x = 0;
    double y = 0;
    double vx = 0;
    double vy = 0;
    double life = 1;
    double age = 0;
    double size = 1;
    std::uint32_t colour = 0xFFFFFFFFu;
    double rot = 0;
    double rotV = 0;
    double gravity = 0;
    double drag = 0;
    double twinkle = 0; // > 0: twinkle frequency (rad/s); < 0: an expanding ring
    double sway = 0;
    bool shrink = false;
    std::optional<int> sourcePaintedCell;
    double phase = 0;
};

// How a particle is drawn this frame: a sprite of `size` x `size` centred on (x, y).
struct ParticleLook
{
    double size = 0;
    std::uint32_t colour = 0; // the particle colour with its alpha times the opacity
};

struct FlyIn
{
    PointF start;
    std::int64_t points = 0;
    std::uint32_t colour = 0xFFFFFFFFu;
    double age = 0;
};

// Where and how a score label is drawn this frame.
struct FlyInLook
{
    PointF position;
    std::uint32_t colour = 0;
    double scale = 1;
    std::string text;
};

class EffectsController
{
public:
    // Uniform numbers in [0, 1); every random choice goes through it.
    using RandomSource = std::function<double()>;

    static constexpr std::uint32_t kGold = 0xFFFFD93Du;
    static constexpr std::uint32_t kOrange = 0xFFFFA26Bu;
    static constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
    static constexpr int kMaxContinuousSparkles = 70;
    static constexpr double kMaxStep = 0.05;
    static constexpr double kFlyInSeconds = 0.55;

    // Without `random`, an unpredictably seeded generator. `ctrl` gets this controller's event
    // handler as its event listener.
    explicit EffectsController(TickerSource &tickers, PaintController *ctrl = nullptr,
                               ViewTransform *view = nullptr, RandomSource random = {});
    ~EffectsController();
    EffectsController(const EffectsController &) = delete;
    EffectsController &operator=(const EffectsController &) = delete;

    bool sparkle() const { return m_sparkle; }
    void setSparkle(bool on);
    void ensureTicking();
    bool isTicking() const { return m_ticker->isActive(); }
    bool hasWork() const { return !m_particles.empty() || !m_flyIns.empty(); }
    int continuousSparkleCount() const;

    void burst(PointF point, std::uint32_t colour, int count, double speed, double gravity = 0,
               double life = 0.7);
    void confetti(double width);
    void settleScore(std::int64_t score);

    PointF canvasOrigin() const { return m_canvasOrigin; }
    void setCanvasOrigin(PointF origin) { m_canvasOrigin = origin; }
    PointF flyTarget() const { return m_flyTarget; }
    void setFlyTarget(PointF target) { m_flyTarget = target; }

    // The score the top bar shows; the paint screen seeds it with the controller's score.
    std::int64_t displayedScore() const { return m_displayedScore; }
    void setDisplayedScore(std::int64_t score);
    std::int64_t arrivalCount() const { return m_arrivals; }

    const std::vector<Particle> &particles() const { return m_particles; }
    const std::vector<FlyIn> &flyIns() const { return m_flyIns; }
    std::size_t delayedCount() const { return m_delayed.size(); }
    double elapsed() const { return m_elapsed; }
    PaintController *controller() const { return m_ctrl; }
    ViewTransform *view() const { return m_view; }

    // Whether the painter shows this particle now: a sparkle only while its cell is painted.
    bool isShown(const Particle &p) const;
    static ParticleLook look(const Particle &p);
    FlyInLook look(const FlyIn &f) const;

    // Observables: the effects painter (this), the displayed score and the arrival counter
    // (score), the grid painter's cell animations (grid).
    Notifier &changes() { return m_changes; }
    Notifier &scoreChanges() { return m_scoreChanges; }
    Notifier &gridNotifier() { return m_gridNotifier; }

    // One frame at ticker time t (seconds); public so that benchmarks can drive it directly.
    void tick(double t);

private:
    void onCellPainted(const CellPainted &e);
    void onCellWrong(const CellWrong &e);
    void onBucketFilled(const BucketFilled &e);
    void cellSparks(int cell, std::uint32_t colour, int count, bool dull = false);
    void fireworks(int count, double spread = 0.8);
    void flyIn(int cell, std::int64_t points);
    std::uint32_t colour(int index) const;
    void spawnSparkle(double dt);
    bool canSpawnSparkle() const;
    double r() { return m_random(); }
    double newPhase();

    PaintController *m_ctrl;
    ViewTransform *m_view;
    RandomSource m_random;
    std::unique_ptr<Ticker> m_ticker;
    std::vector<Particle> m_particles;
    std::vector<FlyIn> m_flyIns;
    struct Delayed
    {
        double due;
        std::function<void()> action;
    };
    std::vector<Delayed> m_delayed;
    double m_elapsed = 0;
    double m_previous = 0;
    bool m_sparkle = true;
    double m_sparkleAccumulator = 0;
    PointF m_canvasOrigin {0, 0};
    PointF m_flyTarget {200, 40};
    std::int64_t m_displayedScore = 0;
    std::int64_t m_arrivals = 0;
    Notifier m_changes;
    Notifier m_scoreChanges;
    Notifier m_gridNotifier;
};

// Colour helpers shared with the painters (0xAARRGGBB).
std::uint32_t lerpColour(std::uint32_t a, std::uint32_t b, double t);
// The colour with alpha round(255 x alpha).
std::uint32_t withAlpha(std::uint32_t colour, double alpha);
// The colour with its alpha multiplied by k (clamped to 0..1).
std::uint32_t scaleAlpha(std::uint32_t colour, double k);
std::uint32_t hslColour(double hue, double saturation, double lightness);

} // namespace cellora
