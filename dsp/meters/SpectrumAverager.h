#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// Averaging of spectra over time for the meter view: one averager per spectrum value, fed once per
// spectrum update. A set belongs to one view and is used and replaced on that view's thread;
// MakeAverager allocates, processing never does.
namespace DSP {

class AveragerImpl;

class SpectrumAveragerSet {
public:
    explicit SpectrumAveragerSet(std::vector<std::unique_ptr<AveragerImpl>> averagers);
    ~SpectrumAveragerSet();
    SpectrumAveragerSet(const SpectrumAveragerSet&) = delete;
    SpectrumAveragerSet& operator=(const SpectrumAveragerSet&) = delete;

    std::size_t size() const { return m_averagers.size(); }
    // out[i] = averager i fed with in[i], for i below min(size(), in.size(), out.size()).
    void Process(std::span<const float> in, std::span<float> out);
    // Feeds one value to averager i.
    float Process(std::size_t i, float x);

private:
    std::vector<std::unique_ptr<AveragerImpl>> m_averagers;
};

// Absent window: exact running means; window 0: values unchanged; otherwise tapered windowed sums
// over N = ceil(window * rate) updates (end weight 0.25) divided by N. A non-finite or negative
// window counts as 0, a rate of 0 or less (or non-finite) as 60.
std::unique_ptr<SpectrumAveragerSet> MakeAverager(std::optional<float> windowSeconds, float updateRate,
                                                  std::uint32_t count);

// Resamples a curve given at increasing positions onto new increasing positions, extrapolating
// the end segments; no curve points give zeros, one point a constant.
void InterpolateCurve(std::span<const float> newPositions, std::span<const float> positions,
                      std::span<const float> values, std::span<float> output);

float MapLinear(float x0, float y0, float x1, float y1, float x);

// Compensated add of x to a {sum, compensation} pair; returns the new sum.
float CompensatedAdd(float& sum, float& compensation, float x);

} // namespace DSP
