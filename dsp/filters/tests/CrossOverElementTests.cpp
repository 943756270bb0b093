/*
 * Tests a crossover element from the outside: parameters are set as the UI thread would set them,
 * and the tests read back parameter values, core cutoffs, latency, response curves and band
 * outputs. Fixture pairs an element with a plugin host, while two tests build their own host
 * because they need another host type or constructor. The audio tests run block by block and add
 * up the band outputs, which must give back the input delayed by the reported latency. Parameter
 * index i, from 1 to 3, belongs to core cutoff i - 1.
 */
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/filters/CrossOver.h"
#include "dsp/host/PluginElementHost.h"
#include "dsp/host/StandaloneElementHost.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace CrossOverElementTests {

namespace {

using DSP::CrossOver::CrossOver;

struct Fixture {
    explicit Fixture(CrossOver::Options options = {}, float fs = 48000.0f)
        : element(&host, fs, DSP::kConfigStereo, std::move(options))
    {
        // The element has to exist first, since it states how much memory the host must set aside
        // before any block is processed.
        host.ReserveProcessingMemory(element.GetTotalMemoryRequirement());
    }
    // Sets a choice parameter from the UI side. Tests read DSP-side state right after this call
    // without processing a block, so they rely on the change having been carried out when it
    // returns.
    void SetEnum(std::uint32_t index, unsigned int v)
    {
        element.SetParamValueOnThread<unsigned int>(DSP::UIThread, index, v);
    }
    void SetFloat(std::uint32_t index, float v)
    {
        element.SetParamValueOnThread<float>(DSP::UIThread, index, v);
    }

