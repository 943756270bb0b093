#include "canvas/controls/Box.h"
#include "canvas/controls/MouseOverPixmapButton.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/AGGInlineRenderer.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "controller/ParamMemory.h"
#include "dsp/filters/ErbSmoother.h"
#include "dsp/meters/SmoothSpectrumCalculator.h"
#include "XqBase/Util/ResourceManager.h"
#include "dsp/meters/SpectrumAverager.h"
#include "editor/screens/VeltraneMeter.h"
#include "editor/screens/tests/SyntheticTarget.h"
#include "editor/screens/tests/TestSignals.h"
#include "targets/FactoryTargets.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <sstream>
#include <vector>

namespace {

using Veltrane::Meter;
using XqCore::Private::String;

constexpr int kWidth = 600;
constexpr int kHeight = 175;
constexpr int kBlock = 800;

DSP::MultichannelBufferView<const float> View(const float* const* channel, std::size_t frames)
{
    return DSP::MultichannelBufferView<const float>(1, static_cast<std::uint32_t>(frames), channel);
}

std::vector<float> Sine(double hz, double fs, float amplitude, std::size_t n)
{
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / fs));
    return x;
}

using BandMeterTest::Pink;

// A bass tone over quiet pink noise: the tone is the peak, the noise lies 45 to 60 dB below it.
std::vector<float> ToneOverNoise(std::size_t n)
{
    std::vector<float> x = Pink(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = 0.05f * x[i] + 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 80.0 * static_cast<double>(i) / 44100.0));
    return x;
}

// Integrated white noise, leaking by `leak` per sample: its spectrum falls by 6 dB an octave.
std::vector<float> Falling(std::size_t n, std::uint32_t seed, double leak, double step)
{
    std::vector<float> x(n);
    double level = 0.0;
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        level = leak * level + (static_cast<double>(seed >> 8) / 8388608.0 - 1.0) * step;
        v = static_cast<float>(level);
    }
    return x;
}

// Integrated noise integrated again: 12 dB less per octave, its upper bins far below the lowest
// level the meter draws.
std::vector<float> Steep(std::size_t n)
{
    std::vector<float> x = Falling(n, 7, 0.995, 0.05);
    double level = 0.0;
    for (float& v : x) {
        level = 0.995 * level + 0.005 * static_cast<double>(v);
        v = static_cast<float>(level);
    }
    return x;
}

struct BandMeter : ::testing::Test {
    CanvasTest::Scene scene;
    UI::FreqScale freq{String("Freq Scale")};
    UI::OffscreenMemoryDrawContext dc{String("animation")};

    BandMeter()
    {
        freq.SetLaneCount(1);
        freq.SetRange({20.0f, 20000.0f}, true);
        freq.SetScaleType(UI::FREQ_SCALE_LOG_PLUS_20);
        scene.frame.SetRootWindow(new CanvasTest::TestWindow(&scene.frame, nullptr, "root"));
    }
    Meter* Make(float fs, int width = kWidth, int height = kHeight, UI::FreqScale* scale = nullptr)
    {
        auto* meter = new Meter(&scene.frame, scene.frame.GetRootWindow(), String("Target Curve UI"),
                                scale ? *scale : freq, fs, 1);
        meter->SetGeometry(0, 0, width, height);
        return meter;
    }
    // Feeds the samples in blocks, as the smooth-meter base hands them over per animation frame.
    static void Feed(Meter& meter, const std::vector<float>& x, std::size_t block = kBlock)
    {
        for (std::size_t start = 0; start + block <= x.size(); start += block) {
            const float* p = x.data() + start;
            meter.ProcessStreamData(View(&p, block));
        }
    }
};

struct Oracle {
    std::vector<double> dB, energies, resampled;
};

Oracle RunOracle(float fs, unsigned fftSize, const char* averaging, const std::vector<float>& x,
                 const std::vector<float>& targets = {})
{
    std::ostringstream in;
    in.precision(9);
    for (float v : x)
        in << v << ' ';
    std::vector<std::string> args{std::to_string(fs), std::to_string(fftSize), std::to_string(kBlock), averaging};
    for (float f : targets) {
        std::ostringstream s;
        s.precision(9);
        s << f;
        args.push_back(s.str());
    }
    const XqTest::PythonResult r =
        XqTest::RunPythonFile(std::string(XqTest::SourceDir()) + "/editor/screens/tests/band_meter_oracle.py", args, in.str());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Oracle o;
    std::istringstream out(r.out);
    std::string line;
    for (std::vector<double>* v : {&o.dB, &o.energies, &o.resampled}) {
        if (!std::getline(out, line))
            break;
        std::istringstream values(line);
        for (double d = 0; values >> d;)
            v->push_back(d);
    }
    return o;
}

TEST(BandMeterFFTSize, FollowsTheSampleRate)
{
    const std::pair<float, unsigned> table[] = {
        {8000.0f, 1024}, {22050.0f, 2048}, {44100.0f, 4096}, {48000.0f, 4096}, {96000.0f, 8192}, {192000.0f, 8192}};
    for (const auto& [fs, size] : table)
        EXPECT_EQ(Meter::FFTSizeFor(fs), size) << fs;
}

