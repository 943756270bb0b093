/*
 * Feeds synthetic waves through the crest factor meter and checks the values it hands to a
 * callback. The fixture owns the host, the meter and the channel buffers, and the callback appends
 * to a vector while audio is being processed. The tests cover calibration, independence from the
 * host block size, the level gate, the median start-up, parameter changes, bypass, allocation and
 * the transport gate. Parameters are set before the signal that should be measured with them.
 */
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/meters/CrestFactorMeter.h"
#include "tools/testsupport/AllocationCounter.h"

#include "tools/testsupport/TestElementHost.h"
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace CrestFactorMeterTests {

using DSP::Meter::CrestFactorMeter;

namespace {

enum class Wave { Sine, Square, Triangle };

// Stereo test signal, both channels alike.
std::vector<float> Make(Wave wave, float frequency, float fs, std::size_t n, float amplitude = 1.0f)
{
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The phase is kept as a fraction of a cycle in [0, 1) for positive frequencies, which is
        // what the square and triangle branches below rely on.
        const double phase = std::fmod(frequency * static_cast<double>(i) / fs, 1.0);
        double x = std::sin(2.0 * std::numbers::pi * phase);
        if (wave == Wave::Square) {
            x = phase < 0.5 ? 1.0 : -1.0;
        } else if (wave == Wave::Triangle) {
            // Rises from -1 at phase 0 to 1 at phase 0.5 and falls back again; phases 0.25 and
            // 0.75 both give 0.
            x = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
        }
        v[i] = static_cast<float>(amplitude * x);
    }
    return v;
}

// The meter's callback captures this, so a fixture must stay where it was built. The meter is
// declared last and is therefore destroyed first, while the host and the vector it refers to still
// exist.
struct Fixture {
    explicit Fixture(float fs = 48000.0f, std::uint32_t maxBlock = 8192)
    {
        // The limit is set before the meter is constructed, so that the constructor already sees
        // the block size the test wants.
        host.maxBlockSize = maxBlock;
        meter = std::make_unique<CrestFactorMeter>(&host, fs, DSP::kConfigStereo, "Crest Factor Meter",
                                                   [this](float v) { values.push_back(v); });
        // The reservation keeps push_back in the callback from allocating, which would otherwise
        // be counted in the allocation test.
        values.reserve(10000);
    }
    void Set(const char* name, DSP::ParamValue value)
    {
        EXPECT_TRUE(meter->SetParamValueByID(DSP::UIThread, name, value)) << name;
    }
    // Feeds the signal to both channels in host blocks of the given size (the last one shorter).
    void Feed(const std::vector<float>& x, std::uint32_t block)
    {
        for (std::size_t i = 0; i < x.size(); i += block) {
            const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(block, x.size() - i));
            // The meter works in place, so it gets copies and x stays intact for the comparison
            // below. The buffers hold 8192 frames, which is the upper limit for block.
            std::copy(x.begin() + i, x.begin() + i + n, left.begin());
            std::copy(x.begin() + i, x.begin() + i + n, right.begin());
            float* ch[2] = {left.data(), right.data()};
            meter->ProcessInPlace(n, ch);
            EXPECT_TRUE(std::equal(left.begin(), left.begin() + n, x.begin() + i)) << "audio changed";
        }
    }

    XqTest::TestElementHost host{1 << 22};
    std::vector<float> left = std::vector<float>(8192), right = std::vector<float>(8192);
    std::vector<float> values;
    std::unique_ptr<CrestFactorMeter> meter;
};

} // namespace

TEST(CrestFactorMeter, SineSquareAndTriangleWithoutCrossover)
{
    struct Case {
        Wave wave;
        float expectedDb;
    };
    // The scale is calibrated so that a sine reads 0 dB, which takes 3.0103 dB off the plain peak
    // to RMS ratio. A square has a ratio of 0 dB and reads -3.0103; a triangle has an RMS of
    // 1/sqrt(3), so 4.7712 - 3.0103 = 1.7609.
    const Case cases[] = {{Wave::Sine, 0.0f}, {Wave::Square, -3.0103f}, {Wave::Triangle, 1.7609f}};
    for (const Case& c : cases) {
        Fixture f;
        f.Set("Use Crossover", false);
        f.Set("Show Median Crest Factor", false);
        f.Feed(Make(c.wave, 1000.0f, 48000.0f, 48000 * 5), 512);
        // The last value is the one judged, after five seconds of steady signal, so the start-up
        // of peak and level does not matter.
        ASSERT_FALSE(f.values.empty());
        EXPECT_NEAR(f.values.back(), c.expectedDb, 0.05f) << static_cast<int>(c.wave);
    }
}

