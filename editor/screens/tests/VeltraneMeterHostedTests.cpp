#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "dsp/chain/tests/ChainFixture.h"
#include "dsp/chain/tests/StreamedSignal.h"
#include "editor/screens/PlumblineSpectrumView.h"
#include "editor/screens/VeltraneMeter.h"
#include "editor/screens/tests/TestSignals.h"
#include "XqBase/Util/ResourceManager.h"
#include "targets/FactoryTargets.h"
#include "targets/LoadReferenceAudio.h"
#include "targets/SpectralCurveExtraction.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace VeltraneMeterHostedTests {

using XqCore::Private::String;

constexpr int kWidth = 600;
constexpr int kHeight = 175;

// A scene with a root window and the log frequency scale of the editor's meter.
struct MeterScene {
    CanvasTest::Scene scene;
    UI::FreqScale freq{String("Freq Scale")};
    MeterScene()
    {
        scene.frame.SetRootWindow(new CanvasTest::TestWindow(&scene.frame, nullptr, "root"));
        freq.SetLaneCount(1);
        freq.SetRange({20.0f, 20000.0f}, true);
        freq.SetScaleType(UI::FREQ_SCALE_LOG_PLUS_20);
    }
};

// numpy's meter curve of one analysis frame: Hann window scaled to unit power, rfft, 2/n,
// normalised to its sum, the critical-band smoother run up and down, in dB.
std::vector<double> NumpyCurve(const std::vector<float>& period, double fs, int n)
{
    std::ostringstream in;
    in.precision(9);
    for (int i = 0; i < n; ++i)
        in << period[static_cast<std::size_t>(i) % period.size()] << ' ';
    const XqTest::PythonResult r = XqTest::RunPython(R"PY(
import sys
import numpy as np
fs, n = float(sys.argv[1]), int(sys.argv[2])
x = np.array(sys.stdin.read().split(), dtype=np.float32).astype(np.float64)
k = np.arange(n)
w = 0.5 - 0.5 * np.cos(2 * np.pi * k / (n - 1))
w *= np.sqrt(n / np.sum(w * w))
s = np.abs(np.fft.rfft(x * w)) * 2 / n
s /= s.sum()
width = fs / n
c = 1 - np.exp(-1 / ((np.arange(len(s)) * width * 0.00437 + 1) * 24.7 / width))
for i in range(1, len(s)):
    s[i] = s[i - 1] + (s[i] - s[i - 1]) * c[i]
for i in range(len(s) - 2, -1, -1):
    s[i] = s[i + 1] + (s[i] - s[i + 1]) * c[i]
print(' '.join(repr(float(v)) for v in 20 * np.log10(s)))
)PY", {std::to_string(fs), std::to_string(n)}, in.str());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::istringstream out(r.out);
    std::vector<double> v;
    for (double d = 0; out >> d;)
        v.push_back(d);
    return v;
}

