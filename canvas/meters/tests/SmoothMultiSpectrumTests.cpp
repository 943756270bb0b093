/*
 * Drives a spectrum view offscreen and checks what it computes and paints. The fixture holds a
 * scene and a draw context, Make builds a view with known settings on that scene, and Frames wraps
 * samples in the map the view reads. The view gets its input either from such a map passed to a
 * process call or from a streaming chain, one animation frame at a time. Afterwards the tests read
 * back spectra, difference values, curve points or pixels. Difference features compare stream 0
 * with stream 1, so they need a view made with two names.
 */
#include "canvas/meters/SmoothAcrossFrequency.h"
#include "FakeProvider.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/meters/SmoothMultiSpectrumUI.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "dsp/chain/tests/ChainFixture.h"
#include "dsp/chain/tests/StreamedSignal.h"
#include "dsp/meters/tests/SpectrumOracle.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <sstream>
#include <vector>

namespace SmoothMultiSpectrumTests {

using DSP::SmoothSpectrumCalculatorConstants::AverageWindowSize;
using DSP::SmoothSpectrumCalculatorConstants::FFTSize;
using DSP::SmoothSpectrumCalculatorConstants::FFTWindow;
using UI::SmoothMultiSpectrumUI;
using XqCore::Private::String;

const String kStream("SmoothAudioDataStream");
constexpr int kWidth = 300;
constexpr int kHeight = 120;

// Mono frames of one stream, viewed as the map a smooth meter window hands over.
struct Frames {
    // The vector is moved into the member before its address is taken, so the pointer refers to
    // storage this object owns. Anything that resizes data later would leave the map pointing at
    // old samples.
    explicit Frames(std::vector<float> samples) : data(std::move(samples))
    {
        pointer = data.data();
        map.emplace(kStream, DSP::MultichannelBufferView<const float>(1, static_cast<std::uint32_t>(data.size()), &pointer));
    }
    std::vector<float> data;
    const float* pointer;
    UI::StreamViewMap map;
};

// Each test gets a fresh scene and context, so no pixels or averages carry over between tests.
struct SpectrumViewThreaded : ::testing::Test {
    CanvasTest::Scene scene;
    UI::OffscreenMemoryDrawContext dc{String("animation")};

    // At scale 1.0 one unit is one pixel, which lets Pixel take view coordinates unchanged.
    SpectrumViewThreaded() { dc.Resize({kWidth, kHeight}, 1.0f); }
    // Expects 48 kHz input, as Tone produces. The 2048-point FFT matches the length of the tones,
    // so one Frames object fills exactly one transform.
    SmoothMultiSpectrumUI* Make(std::vector<String> names, int channels = 1)
    {
        auto* view = new SmoothMultiSpectrumUI(&scene.frame, nullptr, String(), 48000.0f, channels, std::move(names));
        view->SetParent(scene.frame.GetRootWindow());
        view->SetGeometry(0, 0, kWidth, kHeight);
        view->SetFFTSize(FFTSize::SIZE_2048);
        view->SetFFTWindow(FFTWindow::HANN);
        // Index 1 is set even when the view has a single stream; an index past the last stream is
        // ignored, so one loop serves both cases.
        for (int i = 0; i < 2; ++i)
            view->SetAverageWindowSize(i, AverageWindowSize::SIZE_INFINITE);
        return view;
    }
    // The stride counts pixels, not bytes, and there is no bounds check: callers keep x and y
    // inside the context.
    std::uint32_t Pixel(int x, int y) const
    {
        const auto b = dc.GetBuffer();
        return b->bits[y * b->stride + x];
    }
};

// A start other than zero continues the sine as if that many samples had already gone by. The
// phase is worked out in double and only the result is narrowed to float.
std::vector<float> Tone(double hz, float amplitude, std::size_t n, std::size_t start = 0)
{
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(start + i) / 48000.0));
    return x;
}

