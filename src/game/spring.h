// The damped spring that animates the canvas view, and the smoothstep used to fade canvas details.
#pragma once

namespace cellora {

// The clamped cubic smoothstep: 0 below edge0, 1 above edge1, eased in between.
double smoothstep(double edge0, double edge1, double x);

// When a spring counts as settled.
struct SpringTolerance
{
    double distance = 0.0005;
    double velocity = 0.01;
    // Two times closer than this are the same instant; callers sampling by time use it.
    double time = 0.001;
};

// A damped harmonic oscillator moving from start towards end, in closed form so that any frame
// time can be sampled directly (frames are not evenly spaced). Time is in seconds.
class SpringSimulation
{
public:
    SpringSimulation(double mass, double stiffness, double damping, double start, double end, double velocity,
                     SpringTolerance tolerance = {});

    double position(double t) const;
    double velocity(double t) const;
    // Settled: close enough to the end and slow enough to stop.
    bool isDone(double t) const;

    double end() const { return m_end; }
    const SpringTolerance &tolerance() const { return m_tolerance; }

private:
    enum class Kind { critical, over, under };

    // Displacement from the end and its rate of change.
    double displacement(double t) const;
    double displacementRate(double t) const;

    double m_end;
    SpringTolerance m_tolerance;
    Kind m_kind;
    // critical: x = (c1 + c2 t) e^(r1 t); over: x = c1 e^(r1 t) + c2 e^(r2 t);
    // under: x = e^(r1 t) (c1 cos(w t) + c2 sin(w t)).
    double m_r1 = 0;
    double m_r2 = 0;
    double m_w = 0;
    double m_c1 = 0;
    double m_c2 = 0;
};

} // namespace cellora
