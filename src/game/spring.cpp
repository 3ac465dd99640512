/*
 * Solves the damped spring once, in the constructor, which picks one of three closed forms from
 * the discriminant and fixes its coefficients. Position, velocity and the settled test then only
 * evaluate that form, so times can be sampled in any order. The smoothstep easing is independent
 * of the spring.
 */
#include "game/spring.h"

#include <cmath>

namespace cellora {

double smoothstep(double edge0, double edge1, double x)
{
    // Equal edges would divide zero by zero at the edge; treat them as a step.
    if (edge0 == edge1)
        return x < edge0 ? 0.0 : 1.0;
    const double t = (x - edge0) / (edge1 - edge0);
    if (t < 0)
        return 0.0;
    if (t > 1)
        return 1.0;
    // The slope is zero at both ends, so fades start and stop softly: t = 0.25 gives 0.0625 * 2.5
    // = 0.15625.
    return t * t * (3 - 2 * t);
}

SpringSimulation::SpringSimulation(double mass, double stiffness, double damping, double start, double end,
                                   double velocity, SpringTolerance tolerance)
    : m_end(end), m_tolerance(tolerance)
{
    const double x0 = start - end;
    const double v0 = velocity;
    const double discriminant = damping * damping - 4 * mass * stiffness;
    // A spring tuned to be critically damped (damping = 2 sqrt(k m)) misses zero by rounding; the
    // over-damped form divides by the difference of two nearly equal roots there, so such a
    // spring is treated as exactly critical.
    const double scale = damping * damping + 4 * mass * stiffness;
    // The tolerance is relative, so it works for any size of constants: mass 1, stiffness 420 and
    // critical damping give a scale of 3360 and a limit near 3.4e-9.
    if (std::abs(discriminant) <= 1e-12 * scale) {
        m_kind = Kind::critical;
        m_r1 = -damping / (2 * mass);
        m_c1 = x0;
        m_c2 = v0 - m_r1 * x0;
    } else if (discriminant > 0) {
        m_kind = Kind::over;
        const double root = std::sqrt(discriminant);
        m_r1 = (-damping - root) / (2 * mass);
        m_r2 = (-damping + root) / (2 * mass);
        // Solves c1 + c2 = x0 and r1 c1 + r2 c2 = v0. Mass 1, stiffness 4, damping 5, x0 = -1 and
        // v0 = 0 give roots -4 and -1, c2 = -4/3, c1 = 1/3.
        m_c2 = (v0 - m_r1 * x0) / (m_r2 - m_r1);
        m_c1 = x0 - m_c2;
    } else {
        m_kind = Kind::under;
        m_w = std::sqrt(-discriminant) / (2 * mass);
        m_r1 = -damping / (2 * mass);
        m_c1 = x0;
        // At t = 0 the rate is r1 c1 + w c2, which must equal v0.
        m_c2 = (v0 - m_r1 * x0) / m_w;
    }
}

double SpringSimulation::displacement(double t) const
{
    switch (m_kind) {
    case Kind::critical:
        return (m_c1 + m_c2 * t) * std::exp(m_r1 * t);
    case Kind::over:
        return m_c1 * std::exp(m_r1 * t) + m_c2 * std::exp(m_r2 * t);
    case Kind::under:
        return std::exp(m_r1 * t) * (m_c1 * std::cos(m_w * t) + m_c2 * std::sin(m_w * t));
    }
    return 0;
}

// The exact derivative of displacement(), case by case; a change to either form must be made in
// both.
double SpringSimulation::displacementRate(double t) const
{
    switch (m_kind) {
    case Kind::critical: {
        const double e = std::exp(m_r1 * t);
        return m_c2 * e + m_r1 * (m_c1 + m_c2 * t) * e;
    }
    case Kind::over:
        return m_c1 * m_r1 * std::exp(m_r1 * t) + m_c2 * m_r2 * std::exp(m_r2 * t);
    case Kind::under: {
        const double e = std::exp(m_r1 * t);
        const double c = std::cos(m_w * t);
        const double s = std::sin(m_w * t);
        return e * (m_r1 * (m_c1 * c + m_c2 * s) + m_w * (m_c2 * c - m_c1 * s));
    }
    }
    return 0;
}

double SpringSimulation::position(double t) const
{
    return m_end + displacement(t);
}

double SpringSimulation::velocity(double t) const
{
    return displacementRate(t);
}

bool SpringSimulation::isDone(double t) const
{
    // Both tests are needed: an under-damped spring crosses the end at speed, and stands still for
    // an instant at each turning point away from it.
    return std::abs(displacement(t)) <= m_tolerance.distance && std::abs(velocity(t)) < m_tolerance.velocity;
}

} // namespace cellora