TEST(CrestFactorMeter, OneValuePerAnalysisBlockWhateverTheHostBlock)
{
    struct Case {
        float fs;
        std::uint32_t length;
    };
    // The lengths all last about 33.3 ms, for example 1598 / 48000 s.
    for (const Case& c : {Case{44100.0f, 1469}, Case{48000.0f, 1598}, Case{88200.0f, 2937},
                          Case{96000.0f, 3197}, Case{192000.0f, 6394}}) {
        for (std::uint32_t block : {64u, 1000u, 1598u, 8192u}) {
            Fixture f(c.fs);
            EXPECT_EQ(f.meter->GetBlockLength(), c.length);
            f.Set("Use Crossover", false);
            // Three full analysis blocks plus 7 frames, so the remainder must not produce a fourth
            // value. At 48 kHz that is 4801 frames; host blocks of 8192 deliver them in one call,
            // which then has to yield three values.
            const std::size_t n = 3 * c.length + 7;
            f.Feed(Make(Wave::Sine, 997.0f, c.fs, n), block);
            EXPECT_EQ(f.values.size(), n / c.length) << c.fs << " block " << block;
        }
    }
}

// The crossover, peak and level run on each host block as it comes; a value is what the whole
// analysis block gives, so the host's block size changes no value beyond rounding.
TEST(CrestFactorMeter, ValuesWithTheCrossoverDoNotDependOnTheHostBlock)
{
    // Twelve analysis blocks and 100 spare frames, hence the twelve values expected below.
    std::vector<float> x(1598 * 12 + 100);
    std::uint32_t seed = 7;
    for (std::size_t i = 0; i < x.size(); ++i) {
        // A fixed seed and unsigned arithmetic that wraps modulo 2^32 give the same noise on each
        // run. The upper 24 bits are then scaled to the range from -0.5 up to, but not including,
        // 0.5.
        seed = seed * 1664525u + 1013904223u;
        const float noise = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        x[i] = 0.4f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 60.0 * static_cast<double>(i) / 48000.0)) +
               0.3f * noise;
    }
    std::vector<float> reference;
    // The size 1598 comes first because its run becomes the reference; there each host block is
    // exactly one analysis block. The sizes after it split or span analysis blocks.
    for (std::uint32_t block : {1598u, 1u, 64u, 512u, 1000u, 8192u}) {
        Fixture f;
        f.Set("Show Median Crest Factor", false);
        f.Feed(x, block);
        ASSERT_EQ(f.values.size(), 12u) << block;
        if (reference.empty()) {
            reference = f.values;
            continue;
        }
        for (std::size_t i = 0; i < reference.size(); ++i) {
            // The level smoother's rounding follows how the frames fall into its steps.
            EXPECT_NEAR(f.values[i], reference[i], 1e-4f) << "block " << block << " value " << i;
        }
    }
}

TEST(CrestFactorMeter, GateCrossoverAndMedianRestart)
{
    // Below -80 dB (sine-calibrated) nothing is produced; just above it is.
    for (float amplitude : {0.5e-4f, 2e-4f}) {
        Fixture f;
        f.Set("Use Crossover", false);
        f.Feed(Make(Wave::Sine, 1000.0f, 48000.0f, 48000 * 2, amplitude), 512);
        // An amplitude of 0.5e-4 is about -86 dB and must give no value; 2e-4 is about -74 dB and
        // must give some.
        EXPECT_EQ(f.values.empty(), amplitude < 1e-4f) << amplitude;
    }
    // With the crossover at 150 Hz a steady 10 kHz tone has no low band once the crossover's start
    // has left the level smoother; a 50 Hz tone is measured.
    {
        Fixture f;
        f.Set("Show Median Crest Factor", false);
        const std::vector<float> high = Make(Wave::Sine, 10000.0f, 48000.0f, 48000 * 3);
        // The first pass lets the crossover's onset die away and its values are discarded. Three
        // seconds of 10 kHz hold whole cycles, so the second pass continues the tone without a
        // jump.
        f.Feed(high, 512);
        f.values.clear();
        f.Feed(high, 512);
        EXPECT_TRUE(f.values.empty());
        f.Feed(Make(Wave::Sine, 50.0f, 48000.0f, 48000 * 4), 512);
        ASSERT_FALSE(f.values.empty());
        EXPECT_NEAR(f.values.back(), 0.0f, 0.3f);
    }
    // After a restart with window N the median reads the start value 0 until N - r values are in.
    for (float window : {100.0f, 150.0f}) {
        Fixture f;
        f.Set("Use Crossover", false);
        f.Set("Number of Values for Median Calculation", window);
        f.Feed(Make(Wave::Triangle, 1000.0f, 48000.0f, 1598 * 80), 1598);
        // For N = 100, 49 measured values among 51 zeros still give a median of 0, and the 50th
        // tips it. For N = 150 the 75th does. The triangle reads about 1.76, hence the limit of 1
        // below.
        const std::size_t first = window == 100.0f ? 50 : 75;
        ASSERT_GE(f.values.size(), first);
        EXPECT_EQ(f.values[first - 2], 0.0f);
        EXPECT_GT(f.values[first - 1], 1.0f);
    }
}

