#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Zero-phase smoothing of a spectrum across frequency with a width that follows the ear's
// equivalent rectangular bandwidth: a one-pole filter run up and then down the bins with one
// coefficient per bin. Create and SetWidth allocate (set-up); Apply: any one thread, no allocation.
namespace DSP {

class ErbSmoother {
public:
    static std::unique_ptr<ErbSmoother> Create(float sampleRate, std::uint32_t fftSize, float widthFactor);

    ErbSmoother(float sampleRate, std::uint32_t fftSize);

    void SetWidth(float widthFactor);
    static float CoefficientAt(float frequency, float binWidth, float widthFactor);
    static void Apply(float* values, std::size_t count, const float* coefficients);
    // values: at most the bin count are smoothed.
    void Apply(std::span<float> values) const;

    std::uint32_t GetBinCount() const { return m_binCount; }
    float GetBinWidth() const { return m_binWidth; }
    const std::vector<float>& GetCoefficients() const { return m_coefficients; }

private:
    float m_sampleRate;
    std::uint32_t m_fftSize;
    std::uint32_t m_binCount;
    float m_binWidth;
    std::vector<float> m_coefficients;
};

} // namespace DSP