// The whole chain against numpy: calculator window, rfft and realtime hold, the meter's per-frame
// averager, the division by the sum, the smoother and the dB rule, the band sums; at 48 and 96 kHz
// also the curve resampled at the target's frequencies. 80 dB below the curve's top
// single-precision FFT noise dominates.
TEST_F(BandMeter, SpectrumFollowsNumpysModelOfTheChain)
{
    struct Case {
        float fs;
        const char* signal;
        int window; // 0 realtime, 5 infinite
    };
    const Case cases[] = {{44100.0f, "sine", 0}, {48000.0f, "sine", 0}, {96000.0f, "sine", 0},
                          {44100.0f, "pink", 5}, {48000.0f, "pink", 5}, {96000.0f, "pink", 5}};
    const Plumbline::TargetCurve target = BandMeterTest::SyntheticTarget();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.signal) + " at " + std::to_string(c.fs));
        Meter* meter = Make(c.fs);
        meter->SetAverageWindowSize(c.window);
        meter->SetTarget(target);
        const unsigned n = Meter::FFTSizeFor(c.fs);
        const std::size_t samples = (n / kBlock + 6) * kBlock;
        const std::vector<float> x =
            std::string(c.signal) == "sine" ? Sine(1000.0, c.fs, 0.5f, samples) : Pink(samples);
        Feed(*meter, x);
        const Oracle o = RunOracle(c.fs, n, c.window == 0 ? "realtime" : "infinite", x,
                                   c.fs != 44100.0f ? target.frequencies : std::vector<float>{});
        const std::vector<float>& s = meter->GetSpectrum();
        ASSERT_EQ(s.size(), o.dB.size());
        const double floor = *std::max_element(o.dB.begin(), o.dB.end()) - 80.0;
        int compared = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (o.dB[i] > floor) {
                ASSERT_NEAR(s[i], o.dB[i], 0.01) << "bin " << i;
                ++compared;
            }
        }
        EXPECT_GT(compared, 100);
        ASSERT_EQ(meter->GetBandEnergies().size(), 4u);
        for (std::size_t b = 0; b < 4; ++b)
            EXPECT_NEAR(meter->GetBandEnergies()[b], o.energies[b], 1e-5) << b;
        if (c.fs != 44100.0f) {
            ASSERT_EQ(meter->GetMeasuredY().size(), o.resampled.size());
            const double top = *std::max_element(o.resampled.begin(), o.resampled.end());
            for (std::size_t i = 0; i < o.resampled.size(); ++i) {
                if (o.resampled[i] > top - 80.0) {
                    ASSERT_NEAR(meter->GetMagScale().PixelToDb(meter->GetMeasuredY()[i], false), o.resampled[i], 0.01)
                        << "point " << i;
                }
            }
        } else {
            EXPECT_EQ(meter->GetMeasuredY().size(), s.size());
        }
    }
}

TEST_F(BandMeter, APeakAtTheThresholdIsSilence)
{
    // The calculator is linear: the peak of a unit sine scales the input onto the threshold.
    Meter* probe = Make(44100.0f);
    probe->SetAverageWindowSize(0);
    const std::vector<float> unit = Sine(1000.0, 44100.0, 1.0f, 6 * kBlock);
    Feed(*probe, unit);
    const std::vector<float>& raw = probe->GetCalculator().GetSpectrum();
    const float peak = *std::max_element(raw.begin(), raw.end());
    for (const auto& [level, silent] : {std::pair{0.0001f * 0.9999f, true}, std::pair{0.00011f, false}}) {
        Meter* meter = Make(44100.0f);
        meter->SetAverageWindowSize(0);
        meter->SetTarget(BandMeterTest::SyntheticTarget());
        std::vector<float> x = unit;
        for (float& v : x)
            v *= level / peak;
        Feed(*meter, x);
        EXPECT_EQ(meter->HasNoSignal(), silent) << level;
    }
}

// A stored target is outside input: frequencies that are not numbers or lie below 0 read the
// first bin at a rate that resamples the spectrum, instead of an index past the spectrum.
TEST_F(BandMeter, TargetFrequenciesThatAreNotNumbersReadTheFirstBin)
{
    Meter* meter = Make(48000.0f);
    meter->SetAverageWindowSize(0);
    auto target = BandMeterTest::SyntheticTarget();
    for (const std::size_t i : {std::size_t{1}, std::size_t{5}})
        target.frequencies[i] = std::nanf("");
    target.frequencies[3] = -1.0e30f;
    meter->SetTarget(target);
    Feed(*meter, Sine(1000.0, 48000.0, 0.5f, 6 * kBlock));
    ASSERT_FALSE(meter->HasNoSignal());
    const auto& y = meter->GetMeasuredY();
    ASSERT_EQ(y.size(), target.frequencies.size());
    for (const std::size_t i : {std::size_t{1}, std::size_t{3}, std::size_t{5}})
        EXPECT_EQ(y[i], y[0]) << i;
}

TEST_F(BandMeter, InDeltaModeASpectrumEqualToTheTargetLiesOnTheZeroLine)
{
    Meter* meter = Make(44100.0f);
    meter->SetAverageWindowSize(0);
    Feed(*meter, Pink(8 * kBlock));
    // A target made of the meter's own curve, at its own bin frequencies.
    Plumbline::TargetCurve t = BandMeterTest::SyntheticTarget();
    t.frequencies = meter->GetBinFrequencies();
    t.magnitudesSmoothed = meter->GetSpectrum();
    t.magnitudesLow = t.magnitudesSmoothed;
    t.magnitudesHigh = t.magnitudesSmoothed;
    for (std::size_t i = 0; i < t.frequencies.size(); ++i) {
        t.magnitudesLow[i] -= 4.0f;
        t.magnitudesHigh[i] += 5.0f;
    }
    meter->SetTarget(t);
    meter->SetMode(Meter::DeltaMode);
    meter->ProcessStreamData({}); // no new samples: the same spectrum again
    const float zero = static_cast<float>(meter->GetMagScale().DbToPixel(0.0, false));
    ASSERT_EQ(meter->GetMeasuredY().size(), t.frequencies.size());
    for (float y : meter->GetMeasuredY())
        ASSERT_NEAR(y, zero, 1e-3f);
    // The bounds are drawn as offsets from the target.
    EXPECT_NEAR(meter->GetUpperY()[100], meter->GetMagScale().DbToPixel(5.0, false), 1e-3);
    EXPECT_NEAR(meter->GetLowerY()[100], meter->GetMagScale().DbToPixel(-4.0, false), 1e-3);
    EXPECT_NEAR(meter->GetTargetY()[100], zero, 1e-3);
}

