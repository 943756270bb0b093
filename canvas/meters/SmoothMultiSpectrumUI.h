#pragma once

#include "canvas/meters/SmoothMeterWindow.h"
#include "canvas/meters/SpectrumCurveRenderer.h"
#include "dsp/meters/SmoothSpectrumCalculator.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace UI {

class FreqScale;
class MagScale;

// Which part of a spectrum's fill gradient a setter replaces.
struct SpectrumGradientComponent {
    enum Value : int { GradientColors = 0, GradientPoints = 1 };
    static constexpr int kValues[] = {GradientColors, GradientPoints};
    static constexpr const char* kNames = "GradientColors,GradientPoints,";

    static bool IsValid(int value) { return FindValueIndex(value, 0).has_value(); }
    // The first member at or after `start` with that value.
    static std::optional<std::size_t> FindValueIndex(int value, std::size_t start)
    {
        for (std::size_t i = start; i < std::size(kValues); ++i)
            if (kValues[i] == value)
                return i;
        return std::nullopt;
    }
};

// The difference curve of the multi-spectrum window: the ratio of the smoothed compared spectrum
// to the smoothed reference, drawn by its own renderer against its own level scale (not owned).
struct SpectrumDifferenceCurve {
    SpectrumDifferenceCurve(MagScale* scale, float sampleRate);

    int referenceIndex = 0;
    int comparedIndex = 1;
    MagScale* magScale;
    std::unique_ptr<SpectrumCurveRenderer> renderer;
    std::vector<float> ratios;
    // Whether every ratio was exactly 1 when the curve was last drawn.
    std::optional<bool> lastDrawnFlat;
};

// Several smoothed spectra at once, one per named audio stream, each computed here by its own
// calculator from the newest frames of every animation frame and drawn by one shared renderer;
// optionally one spectrum tinted by its level difference to another, and a smoothed difference
// curve on its own level scale. UI thread only.
class SmoothMultiSpectrumUI : public SmoothMeterWindow {
public:
    using FFTSize = DSP::SmoothSpectrumCalculatorConstants::FFTSize;
    using FFTWindow = DSP::SmoothSpectrumCalculatorConstants::FFTWindow;
    using AverageWindowSize = DSP::SmoothSpectrumCalculatorConstants::AverageWindowSize;
    using SpectrumType = DSP::SmoothSpectrumCalculatorConstants::SpectrumType;
    using ProcessingMethod = DSP::SmoothSpectrumCalculatorConstants::ProcessingMethod;

    // The frame and parent are not used: the host view attaches the window.
    SmoothMultiSpectrumUI(Frame* frame, Window* parent, String name, float sampleRate, int channelCount,
                          std::vector<String> streamNames);
    ~SmoothMultiSpectrumUI() override;

    // A new rate or count rebuilds every calculator with its settings; the same one, a rate that
    // is not positive and finite, or a count below 1 changes nothing.
    void SetSampleRate(float rate);
    float GetSampleRate() const;
    void SetChannelCount(int count);
    int GetChannelCount() const;
    int GetSpectrumCount() const;
    void SetFreqScale(FreqScale* scale);
    FreqScale* GetFreqScale() const;
    void SetMagScale(MagScale* scale);
    MagScale* GetMagScale() const;
    void SetFFTSize(FFTSize size);
    FFTSize GetFFTSize() const;
    void SetFFTWindow(FFTWindow window);
    FFTWindow GetFFTWindow() const;
    void SetSpectrumType(SpectrumType type);
    SpectrumType GetSpectrumType() const;
    void SetAverageWindowSize(int index, AverageWindowSize size);
    AverageWindowSize GetAverageWindowSize(int index) const;
    void SetProcessingMethod(int index, ProcessingMethod method);
    ProcessingMethod GetProcessingMethod(int index) const;
    void SetPeakHoldTime(int milliseconds);
    int GetPeakHoldTime() const;
    void SetPeakHoldVisible(int index, bool visible);
    bool GetPeakHoldVisible(int index) const;
    void SetSlope(float slope);
    void SetOverlappingDiffCalculation(OverlappingDiffCalculation mode);
    OverlappingDiffCalculation GetOverlappingDiffCalculation(int index) const;
    // which 0: the gradient colours of one spectrum; which 1: its gradient stops.
    void SetFillGradient(int index, int which, const std::vector<std::uint32_t>& colours);
    void SetFillGradient(int index, int which, const std::vector<float>& stops);
    // The first spectrum only; nothing without one.
    void SetSpectrumVisible(bool visible);
    // False for an index the window does not have.
    bool IsSpectrumVisible(int index) const;
    void EnableDifferenceSpectrum();
    void DisableDifferenceSpectrum();
    bool IsDifferenceSpectrumEnabled() const;
    void EnableDifferenceCurve(int, int, MagScale* scale);
    void DisableDifferenceCurve();
    bool HasDifferenceCurve() const;
    // The curve renderer of the difference curve; null without one.
    const SpectrumCurveRenderer* GetDifferenceCurveRenderer() const;
    // Drops every stream provider and the queued frames: the window shows no stream until its
    // delegate key path names one again.
    void DisconnectDataStream();

    // The names the spectrum views use for the four frame operations.
    FrameUpdate ProcessAndDraw(DrawContext& dc, StreamViewMap streams);
    void ProcessOnly(const StreamViewMap& streams);
    FrameUpdate Redraw(DrawContext& dc);
    void OnDataStreamChanged();

    const DSP::SmoothSpectrumCalculator& GetCalculator(int index) const;
    const SpectrumCurveRenderer& GetRenderer() const;
    const SpectrumDrawSettings& GetSettings(int index) const;
    const std::vector<float>& GetDifferenceValues() const;
    const std::vector<float>& GetDifferenceCurveRatios() const;

    FrameUpdate DrawMeterData(DrawContext& dc, StreamViewMap frames) override { return ProcessAndDraw(dc, std::move(frames)); }
    void ConsumeMeterData(StreamViewMap frames) override { ProcessOnly(frames); }
    FrameUpdate RedrawMeter(DrawContext& dc) override { return Redraw(dc); }
    void ResetMeterData() override { OnDataStreamChanged(); }
    // Every shown spectrum silent and drawn silent, nothing to clear or redraw; never with a
    // difference spectrum or curve, whose values only drawing computes.
    bool IsAtRest() const override;
    void OnResized() override;
    String GetTypeName() override { return String("SmoothMultiSpectrumUI"); }

    class Impl;

private:
    void RegisterProperties();
    void RebuildCalculators();

    std::unique_ptr<Impl> m_impl;
};

} // namespace UI