// With one name there is no stream 1 to compare against, so enabling the difference features must
// leave their results empty rather than read a missing calculator.
TEST_F(SpectrumViewThreaded, OneStreamLeavesTheDifferenceFeaturesOff)
{
    SmoothMultiSpectrumUI* view = Make({kStream});
    UI::MagScale scale(String("Difference"));
    view->EnableDifferenceSpectrum();
    view->EnableDifferenceCurve(0, 1, &scale);
    view->SetOverlappingDiffCalculation(UI::OverlappingDiffCalculation::Mean);
    // 1007.8125 Hz is 43 x 48000 / 2048, so the tone makes 43 whole periods in the buffer and sits
    // exactly on bin 43.
    Frames tone(Tone(1007.8125, 0.5f, 2048));
    view->ProcessAndDraw(dc, tone.map);
    EXPECT_TRUE(view->GetDifferenceValues().empty());
    EXPECT_TRUE(view->GetDifferenceCurveRatios().empty());
    // Mean was requested above, yet the getter still reports Max, the default of the curve style.
    EXPECT_EQ(view->GetOverlappingDiffCalculation(0), UI::OverlappingDiffCalculation::Max);
    // A stream the frame lacks is fed as no data.
    SmoothMultiSpectrumUI* other = Make({String("Elsewhere")});
    // No drawing is needed here, since only the calculator's output is checked.
    other->ProcessOnly(tone.map);
    const std::vector<float>& s = other->GetCalculator(0).GetSpectrum();
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](float v) { return v == 0.0f; }));
}

// Recomputes the curve from the two calculators' spectra and expects the view's ratios to match
// bit for bit.
TEST_F(SpectrumViewThreaded, TheDifferenceCurveIsTheRatioOfBothSpectraSmoothedAcrossFrequency)
{
    const String second("Reference");
    SmoothMultiSpectrumUI* view = Make({kStream, second});
    UI::MagScale scale(String("Difference"));
    view->EnableDifferenceCurve(0, 1, &scale);
    // The settings go in by property name, and the assertion stops the test if a name is no longer
    // known. Otherwise the curve would keep its defaults and the comparison below would fail for a
    // confusing reason.
    ASSERT_TRUE(view->SetValue<float>(String("Difference Curve Smoothing Length (Octaves)"), 2.0f));
    ASSERT_TRUE(view->SetValue<float>(
        String("Difference Curve Smoothing Slope (Higher values smooth high frequencies more)"), 0.5f));
    // Different pitches and levels keep the ratio from being flat, so swapped streams or missing
    // smoothing would show.
    Frames tone(Tone(1007.8125, 0.5f, 2048)), other(Tone(3000.0, 0.2f, 2048));
    // The copied map holds views, not samples, so both Frames objects must outlive the draw.
    UI::StreamViewMap both = tone.map;
    both.emplace(second, other.map.at(kStream));
    view->ProcessAndDraw(dc, both);
    // The same length and slope as set on the view, 2 octaves and 0.5, applied to stream 0 as the
    // divisor.
    const std::vector<float> reference = UI::SmoothAcrossFrequency({2.0f, 0.5f}, view->GetCalculator(0).GetSpectrum());
    const std::vector<float> compared = UI::SmoothAcrossFrequency({2.0f, 0.5f}, view->GetCalculator(1).GetSpectrum());
    const std::vector<float>& ratios = view->GetDifferenceCurveRatios();
    ASSERT_EQ(ratios.size(), reference.size());
    ASSERT_GT(ratios.size(), 100u);
    // The 0.0001 on both sides keeps the ratio finite where a spectrum is empty: two zero bins
    // give 1, not a division by zero. Smoothing comes first, then the offset, then the division.
    for (std::size_t i = 0; i < ratios.size(); ++i)
        ASSERT_EQ(ratios[i], (compared[i] + 0.0001f) / (reference[i] + 0.0001f)) << i;
}