TEST_F(BandMeter, ModesSetTheirLevelRanges)
{
    Meter* meter = Make(48000.0f);
    const auto range = [&] { return meter->GetMagScale().GetRange(); };
    EXPECT_EQ(meter->GetMode(), Meter::CurveMode);
    EXPECT_EQ(range(), std::make_pair(-100.0f, -20.0f));
    const std::pair<int, std::pair<float, float>> table[] = {
        {Meter::AcceptableRangesMode, {-30.0f, 0.0f}}, {Meter::DeltaMode, {-30.0f, 22.1f}}, {7, {-100.0f, -20.0f}}};
    for (const auto& [mode, expected] : table) {
        meter->SetMode(mode);
        EXPECT_EQ(range(), expected) << mode;
    }
}

// Averaging is rebuilt for the window and the frame rate: 1 s at 60 frames is a 60-frame window.
TEST_F(BandMeter, AveragerFollowsTheWindowAndIgnoresValuesOutsideIt)
{
    Meter* meter = Make(44100.0f);
    meter->SetAverageWindowSize(1);
    const DSP::SpectrumAveragerSet* averager = meter->GetAverager();
    ASSERT_NE(averager, nullptr);
    EXPECT_EQ(averager->size(), 2049u);
    meter->SetAverageWindowSize(9);
    EXPECT_EQ(meter->GetAverager(), averager);
    EXPECT_EQ(meter->GetAverageWindowSize(), 1);
    meter->SetAverageWindowSize(0);
    EXPECT_NE(meter->GetAverager(), averager);
}

// Solo buttons sit left of the band labels whose widths hb-shape measures in the pinned Arial
// stand-in, each at the same distance from its label; dimmers cover each band's columns.
TEST_F(BandMeter, ButtonsAndDimmersFollowTheBandsAndLabelWidths)
{
    const XqTest::PythonResult r = XqTest::RunPython(R"PY(
import re, subprocess
for name in ['Low', 'Low-Mid', 'High-Mid', 'High']:
    out = subprocess.run(['hb-shape', '/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf', name,
                          '--no-glyph-names', '--no-clusters'], capture_output=True, text=True, check=True).stdout
    print(round(sum(int(a) for a in re.findall(r'\+(\d+)', out)) * 11 / 2048))
)PY");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream widths(r.out);
    Meter* meter = Make(44100.0f);
    Plumbline::TargetCurve t = BandMeterTest::SyntheticTarget();
    t.energyBounds[3].freqRange[1] = 22500.0f; // beyond the scale: ends at its highest frequency
    meter->SetTarget(t);
    ASSERT_EQ(meter->GetBandExtents().size(), 4u);
    for (int b = 0; b < 4; ++b) {
        int w = 0;
        widths >> w;
        EXPECT_EQ(Meter::LabelWidth(b), w) << b;
        const auto [x0, x1] = meter->GetBandExtents()[static_cast<std::size_t>(b)];
        const float lo = t.energyBounds[static_cast<std::size_t>(b)].freqRange[0];
        const float hi = std::min(t.energyBounds[static_cast<std::size_t>(b)].freqRange[1], 20000.0f);
        EXPECT_EQ(x0, freq.HzToPixelInt(0, lo, false).first);
        EXPECT_EQ(x1, freq.HzToPixelInt(0, hi, false).first);
        // Each button stands as far left of its name as every other: from the name's centre, the
        // middle of the band's visible part (the lowest band's range starts at 0 Hz, far left of 20).
        const int centre = (freq.HzToPixelInt(0, std::max(lo, 20.0f), false).first + x1) / 2;
        UI::MouseOverPixmapButton* button = meter->GetSoloButton(b);
        EXPECT_EQ(button->GetRect().left, static_cast<int>(centre - 0.5 * w - 15 - (b == 3 ? 2 : 5))) << b;
        EXPECT_EQ(button->GetRect().top, 2);
        const UI::Rect dimmer = meter->GetDimmer(b)->GetRect();
        EXPECT_EQ(std::make_pair(dimmer.left, dimmer.Width()), std::make_pair(x0, x1 - x0));
        EXPECT_EQ(dimmer.Height(), kHeight);
    }
    EXPECT_EQ(meter->GetBandExtents()[3].second, freq.HzToPixelInt(0, 20000.0, false).first);
    // At the bottom the offset counts from the lower edge.
    (void)meter->SetValue<unsigned int>(String("Solo Button Position"), 1u);
    meter->SetGeometry(0, 0, kWidth, kHeight);
    meter->OnResized();
    EXPECT_EQ(meter->GetSoloButton(0)->GetRect().top, kHeight - 2);
    // Hover shows the button of the band under the pointer; clearing the target keeps the extents.
    meter->SetTarget(std::nullopt);
    const int inHighMid = (meter->GetBandExtents()[2].first + meter->GetBandExtents()[2].second) / 2;
    meter->OnMouseMove({inHighMid, 50}, 0);
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(meter->GetSoloButton(b)->IsVisible(), b == 2) << b;
    (void)meter->SetValue<bool>(String("Show Solo Buttons"), false);
    meter->OnMouseMove({inHighMid, 50}, 0);
    EXPECT_FALSE(meter->GetSoloButton(2)->IsVisible());
}

