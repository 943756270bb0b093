#pragma once

#include "PluginCore/ViewEnumerations.h"
#include "canvas/meters/SpectrumCanvas.h"
#include "controller/Trackable.h"
#include "controller/ValueRange.h"
#include "dsp/meters/SmoothSpectrumCalculator.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace UI {

class FreqScale;
class MagScale;

// How one spectrum is drawn. Colours are 0xAARRGGBB; alpha 0 means "not drawn".
struct SpectrumDrawSettings {
    bool drawPeakHold = false;
    bool mirrored = false;
    float differenceSmoothingRadius = 10.0f;
    float differenceFall = 0.24837f;
    float slope = 0.0f;
    std::uint32_t lineColor = 0xFFFFFFFFu;
    std::uint32_t peakHoldColor = 0xFFFFFFFFu;
    std::uint32_t fillColor = 0;
    std::uint32_t differenceColor = 0;
    std::uint32_t negativeDifferenceColor = 0;
    std::uint32_t midLineColor = 0;
    std::vector<std::uint32_t> gradientColors;
    std::vector<float> gradientStops;
    value_range<float> differenceRange{0.0f, 12.0f};
    value_range<float> negativeDifferenceRange{-12.0f, 0.0f};
    OverlappingDiffCalculation overlappingDiffCalculation = OverlappingDiffCalculation::Max;
    int fillMode = 0; // 0: fill to the bottom; 1: between the curve and the 0 dB line
};

// The style record of one drawn curve under the name the spectrum windows' descriptions use.
using SpectrumCurveStyle = SpectrumDrawSettings;

// Turns one smoothed spectrum (linear amplitudes), its peak hold and per-value differences (dB)
// into pixels: a smooth curve through one point per pixel column for the linear type, one
// rectangle per band for the band types. Places values on a frequency and a magnitude scale (its
// own until the owner supplies others). UI thread only.
class SpectrumCurveRenderer {
public:
    using SpectrumType = DSP::SmoothSpectrumCalculatorConstants::SpectrumType;

    SpectrumCurveRenderer(float sampleRate, std::size_t initialValueCount, Size displaySize);
    ~SpectrumCurveRenderer();

    void SetSampleRate(float rate);
    float GetSampleRate() const { return m_sampleRate; }
    void SetFreqScale(FreqScale* scale);
    FreqScale* GetFreqScale() const { return m_freqScale; }
    void SetMagScale(MagScale* scale);
    MagScale* GetMagScale() const { return m_magScale; }
    void SetDisplaySize(Size size);
    Size GetDisplaySize() const { return m_size; }
    void SetSpectrumType(int type) { m_type = type; }
    int GetSpectrumType() const { return m_type; }
    void ConnectScales();

    void Draw(SpectrumCanvas& canvas, std::span<const float> spectrum, const SpectrumDrawSettings& settings,
              std::span<const float> difference, std::span<const float> peakHold);

    static std::uint32_t DifferenceColor(float dB, const SpectrumDrawSettings& settings);

    // The points of the last curve drawn (linear type), for inspection.
    const std::vector<PointF>& GetCurvePoints() const { return m_points; }
    const std::vector<int>& GetBinColumns() const { return m_columns; }

    static SpectrumPath BuildSmoothPath(const std::vector<PointF>& points);
    SpectrumPath BuildMirroredPath(std::vector<PointF> points) const;

private:
    void UpdateBinColumns(std::size_t n, Size size);
    float PlaceMagnitude(float amplitude, float frequency, float slope) const;
    float ZeroDbLine(float frequency, float slope) const;
    float ValueFrequency(std::size_t i, std::size_t n) const;
    void DrawCurve(SpectrumCanvas& canvas, std::span<const float> spectrum, const SpectrumDrawSettings& settings,
                   std::span<const float> difference, std::span<const float> peakHold);
    void DrawBands(SpectrumCanvas& canvas, std::span<const float> spectrum, const SpectrumDrawSettings& settings,
                   std::span<const float> peakHold);
    void DrawMidLine(SpectrumCanvas& canvas, const SpectrumDrawSettings& settings) const;

    std::unique_ptr<MagScale> m_ownMagScale;
    std::unique_ptr<FreqScale> m_ownFreqScale;
    MagScale* m_magScale;
    FreqScale* m_freqScale;
    std::unique_ptr<Trackable> m_connections;
    float m_sampleRate;
    int m_type = 0;
    Size m_size;
    std::vector<int> m_columns;
    std::vector<unsigned> m_valuesPerColumn;
    bool m_stale = true;
    std::vector<float> m_rememberedDifferences;
    std::vector<PointF> m_points;
};

} // namespace UI