// The plug-in chain streams the comb block by block to the smooth audio streamer; the meter takes
// it from "meter.Smooth Audio Streamer.SmoothAudioDataStream" once per animation frame, and its
// drawn curve lies within a pixel of numpy's curve of the same samples.
TEST(BandMeterHostedThreaded, StreamedSignalIsDrawnWhereNumpyPutsIt)
{
    MeterScene meterScene;
    CanvasTest::Scene& scene = meterScene.scene;
    UI::FreqScale& freq = meterScene.freq;
    ChainTest::StreamingChain chain;
    scene.frame.emplace(String("meter"), chain.MeterNode());
    const float fs = 48000.0f;
    auto* meter = new Veltrane::Meter(&scene.frame, scene.frame.GetRootWindow(), String("Target Curve UI"), freq, fs, 2);
    meter->SetGeometry(0, 0, kWidth, kHeight);
    meter->SetAverageWindowSize(0);
    (void)meter->SetValue<bool>(String("Display spectrum in continuous mode even when target is missing"), true);
    (void)meter->SetValue<unsigned int>(String("Source Curve Color"), 0xFFFFFFFFu);
    (void)meter->SetValue<bool>(String("Ignore source curve color alpha channel"), false);
    (void)meter->SetValue(String("Meter Data Stream Result Delegate"), String(UI::PlumblineSpectrumView::kStreamKeyPath));

    UI::OffscreenMemoryDrawContext dc(String("animation"));
    dc.Resize({kWidth, kHeight}, 1.0f);
    const std::vector<float> comb = ChainTest::PeriodicComb();
    int drawn = 0;
    ChainTest::StreamBlocks(chain, comb, 800, 90, [&] {
        drawn += !meter->DrawAnimationFrame(dc, 1.0f / 60.0f, UI::SmoothAnimationWindow::DontSkip).IsEmpty();
    });
    ASSERT_GT(drawn, 10);
    ASSERT_FALSE(meter->HasNoSignal());

    const std::vector<double> expected = NumpyCurve(comb, fs, 4096);
    ASSERT_EQ(meter->GetMeasuredY().size(), expected.size());
    const auto buffer = dc.GetBuffer();
    int compared = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const float x = meter->GetMeasuredX()[i];
        const double y = meter->GetMagScale().DbToPixel(expected[i], false);
        if (x < 1.0f || x >= kWidth - 1 || y < 1.0 || y >= kHeight - 1)
            continue;
        EXPECT_NEAR(x, freq.HzToPixel(0, static_cast<double>(i) / 2049.0 * 24000.0).first, 1e-3);
        ASSERT_NEAR(meter->GetMeasuredY()[i], y, 1.0) << "bin " << i;
        // The stroke passes there.
        bool lit = false;
        const int column = static_cast<int>(x), row = static_cast<int>(y);
        for (int r = row - 1; r <= row + 1; ++r)
            lit = lit || (buffer->bits[r * buffer->stride + column] >> 24) > 0x40;
        EXPECT_TRUE(lit) << "bin " << i;
        ++compared;
    }
    EXPECT_GT(compared, 300);
}


// Two channels of audio at a sample rate.
struct Audio {
    float rate = 0.0f;
    std::vector<float> left, right;
};

std::shared_ptr<const Tavi::AudioCache> MakeCache(const Audio& audio)
{
    const auto frames = static_cast<std::uint32_t>(audio.left.size());
    auto cache = std::make_shared<Tavi::AudioCache>(audio.rate, DSP::kConfigStereo, frames);
    const float* pointers[2] = {audio.left.data(), audio.right.data()};
    cache->Append(DSP::MultichannelBufferView<const float>(2, frames, pointers), 0);
    return cache;
}

// The music: 20 s of a Debian package's game soundtrack (real instruments), converted by ffmpeg to
// a WAV file at the rate and loaded as a reference file is.
Audio Music(float rate, const XqTest::TempFolder& folder)
{
    const std::string wav = folder.Join("music-" + std::to_string(static_cast<int>(rate)) + ".wav");
    const XqTest::PythonResult made = XqTest::RunProgram(
        {"/usr/bin/ffmpeg", "-v", "error", "-y", "-ss", "20", "-t", "20", "-i", "/usr/share/scummvm/drascula/audio/track2.ogg",
         "-ar", std::to_string(static_cast<int>(rate)), "-c:a", "pcm_f32le", wav});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    const auto cache =
        Referencing::LoadReferenceAudio(FilePath(wav.c_str()), {}, [] { return Tavi::CancelTaskStatus::Continue; });
    Audio audio{rate, {}, {}};
    if (!cache.has_value()) {
        ADD_FAILURE() << "the music did not load: " << cache.error().GetCode() << " " << cache.error().GetReason().StdString();
        return audio;
    }
    const auto frames = static_cast<std::size_t>(cache.value()->GetNumSamples());
    audio.left.resize(frames);
    audio.right.resize(frames);
    float* pointers[2] = {audio.left.data(), audio.right.data()};
    cache.value()->Read(DSP::MultichannelBufferView<float>(2, static_cast<std::uint32_t>(frames), pointers), 0);
    return audio;
}

