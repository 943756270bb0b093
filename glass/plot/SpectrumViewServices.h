#pragma once

#include "controller/Signal.h"
#include "controller/Trackable.h"
#include "dsp/blocks/FilterResponse.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace UI {
class FreqScale;
class MagScale;
} // namespace UI

namespace DSP {
class IIRDesign;
}

// The services of the views of one pane drawn on a frequency axis: the pane's frequency,
// magnitude, phase and delay scales and its sample rate, the mappings between values and pixels,
// a grid of one frequency per pixel of the frequency scale, and filter responses on that grid
// with narrow peaks kept visible. A scale that is destroyed counts as not set from then on.
// UI thread only; the computations allocate while the grid or the filter changes size.
namespace Glass {

class SpectrumViewServices : public Trackable {
public:
    // Spans the response computation fills when their length equals the grid's: phase in
    // radians, phase delay and group delay in seconds.
    struct ResponseOutputs {
        std::optional<std::span<float>> phase;
        std::optional<std::span<float>> phaseDelay;
        std::optional<std::span<float>> groupDelay;
    };

    SpectrumViewServices(UI::FreqScale* freqScale, UI::MagScale* magScale, float sampleRate);
    ~SpectrumViewServices();
    SpectrumViewServices(const SpectrumViewServices&) = delete;
    SpectrumViewServices& operator=(const SpectrumViewServices&) = delete;

    // Null clears the scale and its connection. Setting a scale emits nothing.
    void SetPhaseScale(UI::MagScale* scale);
    void SetDelayScale(UI::MagScale* scale);

    UI::FreqScale* GetFreqScale() const;
    UI::MagScale* GetMagScale() const;
    UI::MagScale* GetPhaseScale() const;
    UI::MagScale* GetDelayScale() const;
    float GetSampleRate() const;

    // Samples removed from the taps' phase and delays; kept for the calculator made later.
    void SetFIRLatency(float samples);
    float GetFIRLatency() const;

    // Unclamped; a frequency maps to the scale's rounded pixel, inside the scale or not.
    float FreqToPixel(float hz) const;
    float PixelToFreq(float pixel) const;
    // Unclamped.
    float MagToPixel(float dB) const;
    float PixelToMag(float pixel) const;
    // Clamped to the scale; 0 without one.
    float PhaseToPixel(float phase) const;
    float PixelToPhase(float pixel) const;
    // Seconds in, the scale's milliseconds out; clamped; 0 without a scale.
    float DelayToPixel(float seconds) const;
    float PixelToDelay(float pixel) const;

    // Made on first call for the sample rate.
    DSP::IIRDesign* GetIIRDesign();

    // The magnitude in dB at every pixel of the frequency scale into `curve` (resized to the
    // grid), the outputs as the calculator fills them. With a peak frequency above the first grid
    // frequency and not above the last, the exact value at the peak replaces the nearer of its two
    // neighbours (the upper one at equal distance) when it lies above both or below both.
    void ComputeFilterResponse(const DSP::FilterResponse::Filter& filter, std::vector<float>& curve,
                               const ResponseOutputs* outputs, float peakFrequency);
    void ComputeFilterResponse(const DSP::FilterResponse::Filter& filter, std::vector<float>& curve,
                               float peakFrequency)
    {
        ComputeFilterResponse(filter, curve, nullptr, peakFrequency);
    }

    // The frequencies of the grid as last built.
    const std::vector<float>& GetGrid() const;

    // Emitted when any of the scales reports a change.
    Signal<> Changed;

protected:
    void ensureFilterResponse();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Glass
