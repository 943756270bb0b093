#pragma once

#include "dsp/eq/BandKernels.h"
#include "dsp/filters/DynamicBandKernels.h"
#include "dsp/filters/SVFIIRFilter.h"

#include <cstdint>
#include <memory>

namespace DSP::Shared::DynamicEQ {

// The dynamic band shapes, in "Band %1 Shape" order.
enum Shape : std::int32_t {
    kPeaking = 0,
    kProportionalQ = 1,
    kBandShelf = 2,
    kBaxandallBass = 3,
    kBaxandallTreble = 4,
    kHighShelf = 5,
    kLowShelf = 6,
    kHighPass = 7,
    kLowPass = 8,
    kVintageBell = 9,
    kVintageLowShelf = 10,
    kVintageHighShelf = 11,
    kResonantLowShelf = 12,
    kResonantHighShelf = 13,
    kNumShapes = 14,
};

// The two state vectors of a shape that keeps its memory as a pair (one double per channel).
struct StatePair {
    double* first = nullptr;
    double* second = nullptr;
};

// One dynamic band's filter: a state record per shape, the per-frame mapping of the band's Q to
// each shape's parameter, the block dispatch by shape, the static cascade used while the band's
// shape is overridden, and the hand-over of running state between shapes and the cascade.
// Construction allocates (set-up); everything else: audio thread, no allocation, no lock.
class BandFilter {
public:
    BandFilter(double sampleRate, std::uint32_t channels, float gainLow, float gainHigh);
    BandFilter(const BandFilter& other);
    BandFilter& operator=(const BandFilter&) = delete;

    void MapShapeParameter(float* q, const float* gain, std::uint32_t frames) const;
    // Interleaved frames; input may equal output. gain may be null (read as 1.0).
    void Process(std::uint32_t frames, const float* input, float* output, float f, const float* p,
                 const float* gain);

    // The one-section form of the band's shape (for ProcessSvfRun), its state and its tuning at
    // frequency f, as Process would filter; false while static or for other shapes.
    bool GetSvfSection(float f, SvfSection& section, SvfState*& state, double& g);

    static bool HasStatePair(std::int32_t shape);
    StatePair GetStatePair(std::int32_t shape);
    void SetStatePair(std::int32_t shape, const StatePair& pair);
    void ResetShapeState(std::int32_t shape);
    // True when the shape changed.
    bool ApplyRequestedShape();
    void Reset();
    // Coefficients: sections x 6 values, or null for none.
    void LoadStaticCoefficients(const double* coefficients, std::uint32_t sections);
    void HandOverToStatic();
    void HandOverToDynamic();
    void SetSaturation(bool enable, float amount, float asymmetry);

    bool isStatic = false;
    std::int32_t requestedShape = 0;
    std::int32_t shape = 0;

    SVFIIRFilter& GetStaticCascade() { return *m_static; }
    std::uint32_t GetChannelCount() const { return m_channels; }
    double GetSampleRate() const { return m_sampleRate; }
    // The band's gain range as linear factors.
    float GetGainLow() const { return m_gainLow; }
    float GetGainHigh() const { return m_gainHigh; }

private:
    double m_sampleRate;
    float m_nyquist;
    float m_gainLow;
    float m_gainHigh;
    std::uint32_t m_channels;
    SvfState m_bell;
    SvfState m_proportional;
    BandShelfState m_bandShelf;
    DSP::DynamicBand::SvfKernelState m_baxandallBass;
    DSP::DynamicBand::OnePoleKernelState m_baxandallTreble;
    SvfState m_highShelf;
    SvfState m_lowShelf;
    SvfState m_highPass;
    SvfState m_lowPass;
    DSP::DynamicBand::SvfKernelState m_vintageLow;
    DSP::DynamicBand::SvfKernelState m_vintageHigh;
    std::unique_ptr<SVFIIRFilter> m_static;
    // Scratch for handing a state pair to the cascade without allocating.
    SVFIIRFilter::ChannelState m_handOver;
};

// Bandwidth in octaves of a Q and back.
double QToBandwidth(double q);
double BandwidthToQ(double octaves);
// 1 / sqrt((1/s^2 + s^2) (1/c - 1) + 2) with c = q limited to 0.1 .. 1.
float ShelfQ(float q, float s);
// The detection filter kind a band shape listens with (0 band-pass, 1 biquad band-pass,
// 2 low-pass, 3 high-pass).
std::int32_t DetectionFilterOfShape(std::int32_t shape);

} // namespace DSP::Shared::DynamicEQ