Audio Mono(float rate, std::vector<float> x)
{
    return {rate, x, x};
}

Audio ToneOverNoise(float rate, std::size_t n)
{
    std::vector<float> x = BandMeterTest::Pink(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = 0.5f * x[i] +
               0.1f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / rate));
    return Mono(rate, x);
}

// Plays the audio through the plug-in's chain in 512-frame blocks as a host sends them, with an
// animation frame of the meter at every 60th of a second of audio; as under load, the frames may
// skip drawing, except every tenth and the last.
void Play(ChainTest::StreamingChain& chain, Veltrane::Meter& meter, UI::OffscreenMemoryDrawContext& dc, const Audio& audio)
{
    constexpr std::size_t kFrames = 512;
    const double framePeriod = audio.rate / 60.0;
    double nextFrame = framePeriod;
    int frames = 0;
    std::vector<float> left(kFrames), right(kFrames);
    for (std::size_t start = 0; start + kFrames <= audio.left.size(); start += kFrames) {
        std::copy_n(audio.left.begin() + static_cast<std::ptrdiff_t>(start), kFrames, left.begin());
        std::copy_n(audio.right.begin() + static_cast<std::ptrdiff_t>(start), kFrames, right.begin());
        float* channels[2] = {left.data(), right.data()};
        {
            DSP::ProcessCallScope call(chain.plugin.host, nullptr);
            chain.transform->ProcessSubBlock(kFrames, channels);
        }
        chain.transform->GetDSPSet()->ServiceCommandQueues();
        if (static_cast<double>(start + kFrames) >= nextFrame) {
            nextFrame += framePeriod;
            const bool last = start + 2 * kFrames > audio.left.size();
            meter.DrawAnimationFrame(dc, 1.0f / 60.0f,
                                     ++frames % 10 == 0 || last ? UI::SmoothAnimationWindow::DontSkip
                                                                : UI::SmoothAnimationWindow::CanSkip);
        }
    }
}

struct Agreement {
    double worst = 0.0, mean = 0.0, where = 0.0;
};

// The live curve against the target, in dB, at the target's frequencies from 100 Hz to 10 kHz.
Agreement Compare(const Veltrane::Meter& meter, const Plumbline::TargetCurve& target)
{
    Agreement a;
    int count = 0;
    const std::vector<float>& y = meter.GetMeasuredY();
    for (std::size_t i = 0; i < target.frequencies.size() && i < y.size(); ++i) {
        if (target.frequencies[i] < 100.0f || target.frequencies[i] > 10000.0f)
            continue;
        const double d = meter.GetMagScale().PixelToDb(y[i], false) - target.magnitudesSmoothed[i];
        if (std::abs(d) > a.worst)
            a.where = target.frequencies[i];
        a.worst = std::max(a.worst, std::abs(d));
        a.mean += d;
        ++count;
    }
    a.mean /= std::max(count, 1);
    return a;
}

