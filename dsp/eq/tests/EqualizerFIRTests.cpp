/*
 * Tests the EqualizerFIR element as a whole: defaults, latency, convolution output, allocation,
 * resets, matching and the display designs. A fixture plays both threads in turn: UI changes
 * become commands, Deliver runs them under the processing lock and then hands them back, and
 * Process passes audio through in place. Changes made on the processing side skip the commands and
 * redesign there. Most expected numbers follow from two lengths, the response length N and the
 * partition size P: the latency is N/2 - 1 + P - 1, without the first part for phase mode 0, and 0
 * while bypassed.
 */
#include "dsp/eq/EqualizerFIR.h"
#include "dsp/eq/tests/EqualizerTestHost.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/NumpyOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace EqualizerFIRTests {

namespace {

namespace Fq = DSP::Shared::EqualizerFIR;
using Fq::EqualizerFIR;

// Together with the resolution the rate fixes the response length: 4096 points at resolution 2,
// 1024 at 0 and 16384 at 4.
constexpr float kRate = 48000.0f;

// Owns one host and one element and steps both sides from a single thread, so each test decides
// when a change crosses over. A new element is bypassed; tests that need filtered audio or a
// latency have to switch bypass off first.
class EqualizerFIRTest : public ::testing::Test {
protected:
    explicit EqualizerFIRTest(DSP::ChannelConfig config = DSP::kConfigMono, std::uint32_t bands = 4)
    {
        // Set before the element is built. It bounds the blocks that may be processed, and 8192 is
        // also the largest partition size used here.
        host.SetMaxBlockSize(8192);
        eq = std::make_unique<EqualizerFIR>(&host, kRate, config, bands);
        host.SetInSetupState(false);
    }

    std::uint32_t Band(std::uint32_t kind, std::uint32_t band) const { return eq->GetParamIndex(kind, band); }

    // A UI-side change: the element's handler builds and posts the command, which the
    // processing side then runs (as at the start of the next block) and hands back.
    template <class T> void SetUI(std::uint32_t index, T value)
    {
        (void)eq->SetParamValueOnThread<T>(DSP::UIThread, index, value);
        Deliver();
    }
    // One full round trip: pending commands run on the processing side, then the UI side services
    // its queues. The inner scope gives the lock up in between, so the UI part runs without it.
    void Deliver()
    {
        {
            std::lock_guard<Atomic::CriticalSection> lock(host.GetProcessingLock());
            eq->DeliverPendingCommands();
        }
        eq->ServiceCommandQueues();
    }
    // An element-side change (presets, state): the element redesigns on the processing side.
    template <class T> void SetDSP(std::uint32_t index, T value)
    {
        (void)eq->SetParamValueOnThread<T>(DSP::DSPThread, index, value);
    }

    // Processes n samples of each channel in place, starting at sample `at`. The caller keeps at +
    // n within the channels and n within the host's maximum block size.
    void Process(std::vector<std::vector<float>>& channels, std::size_t at, std::size_t n)
    {
        DSP::ProcessCallScope call(host, nullptr);
        // Slots beyond the given channels stay null, and channels beyond the eighth are not passed
        // on.
        std::array<float*, 8> ch{};
        for (std::size_t c = 0; c < channels.size() && c < ch.size(); ++c)
            ch[c] = channels[c].data() + at;
        eq->ProcessInPlace(static_cast<std::uint32_t>(n), ch.data());
    }
    // Whole signal in blocks of the given sizes, cycled.
    void ProcessInBlocks(std::vector<std::vector<float>>& channels, const std::vector<std::size_t>& sizes)
    {
        // The first channel sets the length, so there must be at least one and the others must not
        // be shorter.
        const std::size_t total = channels[0].size();
        for (std::size_t at = 0, i = 0; at < total; ++i) {
            // The last block is cut to what is left: 3800 samples with sizes 700, 64 and 3000 run
            // as 700, 64, 3000 and 36. At least one size must be above zero or the loop would not
            // advance.
            const std::size_t n = std::min(sizes[i % sizes.size()], total - at);
            Process(channels, at, n);
            at += n;
        }
    }
    void ProcessMono(std::vector<float>& x)
    {
        // The signal goes through as a single block, so x must fit into the host's maximum block
        // size.
        std::vector<std::vector<float>> c(1, x);
        ProcessInBlocks(c, {x.size()});
        x = c[0];
    }

