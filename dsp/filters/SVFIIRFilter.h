#pragma once

#include "platform/vector/AlignedMemory.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace DSP {

// A cascade of second-order sections given as biquads (b0, b1, b2, a0, a1, a2 each) and run as
// topology-preserving state-variable filters. Each section's five parameters glide towards their
// targets with their own 50 ms one-pole smoother, so any band change is click-free; sections
// switched on while running start flat and fade in. An optional saturating kernel bends the
// high-pass node through an asymmetric rational soft clipper.
// One thread at a time (the owner serialises SetCoefficients, SetSaturation, Reset and Process).
// Construction and copying allocate; everything else: audio thread, no allocation, no lock.
class SVFIIRFilter {
public:
    struct SmoothedValue {
        double target = 0.0;
        double current = 0.0;
        // Fraction of the remaining distance covered per step.
        double coefficient = 1.0;
        // The next target assignment also sets current.
        bool snap = true;
    };

    struct Section {
        SmoothedValue g;
        SmoothedValue k;
        SmoothedValue m0;
        SmoothedValue m1;
        SmoothedValue m2;
    };

    struct SvfCoefficients {
        double g = 1.0;
        double k = 2.0;
        double m0 = 1.0;
        double m1 = 2.0;
        double m2 = 1.0;
    };

    // Two zeroed double states per channel of one section, in aligned storage.
    class ChannelState {
    public:
        ChannelState() = default;
        explicit ChannelState(int channels);

        void Reset();
        int GetChannelCount() const { return static_cast<int>(s1.size()); }

        std::vector<double, XqPlatform::Vector::AlignedAllocator<double>> s1;
        std::vector<double, XqPlatform::Vector::AlignedAllocator<double>> s2;
    };

    // Sample rate 0, 2 channels, no sections.
    SVFIIRFilter();
    // coefficients: sectionCount biquads or null.
    SVFIIRFilter(float sampleRate, int channels, const double* coefficients, unsigned sectionCount);
    SVFIIRFilter(const SVFIIRFilter&) = default;
    SVFIIRFilter& operator=(const SVFIIRFilter&) = default;

    static std::unique_ptr<SVFIIRFilter> Create(float sampleRate, int channels, const double* coefficients,
                                                unsigned sectionCount)
    {
        return std::make_unique<SVFIIRFilter>(sampleRate, channels, coefficients, sectionCount);
    }

    // Takes min(count or the section count, section count) biquads; the rest glide to flat.
    void SetCoefficients(const double* biquads, std::optional<unsigned> count = std::nullopt);
    void Reset();
    void SetSaturation(double amount);
    void SetSaturation(double positive, double negative);

    // Interleaved frames; in place when input == output.
    void Process(const float* input, float* output, unsigned frames);
    void Process(const double* input, double* output, unsigned frames);

    double GetSectionMixCurrent(unsigned index) const;
    double GetSectionMixTarget(unsigned index) const;
    const ChannelState& GetFirstSectionState() const;
    void SetFirstSectionState(const ChannelState& state);

    unsigned GetSectionCount() const { return m_sectionCount; }
    int GetActiveSectionCount() const { return m_activeCount; }
    int GetChannelCount() const { return m_channels; }
    double GetSmoothingCoefficient() const { return m_sections.empty() ? 1.0 : m_sections[0].g.coefficient; }
    const Section& GetSection(unsigned index) const { return m_sections[index]; }

    // Exact state-variable equivalent of a non-identity biquad.
    static SvfCoefficients FromBiquad(const double* biquad);
    static SvfCoefficients Identity(double g, double k) { return {g, k, 1.0, k, 1.0}; }
    static bool IsIdentity(const double* biquad);

private:
    template <typename T> void ProcessInPlace(T* buffer, unsigned frames);

    bool m_fresh = true;
    double m_piOverRate = 0.0;
    std::vector<ChannelState> m_states;
    std::vector<Section> m_sections;
    unsigned m_sectionCount = 0;
    int m_activeCount = 0;
    int m_channels = 2;
    double m_positiveSaturation = 0.0;
    double m_negativeSaturation = 0.0;
};

} // namespace DSP