// The target that the reference analysis learns from some audio and the live curve of the same
// audio played through the plug-in agree, at both common rates, and the band energies lie in the
// target's ranges. Two known differences of the two analyses set the looser cases: the meter's
// real-time spectrum follows peaks, which lifts noise about 1 dB against a steady tone (and its
// Hann window gives a tone 0.3 dB less than the reference's window does), so a tone that rules its
// critical band reads lower than in a target learned from it; and a target learned at 48 kHz has
// lost what the conversion to 44.1 kHz takes above 19.8 kHz (which moves every band's share by up
// to 3% for white noise, 0.5% for pink). Music is not steady: its figure is printed.
TEST(BandMeterHostedThreaded, LiveCurveAgreesWithTheTargetLearnedFromTheSameAudio)
{
    MeterScene meterScene;
    CanvasTest::Scene& scene = meterScene.scene;
    UI::FreqScale& freq = meterScene.freq;
    const XqTest::TempFolder folder;
    struct Case {
        const char* name;
        float rate;
        std::function<Audio(float)> audio;
        double curveDb;    // the largest difference from 100 Hz to 10 kHz
        double bandSlack; // how far outside its range, as a share of the range's end, a band may lie
    };
    constexpr std::size_t kSeconds = 12;
    const auto pink = [](float rate) { return Mono(rate, BandMeterTest::Pink(kSeconds * static_cast<std::size_t>(rate))); };
    const auto white = [](float rate) { return Mono(rate, BandMeterTest::White(kSeconds * static_cast<std::size_t>(rate))); };
    const auto tone = [](float rate) { return ToneOverNoise(rate, kSeconds * static_cast<std::size_t>(rate)); };
    const auto music = [&folder](float rate) { return Music(rate, folder); };
    const Case cases[] = {{"pink", 44100.0f, pink, 0.5, 0.0},   {"pink", 48000.0f, pink, 0.5, 0.01},
                          {"white", 44100.0f, white, 0.5, 0.0}, {"white", 48000.0f, white, 0.5, 0.03},
                          {"tone", 44100.0f, tone, 1.0, 0.015}, {"tone", 48000.0f, tone, 1.0, 0.015},
                          {"music", 44100.0f, music, 1.0, 0.0}, {"music", 48000.0f, music, 1.0, 0.0}};
    std::string table = "signal  rate  worst dB (at Hz)  mean dB  band energies (target's range)\n";
    const auto add = [&table](const char* format, auto... values) {
        char line[160];
        std::snprintf(line, sizeof line, format, values...);
        table += line;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.rate));
        const Audio audio = c.audio(c.rate);
        ASSERT_GT(audio.left.size(), 44100u);
        const auto learned = Plumbline::ExtractSpectralCurve(Tavi::AudioCacheReader(MakeCache(audio)),
                                                             [] { return Tavi::CancelTaskStatus::Continue; });
        ASSERT_TRUE(learned.has_value());

        ChainTest::StreamingChain chain(c.rate);
        scene.frame[String("meter")] = chain.MeterNode();
        auto* meter = new Veltrane::Meter(&scene.frame, scene.frame.GetRootWindow(), String("Target Curve UI"), freq,
                                          c.rate, 2);
        meter->SetGeometry(0, 0, kWidth, kHeight);
        // Everything played counts, as everything analysed counts in the target.
        meter->SetAverageWindowSize(5);
        meter->SetTarget(*learned);
        (void)meter->SetValue(String("Meter Data Stream Result Delegate"), String(UI::PlumblineSpectrumView::kStreamKeyPath));
        UI::OffscreenMemoryDrawContext dc(String("animation"));
        dc.Resize({kWidth, kHeight}, 1.0f);
        Play(chain, *meter, dc, audio);
        ASSERT_FALSE(meter->HasNoSignal());

        const Agreement a = Compare(*meter, *learned);
        add("%-6s %5.0f  %6.2f (%5.0f)  %7.2f ", c.name, static_cast<double>(c.rate), a.worst, a.where, a.mean);
        EXPECT_LE(a.worst, c.curveDb);
        ASSERT_EQ(meter->GetBandEnergies().size(), 4u);
        for (std::size_t b = 0; b < 4; ++b) {
            const double e = meter->GetBandEnergies()[b];
            const auto& range = learned->energyBounds[b].energyRange;
            add(" %.4f (%.4f..%.4f)", e, static_cast<double>(range[0]), static_cast<double>(range[1]));
            EXPECT_GE(e, range[0] * (1.0 - c.bandSlack)) << "band " << b;
            EXPECT_LE(e, range[1] * (1.0 + c.bandSlack)) << "band " << b;
        }
        add("\n");
        delete meter;
        scene.frame.erase(String("meter"));
    }
    std::printf("%s", table.c_str());
}