TEST_F(BandMeter, SoloButtonsSetTheIndexThenTheEnableAndDimmersFollowAnyChange)
{
    Controller::BoolParamMemory enabled(false);
    Controller::EnumParamMemory index(0, {0, 3}, std::vector<String>{});
    std::vector<std::string> log;
    Trackable tracker;
    enabled.GetValueChangedSignal().Connect(tracker, [&](const bool& v) { log.push_back(v ? "enabled" : "disabled"); });
    index.GetValueChangedSignal().Connect(tracker, [&](const unsigned& v) { log.push_back("index " + std::to_string(v)); });
    Meter* meter = Make(44100.0f);
    meter->SetTarget(BandMeterTest::SyntheticTarget());
    meter->SetSoloControllers(enabled, index);
    const auto dimmed = [&] {
        std::string s;
        for (int b = 0; b < 4; ++b)
            s += meter->GetDimmer(b)->IsVisible() ? '1' : '0';
        return s;
    };
    EXPECT_EQ(dimmed(), "0000");
    meter->GetSoloButton(2)->SetPressed(true);
    EXPECT_EQ(log, (std::vector<std::string>{"index 2", "enabled"}));
    EXPECT_EQ(dimmed(), "1101");
    meter->GetSoloButton(2)->SetPressed(true);
    EXPECT_EQ(log.size(), 2u);
    meter->GetSoloButton(2)->SetPressed(false);
    EXPECT_EQ(log.back(), "disabled");
    EXPECT_EQ(dimmed(), "0000");
    // From elsewhere (the host, another control).
    enabled.SetValue(true);
    EXPECT_EQ(dimmed(), "1101");
    index.SetValue(0);
    EXPECT_EQ(dimmed(), "0111");
    // A target with two bands: the others have no place and no dimmer.
    Plumbline::TargetCurve two = BandMeterTest::SyntheticTarget();
    two.energyBounds.resize(2);
    meter->SetTarget(two);
    EXPECT_EQ(dimmed(), "0100");
    EXPECT_EQ(meter->GetBandEnergies().size(), 2u);
}

} // namespace

namespace {

// The product's look: the pane's layout colours over a second of pink noise and the built-in
// All-Purpose target, one picture per mode and scale. Pink noise falls less steeply than the
// target: the curve leaves the band at both ends and crosses it in between.
TEST_F(BandMeter, ModesMatchTheGoldenImages)
{
    Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
    const auto allPurpose = Plumbline::LoadFactoryTarget(Plumbline::FindFactoryTarget("AllPurpose").value_or(-1));
    ASSERT_TRUE(allPurpose && allPurpose->targetCurve);
    const Plumbline::TargetCurve& target = *allPurpose->targetCurve;
    for (float scale : {1.0f, 2.0f}) {
        for (int mode : {Meter::CurveMode, Meter::AcceptableRangesMode, Meter::DeltaMode}) {
            SCOPED_TRACE(std::to_string(mode) + " at " + std::to_string(scale));
            scene.host.scale = scale;
            Meter* meter = Make(44100.0f);
            for (const auto& [name, colour] : std::initializer_list<std::pair<const char*, std::uint32_t>>{
                     {"Discrete Bands Meter Bounds Color", 0xFF246C77u}, {"Discrete Bands Meter Color", 0xFFEBEBEBu},
                     {"Discrete Bands Meter Out of Bounds Color", 0xFFB0B0B0u}, {"Gradient Inside Color", 0xFF0D4A54u},
                     {"Gradient Outside Color", 0xFF0E3037u}, {"Source Curve Color", 0xFFEBEBEBu},
                     {"Source Curve Out of Bounds Color", 0xFFB0B0B0u}, {"Target Curve Color", 0xFF246C77u}})
                ASSERT_TRUE(meter->SetValue<unsigned int>(String(name), colour)) << name;
            for (const char* name : {"Ignore target curve color alpha channel", "Ignore source curve color alpha channel"})
                ASSERT_TRUE(meter->SetValue<bool>(String(name), false));
            meter->SetAverageWindowSize(5);
            meter->SetTarget(target);
            meter->SetMode(mode);
            meter->OnScaleFactorChanged();
            Feed(*meter, Pink(55 * kBlock));
            dc.Resize({kWidth, kHeight}, scale);
            const auto update = meter->RedrawWithoutNewData(dc);
            EXPECT_TRUE(update.layerOrigin.has_value());
            if (mode == Meter::AcceptableRangesMode && scale == 1.0f) {
                // Only the bands within their ranges have light labels.
                std::string inside;
                for (int b = 0; b < 4; ++b) {
                    const float e = meter->GetBandEnergies()[static_cast<std::size_t>(b)];
                    const auto& range = target.energyBounds[static_cast<std::size_t>(b)].energyRange;
                    inside += range[0] <= e && e <= range[1] ? '1' : '0';
                }
                // Flatter than the target: too little in the Low band, too much in the High one.
                EXPECT_EQ(inside, "0110");
                for (int b = 0; b < 4; ++b) {
                    const auto [x0, x1] = meter->GetBandExtents()[static_cast<std::size_t>(b)];
                    int brightest = 0;
                    for (int y = 3; y <= 14; ++y)
                        for (int x = std::max(x0, 0) + 2; x < std::min(x1, kWidth) - 2; ++x)
                            brightest = std::max(brightest, static_cast<int>(dc.GetBuffer()->bits[y * dc.GetBuffer()->stride + x] & 0xFF));
                    EXPECT_EQ(brightest >= 0xE0, inside[static_cast<std::size_t>(b)] == '1') << b << ": " << brightest;
                }
            }
            const char* names[] = {"band-meter-curve", "band-meter-ranges", "band-meter-delta"};
            XqTest::CompareWithGolden(std::string(names[mode]) + (scale == 2.0f ? "@2x.png" : ".png"), dc, 12);
            delete meter;
        }
    }
}

} // namespace