TEST(SpectrumRecords, DefaultsAndMembers)
{
    const UI::SpectrumCurveStyle style;
    EXPECT_FALSE(style.drawPeakHold);
    EXPECT_FALSE(style.mirrored);
    EXPECT_EQ(style.differenceSmoothingRadius, 10.0f);
    EXPECT_EQ(style.differenceFall, 0.24837f);
    EXPECT_EQ(style.slope, 0.0f);
    EXPECT_EQ(style.lineColor, 0xFFFFFFFFu);
    EXPECT_EQ(style.peakHoldColor, 0xFFFFFFFFu);
    // The OR is zero only if all four colours are zero, so one check covers them all.
    EXPECT_EQ(style.fillColor | style.differenceColor | style.negativeDifferenceColor | style.midLineColor, 0u);
    EXPECT_TRUE(style.gradientColors.empty() && style.gradientStops.empty());
    EXPECT_EQ(style.differenceRange.min, 0.0f);
    EXPECT_EQ(style.differenceRange.max, 12.0f);
    EXPECT_EQ(style.negativeDifferenceRange.min, -12.0f);
    EXPECT_EQ(style.negativeDifferenceRange.max, 0.0f);
    EXPECT_EQ(style.overlappingDiffCalculation, UI::OverlappingDiffCalculation::Max);
    EXPECT_EQ(style.fillMode, 0);

    for (const int value : {0, 1})
        EXPECT_TRUE(UI::SpectrumGradientComponent::IsValid(value)) << value;
    for (const int value : {2, -1, 100})
        EXPECT_FALSE(UI::SpectrumGradientComponent::IsValid(value)) << value;
    EXPECT_EQ(UI::SpectrumGradientComponent::FindValueIndex(1, 0), 1u);
    EXPECT_EQ(UI::SpectrumGradientComponent::FindValueIndex(0, 1), std::nullopt);

    UI::MagScale scale(String("Difference"));
    // The curve keeps the address of the scale, so the scale is declared first and outlives it.
    const UI::SpectrumDifferenceCurve curve(&scale, 44100.0f);
    EXPECT_EQ(curve.referenceIndex, 0);
    EXPECT_EQ(curve.comparedIndex, 1);
    EXPECT_EQ(curve.magScale, &scale);
    ASSERT_NE(curve.renderer, nullptr);
    EXPECT_EQ(curve.renderer->GetMagScale(), &scale);
    EXPECT_EQ(curve.renderer->GetSampleRate(), 44100.0f);
    EXPECT_TRUE(curve.ratios.empty());
    EXPECT_FALSE(curve.lastDrawnFlat.has_value());
}

// Identical input must give exactly 0 as a difference and exactly 1 as a ratio, since the same
// number plus the same offset is divided by itself.
TEST_F(SpectrumViewThreaded, EqualSpectraDifferByNothing)
{
    const String second("Reference");
    SmoothMultiSpectrumUI* view = Make({kStream, second});
    UI::MagScale scale(String("Difference"));
    scale.SetScaleType(UI::MagScaleDecibel);
    scale.SetRange({-12.0f, 12.0f}, true);
    view->EnableDifferenceSpectrum();
    view->EnableDifferenceCurve(0, 1, &scale);
    Frames tone(Tone(1007.8125, 0.5f, 2048));
    UI::StreamViewMap both = tone.map;
    // Both names map to the same view of the same samples.
    both.emplace(second, tone.map.at(kStream));
    const auto first = view->ProcessAndDraw(dc, both);
    EXPECT_TRUE(first.layerOrigin.has_value());
    // Without this check an empty result would let the loop below pass without comparing anything.
    ASSERT_FALSE(view->GetDifferenceValues().empty());
    for (float d : view->GetDifferenceValues())
        ASSERT_EQ(d, 0.0f);
    for (float r : view->GetDifferenceCurveRatios())
        ASSERT_EQ(r, 1.0f);
    // Disabling must also drop the ratios of the last frame, not just stop computing new ones.
    view->DisableDifferenceCurve();
    EXPECT_TRUE(view->GetDifferenceCurveRatios().empty());
}