// Pink noise played through the chain and drawn by the meter's animation frames, against the
// target learned from the same noise: in Curve and Delta Mode the curve lies inside the plot and
// inside the target's bounds, drawn in the in-bounds colour; in Acceptable Ranges Mode every band's
// level line is drawn inside the plot in its in-range colour. Nothing reaches the top edge, where a
// curve above the axis would be cut off.
TEST(BandMeterHostedThreaded, PinkNoiseIsDrawnInsideThePlotAndInsideItsOwnTarget)
{
    MeterScene meterScene;
    CanvasTest::Scene& scene = meterScene.scene;
    UI::FreqScale& freq = meterScene.freq;
    const float rate = 44100.0f;
    const Audio pink = Mono(rate, BandMeterTest::Pink(6 * static_cast<std::size_t>(rate)));
    const auto learned = Plumbline::ExtractSpectralCurve(Tavi::AudioCacheReader(MakeCache(pink)),
                                                         [] { return Tavi::CancelTaskStatus::Continue; });
    ASSERT_TRUE(learned.has_value());
    constexpr std::uint32_t kIn = 0xFFFF00FFu, kOut = 0xFF00FF00u;
    const auto isIn = [](std::uint32_t p) { return (p >> 16 & 255) > 200 && (p >> 8 & 255) < 60 && (p & 255) > 200; };
    const auto isOut = [](std::uint32_t p) { return (p >> 16 & 255) < 60 && (p >> 8 & 255) > 200 && (p & 255) < 60; };
    for (int mode : {Veltrane::Meter::CurveMode, Veltrane::Meter::AcceptableRangesMode, Veltrane::Meter::DeltaMode}) {
        SCOPED_TRACE(mode);
        ChainTest::StreamingChain chain(rate);
        scene.frame[String("meter")] = chain.MeterNode();
        auto* meter = new Veltrane::Meter(&scene.frame, scene.frame.GetRootWindow(), String("Target Curve UI"), freq, rate, 2);
        meter->SetGeometry(0, 0, kWidth, kHeight);
        for (const char* name : {"Source Curve Color", "Discrete Bands Meter Color"})
            (void)meter->SetValue<unsigned int>(String(name), kIn);
        for (const char* name : {"Source Curve Out of Bounds Color", "Discrete Bands Meter Out of Bounds Color"})
            (void)meter->SetValue<unsigned int>(String(name), kOut);
        (void)meter->SetValue<bool>(String("Ignore source curve color alpha channel"), false);
        meter->SetTarget(*learned);
        meter->SetMode(mode);
        (void)meter->SetValue(String("Meter Data Stream Result Delegate"), String(UI::PlumblineSpectrumView::kStreamKeyPath));
        UI::OffscreenMemoryDrawContext dc(String("animation"));
        dc.Resize({kWidth, kHeight}, 1.0f);
        Play(chain, *meter, dc, pink);
        ASSERT_FALSE(meter->HasNoSignal());

        const auto buffer = dc.GetBuffer();
        int in = 0, out = 0, top = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::uint32_t p = buffer->bits[y * buffer->stride + x];
                in += isIn(p);
                out += isOut(p);
                top += y < 2 && (isIn(p) || isOut(p));
            }
        EXPECT_EQ(top, 0);
        EXPECT_LT(out, in / 20) << in;
        if (mode == Veltrane::Meter::AcceptableRangesMode) {
            // Each band's level line, two pixels high across the band's columns.
            for (std::size_t b = 0; b < 4; ++b) {
                const auto [x0, x1] = meter->GetBandExtents()[b];
                int lit = 0;
                for (int y = 2; y < kHeight; ++y)
                    for (int x = std::max(x0, 0) + 1; x < std::min(x1, kWidth) - 1; ++x)
                        lit += isIn(buffer->bits[y * buffer->stride + x]);
                EXPECT_GE(lit, std::min(x1, kWidth) - std::max(x0, 0) - 2) << "band " << b;
            }
        } else {
            EXPECT_GT(in, kWidth);
            // The target's bins the curve lies inside of, across the plot.
            int bins = 0, inside = 0;
            for (std::size_t i = 0; i < learned->frequencies.size(); ++i) {
                if (learned->frequencies[i] < 20.0f || learned->frequencies[i] > 20000.0f)
                    continue;
                ++bins;
                const float y = meter->GetMeasuredY()[i];
                inside += meter->GetUpperY()[i] < y && y < meter->GetLowerY()[i] && y > 2.0f && y < kHeight - 2.0f;
            }
            EXPECT_GE(inside, bins * 95 / 100) << inside << " of " << bins;
            std::printf("mode %d: %d of %d bins inside, %d pixels in the in-bounds colour, %d out\n", mode, inside, bins,
                        in, out);
        }
        delete meter;
        scene.frame.erase(String("meter"));
    }
}

