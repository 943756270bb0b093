#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// Averaging of spectra over time for the meter view: one averager per spectrum value, fed once per
// spectrum update. A set belongs to one view and is used and replaced on that view's thread;
// MakeAverager allocates, processing never does.
namespace DSP {

class SpectrumAveragerSet {
public:
    enum class Mode { Realtime, Infinite, Windowed };

    // length: the window in updates (Windowed only; 0 passes values unchanged).
    SpectrumAveragerSet(Mode mode, std::uint32_t count, std::uint32_t length = 0);
    ~SpectrumAveragerSet();
    SpectrumAveragerSet(const SpectrumAveragerSet&) = delete;
    SpectrumAveragerSet& operator=(const SpectrumAveragerSet&) = delete;

    std::size_t size() const { return m_count; }
    // out[i] = averager i fed with in[i], for i below min(size(), in.size(), out.size()).
    void Process(std::span<const float> in, std::span<float> out);
    // Feeds one value to averager i.
    float Process(std::size_t i, float x);
    // Feeds again the values of the last row update when that would change neither the averagers
    // nor what they gave, and answers whether it did; otherwise does nothing and answers false, and
    // the caller processes the row.
    bool Repeat();
    // Whether Repeat would feed the row again.
    bool AtRest() const;

private:
    float AddToMean(std::size_t i, float x);
    float AddToWindow(std::size_t i, float x);
    void AddRowToWindows(const float* in, float* out);
    void LeaveStep();

    // The values' states side by side, one array per quantity: one update of all values is one
    // pass over each array.
    Mode m_mode;
    std::uint32_t m_count;
    std::uint32_t m_length;
    // Infinite: compensated sums and update counts.
    std::vector<float> m_sum;
    std::vector<float> m_compensation;
    std::vector<std::int64_t> m_updates;
    // Windowed: tapered windowed sums (end weight 0.25) of the last m_length inputs.
    double m_alpha = 0.0;
    double m_d = 0.0;
    double m_inverseAlpha = 0.0;
    float m_scale = 1.0f;
    std::vector<double> m_s1;
    std::vector<double> m_s2;
    // While every update feeds all values, they share one ring place; after that, one each.
    bool m_inStep = true;
    std::uint32_t m_position = 0;
    // Windowed: consecutive row updates that fed the values of the one before and changed nothing,
    // at most the window's length; realtime: 1 once a whole row has been passed.
    std::uint32_t m_unchangedSteps = 0;
    std::vector<std::uint32_t> m_positions;
    std::vector<float> m_delay;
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
