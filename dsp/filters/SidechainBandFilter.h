#pragma once

#include "dsp/filters/DynamicBandKernels.h"
#include "dsp/filters/SVFIIRFilter.h"

#include <cstdint>

// The band-pass state-variable filter of a dynamic band's side chain and the per-channel filter
// object that holds it. Audio thread of the band: no allocation, no lock (construction and
// copying allocate).

// tan(x) for x = pi f / fs up to 0.495 pi, relative error about 2.3e-5.
inline double ApproxTan(double x)
{
    return DSP::DynamicBand::TanPrewarp(x);
}

// Topology-preserving band-pass, per channel two double states; output the band-pass node.
class BandPassSVF {
public:
    BandPassSVF(float sampleRate, int channels);

    // Interleaved frames of the constructed channel count.
    void Process(std::uint32_t frames, const float* input, float* output, double g, double k);
    // One-channel filters, each with its own g and k over its own planar buffer, side by side:
    // their recurrences are independent, so running them together hides their latency.
    // Same results as one after another.
    static void ProcessSideBySide(BandPassSVF* const* filters, const double* g, const double* k,
                                  std::uint32_t count, std::uint32_t frames, const float* const* input,
                                  float* const* output);
    void Reset() { m_state.Reset(); }
    double GetFrequencyScale() const { return m_frequencyScale; }

private:
    DSP::SVFIIRFilter::ChannelState m_state;
    double m_frequencyScale;
};

// One channel of a band's side-chain filter. Kind 0 is the unity-peak band-pass.
class SidechainBandFilter {
public:
    SidechainBandFilter(float sampleRate, bool flag);

    // f above fs / 2 (or a Q that is not positive) passes the input unchanged.
    void Process(std::uint32_t frames, const float* input, float* output, float frequency, float q);
    // The settings Process derives from a frequency and Q, and whether the band-pass runs at all.
    struct Settings {
        bool filters = false;
        double g = 0.0;
        double k = 0.0;
    };
    Settings SettingsFor(float frequency, float q) const;
    BandPassSVF& GetBandPass() { return m_bandPass; }
    void Reset();
    void SetKind(std::int32_t kind);
    std::int32_t GetKind() const { return m_kind; }

private:
    float m_sampleRate;
    std::int32_t m_kind = 0;
    BandPassSVF m_bandPass;
    DSP::SVFIIRFilter m_sections;
    DSP::SVFIIRFilter::ChannelState m_lowState;
    DSP::SVFIIRFilter::ChannelState m_highState;
    bool m_flag;
};