// The share of the target's bins, across the plot, that the live curve lies inside of.
double BinsInside(const Veltrane::Meter& meter, const Plumbline::TargetCurve& target)
{
    int bins = 0, inside = 0;
    for (std::size_t i = 0; i < target.frequencies.size() && i < meter.GetMeasuredY().size(); ++i) {
        if (target.frequencies[i] < 20.0f || target.frequencies[i] > 20000.0f)
            continue;
        ++bins;
        const float y = meter.GetMeasuredY()[i];
        inside += meter.GetUpperY()[i] < y && y < meter.GetLowerY()[i];
    }
    return bins == 0 ? 0.0 : static_cast<double>(inside) / bins;
}

// The music played through the plug-in at 48 kHz with the meter's own averaging, against every
// built-in target: the share of bins and the bands inside, printed. Most targets hold most of a
// real mix; none holds nothing.
TEST(BandMeterHostedThreaded, BuiltInTargetsHoldRealMusic)
{
    MeterScene meterScene;
    CanvasTest::Scene& scene = meterScene.scene;
    UI::FreqScale& freq = meterScene.freq;
    const XqTest::TempFolder folder;
    std::vector<Plumbline::TargetCurve> targets;
    std::vector<std::string> names;
    const ChainTest::FakePlugin resources; // loads the embedded archive
    for (std::int32_t i : Plumbline::GetFactoryTargets()) {
        const auto record = Plumbline::LoadFactoryTarget(i);
        ASSERT_TRUE(record && record->targetCurve) << i;
        targets.push_back(*record->targetCurve);
        names.emplace_back(Plumbline::GetFactoryTargetDisplayName(i));
    }
    std::string table = "target            bins inside  bands inside\n";
    std::vector<std::string> rows(targets.size());
    {
        const float rate = 48000.0f;
        const Audio audio = Music(rate, folder);
        ASSERT_GT(audio.left.size(), 44100u);
        ChainTest::StreamingChain chain(rate);
        scene.frame[String("meter")] = chain.MeterNode();
        auto* meter = new Veltrane::Meter(&scene.frame, scene.frame.GetRootWindow(), String("Target Curve UI"), freq, rate, 2);
        meter->SetGeometry(0, 0, kWidth, kHeight);
        meter->SetTarget(targets[0]);
        (void)meter->SetValue(String("Meter Data Stream Result Delegate"), String(UI::PlumblineSpectrumView::kStreamKeyPath));
        UI::OffscreenMemoryDrawContext dc(String("animation"));
        dc.Resize({kWidth, kHeight}, 1.0f);
        Play(chain, *meter, dc, audio);
        ASSERT_FALSE(meter->HasNoSignal());
        int holding = 0;
        double best = 0.0;
        for (std::size_t t = 0; t < targets.size(); ++t) {
            meter->SetTarget(targets[t]);
            meter->ProcessStreamData({}); // the band energies against this target's bands
            const double inside = BinsInside(*meter, targets[t]);
            int bands = 0;
            for (std::size_t b = 0; b < 4; ++b) {
                const auto& range = targets[t].energyBounds[b].energyRange;
                bands += range[0] <= meter->GetBandEnergies()[b] && meter->GetBandEnergies()[b] <= range[1];
            }
            char cell[64];
            std::snprintf(cell, sizeof cell, "  %10.0f%%  %12d", 100.0 * inside, bands);
            rows[t] += cell;
            holding += inside >= 0.5;
            best = std::max(best, inside);
            EXPECT_GT(inside, 0.1) << names[t];
        }
        EXPECT_GE(holding, static_cast<int>(targets.size()) / 2);
        EXPECT_GE(best, 0.8);
        delete meter;
        scene.frame.erase(String("meter"));
    }
    for (std::size_t t = 0; t < targets.size(); ++t)
        table += names[t] + std::string(names[t].size() < 16 ? 16 - names[t].size() : 0, ' ') + rows[t] + "\n";
    std::printf("%s", table.c_str());
}

} // namespace VeltraneMeterHostedTests