    // Declared before the element, so the host is built first and destroyed last; the element
    // receives its address on construction.
    DSP::PluginElementHost host;
    CrossOver element;
};

TEST(CrossOverElement, LatencyFollowsTypeBlockSizeAndFlags)
{
    CrossOver::Options digital;
    digital.defaultType = 1;
    Fixture f(digital);
    EXPECT_EQ(f.element.GetLatency(DSP::UIThread), 1535u);
    EXPECT_EQ(f.element.GetLatency(DSP::DSPThread), 1535u);
    // Choice 6 adds 8703 - 1535 = 7168 frames and reaches the reported maximum, so whoever plans
    // for GetMaxLatency() also covers this setting.
    f.SetEnum(CrossOver::kBufferSize, 6);
    EXPECT_EQ(f.element.GetLatency(DSP::DSPThread), 8703u);
    EXPECT_EQ(f.element.GetMaxLatency(), 8703u);
    // A single band needs no split, so the delay disappears although type and buffer size stay as
    // they were.
    f.SetEnum(CrossOver::kBandCount, 1);
    EXPECT_EQ(f.element.GetLatency(DSP::DSPThread), 0u);

    CrossOver::Options noFir = digital;
    // Type 1 is still requested, but the flag makes the effective type 0, which adds no latency.
    noFir.flags = DSP::CrossOver::kNoFirFlag;
    Fixture g(noFir);
    EXPECT_EQ(g.element.GetEffectiveType(DSP::UIThread), 0);
    EXPECT_EQ(g.element.GetLatency(DSP::UIThread), 0u);

    CrossOver::Options hybrid;
    hybrid.defaultType = 2;
    Fixture h(hybrid);
    EXPECT_GE(h.element.GetLatency(DSP::UIThread), 384u);
    CrossOver::Options noHybrid = hybrid;
    noHybrid.flags = DSP::CrossOver::kNoHybridFlag;
    Fixture k(noHybrid);
    EXPECT_EQ(k.element.GetLatency(DSP::UIThread), 0u);
}

TEST(CrossOverElement, BandCountChangeSortsCutoffsInOneCommand)
{
    CrossOver::Options options;
    // Two bands use one cutoff, so parameters 2 and 3 can be filled out of order beforehand. Going
    // to four bands brings three cutoffs into use, and 8000, 500, 2000 must come out as 500, 2000,
    // 8000 in the parameters and in the core.
    options.defaultBandCount = 2;
    Fixture f(options);
    f.SetFloat(1, 8000.0f);
    f.SetFloat(2, 500.0f);
    f.SetFloat(3, 2000.0f);
    f.SetEnum(CrossOver::kBandCount, 4);
    EXPECT_EQ(f.element.GetParamValue<float>(DSP::UIThread, 1), 500.0f);
    EXPECT_EQ(f.element.GetParamValue<float>(DSP::UIThread, 2), 2000.0f);
    EXPECT_EQ(f.element.GetParamValue<float>(DSP::UIThread, 3), 8000.0f);
    const auto cutoffs = f.element.GetCore().GetCutoffs();
    ASSERT_EQ(cutoffs.size(), 3u);
    EXPECT_EQ(cutoffs[0], 500.0f);
    EXPECT_EQ(cutoffs[2], 8000.0f);
    EXPECT_EQ(f.element.GetParamsInFlight(CrossOver::kBandCount), 0);
}

// An element that goes with parameter commands still queued (a program closing while its capture
// has stopped) finishes them while it is whole: the sanitizer tree sees no call into a part of the
// element that is already gone.
TEST(CrossOverElement, GoesCleanlyWithCommandsStillQueued)
{
    DSP::StandaloneElementHost host;
    auto element = std::make_unique<CrossOver>(&host, 48000.0f, DSP::kConfigStereo, CrossOver::Options{});
    host.ReserveProcessingMemory(element->GetTotalMemoryRequirement());
    element->MarkReady();
    // Processing counts as active for a while after a scope: commands wait for the next block.
    host.BeginProcessing();
    host.EndProcessing();
    element->SetParamValueOnThread<float>(DSP::UIThread, CrossOver::kCutoff1, 300.0f);
    // The change waits in the queue here, whereas the band count test above expects none in flight
    // once its setter has returned.
    EXPECT_EQ(element->GetParamsInFlight(CrossOver::kCutoff1), 1);
    element.reset();
}

TEST(CrossOverElement, HybridBandOutputsSumToDelayedInput)
{
    CrossOver::Options options;
    options.defaultType = 2;
    options.defaultBandCount = 3;
    Fixture f(options);
    const std::uint32_t latency = f.element.GetLatency(DSP::DSPThread);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    const std::uint32_t n = 8000, block = 500;
    std::vector<float> input(n);
    for (auto& v : input) {
        v = d(rng);
    }
    std::vector<float> sum(n, 0.0f);
    std::vector<float> left(block), right(block);
    for (std::uint32_t pos = 0; pos < n; pos += block) {
        // Both channels are refilled for each block, because processing works in place on these
        // buffers.
        std::copy_n(input.begin() + pos, block, left.begin());
        std::copy_n(input.begin() + pos, block, right.begin());
        float* channels[2] = {left.data(), right.data()};
        f.element.ProcessInPlace(block, channels);
        for (std::uint32_t b = 0; b < 3; ++b) {
            for (std::uint32_t j = 0; j < block; ++j) {
                // Band outputs are indexed from the start of the current block, so they must be
                // added up before the next ProcessInPlace call.
                sum[pos + j] += f.element.GetBandOutput(b, 1)[j];
            }
        }
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        // The first `latency` frames must be silent; from there on, frame i carries input frame i
        // - latency.
        ASSERT_NEAR(sum[i], i >= latency ? input[i - latency] : 0.0f, 1e-5f) << i;
    }
}

// Band outputs of channel 0 summed over the first `bands` bands, for an impulse at frame 10.
std::vector<float> ImpulseSum(CrossOver& element, std::uint32_t bands, std::uint32_t n)
{
    // Whole blocks are written into sum, so n must be a multiple of 256; the caller's 4096 is 16
    // blocks.
    const std::uint32_t block = 256;
    std::vector<float> sum(n, 0.0f);
    std::vector<float> left(block), right(block);
    for (std::uint32_t pos = 0; pos < n; pos += block) {
        std::fill(left.begin(), left.end(), 0.0f);
        if (pos == 0) {
            left[10] = 1.0f;
        }
        std::copy(left.begin(), left.end(), right.begin());
        float* channels[2] = {left.data(), right.data()};
        element.ProcessInPlace(block, channels);
        for (std::uint32_t b = 0; b < bands; ++b) {
            for (std::uint32_t j = 0; j < block; ++j) {
                sum[pos + j] += element.GetBandOutput(b, 0)[j];
            }
        }
    }
    return sum;
}

TEST(CrossOverElement, DigitalCommandKernelsSumToDelayedImpulse)
{
    CrossOver::Options options;
    options.defaultType = 1;
    Fixture f(options);
    f.SetFloat(2, 3000.0f); // through a command
    const std::uint32_t latency = f.element.GetLatency(DSP::DSPThread);
    ASSERT_EQ(latency, 1535u);
    EXPECT_EQ(f.element.GetCore().GetCutoffs()[1], 3000.0f);
    // The impulse enters at frame 10 and must leave at 10 + 1535 = 1545. Whatever the separate
    // bands ring before and after that frame has to cancel in the sum.
    const auto sum = ImpulseSum(f.element, 4, 4096);
    for (std::uint32_t i = 0; i < sum.size(); ++i) {
        ASSERT_NEAR(sum[i], i == 10 + latency ? 1.0f : 0.0f, 1e-4f) << i;
    }
}

TEST(CrossOverElement, DirectModeAppliesWithoutCommands)
{
    CrossOver::Options options;
    options.directMode = true;
    options.defaultBandCount = 2;
    Fixture f(options);
    // The first argument is the request kind: kind 1 sets the display frequencies, and the next
    // test shows that kind 0 does not touch them.
    f.element.SetDisplayFrequencies(1, std::vector<float>{1000.0f});
    std::vector<float> before(1), after(1);
    f.element.CopyBandResponse(0, before.data());
    f.SetFloat(1, 4000.0f);
    f.element.CopyBandResponse(0, after.data());
    // With the default cutoff, 1000 Hz lies well above the low band and is more than 20 dB down.
    // Moving the cutoff to 4000 Hz puts the same frequency inside the band, so a stale curve would
    // fail the second check.
    EXPECT_LT(before[0], -20.0f);
    EXPECT_GT(after[0], -1.0f);
    EXPECT_EQ(f.element.GetCore().GetCutoffs()[0], 4000.0f);
}

TEST(CrossOverElement, CurvesOfBandsAboveTheEffectiveCountAreSilent)
{
    CrossOver::Options options;
    options.defaultBandCount = 2;
    Fixture f(options, 32000.0f); // 20000 Hz is above Nyquist
    f.element.SetDisplayFrequencies(1, std::vector<float>{20.0f, 500.0f, 5000.0f});
    // Nyquist is 16000 Hz at this rate, so a cutoff of 20000 Hz leaves the third band nothing to
    // carry. Three bands are requested, two take effect, and the curve of band 2 sits at -400 dB.
    f.SetFloat(2, 20000.0f);
    f.SetEnum(CrossOver::kBandCount, 3);
    std::vector<float> curve(3);
    f.element.CopyBandResponse(2, curve.data());
    for (float v : curve) {
        EXPECT_EQ(v, -400.0f);
    }
    f.element.CopyBandResponse(0, curve.data());
    EXPECT_NEAR(curve[0], 0.0f, 0.1f);
    EXPECT_EQ(f.element.GetEffectiveBandCount(), 2u);
    EXPECT_LT(curve[2], -40.0f);

    // Other request kinds leave the display frequencies alone.
    f.element.SetDisplayFrequencies(0, std::vector<float>{1.0f});
    std::vector<float> again(3);
    f.element.CopyBandResponse(0, again.data());
    EXPECT_EQ(again, curve);
}

TEST(CrossOverElement, ArgumentFormDefaultsReachBothSidesAndCopy)
{
    DSP::PluginElementHost host;
    CrossOver element(&host, 44100.0f, DSP::kConfigStereo, nullptr, 3, 2, {300.0f, 3000.0f, 12000.0f}, true,
                      4, 0);
    EXPECT_EQ(element.GetParamValue<float>(DSP::UIThread, 1), 300.0f);
    // Three bands need two cutoffs, so the core holds 300 and 3000 Hz and the third default, 12000
    // Hz, is not among its cutoffs.
    ASSERT_EQ(element.GetCore().GetCutoffs().size(), 2u);
    EXPECT_EQ(element.GetCore().GetCutoffs()[1], 3000.0f);
    EXPECT_EQ(element.GetCore().GetType(), 2);

    CrossOver copy(&host, 44100.0f, DSP::kConfigStereo, CrossOver::Options{});
    element.CopyParamsTo(copy, DSP::UIThread);
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(copy.GetParamValue<float>(DSP::UIThread, i),
                  element.GetParamValue<float>(DSP::UIThread, i));
    }
    EXPECT_EQ(copy.GetParamValue<unsigned int>(DSP::UIThread, CrossOver::kType), 2u);
    EXPECT_EQ(copy.GetParamValue<unsigned int>(DSP::UIThread, CrossOver::kBandCount), 3u);
}

