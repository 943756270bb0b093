#pragma once

#include "dsp/blocks/MultichannelBuffer.h"
#include "dsp/fft/IPPVector.h"
#include "dsp/fft/STFTProcessor.h"

#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

struct STFTOptions {
    float duration = 0.05f; // seconds
    std::int32_t explicitSize = 0;
    bool useExplicitSize = false;
    std::int32_t overlapFactor = 4;
    // 0: Kaiser-Bessel-derived with windowValue; 1 Hann; 2 Blackman; others: sinc-weighted Hann.
    std::int32_t windowKind = 0;
    float windowValue = 4.0f;
    // Iterative synthesis, which holds one hop more.
    std::int32_t extraHop = 0;
};

// Frame size, hop and window of a short-time transform chosen from a duration or an explicit size.
// Create allocates (failures throw); Analyse and Synthesise are the owner's processing thread, no
// allocation.
class STFTFrontEnd {
public:
    void Create(std::int32_t channels, float sampleRate, const STFTOptions& options);

    // n a multiple of the hop; n / hop spectra of 2 * bins floats per channel.
    void Analyse(const DSP::MultichannelBufferView<const float>& block, float* const* spectra);
    void Synthesise(const float* const* spectra, const DSP::MultichannelBufferView<float>& block);

    std::uint32_t GetHop() const;
    std::uint32_t GetBins() const;
    std::uint32_t GetHopCount(std::uint32_t frames) const;
    // Floats of the spectra of `frames` frames (rounded up to whole hops).
    std::uint32_t GetSpectrumFloats(std::uint32_t frames) const;
    float GetGain() const;
    DSP::STFTProcessor* GetProcessor() const { return m_processor.get(); }
    // Lower (real) and upper (imaginary) frequency edge of each bin in Hz.
    const std::vector<std::complex<float>>& GetBinEdges() const { return m_binEdges; }

private:
    std::unique_ptr<DSP::STFTProcessor> m_processor;
    std::vector<std::complex<float>> m_binEdges;
};

// Frame size + (extraHop ? overlap - 1 : -1) * hop, sizes chosen as in Create.
std::uint32_t STFTLatency(float sampleRate, const STFTOptions& options);