// The settings are made before the rate changes and differ from those Make applies, so a setting
// lost or reset along the way is noticed.
TEST_F(SpectrumViewThreaded, NewSampleRateKeepsEveryCalculatorSetting)
{
    SmoothMultiSpectrumUI* view = Make({kStream, String("Reference")});
    view->SetFFTSize(FFTSize::SIZE_4096);
    view->SetFFTWindow(FFTWindow::BLACKMAN);
    view->SetAverageWindowSize(1, AverageWindowSize::SIZE_3);
    view->SetProcessingMethod(1, DSP::SmoothSpectrumCalculatorConstants::ProcessingMethod::Side);
    view->SetPeakHoldTime(1500);
    view->SetSampleRate(44100.0f);
    EXPECT_EQ(view->GetSampleRate(), 44100.0f);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(view->GetCalculator(i).GetFFTSize(), FFTSize::SIZE_4096);
        EXPECT_EQ(view->GetCalculator(i).GetFFTWindow(), FFTWindow::BLACKMAN);
        EXPECT_TRUE(view->GetCalculator(i).GetPeakHold().has_value());
    }
    EXPECT_EQ(view->GetAverageWindowSize(1), AverageWindowSize::SIZE_3);
    EXPECT_EQ(view->GetProcessingMethod(1), DSP::SmoothSpectrumCalculatorConstants::ProcessingMethod::Side);
    EXPECT_EQ(view->GetPeakHoldTime(), 1500);
    // Out-of-range indices are ignored and read as defaults.
    view->SetAverageWindowSize(7, AverageWindowSize::SIZE_1);
    // The view has two streams, so 7 is out of range: the write above is dropped and the read
    // returns a value-initialised size.
    EXPECT_EQ(view->GetAverageWindowSize(7), AverageWindowSize());
}

using MeterTest::NumpySpectrum;

// The plug-in chain streams the comb, the view pulls it once per animation frame, and every drawn
// curve point lies within a pixel of numpy's spectrum of one period, placed on the same two scales.
TEST_F(SpectrumViewThreaded, HostStreamedToneFollowsNumpysSpectrumWithinAPixel)
{
    ChainTest::StreamingChain chain;
    // Replaces the frame with one tied to the chain's meter node. This has to come before Make,
    // which parents the view to the frame's root window.
    scene.frame.emplace(String("meter"), chain.MeterNode());

    SmoothMultiSpectrumUI* view = Make({kStream}, 2);
    UI::FreqScale freq(String("Frequency"));
    freq.SetRange({20.0f, 20000.0f}, true);
    freq.SetScaleType(UI::FREQ_SCALE_LOG);
    freq.SetLaneCount(1);
    // Both scales get the view's own size as extent, so their pixel results can be compared
    // directly with curve points and context pixels.
    freq.SetPixelExtent(kWidth);
    UI::MagScale mag(String("Level"));
    mag.SetScaleType(UI::MagScaleDecibel);
    mag.SetRange({-120.0f, 0.0f}, true);
    mag.SetPixelExtent(kHeight);
    view->SetFreqScale(&freq);
    view->SetMagScale(&mag);
    view->SetValue<std::uint32_t>(String("Line Color 0"), 0xFF00FFFFu);
    view->SetValue(String("Meter Data Stream Result Delegate"), String("meter.Smooth Audio Streamer.SmoothAudioDataStream"));

    const std::vector<float> comb = ChainTest::PeriodicComb();
    int drawn = 0;
    ChainTest::StreamBlocks(chain, comb, 512, 120, [&] {
        // Adds one for each animation frame that returned a layer; the check after the loop
        // requires more than ten of them.
        drawn += view->DrawAnimationFrame(dc, 1.0f / 60.0f, UI::SmoothAnimationWindow::DontSkip).layerOrigin.has_value();
    });
    ASSERT_GT(drawn, 10);

    const std::vector<double> expected = NumpySpectrum(comb);
    // A real transform of 2048 samples has 2048 / 2 + 1 bins.
    ASSERT_EQ(expected.size(), 1025u);
    // Combined per pixel column by maximum, as a column shows its loudest value.
    std::map<int, double> loudest;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Bins are spread by the bin count 1025, not 1024, so bin 43 lands at about 1006.8 Hz. The
        // divisor matters because a shift in frequency can move a bin into another column.
        const double f = static_cast<double>(i) / 1025.0 * 24000.0;
        if (f < 20.0 || f >= 20000.0)
            continue;
        const int column = static_cast<int>(std::floor(freq.HzToLocalPixel(f)));
        // A column seen for the first time starts at 0.0, so the maximum works without a special
        // case.
        loudest[column] = std::max(loudest[column], expected[i]);
    }
    int compared = 0;
    for (const UI::PointF& p : view->GetRenderer().GetCurvePoints()) {
        const int column = static_cast<int>(std::floor(p.x));
        const auto it = loudest.find(column);
        // Only points at the centre of a column that holds at least one bin are compared; there is
        // no expected value for the others.
        if (it == loudest.end() || p.x != static_cast<float>(column) + 0.5f)
            continue;
        // The floor of 1e-20 stands for -400 dB and keeps the logarithm finite for an empty bin.
        // The added 0.5 moves from the row's edge to its centre, where the curve points lie.
        const double y = mag.DbToPixel(20.0 * std::log10(std::max(it->second, 1e-20)), false) + 0.5;
        if (y > kHeight)
            continue; // below the display
        ASSERT_NEAR(p.y, y, 1.0) << "column " << column;
        // The outline passes there too.
        const int row = static_cast<int>(std::floor(p.y));
        bool lit = false;
        // Looks one row up and down, clamped to the context, because antialiasing can spread the
        // line over neighbouring rows. An alpha above 0x40 counts as lit.
        for (int r = std::max(row - 1, 0); r <= std::min(row + 1, kHeight - 1); ++r)
            lit = lit || (Pixel(column, r) >> 24) > 0x40;
        EXPECT_TRUE(lit) << "column " << column;
        ++compared;
    }
    // The loop skips columns in several ways, so more than half of the 300 must really have been
    // compared.
    EXPECT_GT(compared, 150);
}