TEST(CrossOverElement, ConstrainAndResetCutoffs)
{
    const std::vector<float> cutoffs{1000.0f, 1100.0f, 1200.0f};
    // With a spacing of one octave the neighbours contradict each other: 1000 Hz asks for at least
    // 2000 Hz, 1200 Hz for at most 600 Hz. The upper neighbour's limit wins, giving 1200 / 2 =
    // 600.
    EXPECT_NEAR(CrossOver::ConstrainCutoff(cutoffs, 1, 1100.0f, 1.0f), 600.0f, 1e-2f);
    // The lowest cutoff has no neighbour below it, so the 5 Hz proposal stops at the 20 Hz floor.
    EXPECT_EQ(CrossOver::ConstrainCutoff(cutoffs, 0, 5.0f, 0.1f), 20.0f);
    // A non-finite proposal keeps the current value.
    EXPECT_EQ(CrossOver::ConstrainCutoff(cutoffs, 0, NAN, 0.05f), 1000.0f);
    const auto reset = CrossOver::FindCutoffsToReset(std::vector<float>{100.0f, 110.0f, 10000.0f}, 0, 1.0f);
    // 0 returns to 120 Hz, which is within an octave of 110 Hz.
    EXPECT_EQ(reset, (std::vector<std::uint32_t>{0, 1}));
    // Cutoffs 0 and 1 are only about 0.12 octave apart, and both are expected beside the requested
    // index 2. The result lists indices in ascending order.
    const auto chain = CrossOver::FindCutoffsToReset(std::vector<float>{120.0f, 130.0f, 10000.0f}, 2, 1.0f);
    EXPECT_EQ(chain, (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(CrossOverElement, ProcessingDoesNotAllocate)
{
    for (unsigned type : {0u, 1u, 2u}) {
        CrossOver::Options options;
        options.defaultType = static_cast<std::int32_t>(type);
        Fixture f(options);
        std::vector<float> left(1024, 0.1f), right(1024, 0.2f);
        float* channels[2] = {left.data(), right.data()};
        // One block of the largest size runs before counting starts, so allocations made on first
        // use are not counted. The counted calls then alternate between 100 and 1024 frames.
        f.element.ProcessInPlace(1024, channels);
        XqTest::AllocationCounter counter;
        for (int i = 0; i < 6; ++i) {
            f.element.ProcessInPlace(i % 2 ? 1024 : 100, channels);
        }
        EXPECT_EQ(counter.Count(), 0u) << type;
    }
}

} // namespace

} // namespace CrossOverElementTests
