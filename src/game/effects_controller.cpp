/*
 * Turns paint events into short-lived particles and flying point labels, and advances them on a
 * ticker. Event handlers append to the lists of particles, fly-ins and delayed bursts; each tick
 * then runs the due bursts, spawns sparkles, moves and ages what is live, drops what has expired
 * and notifies the listeners. The ticker stops itself once nothing is left to animate, so code
 * that queues work must also see that it is running. The `look` functions compute the drawn
 * appearance from stored state and change nothing.
 */
#include "game/effects_controller.h"

#include "game/paint_controller.h"
#include "game/view_transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace cellora {

namespace {

constexpr double kPi = std::numbers::pi;

std::uint32_t channelAt(std::uint32_t c, int shift)
{
    return (c >> shift) & 0xFFu;
}

// Clamping comes before the cast because callers shift the result into a packed colour, where a
// negative or oversized value would spill into other channels.
std::uint32_t toByte(double v)
{
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

EffectsController::RandomSource defaultRandom()
{
    // Held by shared pointer so that copies of the returned function draw from one sequence
    // instead of each repeating the same numbers.
    auto engine = std::make_shared<std::mt19937_64>(std::random_device {}());
    return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

} // namespace

Notifier::Token Notifier::add(Listener listener)
{
    // Tokens count up and are not reused, so removing one twice cannot hit a later listener.
    const Token token = m_next++;
    m_listeners.push_back({token, std::make_shared<Listener>(std::move(listener))});
    return token;
}

void Notifier::remove(Token token)
{
    std::erase_if(m_listeners, [token](const Entry &e) { return e.token == token; });
}

void Notifier::notify()
{
    // A listener may add or remove listeners; those present at the start are called.
    const std::vector<Entry> snapshot = m_listeners;
    // Each copied entry shares ownership of its listener, so one removed during the pass, even by
    // itself, is not destroyed while it runs. It is still called this one time.
    for (const Entry &e : snapshot)
        (*e.listener)();
}

// Blends the four channels separately, alpha included: 100 taken 0.6 of the way to 255 becomes 100
// + 155 * 0.6 = 193.
std::uint32_t lerpColour(std::uint32_t a, std::uint32_t b, double t)
{
    std::uint32_t out = 0;
    for (int shift : {24, 16, 8, 0}) {
        const double ca = channelAt(a, shift);
        const double cb = channelAt(b, shift);
        out |= toByte(ca + (cb - ca) * t) << shift;
    }
    return out;
}

// Replaces the alpha, where scaleAlpha multiplies the one already there: 0.6 gives 153 here, and
// scaling that by 0.5 gives 77.
std::uint32_t withAlpha(std::uint32_t colour, double alpha)
{
    return (colour & 0x00FFFFFFu) | toByte(std::clamp(alpha, 0.0, 1.0) * 255.0) << 24;
}

std::uint32_t scaleAlpha(std::uint32_t colour, double k)
{
    return (colour & 0x00FFFFFFu) | toByte(channelAt(colour, 24) * std::clamp(k, 0.0, 1.0)) << 24;
}

std::uint32_t hslColour(double hue, double saturation, double lightness)
{
    const double c = (1 - std::abs(2 * lightness - 1)) * saturation;
    // The second fmod brings negative hues into range: -30 becomes 330, which is 5.5 in sixths of
    // the circle.
    const double h = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0) / 60.0;
    const double x = c * (1 - std::abs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (h < 1)
        r = c, g = x;
    else if (h < 2)
        r = x, g = c;
    else if (h < 3)
        g = c, b = x;
    else if (h < 4)
        g = x, b = c;
    else if (h < 5)
        r = x, b = c;
    else
        r = c, b = x;
    // Shifts the channels so that the lowest and highest average to the lightness. The fireworks'
    // saturation 1.0 and lightness 0.725 give c = 0.55 and m = 0.45, so their channels lie between
    // 115 and 255.
    const double m = lightness - c / 2;
    return 0xFF000000u | toByte((r + m) * 255) << 16 | toByte((g + m) * 255) << 8 | toByte((b + m) * 255);
}

EffectsController::EffectsController(TickerSource &tickers, PaintController *ctrl, ViewTransform *view,
                                     RandomSource random)
    : m_ctrl(ctrl), m_view(view), m_random(random ? std::move(random) : defaultRandom())
{
    // Created before the listener is registered, since that listener starts the ticker.
    m_ticker = tickers.createTicker([this](double t) { tick(t); });
    if (m_ctrl) {
        m_ctrl->setEventListener([this](const PaintEvent &event) {
            std::visit(
                [this](const auto &e) {
                    using E = std::decay_t<decltype(e)>;
                    if constexpr (std::is_same_v<E, CellPainted>)
                        onCellPainted(e);
                    else if constexpr (std::is_same_v<E, CellWrong>)
                        onCellWrong(e);
                    else if constexpr (std::is_same_v<E, BucketFilled>)
                        onBucketFilled(e);
                    else if constexpr (std::is_same_v<E, ColourDone>) {
                        if (m_view)
                            fireworks(2);
                    } else if constexpr (std::is_same_v<E, PictureDone>) {
                        if (m_view)
                            fireworks(6, 1.0);
                    }
                },
                event);
            // The handlers above only queue their work, so the ticker is started here for every
            // kind of event.
            ensureTicking();
        });
    }
}

EffectsController::~EffectsController()
{
    // The listener captures `this`, so it must not stay registered after this object is gone.
    if (m_ctrl)
        m_ctrl->setEventListener({});
}

void EffectsController::setSparkle(bool on)
{
    if (on == m_sparkle)
        return;
    m_sparkle = on;
    if (on) {
        if (m_ctrl && !m_ctrl->paintedCells().empty())
            ensureTicking();
    } else {
        // Only the sparkles from spawnSparkle carry a source cell, so sparks and fireworks in
        // flight play on.
        std::erase_if(m_particles, [](const Particle &p) { return p.sourcePaintedCell.has_value(); });
        m_sparkleAccumulator = 0;
    }
    m_changes.notify();
}

void EffectsController::ensureTicking()
{
    if (m_ticker->isActive())
        return;
    // Zero tells tick() that a new run begins; otherwise the idle time since the last stop would
    // count as a step.
    m_previous = 0;
    m_ticker->start();
}

int EffectsController::continuousSparkleCount() const
{
    return static_cast<int>(std::count_if(m_particles.begin(), m_particles.end(),
                                          [](const Particle &p) { return p.sourcePaintedCell.has_value(); }));
}

// Leaves the fly-ins alone: labels still in flight add their points to this value when they land.
void EffectsController::setDisplayedScore(std::int64_t score)
{
    m_displayedScore = score;
    m_scoreChanges.notify();
}

void EffectsController::settleScore(std::int64_t score)
{
    // Dropped without adding their points, because `score` replaces the displayed total outright.
    m_flyIns.clear();
    m_displayedScore = score;
    ++m_arrivals;
    m_scoreChanges.notify();
    m_changes.notify();
}

double EffectsController::newPhase()
{
    return 2 * kPi * r();
}

std::uint32_t EffectsController::colour(int index) const
{
    return m_ctrl->picture().argbAt(index);
}

void EffectsController::onCellPainted(const CellPainted &e)
{
    cellSparks(e.cell, colour(e.colour), 4);
    flyIn(e.cell, e.points);
}

void EffectsController::onCellWrong(const CellWrong &e)
{
    cellSparks(e.cell, withAlpha(colour(e.colour), 0.6), 3, true);
}

void EffectsController::onBucketFilled(const BucketFilled &e)
{
    const auto n = e.cells.size();
    if (n == 0)
        return;
    const std::uint32_t c = colour(e.colour);
    // However large the fill, at most 24 picks of two sparks are made, 48 in all. Picks are random
    // and may repeat.
    const std::size_t pairs = std::min<std::size_t>(n, 24);
    for (std::size_t i = 0; i < pairs; ++i) {
        // The bound catches a draw of exactly 1, which would index one past the end.
        const auto pick = std::min(n - 1, static_cast<std::size_t>(r() * static_cast<double>(n)));
        cellSparks(e.cells[pick], c, 2);
    }
    flyIn(e.cells[n / 2], e.points);
}

void EffectsController::cellSparks(int cell, std::uint32_t c, int count, bool dull)
{
    const int width = m_ctrl->width();
    // Positions are in cell units: cell 7 of a picture 5 wide is column 2, row 1, so its centre is
    // (2.5, 1.5).
    const double cx = cell % width + 0.5;
    const double cy = cell / width + 0.5;
    for (int i = 0; i < count; ++i) {
        Particle p;
        p.space = Space::cell;
        const double a = 2 * kPi * r();
        const double speed = dull ? 0.6 + r() : 1.6 + 2.2 * r();
        p.x = cx;
        p.y = cy;
        p.vx = std::cos(a) * speed;
        p.vy = std::sin(a) * speed;
        p.life = 0.3 + 0.25 * r();
        p.size = dull ? 0.3 : 0.28 + 0.22 * r();
        p.colour = dull ? c : lerpColour(c, kWhite, 0.6);
        p.sprite = dull ? ParticleSprite::softDot : ParticleSprite::star;
        // Strong drag keeps sparks near their cell: one launched at 3.8 cells per second coasts
        // less than 3.8 / 5 = 0.76 of a cell.
        p.drag = 5;
        p.shrink = true;
        p.phase = newPhase();
        m_particles.push_back(p);
    }
}

void EffectsController::burst(PointF point, std::uint32_t c, int count, double speed, double gravity,
                              double life)
{
    for (int i = 0; i < count; ++i) {
        Particle p;
        p.space = Space::screen;
        const double a = 2 * kPi * r();
        const double v = (0.45 + 0.75 * r()) * speed;
        p.x = point.x;
        p.y = point.y;
        p.vx = std::cos(a) * v;
        p.vy = std::sin(a) * v;
        // Starts the sprite turned along its launch direction.
        p.rot = a;
        p.life = (0.6 + 0.5 * r()) * life;
        p.size = 8 + 10 * r();
        p.drag = 1.8;
        p.gravity = gravity;
        p.shrink = true;
        p.sprite = r() < 0.5 ? ParticleSprite::streak : ParticleSprite::star;
        const double w = r();
        p.colour = w < 0.3 ? kWhite : lerpColour(c, kWhite, 0.35 * r());
        p.phase = newPhase();
        m_particles.push_back(p);
    }
    Particle ring;
    ring.space = Space::screen;
    ring.sprite = ParticleSprite::ring;
    ring.x = point.x;
    ring.y = point.y;
    ring.colour = withAlpha(c, 0.9);
    ring.life = 0.45;
    ring.size = 20;
    // A negative twinkle is a marker, not a rate: look() then grows the sprite by 70 and fades it
    // evenly, so this ring goes from 20 to 90.
    ring.twinkle = -1;
    ring.phase = newPhase();
    m_particles.push_back(ring);
    ensureTicking();
}

void EffectsController::fireworks(int count, double spread)
{
    if (!m_view)
        return;
    const SizeF viewport = m_view->viewport();
    for (int i = 0; i < count; ++i) {
        const PointF point {m_canvasOrigin.x + viewport.width * ((r() - 0.5) * spread + 0.5),
                            m_canvasOrigin.y + viewport.height * (0.18 + 0.5 * r())};
        const std::uint32_t c = hslColour(360 * r(), 1.0, 0.725);
        // Due times count on m_elapsed, which moves only while ticking: six bursts fall due 0,
        // 0.18 and so on up to 0.9 seconds from now. Point and colour are fixed here, so a later
        // view change does not move a waiting burst.
        m_delayed.push_back({m_elapsed + 0.18 * i, [this, point, c] { burst(point, c, 36, 260, 320, 1.1); }});
    }
}

void EffectsController::confetti(double width)
{
    static constexpr std::uint32_t kColours[]
        = {0xFFFF6B6Bu, 0xFFFFD93Du, 0xFF4ECDC4u, 0xFF6EB5FFu, 0xFFB388FFu, 0xFFFFA26Bu, 0xFFFFFFFFu};
    for (int i = 0; i < 110; ++i) {
        Particle p;
        p.space = Space::screen;
        p.sprite = ParticleSprite::confetti;
        p.x = width * r();
        // Starting heights from 20 to 340 above y = 0 stagger the pieces' entry.
        p.y = -20 - 320 * r();
        p.vx = (r() - 0.5) * 60;
        p.vy = 90 + 140 * r();
        p.life = 4.5 + 2 * r();
        p.size = 7 + 7 * r();
        p.colour = kColours[std::min<std::size_t>(6, static_cast<std::size_t>(r() * 7))];
        p.rot = kPi * r();
        p.rotV = (r() - 0.5) * 9;
        // Together with the drag this sets the speed the fall settles towards: 40 / 0.4, about 100
        // per second.
        p.gravity = 40;
        p.drag = 0.4;
        p.sway = 40 + 40 * r();
        p.phase = newPhase();
        m_particles.push_back(p);
    }
    ensureTicking();
}

void EffectsController::flyIn(int cell, std::int64_t points)
{
    if (!m_view)
        return;
    // With eight or more labels in flight, points that follow the newest label within 0.12 seconds
    // join it instead of adding another. The total is kept; the start and colour stay those of the
    // earlier label.
    if (m_flyIns.size() > 7 && m_flyIns.back().age < 0.12) {
        m_flyIns.back().points += points;
        return;
    }
    const PointF start = m_view->cellCentre(cell) + m_canvasOrigin;
    const std::uint32_t c = points >= 3 ? kGold : points == 2 ? kOrange : kWhite;
    m_flyIns.push_back({start, points, c, 0});
}

bool EffectsController::canSpawnSparkle() const
{
    return m_sparkle && m_ctrl && !m_ctrl->paintedCells().empty();
}

void EffectsController::spawnSparkle(double dt)
{
    if (!canSpawnSparkle() || !m_view)
        return;
    const auto &cells = m_ctrl->paintedCells();
    // 100 painted cells give 9 sparkles a second; from 667 cells on the rate stays at 26.
    const double rate = std::min(6 + 0.03 * static_cast<double>(cells.size()), 26.0);
    // At most two sparkles are saved up, so time spent at the live limit is not followed by a
    // flood.
    m_sparkleAccumulator = std::min(m_sparkleAccumulator + rate * dt, 2.0);
    const CellRect visible = m_view->visibleCells();
    const int width = m_ctrl->width();
    int live = continuousSparkleCount();
    while (m_sparkleAccumulator >= 1 && live < kMaxContinuousSparkles) {
        // Spent before the visibility test, so a pick outside the view uses up its share. That
        // guarantees the loop ends, and makes sparkles rarer when little of the painted area
        // shows.
        m_sparkleAccumulator -= 1;
        const auto pick
            = std::min(cells.size() - 1, static_cast<std::size_t>(r() * static_cast<double>(cells.size())));
        const int cell = cells[pick];
        const double cx = cell % width + 0.5;
        const double cy = cell / width + 0.5;
        if (cx < visible.left - 1 || cx > visible.right + 1 || cy < visible.top - 1
            || cy > visible.bottom + 1)
            continue;
        Particle p;
        p.space = Space::cell;
        p.sprite = ParticleSprite::star;
        p.x = cx + (r() - 0.5) * 0.8;
        p.y = cy + (r() - 0.5) * 0.8;
        p.vx = (r() - 0.5) * 0.15;
        p.vy = -0.12 - 0.2 * r();
        p.life = 0.8 + 0.9 * r();
        p.size = 0.22 + 0.3 * r();
        p.colour = r() < 0.25 ? kGold : kWhite;
        p.twinkle = 14 + 10 * r();
        p.sourcePaintedCell = cell;
        p.phase = newPhase();
        m_particles.push_back(p);
        ++live;
    }
}

void EffectsController::tick(double t)
{
    // The first tick of a run assumes one frame at 60 Hz. Later steps are capped so that a stall
    // does not make everything leap.
    const double dt = m_previous == 0 ? 1.0 / 60 : std::min(t - m_previous, kMaxStep);
    m_previous = t;
    m_elapsed += dt;

    // Actions may add more delayed actions (a burst does not, but keep it safe): take the due
    // ones out first, then run them.
    std::vector<Delayed> due;
    for (auto it = m_delayed.begin(); it != m_delayed.end();) {
        if (it->due <= m_elapsed) {
            due.push_back(std::move(*it));
            it = m_delayed.erase(it);
        } else {
            ++it;
        }
    }
    // Must come before the particle loop: a burst appends to m_particles, which could invalidate a
    // running iteration.
    for (Delayed &d : due)
        d.action();

    spawnSparkle(dt);

    const int width = m_ctrl ? m_ctrl->width() : 1;
    for (Particle &p : m_particles) {
        p.age += dt;
        p.vy += p.gravity * dt;
        // Drag is a factor per step: 5 at 1/60 second keeps 1 - 0.083 = 0.917 of the velocity.
        if (p.drag > 0) {
            p.vx *= 1 - p.drag * dt;
            p.vy *= 1 - p.drag * dt;
        }
        p.x += p.vx * dt;
        if (p.sway > 0)
            p.x += p.sway * std::sin(2.2 * p.age + p.phase) * dt;
        p.y += p.vy * dt;
        p.rot += p.rotV * dt;
        if (p.sourcePaintedCell) {
            const int cell = *p.sourcePaintedCell;
            if (m_sparkle && m_ctrl && m_ctrl->painted()[static_cast<std::size_t>(cell)]) {
                // Half the sprite's diagonal plus a margin, so it stays inside its cell at any
                // rotation. The largest spawned size, 0.52, gives 0.378; at 0.5 the clamp bounds
                // below would meet, and beyond that std::clamp is undefined.
                const double h = p.size * std::numbers::sqrt2 / 2 + 0.01;
                const double column = cell % width;
                const double row = cell / width;
                p.x = std::clamp(p.x, column + h, column + 1 - h);
                p.y = std::clamp(p.y, row + h, row + 1 - h);
            } else {
                // Sparkle is off or the cell is no longer painted: expire the particle so that the
                // erase below removes it.
                p.age = p.life;
            }
        }
    }
    std::erase_if(m_particles, [](const Particle &p) { return p.age >= p.life; });

    std::int64_t arrived = 0;
    bool anyArrived = false;
    for (FlyIn &f : m_flyIns)
        f.age += dt;
    std::erase_if(m_flyIns, [&](const FlyIn &f) {
        if (f.age < kFlyInSeconds)
            return false;
        arrived += f.points;
        anyArrived = true;
        return true;
    });
    // Labels landing in the same tick are summed and reported as one arrival.
    if (anyArrived) {
        m_displayedScore += arrived;
        ++m_arrivals;
        m_scoreChanges.notify();
    }

    bool gridNotified = false;
    // Grid listeners are called only while the controller has effects or a finder cell, and either
    // one also keeps the ticker running.
    if (m_ctrl && (!m_ctrl->fx().empty() || m_ctrl->finderCell())) {
        m_gridNotifier.notify();
        gridNotified = true;
    }
    m_changes.notify();

    // Waiting bursts count as work, and so does enabled sparkle with any painted cell, even when
    // no particle is live.
    if (m_particles.empty() && m_flyIns.empty() && m_delayed.empty() && !gridNotified && !canSpawnSparkle())
        m_ticker->stop();
}

bool EffectsController::isShown(const Particle &p) const
{
    if (!p.sourcePaintedCell)
        return true;
    // Tested again here because a cell can lose its paint after the last tick, before tick()
    // expires its sparkle.
    return m_sparkle && m_ctrl && m_ctrl->painted()[static_cast<std::size_t>(*p.sourcePaintedCell)];
}

ParticleLook EffectsController::look(const Particle &p)
{
    const double progress = p.life > 0 ? p.age / p.life : 1;
    double opacity;
    // Twinkling particles flicker under a sine that rises from and returns to zero. Others stay
    // opaque for 70% of their life, then fade: progress 0.85 gives 0.5.
    if (p.twinkle > 0)
        opacity = std::sin(kPi * progress) * (0.55 + 0.45 * std::sin(p.twinkle * p.age + p.phase));
    else
        opacity = progress <= 0.7 ? 1.0 : 1.0 - (progress - 0.7) / 0.3;
    double size = p.shrink ? p.size * (1 - 0.6 * progress) : p.size;
    if (p.twinkle < 0) {
        size = p.size + 70 * progress;
        opacity = 1 - progress;
    } else if (p.twinkle > 0) {
        // The factor stays between 0.5 and 1, so the drawn size never exceeds the p.size that
        // tick() uses to keep sparkles in their cells.
        size *= 0.75 + 0.25 * std::sin(0.5 * p.twinkle * p.age + p.phase);
    }
    return {size, scaleAlpha(p.colour, std::clamp(opacity, 0.0, 1.0))};
}

FlyInLook EffectsController::look(const FlyIn &f) const
{
    const double k = std::min(std::max(f.age / kFlyInSeconds, 0.0), 1.0);
    // Fast start, slow landing: at half the time the label has covered 0.875 of the way. The
    // target is read on each call, so changing it redirects labels already in flight.
    const double e = 1 - (1 - k) * (1 - k) * (1 - k);
    PointF position = f.start + (m_flyTarget - f.start) * e;
    position.y -= 26 * std::sin(kPi * k);
    // Fades in over the first 15% of the flight and out over the last 15%.
    const double alpha = k < 0.15 ? k / 0.15 : k > 0.85 ? (1 - k) / 0.15 : 1.0;
    // Appended rather than "+" + std::string: GCC 12 warns falsely (-Wrestrict) about that at -O3.
    std::string label = "+";
    label += std::to_string(f.points);
    return {position, scaleAlpha(f.colour, alpha), 1 + 0.35 * std::sin(kPi * k), std::move(label)};
}

} // namespace cellora
