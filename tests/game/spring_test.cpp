/*
 * Compares the spring's closed forms with a step-by-step integration of the same motion, then
 * checks when it counts as settled and how a clamped cubic step behaves. One table of cases feeds
 * both the simulation and the integrator, so a new row is tested without further code. The
 * settling tests sample a spring at 60 Hz through a helper that stops at the first settled frame.
 */
#include "game/spring.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace cellora;

namespace {

struct SpringCase
{
    const char *name;
    double stiffness;
    // All cases run with mass 1, where critical damping is 2 * sqrt(stiffness). For stiffness 25
    // that is 10, while 5 at stiffness 200 lies below its 28.3 and oscillates.
    double damping;
    double start;
    double end;
    double velocity;
};

// The view's two springs, an over-damped one, and springs that start moving or end elsewhere.
const SpringCase kSprings[] = {
    {"under", 320, 0.86 * 2 * std::sqrt(320.0), 0, 1, 0},
    {"critical", 420, 2 * std::sqrt(420.0), 0, 1, 0},
    {"over", 100, 30, 0, 1, 0},
    {"under-moving", 200, 5, 2, -1, 4},
    {"critical-moving", 25, 10, -3, 0.5, -2},
    {"over-moving", 50, 40, 1, 0, 10},
};

class SpringTest : public ::testing::TestWithParam<SpringCase>
{
};

// The closed forms must agree with the equation of motion x'' = -k (x - end) - c x', integrated
// numerically with small steps.
TEST_P(SpringTest, ClosedFormMatchesNumericalIntegration)
{
    const SpringCase &c = GetParam();
    const SpringSimulation spring(1, c.stiffness, c.damping, c.start, c.end, c.velocity);
    auto acceleration = [&](double x, double v) { return -c.stiffness * (x - c.end) - c.damping * v; };

    double x = c.start;
    double v = c.velocity;
    const double dt = 1e-4;
    // 15,000 steps of 0.0001 cover 1.5 seconds, compared every 0.05 seconds.
    for (int step = 1; step <= 15'000; ++step) {
        // Classic fourth-order Runge-Kutta.
        const double k1x = v, k1v = acceleration(x, v);
        // Each stage needs both slopes of the stage before it, so x and v may change only after
        // all four stages are computed.
        const double k2x = v + dt / 2 * k1v, k2v = acceleration(x + dt / 2 * k1x, v + dt / 2 * k1v);
        const double k3x = v + dt / 2 * k2v, k3v = acceleration(x + dt / 2 * k2x, v + dt / 2 * k2v);
        const double k4x = v + dt * k3v, k4v = acceleration(x + dt * k3x, v + dt * k3v);
        x += dt / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
        v += dt / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
        if (step % 500 == 0) {
            // Multiplying instead of summing dt keeps rounding errors from building up in t.
            const double t = step * dt;
            SCOPED_TRACE(t);
            EXPECT_NEAR(spring.position(t), x, 1e-7);
            EXPECT_NEAR(spring.velocity(t), v, 1e-6);
        }
    }
    EXPECT_NEAR(spring.position(0), c.start, 1e-12);
    EXPECT_NEAR(spring.velocity(0), c.velocity, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Damping, SpringTest, ::testing::ValuesIn(kSprings), [](const auto &param) {
    std::string name = param.param.name;
    // Test names may hold only letters, digits and underscores, so "under-moving" becomes
    // "undermoving". Names must still differ once the hyphens are gone.
    std::erase(name, '-');
    return name;
});

// The first frame time (60 Hz) at which the spring counts as settled, and the furthest it went.
struct SpringRun
{
    // Stays at -1 if the spring has not settled within 600 frames (10 seconds), so the checks for
    // a value above 0 also catch that.
    double settledAt = -1;
    double peak = 0;
};
SpringRun run(const SpringSimulation &spring)
{
    SpringRun r;
    for (int frame = 0; frame < 600; ++frame) {
        const double t = frame / 60.0;
        // Taken before the settled check, so the settling frame itself counts towards the peak.
        r.peak = std::max(r.peak, spring.position(t));
        if (spring.isDone(t)) {
            r.settledAt = t;
            break;
        }
    }
    return r;
}

TEST(Spring, BounceOvershootsSlightlyAndTheCriticalSpringNever)
{
    const SpringRun bounce = run(SpringSimulation(1, 320, 0.86 * 2 * std::sqrt(320.0), 0, 1, 0));
    EXPECT_GT(bounce.peak, 1.0);
    // At 0.86 of critical damping the overshoot is about 0.5 percent, a peak near 1.005.
    EXPECT_LT(bounce.peak, 1.01);
    EXPECT_GT(bounce.settledAt, 0);

    const SpringRun settle = run(SpringSimulation(1, 420, 2 * std::sqrt(420.0), 0, 1, 0));
    EXPECT_LE(settle.peak, 1.0);
    EXPECT_GT(settle.settledAt, 0);
    EXPECT_LT(settle.settledAt, 1.0);
}

TEST(Spring, DoneNeedsBothNearnessAndRest)
{
    const SpringSimulation spring(1, 320, 0.86 * 2 * std::sqrt(320.0), 0, 1, 0);
    EXPECT_FALSE(spring.isDone(0)); // at rest but far away
    // Find a moment where it passes through the end still moving.
    bool sawFastNearEnd = false;
    for (int i = 1; i < 10'000 && !sawFastNearEnd; ++i) {
        const double t = i * 1e-4;
        // The band around the end is 0.001 wide, so at steps of 0.0001 only a speed above 10 could
        // jump across it unseen.
        if (std::abs(spring.position(t) - 1) <= 0.0005 && std::abs(spring.velocity(t)) >= 0.01) {
            sawFastNearEnd = true;
            EXPECT_FALSE(spring.isDone(t));
        }
    }
    EXPECT_TRUE(sawFastNearEnd);
    EXPECT_TRUE(spring.isDone(5));
}

TEST(Smoothstep, ClampedCubic)
{
    struct Case
    {
        double edge0, edge1, x, expected;
    };
    // With edges 6 and 13, x = 6.7 gives t = 0.1 and 3t² - 2t³ = 0.028. Reversed edges run the
    // curve backwards: 1 to 0 at 0.25 gives t = 0.75. Equal edges make a hard step that is already
    // 1 at the edge.
    const Case cases[] = {
        {8.5, 15, 0, 0},   {8.5, 15, 8.5, 0},     {8.5, 15, 11.75, 0.5}, {8.5, 15, 15, 1},
        {8.5, 15, 100, 1}, {0, 1, 0.25, 0.15625}, {6, 13, 6.7, 0.028},   {1, 0, 0.25, 0.84375},
        {5, 5, 4.9, 0},    {5, 5, 5, 1},          {5, 5, 5.1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.edge0 << " " << c.edge1 << " " << c.x);
        EXPECT_NEAR(smoothstep(c.edge0, c.edge1, c.x), c.expected, 1e-12);
    }
}

} // namespace
