#pragma once

#include "dsp/fft/IPPVector.h"
#include "dsp/fft/RealFFT.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace DSP {

// Multichannel audio to windowed FFT frames and back: analysis into one spectrum per hop and
// channel, overlap-add synthesis that reconstructs the input delayed by GetLatency, and an
// iterative synthesis that refines the phases of replaced magnitudes over a ring of frames,
// optionally forcing groups of source channels to add up to a mixture channel.
// Configure, Setup, SetupForDuration, SetIterativeMode, AllocateTables: set-up (allocate).
// Analyse, Synthesise, Reset: the owner's processing thread; no allocation, no lock.
class STFTProcessor {
public:
    void Configure(int channels, int rate, int maxBlock);
    // selector >= 0: Kaiser-Bessel-derived with that alpha; -1 Hann; -2 Blackman; other negative
    // values: sinc-weighted Hann analysis with a Kaiser synthesis window.
    void Setup(int fftSize, int hop, float selector);
    void SetupForDuration(float seconds, unsigned overlapFactor, float selector);
    void SetIterativeMode(int enable, int lookahead, int iterations, int groups);
    void AllocateTables();
    void Reset();

    // n a multiple of the hop: n / hop spectra of N + 2 floats per analysed channel.
    void Analyse(const float* const* inputs, int n, float* const* outputs);
    void Synthesise(float* const* outputs, int n, const float* const* inputs);

    float GetWindowGain() const { return m_windowGain; }
    int GetLatency() const { return m_latency; }
    int GetFFTSize() const { return m_fftSize; }
    int GetHop() const { return m_hop; }
    int GetRingFrames() const { return m_ringFrames; }
    const float* GetAnalysisWindow() const { return m_analysisWindow.data(); }
    // After Setup: replaces the analysis window (FFT-size values) as it stands, unscaled.
    void SetAnalysisWindow(const float* window) { std::copy_n(window, m_analysisWindow.size(), m_analysisWindow.begin()); }
    const float* GetSynthesisWindow() const { return m_synthesisWindow.data(); }
    const std::vector<float>& GetBinLow() const { return m_binLow; }
    const std::vector<float>& GetBinHigh() const { return m_binHigh; }

    static int FFTSizeForDuration(float seconds, float rate);
    static int HopForDuration(float seconds, float rate, unsigned overlapFactor);
    static int LatencyForDuration(float seconds, float rate, unsigned overlapFactor, bool iterative);
    static int LatencyForSize(int fftSize, unsigned overlapFactor, bool iterative);

private:
    void SynthesiseIterative(float* const* outputs, int n, const float* const* inputs);
    int SourceChannels() const { return m_groups != 0 ? m_channels - m_groups : m_channels; }
    float* Spectrum(int channel, int slot) { return m_spectra[channel + m_channels * slot].data(); }

    int m_maxBlock = 0;
    int m_channels = 0;
    int m_rate = 0;
    int m_fftSize = 0;
    int m_windowLength = 0;
    int m_hop = 0;
    int m_overlap = 0;
    int m_latency = 0;
    float m_windowGain = 1.0f;
    std::vector<float> m_binLow;
    std::vector<float> m_binHigh;
    RealFFT m_fft;
    IPP::Vector<float> m_time;
    IPP::Vector<float> m_analysisWindow;
    IPP::Vector<float> m_synthesisWindow;
    std::vector<IPP::Vector<float>> m_history;
    std::vector<IPP::Vector<float>> m_accumulator;
    bool m_iterative = false;
    int m_groups = 0;
    int m_analysisChannelFactor = 1;
    int m_lookahead = 0;
    int m_iterations = 0;
    int m_ringFrames = 0;
    int m_ringSlot = 0;
    IPP::Vector<float> m_stretch;
    IPP::Vector<float> m_gains;
    IPP::Vector<float> m_residual;
    std::vector<IPP::Vector<float>> m_spectra;
    std::vector<IPP::Vector<float>> m_targets;
    std::vector<IPP::Vector<float>> m_magsEven;
    std::vector<IPP::Vector<float>> m_magsOdd;
    std::vector<IPP::Vector<float>> m_frames;
};

} // namespace DSP