TEST(CrestFactorMeter, ParametersBypassAndResult)
{
    Fixture f;
    ASSERT_EQ(f.meter->GetNumParams(), 6u);
    // Floats just below 1 are about 6e-8 apart, so this tolerance accepts just the one float
    // nearest to the written number.
    EXPECT_NEAR(f.meter->GetPeakDecay(), 0.99998407f, 1e-8f);
    // The crossover's first cutoff follows "Crossover Frequency".
    EXPECT_FLOAT_EQ(f.meter->GetCrossOver().GetParamValue<float>(DSP::DSPThread, 1), 150.0f);
    f.Set("Crossover Frequency", 80.0f);
    // One block is processed so that the value set from the UI thread reaches the crossover. Its
    // 512 frames fall short of the 1598 needed for a value, which leaves the vector empty for the
    // bypass check.
    f.Feed(Make(Wave::Sine, 50.0f, 48000.0f, 512), 512);
    EXPECT_FLOAT_EQ(f.meter->GetCrossOver().GetParamValue<float>(DSP::DSPThread, 1), 80.0f);

    f.Set("Use Crossover", false);
    f.Set("Bypass", true);
    f.Feed(Make(Wave::Sine, 1000.0f, 48000.0f, 48000), 512);
    EXPECT_TRUE(f.values.empty());
    f.Set("Bypass", false);
    f.Feed(Make(Wave::Sine, 1000.0f, 48000.0f, 1598 * 3), 512);
    EXPECT_EQ(f.values.size(), 3u);
}

TEST(CrestFactorMeter, PublishesWithoutAllocatingAndHonoursTheTransportGate)
{
    Fixture f(48000.0f, 512);
    f.Set("Use Crossover", false);
    auto& delegate = f.meter->GetResultDelegate();
    std::vector<DSP::Meter::SingleValueResult> received;
    received.reserve(100);
    Trackable tracker;
    delegate.resultsSignal.Connect(
        tracker, [&](boost::any*, const std::vector<DSP::Meter::SingleValueResult*>& batch) {
            for (auto* r : batch) {
                // The record is copied because the batch carries pointers to the delegate's own
                // records.
                received.push_back(*r);
            }
        });
    delegate.AddSubscriber();
    const std::vector<float> x = Make(Wave::Sine, 1000.0f, 48000.0f, 1598 * 6);
    // One block is run and the queues are serviced after subscribing, so that first-time work
    // happens before the counting starts.
    f.Feed(std::vector<float>(x.begin(), x.begin() + 512), 512);
    f.meter->ServiceCommandQueues();
    {
        XqTest::AllocationCounter counter;
        f.Feed(x, 512);
        EXPECT_EQ(counter.Count(), 0u);
    }
    f.meter->ServiceCommandQueues();
    f.Feed(std::vector<float>(512, 0.0f), 512);
    f.meter->ServiceCommandQueues();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().uSampleFrames, 1598u);
    // The crossover's copy of one host block is part of the reservation; the meter itself filters
    // no copy.
    EXPECT_GE(f.meter->GetTotalMemoryRequirement(), 4u * 2 * 512);
    EXPECT_EQ(f.host.heapFallbacks, 0);

    // With the gate on, playback state 1 holds back the callback's values too, while state 2 lets
    // them through again. Feed still checks in both states that the audio passes unchanged.
    f.meter->hostStateGate = true;
    f.host.playbackState = 1;
    const std::size_t before = f.values.size();
    f.Feed(x, 512);
    EXPECT_EQ(f.values.size(), before);
    f.host.playbackState = 2;
    f.Feed(x, 512);
    EXPECT_GT(f.values.size(), before);
    delegate.RemoveSubscriber();
}

} // namespace CrestFactorMeterTests
