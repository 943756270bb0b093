#pragma once

#include "dsp/fft/IPPVector.h"
#include "dsp/filters/FFTPlan.h"

#include <cstdint>
#include <vector>

namespace DSP {

// Gates a stream of spectra in time and frequency: 16-frame by 32-bin patches every 4 frames and 8
// bins, a soft gain on each patch's two-dimensional spectrum whose strictness follows how peaked
// the side-chain patch is, overlap-added into an output 15 frames late. Resize and Setup allocate;
// Process allocates nothing. One thread.
class SpectrogramGate {
public:
    // Restarts the stream for `bins` bins (histories cleared).
    void Resize(std::uint32_t bins);
    // Fixes the patch shape and builds the window, transforms and gain table.
    void Setup();
    void SetThreshold(float threshold);
    // One column: main and side-chain in, output (which may be the main column) out.
    void Process(const float* main, const float* sideChain, float* output);

    // While set, the first 31 outputs are the input delayed by 15 frames.
    bool delayedPass = false;

    std::uint32_t GetBinCount() const { return m_bins; }
    float GetTableScale() const { return m_tableScale; }
    std::uint32_t GetLatency() const { return m_patchLength - 1; }

private:
    void ProcessPatch(std::int32_t firstRow);
    std::uint32_t Row(std::int32_t row) const;

    std::uint32_t m_bins = 0;
    std::uint32_t m_patchLength = 16; // frames T
    std::uint32_t m_patchHeight = 32; // bins F
    std::uint32_t m_patchSize = 512;
    std::uint32_t m_coefficientCount = 288;
    std::uint32_t m_binHop = 8;
    std::uint32_t m_frameHop = 4;
    std::uint32_t m_historyLength = 16;
    std::uint32_t m_hopPosition = 1;
    std::uint32_t m_frameCounter = 0;
    float m_threshold = 0.0f;
    float m_tableScale = 100000.0f;
    std::vector<float> m_main;
    std::vector<float> m_side;
    std::vector<float> m_accumulator;
    std::vector<float> m_window;
    std::vector<float> m_patch;
    float m_gainTable[64] = {};
    IPP::Vector<float> m_rowSpectrum;
    IPP::Vector<IPP::Complex_Float> m_spectrum;
    IPP::Vector<IPP::Complex_Float> m_column;
    FFTPlan m_rowFFT;
    FFTPlan m_columnFFT;
};

} // namespace DSP