namespace VeltraneMeterHostedTests {

// Music played through the chain, drawn by the meter's animation frames into a layer kept as a
// renderer keeps it (a whole frame replaces it, regions are copied into it): after runs of frames
// that redrew only where the curve was and is, the layer equals, pixel for pixel, the same state
// drawn whole. Every frame is partial but the first after each whole drawing, also where a band
// name changes colour, and a partial one covers well under the whole layer.
TEST(BandMeterHostedThreaded, FramesDrawnInPartEqualTheWholeFrame)
{
    Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
    const auto allPurpose = Plumbline::LoadFactoryTarget(Plumbline::FindFactoryTarget("AllPurpose").value_or(-1));
    ASSERT_TRUE(allPurpose && allPurpose->targetCurve);
    MeterScene meterScene;
    CanvasTest::Scene& scene = meterScene.scene;
    const XqTest::TempFolder folder;
    const float rate = 48000.0f;
    const Audio music = Music(rate, folder);
    ASSERT_GT(music.left.size(), 4u * 48000u);
    // A low meter too, where the curve runs through the band names, scales whose device pixels
    // straddle logical ones, and sizes whose scaled extent ends half way into a device pixel
    // (42 and 602 at 1.25 and 1.75), where a rectangle's far edge rounds from its near one.
    struct Case {
        float scale;
        int width;
        int height;
        unsigned labelPosition; // 0 inside at the top, 1 inside at the bottom
    };
    for (const auto& [scale, width, height, labelPosition] :
         {Case{1.0f, kWidth, kHeight, 0}, {2.0f, kWidth, kHeight, 0}, {1.0f, kWidth, 40, 0}, {2.0f, kWidth, 40, 0},
          {1.25f, kWidth, kHeight, 0}, {1.5f, kWidth, 40, 0}, {1.25f, kWidth, 40, 1}, {1.5f, kWidth, kHeight, 1},
          {1.75f, kWidth, 40, 1}, {1.25f, 602, 42, 0}, {1.75f, 602, 42, 1}}) {
        for (int mode : {Veltrane::Meter::CurveMode, Veltrane::Meter::DeltaMode}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " at " + std::to_string(scale) + ", " +
                         std::to_string(width) + " x " + std::to_string(height) + ", names at " +
                         std::to_string(labelPosition));
            scene.host.scale = scale;
            ChainTest::StreamingChain chain(rate);
            scene.frame[String("meter")] = chain.MeterNode();
            auto* meter = new Veltrane::Meter(&scene.frame, scene.frame.GetRootWindow(), String("Target Curve UI"),
                                              meterScene.freq, rate, 2);
            meter->SetGeometry(0, 0, width, height);
            meter->SetAverageWindowSize(0);
            ASSERT_TRUE(meter->SetValue<unsigned int>(String("Label Position"), labelPosition));
            meter->SetTarget(*allPurpose->targetCurve);
            meter->SetMode(mode);
            meter->OnScaleFactorChanged();
            (void)meter->SetValue(String("Meter Data Stream Result Delegate"),
                                  String(UI::PlumblineSpectrumView::kStreamKeyPath));
            UI::OffscreenMemoryDrawContext dc(String("animation"));
            dc.Resize({width, height}, scale);
            const int w = dc.GetBuffer()->size.width, h = dc.GetBuffer()->size.height;
            std::vector<std::uint32_t> shown(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
            const auto copy = [&](int x, int y, int cw, int ch) {
                for (int row = y; row < y + ch; ++row)
                    std::copy_n(dc.GetBuffer()->bits + static_cast<std::ptrdiff_t>(row) * dc.GetBuffer()->stride + x, cw,
                                shown.begin() + static_cast<std::ptrdiff_t>(row) * w + x);
            };
            int frames = 0, partial = 0, compared = 0, mismatched = 0, recoloured = 0;
            std::string inside;
            const auto& bounds = allPurpose->targetCurve->energyBounds;
            double area = 0.0;
            const std::size_t blocks = music.left.size() / 800;
            std::vector<float> mono(music.left.size());
            for (std::size_t i = 0; i < mono.size(); ++i)
                mono[i] = 0.5f * (music.left[i] + music.right[i]);
            ChainTest::StreamBlocks(chain, mono, 800, static_cast<int>(std::min<std::size_t>(blocks, 300)), [&] {
                const auto update = meter->DrawAnimationFrame(dc, 1.0f / 60.0f, UI::SmoothAnimationWindow::DontSkip);
                if (update.IsEmpty())
                    return;
                ++frames;
                std::string now;
                for (std::size_t b = 0; b < meter->GetBandEnergies().size() && b < bounds.size(); ++b) {
                    const float e = meter->GetBandEnergies()[b];
                    now += bounds[b].energyRange[0] <= e && e <= bounds[b].energyRange[1] ? '1' : '0';
                }
                recoloured += !inside.empty() && now != inside;
                inside = now;
                if (update.layerOrigin) {
                    copy(0, 0, w, h);
                } else {
                    ++partial;
                    for (const auto& r : update.regions) {
                        ASSERT_EQ(r.x, r.targetX);
                        ASSERT_EQ(r.y, r.targetY);
                        ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= w && r.y + r.height <= h);
                        copy(r.x, r.y, r.width, r.height);
                        area += static_cast<double>(r.width) * r.height / (static_cast<double>(w) * h);
                    }
                }
                // Every ninth frame against a whole drawing of the same state; the meter draws
                // the frame after that whole again, since the layer no longer holds its picture.
                if (frames % 9 != 0)
                    return;
                // Now and then the host hides the editor and shows it again first: the target's
                // layer and the gradient under it go, and the picture made again is the same.
                if (frames % 27 == 0) {
                    scene.frame.ShownByHostSignal().Emit(false);
                    EXPECT_EQ(meter->GetCurveBits(), nullptr) << "kept while hidden, frame " << frames;
                    scene.frame.ShownByHostSignal().Emit(true);
                }
                UI::OffscreenMemoryDrawContext whole(String("whole"));
                whole.Resize({width, height}, scale);
                meter->RedrawWithoutNewData(whole);
                int wrong = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        wrong += shown[static_cast<std::size_t>(y) * w + x] !=
                                 whole.GetBuffer()->bits[static_cast<std::ptrdiff_t>(y) * whole.GetBuffer()->stride + x];
                mismatched += wrong > 0;
                EXPECT_EQ(wrong, 0) << "frame " << frames;
                ++compared;
            });
            ASSERT_FALSE(meter->HasNoSignal());
            EXPECT_EQ(mismatched, 0);
            EXPECT_GT(compared, 20);
            std::printf("%d frames, %d partial, %d with a name's new colour, a partial one covers %.1f %% of the layer\n",
                        frames, partial, recoloured, 100.0 * area / std::max(partial, 1));
            EXPECT_GT(recoloured, 0);
            EXPECT_GE(partial, frames - compared - 1);
            EXPECT_LT(area / std::max(partial, 1), 0.6) << "the mean partial frame covers too much";
            delete meter;
            scene.frame.erase(String("meter"));
        }
    }
}

} // namespace VeltraneMeterHostedTests