    void EnableBand(std::uint32_t b, std::uint32_t shape, float frequency, float gain, float q)
    {
        // Each value is its own command with its own round trip. Enabling comes last, so the band
        // contributes only once its other values are in place.
        SetUI<unsigned int>(Band(EqualizerFIR::kShape, b), shape);
        SetUI<float>(Band(EqualizerFIR::kFrequency, b), frequency);
        SetUI<float>(Band(EqualizerFIR::kGain, b), gain);
        SetUI<float>(Band(EqualizerFIR::kQ, b), q);
        SetUI<bool>(Band(EqualizerFIR::kEnable, b), true);
    }

    // The settings that decide the latency, chosen from the UI side; the element starts afresh.
    struct LatencySettings {
        unsigned phaseMode, resolution, bufferSize;
    };
    std::uint32_t SelectLatencySettings(const LatencySettings& c)
    {
        SetUI<unsigned int>(EqualizerFIR::kPhaseMode, c.phaseMode);
        SetUI<unsigned int>(EqualizerFIR::kResolution, c.resolution);
        SetUI<unsigned int>(EqualizerFIR::kBufferSize, c.bufferSize);
        // Drops the signal still held from the previous settings, so that a measurement starting
        // at sample 0 sees only its own input. The latency returned is 0 if the element is
        // bypassed.
        eq->Reset();
        return eq->GetLatency(DSP::DSPThread);
    }