namespace {

// A meter that drew frames before keeps its target's layer between them: after each change of
// what that layer shows (the target, the mode, the bounds' and dividers' colours, the scale, the
// size, the frequency range), each told to it alone, its next
// frame, drawn over stale pixels, equals, pixel for pixel, the first frame of a meter made in that
// state. No signal, so that the measured curve, which depends on the mode the audio arrived in,
// stays out.
TEST_F(BandMeter, FramesAfterEachChangeEqualAFreshMetersFrame)
{
    struct State {
        int mode = Meter::CurveMode;
        float scale = 1.0f;
        int width = kWidth;
        std::uint32_t colour = 0xFF246C77u;
        Glass::Color divider{0.1882353f, 0.2274510f, 0.2588235f, 1.0f};
        std::pair<float, float> range{20.0f, 20000.0f};
        bool shifted = false;
    };
    const auto target = [](bool shifted) {
        Plumbline::TargetCurve t = BandMeterTest::SyntheticTarget();
        if (shifted)
            for (float& v : t.magnitudesLow)
                v -= 3.0f;
        return t;
    };
    const auto setUp = [&](Meter& meter, UI::FreqScale& scale, const State& s) {
        (void)meter.SetValue<unsigned int>(String("Target Curve Color"), s.colour);
        ASSERT_TRUE(meter.SetValue<Glass::Color>(String("DividerLineColor"), s.divider));
        scale.SetRange(s.range, true);
        meter.SetGeometry(0, 0, s.width, kHeight);
        meter.SetAverageWindowSize(0);
        meter.SetTarget(target(s.shifted));
        meter.SetMode(s.mode);
        meter.OnScaleFactorChanged();
    };
    // The kept meter is told only what changed, as the editor tells it.
    const auto update = [&](Meter& meter, const State& was, const State& s) {
        if (s.colour != was.colour) {
            ASSERT_TRUE(meter.SetValue<unsigned int>(String("Target Curve Color"), s.colour));
        }
        if (!(s.divider == was.divider)) {
            ASSERT_TRUE(meter.SetValue<Glass::Color>(String("DividerLineColor"), s.divider));
        }
        if (s.range != was.range)
            freq.SetRange(s.range, true);
        if (s.width != was.width)
            meter.SetGeometry(0, 0, s.width, kHeight);
        if (s.shifted != was.shifted)
            meter.SetTarget(target(s.shifted));
        if (s.mode != was.mode)
            meter.SetMode(s.mode);
        if (s.scale != was.scale)
            meter.OnScaleFactorChanged();
    };
    // The kept meter draws over what a layer held before, the fresh one over a cleared layer.
    const auto frame = [&](Meter& meter, const State& s, bool stale) {
        UI::OffscreenMemoryDrawContext layer{String("layer")};
        layer.Resize({s.width, kHeight}, s.scale);
        if (stale)
            std::fill_n(layer.GetBuffer()->bits, layer.GetBuffer()->stride * layer.GetBuffer()->size.height, 0x80FF00FFu);
        meter.RedrawWithoutNewData(layer);
        const auto b = layer.GetBuffer();
        return std::vector<std::uint32_t>(b->bits, b->bits + static_cast<std::ptrdiff_t>(b->stride) * b->size.height);
    };
    State state;
    scene.host.scale = state.scale;
    Meter* kept = Make(44100.0f);
    setUp(*kept, freq, state);
    frame(*kept, state, true);
    const std::vector<std::pair<const char*, std::function<void(State&)>>> changes = {
        {"target", [](State& s) { s.shifted = true; }},
        {"delta mode", [](State& s) { s.mode = Meter::DeltaMode; }},
        {"colour", [](State& s) { s.colour = 0xFF80FF40u; }},
        {"divider colour", [](State& s) { s.divider = {1.0f, 0.5f, 0.25f, 1.0f}; }},
        {"frequency range", [](State& s) { s.range = {40.0f, 16000.0f}; }},
        {"scale", [](State& s) { s.scale = 2.0f; }},
        {"size", [](State& s) { s.width = kWidth - 37; }},
        {"curve mode", [](State& s) { s.mode = Meter::CurveMode; }},
        {"acceptable ranges mode", [](State& s) { s.mode = Meter::AcceptableRangesMode; }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        const State was = state;
        change(state);
        scene.host.scale = state.scale;
        update(*kept, was, state);
        const std::vector<std::uint32_t> shown = frame(*kept, state, true);
        // A scale of its own, so that the kept meter hears of no change but its own.
        UI::FreqScale own{String("Fresh Freq Scale")};
        own.SetLaneCount(1);
        own.SetScaleType(UI::FREQ_SCALE_LOG_PLUS_20);
        Meter* fresh = Make(44100.0f, kWidth, kHeight, &own);
        setUp(*fresh, own, state);
        EXPECT_EQ(shown, frame(*fresh, state, false));
        delete fresh;
    }
    delete kept;
}

// Blocks taken without drawing (a hidden editor's) keep the average as drawn blocks do, while what
// is drawn from it is made only when drawn or read: after each stretch of blocks, and after a
// change of mode, target or size or silence between the blocks and the drawing, the picture and
// the values read equal those of a meter that drew every block, in each mode, with and without
// averaging, at a rate whose spectrum is resampled and at one whose is not.
TEST_F(BandMeter, BlocksTakenWithoutDrawingShowTheSameAsDrawnOnes)
{
    const std::vector<float> tone = ToneOverNoise(20 * kBlock);
    const std::vector<float> sine = Sine(2500.0, 48000.0, 0.3f, 20 * kBlock);
    // Silence after blocks with a signal, with no drawing between them.
    std::vector<float> silence = sine;
    silence.resize(8 * sine.size(), 0.0f);
    Plumbline::TargetCurve lowered = BandMeterTest::SyntheticTarget();
    for (float& v : lowered.magnitudesSmoothed)
        v -= 3.0f;
    const auto picture = [](Meter& meter) {
        UI::OffscreenMemoryDrawContext layer{String("layer")};
        layer.Resize({meter.Width(), kHeight}, 1.0f);
        meter.RedrawWithoutNewData(layer);
        const auto b = layer.GetBuffer();
        return std::vector<std::uint32_t>(b->bits, b->bits + static_cast<std::ptrdiff_t>(b->stride) * b->size.height);
    };
    struct Step {
        const char* name;
        const std::vector<float>* blocks;
        std::function<void(Meter&)> change;
    };
    const int nextMode[3] = {Meter::AcceptableRangesMode, Meter::DeltaMode, Meter::CurveMode};
    for (const float fs : {44100.0f, 48000.0f}) {
        for (const int mode : {Meter::CurveMode, Meter::DeltaMode, Meter::AcceptableRangesMode}) {
            for (const int window : {0, 5}) {
                SCOPED_TRACE(std::to_string(fs) + " Hz, mode " + std::to_string(mode) + ", window " +
                             std::to_string(window));
                const std::vector<Step> steps = {
                    {"tone", &tone, nullptr},
                    {"sine", &sine, nullptr},
                    {"mode after the blocks", &tone, [&](Meter& m) { m.SetMode(nextMode[mode]); }},
                    {"mode back", &sine, [&](Meter& m) { m.SetMode(mode); }},
                    {"target after the blocks", &tone, [&](Meter& m) { m.SetTarget(lowered); }},
                    {"size after the blocks", &sine, [](Meter& m) { m.SetGeometry(0, 0, kWidth - 53, kHeight); }},
                    {"sine, then silence", &silence, nullptr},
                    {"sine again", &sine, nullptr},
                };
                Meter* drawn = Make(fs);
                Meter* taken = Make(fs);
                for (Meter* m : {drawn, taken}) {
                    m->SetAverageWindowSize(window);
                    m->SetTarget(BandMeterTest::SyntheticTarget());
                    m->SetMode(mode);
                }
                UI::OffscreenMemoryDrawContext shownLayer{String("shown")};
                for (const Step& step : steps) {
                    SCOPED_TRACE(step.name);
                    for (std::size_t start = 0; start + kBlock <= step.blocks->size(); start += kBlock) {
                        const float* p = step.blocks->data() + start;
                        const auto frames = [&] {
                            UI::StreamViewMap streams;
                            streams.emplace(String("SmoothAudioDataStream"), View(&p, kBlock));
                            return streams;
                        };
                        shownLayer.Resize({drawn->Width(), kHeight}, 1.0f);
                        drawn->DrawMeterData(shownLayer, frames());
                        taken->ConsumeMeterData(frames());
                    }
                    if (step.change) {
                        step.change(*drawn);
                        step.change(*taken);
                    }
                    EXPECT_EQ(taken->HasNoSignal(), drawn->HasNoSignal());
                    EXPECT_TRUE(picture(*taken) == picture(*drawn)) << "the picture";
                    EXPECT_EQ(taken->GetSpectrum(), drawn->GetSpectrum());
                    EXPECT_EQ(taken->GetBandEnergies(), drawn->GetBandEnergies());
                    EXPECT_EQ(taken->GetMeasuredX(), drawn->GetMeasuredX());
                    EXPECT_EQ(taken->GetMeasuredY(), drawn->GetMeasuredY());
                }
                delete taken;
                delete drawn;
            }
        }
    }
}

// Silence draws the target, labels and dividers but neither the measured curve nor level lines.
TEST_F(BandMeter, SilenceDrawsNoMeasuredCurveOrLevelLines)
{
    for (int mode : {Meter::CurveMode, Meter::AcceptableRangesMode}) {
        for (bool silent : {false, true}) {
            Meter* meter = Make(44100.0f);
            (void)meter->SetValue<unsigned int>(String("Source Curve Color"), 0xFFFF00FFu);
            (void)meter->SetValue<unsigned int>(String("Source Curve Out of Bounds Color"), 0xFFFF00FFu);
            (void)meter->SetValue<unsigned int>(String("Discrete Bands Meter Color"), 0xFFFF00FFu);
            (void)meter->SetValue<unsigned int>(String("Discrete Bands Meter Out of Bounds Color"), 0xFFFF00FFu);
            meter->SetAverageWindowSize(0);
            meter->SetTarget(BandMeterTest::SyntheticTarget());
            meter->SetMode(mode);
            Feed(*meter, ToneOverNoise(8 * kBlock));
            if (silent) {
                // After a stream reset only silence arrives; the last points and energies stay.
                meter->ResetAnalysis();
                Feed(*meter, std::vector<float>(8 * kBlock, 0.0f));
            }
            EXPECT_EQ(meter->HasNoSignal(), silent);
            dc.Resize({kWidth, kHeight}, 1.0f);
            meter->RedrawWithoutNewData(dc);
            int magenta = 0, drawn = 0;
            const auto buffer = dc.GetBuffer();
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const std::uint32_t p = buffer->bits[y * buffer->stride + x];
                    drawn += (p >> 24) != 0;
                    // Red and blue well above green: the curve's or a level line's colour.
                    magenta += ((p >> 16) & 0xFF) > ((p >> 8) & 0xFF) + 0x60 && (p & 0xFF) > ((p >> 8) & 0xFF) + 0x60;
                }
            EXPECT_GT(drawn, 1000) << mode << silent;
            EXPECT_EQ(magenta > 50, !silent) << mode << " " << silent << ": " << magenta;
            delete meter;
        }
    }
}

// A long silence between music: once the calculator keeps its spectrum at the dither's floor and
// the averagers are at rest, the meter no longer feeds them, and what it holds stays what feeding
// them gives. The same chain computed in full (a calculator with a timed hold, which never keeps
// its spectrum that way, and averagers fed value by value, which never repeat) gives at every block
// the same averaged spectrum bit for bit, in the silence and in the music after it.
TEST_F(BandMeter, ALongSilenceKeepsWhatComputingItGives)
{
    const float fs = 48000.0f;
    Meter* meter = Make(fs);
    meter->SetAverageWindowSize(1);
    meter->SetTarget(BandMeterTest::SyntheticTarget());
    const unsigned n = Meter::FFTSizeFor(fs);
    DSP::SmoothSpectrumCalculator calculator(fs, 1);
    calculator.SetFFTSize(XqCore::EnumFromIntegral<DSP::SmoothSpectrumCalculatorConstants::FFTSize>(
        static_cast<unsigned>(std::log2(n / 512.0))));
    calculator.SetPeakHold(std::chrono::duration<float>(1.0f));
    const std::unique_ptr<DSP::SpectrumAveragerSet> averager =
        DSP::MakeAverager(1.0f, meter->GetFrameRate(), calculator.GetSpectrumSize());
    std::vector<float> averaged(calculator.GetSpectrumSize());
    int block = 0;
    const auto feed = [&](const std::vector<float>& x) {
        for (std::size_t start = 0; start + kBlock <= x.size(); start += kBlock, ++block) {
            const float* p = x.data() + start;
            meter->ProcessStreamData(View(&p, kBlock));
            calculator.Process(View(&p, kBlock));
            for (std::size_t i = 0; i < averaged.size(); ++i)
                averaged[i] = averager->Process(i, calculator.GetSpectrum()[i]);
            const bool silent = !(*std::max_element(averaged.begin(), averaged.end()) > Meter::kSilencePeak);
            ASSERT_EQ(meter->HasNoSignal(), silent) << block;
            ASSERT_EQ(silent ? meter->GetSpectrum() : meter->GetAveraged(), averaged) << block;
        }
    };
    feed(Pink(20 * kBlock));
    feed(std::vector<float>(4000 * kBlock, 0.0f));
    EXPECT_TRUE(meter->GetCalculator().KeptSpectrum());
    EXPECT_TRUE(meter->GetAverager()->AtRest());
    feed(Pink(20 * kBlock));
    EXPECT_FALSE(meter->HasNoSignal());
    delete meter;
}

} // namespace

