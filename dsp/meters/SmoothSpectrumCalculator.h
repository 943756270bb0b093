#pragma once

#include "XqBase/common/Enum.h"
#include "dsp/blocks/MultichannelBuffer.h"

#include <boost/variant.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace DSP {

namespace SmoothSpectrumCalculatorConstants {

XQ_ENUM(FFTSize, unsigned, SIZE_512, SIZE_1024, SIZE_2048, SIZE_4096, SIZE_8192);
XQ_ENUM(FFTWindow, unsigned, HAMMING, BLACKMAN, BARTLETT, KAISER, HANN);
XQ_ENUM(AverageWindowSize, unsigned, SIZE_REALTIME, SIZE_1, SIZE_3, SIZE_5, SIZE_10, SIZE_INFINITE);
XQ_ENUM(SpectrumType, unsigned, LINEAR, THIRD_OCTAVE, CRITICAL, FULL_OCTAVE);
XQ_ENUM(ProcessingMethod, unsigned, MidOrSum, Side, Left, Right);

// The name of a value, or null when out of range.
const char* GetName(FFTSize v);
const char* GetName(FFTWindow v);
const char* GetName(AverageWindowSize v);
const char* GetName(SpectrumType v);
const char* GetName(ProcessingMethod v);

// FFT length of a size (512..8192); averaging time in milliseconds (0 for realtime and infinite).
unsigned GetFFTLength(FFTSize v);
unsigned GetAverageTimeMs(AverageWindowSize v);

} // namespace SmoothSpectrumCalculatorConstants

// Streamed multichannel audio to a smoothed magnitude spectrum (linear bins or bands) with
// averaging and peak hold. Owned and used by one thread at a time (the UI thread in the spectrum
// views): settings and Process on that thread only. Construction allocates, and so does a change
// of the peak-hold setting, the update rate or (with a timed hold) the output count, which resizes
// the running maxima; the other setters and Process never allocate.
class SmoothSpectrumCalculator {
public:
    struct InfinitePeakHold {
        bool operator==(const InfinitePeakHold&) const { return true; }
    };
    using PeakHoldSetting = std::optional<boost::variant<InfinitePeakHold, std::chrono::duration<float>>>;

    // Timed holds longer than this are held for this long.
    static constexpr float kMaxPeakHoldSeconds = 60.0f;

    SmoothSpectrumCalculator(float sampleRate, unsigned channelCount);
    // Takes other's settings for a new format; buffers, averages and peaks start empty.
    SmoothSpectrumCalculator(const SmoothSpectrumCalculator& other, float sampleRate, unsigned channelCount);
    SmoothSpectrumCalculator(const SmoothSpectrumCalculator&) = delete;
    SmoothSpectrumCalculator& operator=(const SmoothSpectrumCalculator&) = delete;
    virtual ~SmoothSpectrumCalculator();

    // The samples that arrived since the previous call; channels beyond the calculator's channel
    // count are ignored, a view without channels counts as no data.
    void Process(MultichannelBufferView<const float> view);

    const std::vector<float>& GetSpectrum() const;
    // Whether the last Process left every value of the spectrum as it was (no frame was due, or a
    // silent frame found the realtime linear spectrum at the dither's floor).
    bool KeptSpectrum() const;
    unsigned GetSpectrumSize() const;
    // The held values while peak hold is on, else {null, 0}.
    std::pair<const float*, std::size_t> GetPeakHoldSpectrum() const;

    void SetFFTSize(SmoothSpectrumCalculatorConstants::FFTSize v);
    SmoothSpectrumCalculatorConstants::FFTSize GetFFTSize() const;
    void SetFFTWindow(SmoothSpectrumCalculatorConstants::FFTWindow v);
    SmoothSpectrumCalculatorConstants::FFTWindow GetFFTWindow() const;
    void SetAverageWindowSize(SmoothSpectrumCalculatorConstants::AverageWindowSize v);
    SmoothSpectrumCalculatorConstants::AverageWindowSize GetAverageWindowSize() const;
    void SetSpectrumType(SmoothSpectrumCalculatorConstants::SpectrumType v);
    SmoothSpectrumCalculatorConstants::SpectrumType GetSpectrumType() const;
    void SetProcessingMethod(SmoothSpectrumCalculatorConstants::ProcessingMethod v);
    SmoothSpectrumCalculatorConstants::ProcessingMethod GetProcessingMethod() const;

    // Negative or non-finite hold times are ignored (no change).
    void SetPeakHold(const PeakHoldSetting& setting);
    PeakHoldSetting GetPeakHold() const;
    // Process calls per second; a non-finite value is ignored, 0 or less counts as 60.
    void SetUpdateRate(float rate);
    float GetUpdateRate() const;

    // The frequency of linear bin i: i * (fs / 2) / (N / 2 + 1).
    float GetBinFrequency(unsigned i) const;
    // The effective FFT length (8192 for the band types).
    unsigned GetEffectiveFFTLength() const;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace DSP