    EqTest::GestureHost host;
    std::unique_ptr<EqualizerFIR> eq;
};

// numpy.convolve of each channel with the kernel, delayed by `latency` and cut to the length.
std::vector<std::vector<double>> ConvolveOracle(const std::vector<std::vector<float>>& input,
                                                const std::vector<float>& kernel, std::uint32_t latency)
{
    // The kernel must be the first line: the script convolves each later line with L[0] and prints
    // one line for each channel.
    std::vector<std::vector<double>> lines{std::vector<double>(kernel.begin(), kernel.end())};
    for (const auto& c : input)
        lines.emplace_back(c.begin(), c.end());
    const std::string script = std::string(XqTest::kNumpyPrelude) +
                               "d = int(sys.argv[1])\n"
                               "for x in L[1:]:\n"
                               "    y = np.convolve(x, L[0])[:len(x)]\n"
                               "    out(np.concatenate([np.zeros(d), y])[:len(x)])\n";
    const XqTest::PythonResult r =
        XqTest::RunPython(script, {std::to_string(latency)}, XqTest::NumberLines(lines));
    // Does not stop here, because a fatal assertion needs a function returning void. A failed run
    // yields too few rows, which the caller checks before using them.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::vector<double>> result;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line))
        result.push_back(EqTest::ParseNumbers(line));
    return result;
}

TEST_F(EqualizerFIRTest, NewElementHasItsDefaultsIsBypassedAndStillDesignsOnTheFirstBlock)
{
    const Fq::GlobalSettings g = eq->GetGlobalParams(0);
    EXPECT_TRUE(g.bypass);
    EXPECT_EQ(g.phaseMode, 1u);
    EXPECT_EQ(g.resolution, 2u);
    EXPECT_EQ(g.bufferSize, 3u);
    EXPECT_EQ(g.amountPercent, 100.0f);
    const Fq::BandState band = eq->GetBandParams(0, 3);
    EXPECT_FALSE(band.enabled.load());
    EXPECT_EQ(band.frequency.load(), 1000.0f);
    EXPECT_EQ(band.q.load(), 0.707f);
    // Bands are counted from 0 in the code and from 1 in the parameter names.
    EXPECT_EQ(eq->GetParamIDForIndex(Band(EqualizerFIR::kShape, 2)), XqCore::Private::String("Band 3 Shape"));
    // Eleven global parameters and six for each of the four bands, 35 in total.
    EXPECT_EQ(eq->GetNumParams(), 11u + 6u * 4u);
    EXPECT_EQ(eq->GetLatency(DSP::DSPThread), 0u);
    // Nothing is loaded until the first block has been processed.
    EXPECT_EQ(eq->GetLoadedResponseLength(), 0u);

    std::vector<float> x = EqTest::Noise(3000, 1);
    const std::vector<float> before = x;
    ProcessMono(x);
    // Bypassed audio must come back bit for bit, with no tolerance. The design still runs, so a
    // response is ready when bypass goes off.
    EXPECT_EQ(x, before);
    EXPECT_EQ(eq->GetLoadedResponseLength(), 4096u);
    EXPECT_EQ(eq->GetDisplayResponseWithAmount().size(), 4096u);
}

TEST_F(EqualizerFIRTest, LatencyFollowsPhaseModeResolutionAndBufferSize)
{
    std::vector<float> x(256, 0.0f);
    // The first block makes the element load its response before the settings change.
    ProcessMono(x);
    SetUI<bool>(EqualizerFIR::kBypass, false);
    // 4096 points give a centre of 2047, and partitions of 1024 add 1023.
    EXPECT_EQ(eq->GetLatency(DSP::DSPThread), 3070u);
    EXPECT_EQ(eq->GetLatency(DSP::UIThread), 3070u);
    SetUI<unsigned int>(EqualizerFIR::kBufferSize, 0);
    // Partitions of 128 add only 127 to the same 2047.
    EXPECT_EQ(eq->GetLatency(DSP::DSPThread), 2174u);
    SetUI<unsigned int>(EqualizerFIR::kPhaseMode, 0);
    // Phase mode 0 has no centre delay, so only the 127 of the partition remains.
    EXPECT_EQ(eq->GetLatency(DSP::DSPThread), 127u);
    SetUI<unsigned int>(EqualizerFIR::kPhaseMode, 2);
    SetUI<unsigned int>(EqualizerFIR::kResolution, 4);
    SetUI<unsigned int>(EqualizerFIR::kBufferSize, 6);
    EXPECT_EQ(eq->GetLatency(DSP::DSPThread), 8191u + 8191u);
    // One more than the largest latency reached above, 8191 + 8191 = 16382.
    EXPECT_EQ(eq->GetMaxLatency(), 16383u);
    SetUI<bool>(EqualizerFIR::kBypass, true);
    EXPECT_EQ(eq->GetLatency(DSP::DSPThread), 0u);
}

// The reported latency is the delay an impulse measures through a flat response.
TEST_F(EqualizerFIRTest, ReportedLatencyIsTheMeasuredDelayOfAnImpulse)
{
    // Phase mode, resolution and buffer size. {1, 2, 3} gives 2047 + 1023 = 3070, while {0, 1, 6}
    // has no centre delay and gives 8191.
    const LatencySettings cases[] = {{1, 2, 3}, {1, 0, 0}, {0, 2, 3}, {0, 1, 6}, {2, 3, 2}, {1, 4, 5}};
    std::vector<float> warm(128, 0.0f);
    ProcessMono(warm);
    SetUI<bool>(EqualizerFIR::kBypass, false);
    for (const LatencySettings& c : cases) {
        const std::uint32_t latency = SelectLatencySettings(c);
        // The length grows with the latency, so the delayed impulse lies within the signal for
        // each case.
        std::vector<std::vector<float>> x{std::vector<float>(latency + 20000, 0.0f)};
        x[0][0] = 1.0f;
        ProcessInBlocks(x, {700, 64, 3000});
        // Compares magnitudes, so a negative peak would be found too. The impulse went in at
        // sample 0, which makes the peak's index the delay itself.
        const auto peak = std::max_element(x[0].begin(), x[0].end(),
                                           [](float a, float b) { return std::abs(a) < std::abs(b); });
        EXPECT_EQ(static_cast<std::uint32_t>(peak - x[0].begin()), latency)
            << "phase " << c.phaseMode << " resolution " << c.resolution << " buffer " << c.bufferSize;
        EXPECT_NEAR(*peak, 1.0f, 1e-3f);
    }
}

// The same fixture with two channels and eight bands, so that a mix-up between channels would
// show.
class EqualizerFIRStereoTest : public EqualizerFIRTest {
protected:
    EqualizerFIRStereoTest() : EqualizerFIRTest(DSP::kConfigStereo, 8) {}
};

TEST_F(EqualizerFIRStereoTest, OutputIsTheConvolutionWithTheDesignedKernelDelayedByTheLatency)
{
    const LatencySettings cases[] = {{1, 2, 3}, {0, 1, 0}, {2, 0, 2}};
    std::vector<std::vector<float>> warm{std::vector<float>(64), std::vector<float>(64)};
    ProcessInBlocks(warm, {64});
    SetUI<bool>(EqualizerFIR::kBypass, false);
    EnableBand(0, Fq::kBell, 1000.0f, 6.0f, 1.0f);
    EnableBand(1, Fq::kHighShelf, 8000.0f, -4.0f, 2.0f);
    EnableBand(2, Fq::kSurgicalLowPass, 14000.0f, 0.0f, 2.0f);
    // A phase value on one band, so that the kernel is not merely symmetric or minimum phase by
    // chance of the settings.
    SetUI<float>(Band(EqualizerFIR::kPhase, 0), -0.5f);
    for (const LatencySettings& c : cases) {
        const std::uint32_t latency = SelectLatencySettings(c);
        // The two channels get different noise, so swapped or merged channels cannot pass.
        std::vector<std::vector<float>> x{EqTest::Noise(latency + 12000, 7), EqTest::Noise(latency + 12000, 8)};
        // Processing overwrites x, and the oracle needs the untouched input.
        const std::vector<std::vector<float>> input = x;
        // The sizes do not line up with the partitions, so blocks start and end inside them and
        // one block of 4096 can span several.
        ProcessInBlocks(x, {1000, 333, 4096, 17});
        const std::vector<float> kernel = eq->GetProcessingResponse();
        // The UI designed the response the commands carried; the processing side runs the same.
        ASSERT_EQ(kernel, eq->GetDisplayResponseWithAmount());
        // The kernel carries its own delay (its centre, N/2 - 1, unless minimum phase); the
        // fixed blocks add the rest of the reported latency.
        const std::uint32_t centre = c.phaseMode == 0 ? 0 : static_cast<std::uint32_t>(kernel.size() / 2 - 1);
        // For {1, 2, 3} this is 3070 - 2047 = 1023, one less than the partition size of 1024.
        EXPECT_EQ(latency - centre, EqualizerFIR::PartitionSizeOf(c.bufferSize) - 1);
        const auto expected = ConvolveOracle(input, kernel, latency - centre);
        ASSERT_EQ(expected.size(), 2u);
        for (std::size_t ch = 0; ch < 2; ++ch) {
            ASSERT_EQ(expected[ch].size(), x[ch].size());
            double worst = 0.0;
            for (std::size_t i = 0; i < x[ch].size(); ++i)
                worst = std::max(worst, std::abs(expected[ch][i] - x[ch][i]));
            // The oracle computes in double precision and the element in float, so a small
            // difference is allowed; a shift by one sample of noise would be far larger.
            EXPECT_LT(worst, 2e-5) << "phase " << c.phaseMode << " channel " << ch;
        }
    }
}

TEST_F(EqualizerFIRTest, ProcessingAllocatesNothingAfterSetUp)
{
    std::vector<float> x = EqTest::Noise(4096, 3);
    ProcessMono(x);
    SetUI<bool>(EqualizerFIR::kBypass, false);
    EnableBand(0, Fq::kBell, 1000.0f, 6.0f, 1.0f);
    EnableBand(1, Fq::kSurgicalHighShelf, 5000.0f, 3.0f, 1.0f);
    ProcessMono(x);
    std::vector<std::vector<float>> block{EqTest::Noise(8192, 4)};
    // The lists and the audio are built before counting starts, because building them allocates.
    const std::vector<std::size_t> mixedSizes = {128, 1000, 8192}, small = {512}, large = {8192};
    XqTest::AllocationCounter counter;
    // The 8192 samples run as blocks of 128, 1000 and 7064. From here on changes go through
    // SetDSP, since SetUI builds commands, which allocates.
    ProcessInBlocks(block, mixedSizes);
    // Element-side changes redesign on the processing side, also at a longer FFT and other phases.
    SetDSP<float>(Band(EqualizerFIR::kGain, 0), -3.0f);
    SetDSP<unsigned int>(EqualizerFIR::kResolution, 4);
    SetDSP<unsigned int>(EqualizerFIR::kPhaseMode, 0);
    ProcessInBlocks(block, small);
    SetDSP<unsigned int>(EqualizerFIR::kPhaseMode, 2);
    SetDSP<unsigned int>(EqualizerFIR::kBufferSize, 0);
    SetDSP<unsigned int>(EqualizerFIR::kBufferSize, 6);
    SetDSP<bool>(EqualizerFIR::kBypass, true);
    SetDSP<bool>(EqualizerFIR::kBypass, false);
    ProcessInBlocks(block, large);
    // Read before the checks below, so that the count covers only the changes and the processing.
    EXPECT_EQ(counter.Count(), 0u);
    for (float v : block[0])
        ASSERT_TRUE(std::isfinite(v));
}

// A reset is detected by its missing tail. The response is 4096 points long, so without a reset
// noise fed in before the change still sounds in the second silent block of 1024 samples.
TEST_F(EqualizerFIRTest, ABandShapeChangeResetsTheConvolutionAndOtherChangesKeepIt)
{
    std::vector<float> warm(1024, 0.0f);
    ProcessMono(warm);
    SetUI<bool>(EqualizerFIR::kBypass, false);
    EnableBand(0, Fq::kBell, 1000.0f, 6.0f, 1.0f);
    // Blocks of the partition size: after a reset the second silent block carries no tail.
    const auto tailAfter = [&](const Fq::BandParams& change) {
        std::vector<float> noise = EqTest::Noise(4096, 5);
        ProcessMono(noise);
        eq->PostBandChange(0, change);
        Deliver();
        std::vector<float> silence(1024, 0.0f);
        ProcessMono(silence);
        // The first silent block was overwritten by the output, so it has to be zeroed again
        // before it can serve as input.
        silence.assign(1024, 0.0f);
        ProcessMono(silence);
        float peak = 0.0f;
        for (float v : silence)
            peak = std::max(peak, std::abs(v));
        return peak;
    };
    // The shape is sent but equals the current one, so it does not count as a shape change and the
    // tail survives.
    EXPECT_GT(tailAfter(Fq::BandParams().SetShape(Fq::kBell).SetGain(3.0f)), 1e-3f);
    // Exactly zero, not merely small: after the reset nothing of the noise is left.
    EXPECT_EQ(tailAfter(Fq::BandParams().SetShape(Fq::kVintageBell)), 0.0f);
    EXPECT_GT(tailAfter(Fq::BandParams().SetQ(2.0f)), 1e-3f);
}

TEST_F(EqualizerFIRTest, NeutralBands)
{
    EXPECT_TRUE(eq->IsBandNeutral(1, 0));
    // Index 4 lies past the four bands of this element, and asking about it is allowed and answers
    // neutral.
    EXPECT_TRUE(eq->IsBandNeutral(1, 4));
    SetUI<bool>(Band(EqualizerFIR::kEnable, 0), true);
    EXPECT_TRUE(eq->IsBandNeutral(1, 0));
    // A low-pass shapes the response whatever its gain, so an enabled one is not neutral. The
    // bells are, until a gain is set.
    SetUI<unsigned int>(Band(EqualizerFIR::kShape, 0), Fq::kLowPass);
    EXPECT_FALSE(eq->IsBandNeutral(1, 0));
    // The processing side has to agree with the UI side once the command has been delivered.
    EXPECT_FALSE(eq->IsBandNeutral(0, 0));
    SetUI<unsigned int>(Band(EqualizerFIR::kShape, 0), Fq::kProportionalBell);
    EXPECT_TRUE(eq->IsBandNeutral(1, 0));
    SetUI<float>(Band(EqualizerFIR::kGain, 0), 0.5f);
    EXPECT_FALSE(eq->IsBandNeutral(1, 0));
}

TEST_F(EqualizerFIRTest, NonFiniteValuesFromOutsideAreIgnored)
{
    std::vector<float> x(1024, 0.0f);
    ProcessMono(x);
    SetUI<bool>(EqualizerFIR::kBypass, false);
    EnableBand(0, Fq::kBell, 1000.0f, 6.0f, 1.0f);
    const std::vector<float> before = eq->GetProcessingResponse();
    eq->PostBandChange(0, Fq::BandParams().SetGain(NAN).SetFrequency(INFINITY));
    // The two values are treated differently: NaN is dropped and the old amount stays at 100,
    // while the finite but too large 99 is limited to the highest resolution, 4.
    eq->PostGlobalChange(Fq::GlobalParams().SetAmountPercent(NAN).SetResolution(99));
    Deliver();
    EXPECT_EQ(eq->GetBandParams(0, 0).gain.load(), 6.0f);
    EXPECT_EQ(eq->GetGlobalParams(0).amountPercent, 100.0f);
    EXPECT_EQ(eq->GetGlobalParams(0).resolution, 4u);
    // A non-finite element-side value takes its band out instead of spoiling the response.
    SetDSP<float>(Band(EqualizerFIR::kQ, 0), NAN);
    for (float v : eq->GetProcessingResponse())
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_FALSE(before.empty());
}

// Spectra (levels in dB) of a tilt, and of the tilt raised between 2 and 6 kHz.
void MakeSpectra(std::vector<float>& f, std::vector<float>& measured, std::vector<float>& reference)
{
    f.clear();
    measured.clear();
    reference.clear();
    for (int i = 0; i < 300; ++i) {
        // Spaced evenly in pitch from 10 Hz at i = 0 to 10 * 2200 = 22000 Hz at i = 299.
        const float hz = 10.0f * std::pow(2200.0f, static_cast<float>(i) / 299.0f);
        f.push_back(hz);
        // Falls by 3 dB for each octave and is 0 dB at 1 kHz, so 4 kHz lies at -6 dB. The
        // reference is 9 dB higher there, at 3 dB.
        measured.push_back(-3.0f * std::log2(hz / 1000.0f));
        reference.push_back(measured.back() + (hz > 2000.0f && hz < 6000.0f ? 9.0f : 0.0f));
    }
}

TEST_F(EqualizerFIRTest, MatchingFromTheUIAndFromTheAudioSide)
{
    std::vector<float> warm(1024, 0.0f);
    ProcessMono(warm);
    SetUI<bool>(EqualizerFIR::kBypass, false);
    SetUI<bool>(EqualizerFIR::kMatching, true);
    SetUI<float>(EqualizerFIR::kMatchingAmount, 100.0f);
    std::vector<float> f, measured, reference;
    MakeSpectra(f, measured, reference);
    // Taken with matching on but before any spectra exist, as the response to compare with.
    const std::vector<float> flat = eq->GetProcessingResponse();
    eq->SetMatching(f, reference, f, measured, {});
    Deliver();
    // One value for each bin from 0 to half the response length: 4096 / 2 + 1 = 2049.
    ASSERT_EQ(eq->GetDisplayMatchingCurve().curve.size(), 2049u);
    EXPECT_EQ(eq->GetProcessingMatchingCurve().curve, eq->GetDisplayMatchingCurve().curve);
    // 4000 / 48000 * 4096 is 341.3, cut to bin 341, in the middle of the raised range.
    EXPECT_GT(eq->GetDisplayMatchingCurve().curve[static_cast<std::size_t>(4000.0f / kRate * 4096)], 3.0f);
    // The response the command installed is the one the UI designed, and it now differs from flat.
    ASSERT_EQ(eq->GetDisplayResponseWithoutAmount().size(), 4096u);
    EXPECT_NE(eq->GetDisplayResponseWithoutAmount(), flat);

    // From the audio side: the curve is made there and the spectra travel to the UI.
    std::vector<float> f2 = f, m2 = measured, r2 = reference, fr = f;
    for (float& v : r2)
        v += 2.0f;
    {
        // Stands for the audio callback, in which delivering spectra must not allocate.
        DSP::ProcessCallScope call(host, nullptr);
        XqTest::AllocationCounter counter;
        eq->DeliverMatchingSpectra(fr, r2, f2, m2, {100.0f, 10000.0f, true});
        EXPECT_EQ(counter.Count(), 0u);
    }
    EXPECT_TRUE(eq->IsMatchingSpectrumReady());
    EXPECT_EQ(eq->GetProcessingMatchingSpectra().referenceFrequencies, f);
    // The spectra reach the UI with the circulating courier. Two rounds take it past both sides
    // wherever it stood when they arrived.
    Deliver();
    Deliver();
    EXPECT_FALSE(eq->IsMatchingSpectrumReady());
    EXPECT_TRUE(eq->GetDisplayMatchingSpectra().range.enabled);
    EXPECT_EQ(eq->GetDisplayMatchingSpectra().measuredFrequencies, f);
    EXPECT_EQ(eq->GetDisplayMatchingCurve().curve, eq->GetProcessingMatchingCurve().curve);
    // A resolution change makes the curve again at the new FFT length on both sides.
    SetUI<unsigned int>(EqualizerFIR::kResolution, 0);
    // Resolution 0 means 1024 points, hence 1024 / 2 + 1 = 513 values.
    EXPECT_EQ(eq->GetDisplayMatchingCurve().curve.size(), 513u);
    EXPECT_EQ(eq->GetProcessingMatchingCurve().curve.size(), 513u);
}

TEST_F(EqualizerFIRTest, BandsAboveTheDesignedEightAndTheBandCountNeverContribute)
{
    // Ten bands, so that index 9 has parameters of its own yet lies above the eight that are
    // designed.
    auto wide = std::make_unique<EqualizerFIR>(&host, kRate, DSP::kConfigMono, 10);
    host.SetInSetupState(false);
    std::vector<float> before = wide->GetDisplayResponseWithAmount();
    (void)wide->SetParamValueOnThread<bool>(DSP::UIThread, wide->GetParamIndex(EqualizerFIR::kEnable, 9), true);
    (void)wide->SetParamValueOnThread<float>(DSP::UIThread, wide->GetParamIndex(EqualizerFIR::kGain, 9), 6.0f);
    wide->ServiceCommandQueues();
    EXPECT_EQ(wide->GetDisplayResponseWithAmount(), before);
    // Here the index is below eight but past the element's own four bands, so the change must have
    // no effect.
    eq->PostBandChange(7, Fq::BandParams().SetEnabled(true).SetGain(6.0f));
    EXPECT_TRUE(eq->IsBandNeutral(0, 7));
}

TEST_F(EqualizerFIRTest, APollRedesignsTheDisplayUnlessEveryGlobalDesignValueIsInFlight)
{
    // The connection gets only a weak pointer, so the token has to live as long as redesigns are
    // to be counted.
    auto token = std::make_shared<int>(0);
    int redesigns = 0;
    eq->ResponseChangedSignal().Connect(std::weak_ptr<void>(token), [&] { ++redesigns; });
    const Fq::GlobalParams all = Fq::GlobalParams()
                                     .SetBoostFlattenGain(100.0f)
                                     .SetNarrowWidenQ(100.0f)
                                     .SetPhaseMode(1)
                                     .SetResolution(2)
                                     .SetBufferSize(3)
                                     .SetAmountConfig(0)
                                     .SetAmountPercent(100.0f);
    // Sets the marks without a command, as if one carrying these seven values were on its way. The
    // poll then leaves the redesign to that command.
    eq->MarkGlobalChangeInFlight(all);
    SetDSP<float>(Band(EqualizerFIR::kGain, 0), 3.0f);
    eq->SyncParamChanges();
    EXPECT_EQ(redesigns, 0);
    // The poll still copies the value to the UI side; only the redesign is held back.
    EXPECT_EQ(eq->GetBandParams(1, 0).gain.load(), 3.0f);
    eq->ClearGlobalChangeInFlight(all);
    // A fresh value gives the poll something new to pick up, now that the same set of marks has
    // been cleared.
    SetDSP<float>(Band(EqualizerFIR::kGain, 0), 4.0f);
    eq->SyncParamChanges();
    EXPECT_EQ(redesigns, 1);
    // A batch of changes ends with one global command that carries everything.
    const std::vector<float> before = eq->GetDisplayResponseWithAmount();
    {
        DSP::ParamChangeScope batch(eq.get());
        (void)eq->SetParamValueOnThread<bool>(DSP::UIThread, Band(EqualizerFIR::kEnable, 0), true);
        (void)eq->SetParamValueOnThread<float>(DSP::UIThread, Band(EqualizerFIR::kGain, 0), 6.0f);
    }
    // Comes after the scope has closed, since the command is posted when the batch ends.
    Deliver();
    EXPECT_NE(eq->GetDisplayResponseWithAmount(), before);
    EXPECT_EQ(eq->GetProcessingResponse(), eq->GetDisplayResponseWithAmount());
}

TEST_F(EqualizerFIRTest, ChangesReachTheAudioWhileTheDisplayDesignsAreOff)
{
    std::vector<float> warm(1024, 0.0f);
    ProcessMono(warm);
    SetUI<bool>(EqualizerFIR::kBypass, false);
    // Turns off the display designs and their signal only; the responses that commands carry to
    // the audio are still made.
    eq->SetDisplayResponsesEnabled(false);
    auto token = std::make_shared<int>(0);
    int redesigns = 0;
    eq->ResponseChangedSignal().Connect(std::weak_ptr<void>(token), [&] { ++redesigns; });
    const std::vector<float> before = eq->GetProcessingResponse();
    EnableBand(0, Fq::kBell, 1000.0f, 6.0f, 1.0f);
    EXPECT_NE(eq->GetProcessingResponse(), before);
    EXPECT_EQ(eq->GetProcessingResponse(), eq->GetDisplayResponseWithAmount());
    EXPECT_EQ(redesigns, 0);
    eq->SetDisplayResponsesEnabled(true);
    // The five band changes raised no signal; switching the designs back on makes up for them with
    // a single one.
    EXPECT_EQ(redesigns, 1);
}

TEST(EqualizerFIROptions, RangesBandCountAndDesignMultiplierComeFromTheOptions)
{
    EqTest::GestureHost host;
    host.SetMaxBlockSize(8192);
    Fq::Options options;
    options.bandCount = 2;
    options.gainRange = {-12.0f, 12.0f};
    options.designMultiplier = 2;
    EqualizerFIR eq(&host, 44100.0f, DSP::kConfigMono, nullptr, options);
    host.SetInSetupState(false);
    // Eleven global parameters plus six for each of two bands, 23 in total.
    EXPECT_EQ(eq.GetNumParams(), 11u + 6u * 2u);
    const std::uint32_t gain = eq.GetParamIndex(EqualizerFIR::kGain, 1);
    (void)eq.SetParamValueOnThread<float>(DSP::UIThread, gain, 20.0f);
    // The value is limited to the range from the options, so 20 is stored as 12.
    EXPECT_EQ(eq.GetParamValue<float>(DSP::UIThread, gain), 12.0f);
    (void)eq.SetParamValueOnThread<bool>(DSP::UIThread, eq.GetParamIndex(EqualizerFIR::kEnable, 1), true);
    (void)eq.SetParamValueOnThread<bool>(DSP::UIThread, EqualizerFIR::kBypass, false);
    std::vector<float> x = EqTest::Noise(5000, 9);
    {
        DSP::ProcessCallScope call(host, nullptr);
        float* ch[1] = {x.data()};
        eq.ProcessInPlace(static_cast<std::uint32_t>(x.size()), ch);
    }
    EXPECT_EQ(eq.GetLoadedResponseLength(), 4096u);
    // The design multiplier does not lengthen the loaded response: 4096 points still give a centre
    // of 2047, plus 1023 for partitions of 1024.
    EXPECT_EQ(eq.GetLatency(DSP::DSPThread), 2047u + 1023u);
    for (float v : x)
        ASSERT_TRUE(std::isfinite(v));
}

} // namespace

} // namespace EqualizerFIRTests
