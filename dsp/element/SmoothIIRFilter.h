#pragma once

#include <cstdint>
#include <vector>

namespace DSP {

// A cascade of second-order sections over doubles whose coefficient changes never click: the
// new set runs unheard beside the old one for one smoothing time, then the output crossfades
// linearly to it over a second. One thread at a time; nothing allocates after construction.
class SmoothIIRFilter {
public:
    // Coefficients per section: b0, b1, b2, a0, a1, a2; null gives identity sections.
    SmoothIIRFilter(float sampleRate, std::uint32_t order, const double* coefficients,
                    std::uint32_t sections);

    void SetCoefficients(const double* coefficients);
    void SetSmoothingTime(float seconds);
    void Process(std::uint32_t numFrames, double* samples);
    void Reset();
    static void FlushTinyValue(double& x)
    {
        if (x > -1e-100 && x < 1e-100)
            x = 0.0;
    }

    std::uint32_t GetNumSections() const { return m_sections; }
    double GetCrossfadePosition() const { return m_w; }
    bool HasPendingCoefficients() const { return !m_pending.empty(); }

    // The kernels; all give the same result (the scalar one also flushes tiny delay values).
    static void ProcessOneSection(SmoothIIRFilter& f, std::uint32_t numFrames, double* samples);
    static void ProcessCascade(SmoothIIRFilter& f, std::uint32_t numFrames, double* samples);
    static void ProcessCascadeScalar(SmoothIIRFilter& f, std::uint32_t numFrames, double* samples);
    void SetKernel(void (*kernel)(SmoothIIRFilter&, std::uint32_t, double*)) { m_kernel = kernel; }

private:
    void TakePendingCoefficients();
    bool IsSettled() const;
    template <bool Flush>
    static void ProcessSettled(SmoothIIRFilter& f, std::uint32_t numFrames, double* samples);
    template <bool Flush>
    static void ProcessScalarLanes(SmoothIIRFilter& f, std::uint32_t sections, std::uint32_t numFrames,
                                   double* samples);

    std::uint32_t m_order;
    std::uint32_t m_sections;
    std::uint32_t m_perSection;
    std::uint32_t m_numCoefficients;
    double m_step;
    std::vector<double> m_active;
    std::vector<double> m_pending;
    std::vector<double> m_state;
    double m_w = 1.0;
    void (*m_kernel)(SmoothIIRFilter&, std::uint32_t, double*);
    float m_sampleRate;
};

} // namespace DSP