namespace {

// The band names stay readable: drawn after the measured curve, where the curve runs through a
// name the name's pixels keep their colour (the curve shows only between and around its strokes).
// The meter is low and the signal's spectrum falls steeply, so the curve crosses the names' row;
// the same meter fed silence afterwards (no curve, the same energies and so the same name
// colours) shows where the names are.
TEST_F(BandMeter, TheMeasuredCurveRunsUnderTheBandNames)
{
    constexpr int kLow = 24;
    constexpr std::uint32_t kName = 0xFF00FF00u, kCurve = 0xFFFF00FFu; // green, magenta
    Meter* meter = Make(44100.0f, kWidth, kLow);
    for (const char* name : {"Source Curve Color", "Source Curve Out of Bounds Color"})
        ASSERT_TRUE(meter->SetValue<unsigned int>(String(name), kCurve)) << name;
    for (const char* name : {"Label Color Active", "Label Color Normal"})
        ASSERT_TRUE(meter->SetValue<unsigned int>(String(name), kName)) << name;
    ASSERT_TRUE(meter->SetValue<bool>(String("Ignore source curve color alpha channel"), false));
    meter->SetAverageWindowSize(0);
    meter->SetTarget(BandMeterTest::SyntheticTarget());
    meter->SetMode(Meter::CurveMode);
    const auto draw = [&] {
        dc.Resize({kWidth, kLow}, 1.0f);
        meter->RedrawWithoutNewData(dc);
        const auto buffer = dc.GetBuffer();
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth * kLow));
        for (int y = 0; y < kLow; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels[static_cast<std::size_t>(y * kWidth + x)] = buffer->bits[y * buffer->stride + x];
        return pixels;
    };
    // Integrated white noise: 6 dB less per octave, some 60 dB across the meter.
    const std::vector<float> falling = Falling(8 * kBlock, 99, 0.999, 0.01);
    Feed(*meter, falling);
    ASSERT_FALSE(meter->HasNoSignal());
    const std::vector<std::uint32_t> withCurve = draw();
    meter->ResetAnalysis();
    Feed(*meter, std::vector<float>(8 * kBlock, 0.0f));
    ASSERT_TRUE(meter->HasNoSignal());
    const std::vector<std::uint32_t> names = draw();

