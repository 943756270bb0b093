#pragma once

#include "canvas/meters/SmoothMultiSpectrumUI.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "dsp/meters/tests/SpectrumOracle.h"
#include "glass/core/tests/GlassScene.h"
#include "glass/plot/PlotPropertyTypes.h"
#include "glass/plot/SpectrumView.h"
#include "glass/plot/tests/SpectrumScales.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace PlotTest {

constexpr int kToneFFT = 4096;
// Two tones on bins of the 4096-point analysis, so one period is every frame's whole content.
constexpr int kToneBins[] = {85, 427};
constexpr double kToneAmplitudes[] = {0.25, 0.0625};

// One period of both tones.
inline std::vector<float> TwoTones()
{
    std::vector<float> x(kToneFFT);
    for (std::size_t i = 0; i < x.size(); ++i) {
        double v = 0;
        for (int t = 0; t < 2; ++t)
            v += kToneAmplitudes[t] *
                 std::sin(2.0 * std::numbers::pi * kToneBins[t] * static_cast<double>(i) / kToneFFT);
        x[i] = static_cast<float>(v);
    }
    return x;
}

constexpr int kToneViewWidth = 400;
constexpr int kToneViewHeight = 160;

// A spectrum view alone in the scene's window, at 48 kHz averaging without end, drawing the
// equalizer's stream from the meter the key path names; its renderer analyses 4096 points.
inline std::shared_ptr<Glass::SpectrumView>
MakeToneView(GlassTest::Scene& scene, const SpectrumScales& scales, const std::string& keyPath)
{
    namespace SP = Glass::SpectrumProperties;
    namespace SSC = DSP::SmoothSpectrumCalculatorConstants;
    Glass::RegisterPlotPropertyTypes();
    auto view =
        Glass::View::Make<Glass::SpectrumView>(Glass::View::Rect(0, 0, kToneViewWidth, kToneViewHeight));
    (void)Glass::SetProperty<SP::SamplingRate>(*view, 48000.0f);
    (void)Glass::SetProperty<SP::AverageWindowSize>(*view, SSC::AverageWindowSize::SIZE_INFINITE);
    (void)Glass::SetProperty<SP::DelegateKeyPath>(*view, keyPath);
    view->Initialize(nullptr, scales.freq, scales.mag, scales.gridMag,
                     {XqCore::Private::String("SmoothAudioDataStream")});
    auto root = scene.window->GetRootView();
    root->SetFlexEnabled(false);
    root->AddChild(view);
    view->SetFrame(Glass::View::Rect(0, 0, kToneViewWidth, kToneViewHeight));
    scene.frame.LayoutGlassViewsIfNeeded();
    // The renderer keeps its own size until the property is written after Initialize.
    (void)Glass::SetProperty<SP::FFTSize>(*view, SSC::FFTSize::SIZE_4096);
    return view;
}

// Each tone's peak in the window's last curve lies at the frequency scale's column for it and
// within a pixel of the magnitude scale's row for numpy's level of the tones at 48 kHz.
inline void ExpectPeaksAtTheTones(const UI::SmoothMultiSpectrumUI& window, const UI::FreqScale& freq,
                                  const UI::MagScale& mag)
{
    const std::vector<float> tones = TwoTones();
    const std::vector<double> expected = MeterTest::NumpySpectrum(tones);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kToneFFT / 2 + 1));
    const std::vector<UI::PointF>& points = window.GetRenderer().GetCurvePoints();
    ASSERT_GT(points.size(), 100u);
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(kToneBins[t]);
        const double hz = kToneBins[t] * 24000.0 / (kToneFFT / 2 + 1);
        const double column = freq.HzToLocalPixel(hz);
        // The curve's highest point near the tone.
        const UI::PointF* peak = nullptr;
        for (const UI::PointF& p : points)
            if (std::abs(p.x - column) < 6 && (!peak || p.y < peak->y))
                peak = &p;
        ASSERT_TRUE(peak);
        EXPECT_NEAR(peak->x, column, 1.0);
        const double level = 20.0 * std::log10(expected[static_cast<std::size_t>(kToneBins[t])]);
        // A Hann window scaled to unit power passes a bin-centred tone at 0.5 sqrt(8/3).
        EXPECT_NEAR(level, 20.0 * std::log10(kToneAmplitudes[t] * 0.5 * std::sqrt(8.0 / 3.0)), 0.05);
        EXPECT_NEAR(peak->y, mag.DbToPixel(level, false) + 0.5, 1.0);
    }
}

// The streams the window's meter display is bound to.
inline int BoundStreams(UI::SmoothMultiSpectrumUI& window)
{
    int n = 0;
    for (const auto* provider : window.GetDataStreamUI().GetMeterUI().GetResultProviders())
        n += provider != nullptr;
    return n;
}

} // namespace PlotTest
