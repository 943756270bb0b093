#pragma once

#include <cmath>

namespace Utils {

// Sine sequence by the two-term recurrence: after Init(phase, step) the k-th Next returns
// sin(phase + (k - 1) step). Pure arithmetic: any thread, no allocation.
class SineGen {
public:
    SineGen() = default;
    virtual ~SineGen() = default;
    SineGen(const SineGen&) = default;
    SineGen& operator=(const SineGen&) = default;

    void Init(double phase, double step)
    {
        m_factor = 2.0 * std::cos(step);
        m_current = std::sin(phase - step);
        m_previous = std::sin(phase - 2.0 * step);
    }

    double Next()
    {
        const double v = m_current * m_factor - m_previous;
        m_previous = m_current;
        m_current = v;
        return v;
    }

private:
    double m_current = 0.0;
    double m_previous = 0.0;
    double m_factor = 0.0;
};

} // namespace Utils