    const auto red = [](std::uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); };
    const auto green = [](std::uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); };
    // Pixels mostly covered by a name; under them the curve may show through the rest (red up),
    // over them it takes their green away.
    int namePixels = 0, curveUnderNames = 0, covered = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (green(names[i]) < 0xC0 || red(names[i]) > 0x10)
            continue;
        ++namePixels;
        curveUnderNames += red(withCurve[i]) > red(names[i]) + 0x10;
        covered += green(withCurve[i]) < green(names[i]) - 0x20;
    }
    EXPECT_GT(namePixels, 30);
    EXPECT_GT(curveUnderNames, 3) << "the curve does not cross the names";
    EXPECT_EQ(covered, 0);
    delete meter;
}

} // namespace

namespace {

// The measured curve is stroked from fewer points than the spectrum has where they crowd into a
// part of a pixel, and without the segments that lie beyond a side of the meter; what it covers
// stays within a small part of a level, on the mean, of how close the stroke through every point
// comes to cairo's 2-wide bevelled stroke through every point, and within a few levels of the
// stroke through every point at any pixel. Continuous mode without a target: the curve alone,
// opaque; the upper bins lie past the scale's top, and with the steep signal far below its bottom.
TEST_F(BandMeter, TheMeasuredCurveCoversWhatCairosStrokeThroughEveryPointCovers)
{
    constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
    const std::vector<float> falling = Falling(8 * kBlock, 5, 0.995, 0.05);
    const std::pair<const char*, std::vector<float>> signals[] = {{"pink", Pink(8 * kBlock)},
                                                                  {"falling", falling},
                                                                  {"tone over noise", ToneOverNoise(8 * kBlock)},
                                                                  {"steep", Steep(8 * kBlock)}};
    for (float scale : {1.0f, 2.0f}) {
        for (const auto& [name, signal] : signals) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(scale));
            scene.host.scale = scale;
            Meter* meter = Make(44100.0f);
            ASSERT_TRUE(meter->SetValue<bool>(String("Display spectrum in continuous mode even when target is missing"), true));
            for (const char* colour : {"Source Curve Color", "Source Curve Out of Bounds Color"})
                ASSERT_TRUE(meter->SetValue<unsigned int>(String(colour), kWhite));
            ASSERT_TRUE(meter->SetValue<bool>(String("Ignore source curve color alpha channel"), false));
            meter->SetMode(Meter::CurveMode);
            meter->SetAverageWindowSize(0);
            meter->OnScaleFactorChanged();
            Feed(*meter, signal);
            ASSERT_FALSE(meter->HasNoSignal());
            const std::vector<float>& xs = meter->GetMeasuredX();
            const std::vector<float>& ys = meter->GetMeasuredY();
            ASSERT_GT(xs.size(), 2000u);
            if (std::string(name) == "steep") {
                ASSERT_GT(std::count_if(ys.begin(), ys.end(), [](float y) { return y > kHeight + 10; }), 500);
            }
            dc.Resize({kWidth, kHeight}, scale);
            meter->RedrawWithoutNewData(dc);
            UI::OffscreenMemoryDrawContext every{String("every point")};
            every.Resize({kWidth, kHeight}, scale);
            every.Clear();
            UI::AGGInlineRenderer renderer(String("every point"), &every);
            renderer.DrawPolyline(xs.data(), ys.data(), static_cast<unsigned>(xs.size()), 2.0f, kWhite, 1.0f);

            std::ostringstream in;
            in.precision(9);
            for (std::size_t i = 0; i < xs.size(); ++i)
                in << xs[i] << ' ' << ys[i] << '\n';
            const XqTest::PythonResult cairo = XqTest::RunPython(R"PY(
import sys
import cairo
import numpy as np
w, h, s = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
p = np.array(sys.stdin.read().split(), dtype=np.float64).reshape(-1, 2)
surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, int(round(w * s)), int(round(h * s)))
c = cairo.Context(surface)
c.scale(s, s)
c.set_line_width(2.0)
c.set_line_join(cairo.LINE_JOIN_BEVEL)
c.set_line_cap(cairo.LINE_CAP_BUTT)
c.move_to(*p[0])
for x, y in p[1:]:
    c.line_to(x, y)
c.set_source_rgba(1, 1, 1, 1)
c.stroke()
surface.flush()
a = np.frombuffer(surface.get_data(), dtype=np.uint8).reshape(surface.get_height(), surface.get_stride())
a = a[:, 3:4 * surface.get_width():4]
sys.stdout.write(' '.join(map(str, a.flatten().tolist())))
)PY", {std::to_string(kWidth), std::to_string(kHeight), std::to_string(scale)}, in.str());
            ASSERT_EQ(cairo.exitCode, 0) << cairo.err;
            std::istringstream out(cairo.out);
            const auto buffer = dc.GetBuffer();
            const auto reference = every.GetBuffer();
            const int w = buffer->size.width, h = buffer->size.height;
            double meterToCairo = 0.0, everyToCairo = 0.0;
            int worstToEvery = 0, worstToCairo = 0, everyWorstToCairo = 0, covered = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    int c = 0;
                    ASSERT_TRUE(out >> c) << "cairo gave too few pixels";
                    const int m = static_cast<int>(buffer->bits[y * buffer->stride + x] >> 24);
                    const int e = static_cast<int>(reference->bits[y * reference->stride + x] >> 24);
                    meterToCairo += std::abs(m - c);
                    everyToCairo += std::abs(e - c);
                    worstToEvery = std::max(worstToEvery, std::abs(m - e));
                    worstToCairo = std::max(worstToCairo, std::abs(m - c));
                    everyWorstToCairo = std::max(everyWorstToCairo, std::abs(e - c));
                    covered += c > 0;
                }
            ASSERT_GT(covered, 1000);
            // Levels of alpha per pixel that cairo covers.
            meterToCairo /= covered;
            everyToCairo /= covered;
            std::printf("%s at %.0f: meter %.3f (at most %d) and every point %.3f (at most %d) levels from cairo; "
                        "at most %d from every point\n",
                        name, static_cast<double>(scale), meterToCairo, worstToCairo, everyToCairo, everyWorstToCairo,
                        worstToEvery);
            // The points left out lie within 0.02 device pixels of the stroke's middle: a pixel's
            // cover moves by a few hundredths at most, a few levels; on the mean, by a small part of one.
            EXPECT_LE(meterToCairo, everyToCairo + 0.5);
            EXPECT_LE(worstToCairo, everyWorstToCairo + 8);
            EXPECT_LE(worstToEvery, 8);
            delete meter;
        }
    }
}

} // namespace