TEST_F(SpectrumViewThreaded, GoldenAtSilenceToneAndFullScale)
{
    UI::OffscreenMemoryDrawContext all(String("golden"));
    // Three panels stacked in one image, one per amplitude.
    all.Resize({kWidth, 3 * kHeight}, 1.0f);
    all.FillRect({0, kWidth - 1, 0, 3 * kHeight - 1}, UI::DrawContext::DrawMode::Fill, 0x101010, 255);
    const float amplitudes[] = {0.0f, 0.5f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        // A new view for each panel, as the infinite average would otherwise mix in the previous
        // amplitude.
        SmoothMultiSpectrumUI* view = Make({kStream});
        view->SetValue<std::uint32_t>(String("Fill Color 0"), 0x6020A0FFu);
        view->SetValue<std::uint32_t>(String("Line Color 0"), 0xFFE0F0FFu);
        view->SetValue<std::uint32_t>(String("Mid Line Color 0"), 0x80808080u);
        // A tone with a little noise floor, so the curve has a shape.
        std::vector<float> x = Tone(1000.0, amplitudes[i], 2048);
        // The fixed seed gives the same noise on every run, which a stored image depends on.
        std::uint32_t seed = 12345;
        for (float& v : x) {
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits divided by 2^24 give a value from 0 up to 1, then shifted to be
            // centred on zero. Scaling by the amplitude leaves the first panel truly silent.
            v += amplitudes[i] * 1e-3f * (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f);
        }
        Frames frames(std::move(x));
        // The context is shared by the three panels, so the previous curve is wiped first.
        dc.Clear();
        view->ProcessAndDraw(dc, frames.map);
        // Panel i starts at row i x 120, so at 0, 120 and 240.
        all.DrawLayer(dc, {0, kWidth - 1, 0, kHeight - 1}, {0, i * kHeight}, true, 255);
    }
    XqTest::CompareWithGolden("spectrum.png", all, 1);
}

} // namespace SmoothMultiSpectrumTests
