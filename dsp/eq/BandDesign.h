#pragma once

#include "dsp/eq/ShapeMappings.h"

#include <array>
#include <cstdint>
#include <vector>

namespace DSP {
class IIRDesign;
}

// One band of the IIR equalizer turned into second-order sections (b0, b1, b2, a0, a1, a2 each),
// and the two global scalers that move a band's frequency, gain and Q ("Boost/Flatten Gain" and
// "Narrow/Widen Q", in percent). Pure functions apart from the designer, which one thread uses
// at a time; nothing allocates except DesignBand growing its destination beyond its capacity.
namespace DSP::Shared::EqualizerIIR {

// The six inputs of one band design; equal when every float compares equal (a NaN never does).
struct BandDesignParams {
    float boostFlattenGain = 100.0f;
    float narrowWidenQ = 100.0f;
    std::uint32_t shape = kBell;
    float frequency = 1000.0f;
    float gain = 0.0f;
    float q = 0.707f;

    friend bool operator==(const BandDesignParams& a, const BandDesignParams& b)
    {
        return a.boostFlattenGain == b.boostFlattenGain && a.narrowWidenQ == b.narrowWidenQ &&
               a.shape == b.shape && a.frequency == b.frequency && a.gain == b.gain && a.q == b.q;
    }
};

inline constexpr std::uint32_t kMaxSections = 6;
inline constexpr std::uint32_t kMaxCoefficients = 6 * kMaxSections;

struct DesignResult {
    std::array<double, kMaxCoefficients> coefficients{};
    // 6 x sections.
    std::int32_t count = 0;
    bool valid = false;
};

// 1, 2, 4 or 6.
std::uint32_t GetSectionCount(std::uint32_t shape);

// The shape's own design with the values as given (no scalers).
DesignResult DesignBandShape(std::uint32_t shape, double sampleRate, double frequency, double gain, double q,
                             IIRDesign& designer, value_range<float> gainRange, QRange qRange,
                             std::int32_t shelfQDirect);
// Applies the scalers and replaces dest's contents with the 6, 12, 24 or 36 coefficients.
void DesignBand(std::vector<double>& dest, const BandDesignParams& key, IIRDesign& designer, QRange qRange,
                value_range<float> gainRange, value_range<float> frequencyRange, std::int32_t shelfQDirect);

float ScaleFrequency(const BandDesignParams& key, value_range<float> frequencyRange);
float ScaleGain(const BandDesignParams& key, value_range<float> gainRange);
float ScaleQ(const BandDesignParams& key, QRange qRange);

// Shapes that are flat at 0 dB, in this order: 0, 18, 1, 2, 11, 12, 16, 17, 19.
bool IsGainShape(std::uint32_t shape);
bool IsNeutral(bool enabled, std::uint32_t shape, float gain);
bool IgnoresGain(std::uint32_t shape);
bool UsesGain(std::uint32_t shape);
bool IgnoresQ(std::uint32_t shape);
bool UsesSlope(std::uint32_t shape);

} // namespace DSP::Shared::EqualizerIIR