namespace {

// The measured points' columns are kept between spectra, but follow every change of the
// frequency scale: after each, the next spectrum's points lie where the scale puts their
// frequencies.
TEST_F(BandMeter, MeasuredColumnsFollowTheFrequencyScale)
{
    for (const bool withTarget : {false, true}) {
        SCOPED_TRACE(withTarget ? "resampled at the target's frequencies" : "at the bins");
        freq.SetRange({20.0f, 20000.0f}, true);
        freq.SetScaleType(UI::FREQ_SCALE_LOG_PLUS_20);
        Meter* meter = Make(48000.0f);
        meter->SetAverageWindowSize(0);
        if (withTarget)
            meter->SetTarget(BandMeterTest::SyntheticTarget());
        meter->SetMode(Meter::CurveMode);
        const std::vector<std::function<void()>> changes = {
            [] {}, [&] { freq.SetRange({40.0f, 16000.0f}, true); }, [&] { freq.SetScaleType(UI::FREQ_SCALE_LOG_PLUS_100); },
            [&] { meter->SetGeometry(0, 0, kWidth - 100, kHeight); }};
        for (std::size_t c = 0; c < changes.size(); ++c) {
            changes[c]();
            Feed(*meter, Pink(8 * kBlock));
            const std::vector<float>& x = meter->GetMeasuredX();
            const std::vector<float>& f = withTarget ? BandMeterTest::SyntheticTarget().frequencies : meter->GetBinFrequencies();
            ASSERT_EQ(x.size(), f.size()) << c;
            for (std::size_t i = 0; i < x.size(); i += 97)
                ASSERT_EQ(x[i], static_cast<float>(freq.HzToPixel(0, f[i]).first)) << "change " << c << ", point " << i;
        }
        delete meter;
    }
}

} // namespace
