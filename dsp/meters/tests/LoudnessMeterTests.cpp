/*
 * Compares the loudness meter with a reference worked out from libebur128, and checks when it
 * publishes. MeterRun feeds the same sines to both and derives the expected value as the recent
 * sample peak minus the loudness, in dB. The remaining tests cover the quarter-second hold at the
 * start, a stopped transport, silence and allocation. Results reach the collector when the command
 * queues are serviced.
 */
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/meters/LoudnessMeter.h"
#include "tools/testsupport/AllocationCounter.h"

#include "tools/testsupport/TestElementHost.h"
#include "ResultCollector.h"
#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace LoudnessMeterTests {

namespace {

constexpr float kRate = 48000.0f;
constexpr std::uint32_t kBlock = 512;
const DSP::ChannelConfig kStereoLayout = DSP::kConfigStereo;

struct TestSignal {
    const char* name;
    float frequency;
    float leftDb;
    float rightDb; // below -200: silent channel
};

// Converts dB to a linear factor, so -20 gives 0.1. Below -200 it returns exact zero, which makes
// the channel truly silent and not just very quiet.
float Gain(float db)
{
    return db < -200.0f ? 0.0f : std::pow(10.0f, db / 20.0f);
}

// Runs the meter (idle host: every block's result is delivered at the next service) beside
// libebur128 on the same stereo signal.
struct MeterRun {
    MeterRun(XqTest::TestElementHost& host, const TestSignal& s, double seconds)
        : meter(&host, kRate, kStereoLayout), collector(meter.GetResultDelegate())
    {
        // Both modes are requested because the momentary and the short-term loudness are read at
        // the end.
        ebur128_state* st =
            ebur128_init(2, static_cast<unsigned long>(kRate), EBUR128_MODE_M | EBUR128_MODE_S);
        const std::size_t total = static_cast<std::size_t>(seconds * kRate);
        std::vector<float> left(kBlock), right(kBlock), interleaved(2 * kBlock);
        std::vector<float> peaks;
        // The last block is always full, so the run is rounded up: 10 s are 480000 frames, or
        // 937.5 blocks, and 938 are processed.
        for (std::size_t start = 0; start < total; start += kBlock) {
            float blockPeak = 0.0f;
            for (std::uint32_t i = 0; i < kBlock; ++i) {
                // Time comes from the running frame number, which keeps the sine continuous across
                // blocks.
                const double t = static_cast<double>(start + i) / kRate;
                const float v = static_cast<float>(std::sin(2.0 * std::numbers::pi * s.frequency * t));
                left[i] = Gain(s.leftDb) * v;
                right[i] = Gain(s.rightDb) * v;
                interleaved[2 * i] = left[i];
                interleaved[2 * i + 1] = right[i];
                blockPeak = std::max({blockPeak, std::fabs(left[i]), std::fabs(right[i])});
            }
            peaks.push_back(blockPeak);
            float* channels[2] = {left.data(), right.data()};
            meter.ProcessInPlace(kBlock, channels);
            meter.ServiceCommandQueues();
            ebur128_add_frames_float(st, interleaved.data(), kBlock);
        }
        double m = 0.0, sh = 0.0;
        ebur128_loudness_momentary(st, &m);
        ebur128_loudness_shortterm(st, &sh);
        ebur128_destroy(&st);
        // Three seconds are 281 whole blocks of 512 frames. The minimum covers shorter runs, such
        // as the one-second run with its 94 blocks.
        const std::size_t window = std::min(static_cast<std::size_t>(3 * kRate) / kBlock, peaks.size());
        const float peak = *std::max_element(peaks.end() - static_cast<std::ptrdiff_t>(window), peaks.end());
        // The louder of the two loudness readings is subtracted from the peak. A 1 kHz sine at -20
        // dBFS in both channels reads about -20 LUFS, giving roughly 0; at -30 dBFS in the left
        // channel alone it reads about -33, giving roughly 3.
        expected = 20.0 * std::log10(peak) - std::max(m, sh);
    }

    PlumblineDSP::LoudnessMeter meter;
    MeterTest::ResultCollector collector;
    double expected = 0.0;
};

} // namespace

TEST(LoudnessMeter, SteadySinesAgreeWithLibebur128)
{
    const TestSignal signals[] = {
        {"1 kHz -20 dBFS", 1000.0f, -20.0f, -20.0f},
        {"1 kHz -30 dBFS left only", 1000.0f, -30.0f, -300.0f},
        {"100 Hz -18 dBFS", 100.0f, -18.0f, -18.0f},
        {"5 kHz -12/-24 dBFS", 5000.0f, -12.0f, -24.0f},
    };
    for (const TestSignal& s : signals) {
        XqTest::TestElementHost host;
        MeterRun run(host, s, 10.0);
        ASSERT_FALSE(run.collector.results.empty()) << s.name;
        const MeterTest::Published& last = run.collector.results.back();
        EXPECT_TRUE(last.valid) << s.name;
        // The last of ten seconds is compared, when the three-second window has long been filled
        // with steady signal.
        EXPECT_NEAR(last.value, run.expected, 0.2) << s.name;
    }
}

TEST(LoudnessMeter, NothingMovesBeforeAQuarterSecond)
{
    XqTest::TestElementHost host;
    MeterRun run(host, {"1 kHz", 1000.0f, -20.0f, -20.0f}, 1.0);
    const std::vector<MeterTest::Published>& r = run.collector.results;
    ASSERT_GT(r.size(), 30u);
    // 12000 frames at 48 kHz: the 24th block of 512 frames is the first to exceed them.
    for (std::size_t i = 0; i < 23; ++i) {
        EXPECT_EQ(r[i].value, 0.0f) << i;
        EXPECT_TRUE(r[i].valid) << i;
        EXPECT_EQ(r[i].frames, kBlock);
    }
    // The 23rd block ended at 11776 frames; this one ends at 12288, past the quarter second.
    EXPECT_NE(r[23].value, 0.0f);
}

TEST(LoudnessMeter, StoppedTransportPostsNothingAndFreezes)
{
    for (std::int32_t state : {1, 4}) {
        XqTest::TestElementHost host;
        PlumblineDSP::LoudnessMeter meter(&host, kRate, kStereoLayout);
        MeterTest::ResultCollector collector(meter.GetResultDelegate());
        std::vector<float> x(kBlock);
        for (std::uint32_t i = 0; i < kBlock; ++i) {
            x[i] = 0.1f * static_cast<float>(std::sin(0.13 * i));
        }
        float* channels[2] = {x.data(), x.data()};
        host.playbackState = state;
        // Forty blocks are 20480 frames, well over a quarter second. Had they been counted, the
        // first value after the restart would no longer be 0.
        for (int i = 0; i < 40; ++i) {
            meter.ProcessInPlace(kBlock, channels);
            meter.ServiceCommandQueues();
        }
        EXPECT_TRUE(collector.results.empty()) << state;
        host.playbackState = 2;
        meter.ProcessInPlace(kBlock, channels);
        meter.ServiceCommandQueues();
        ASSERT_EQ(collector.results.size(), 1u);
        // The signal count was frozen at 0: one published block does not reach a quarter second.
        EXPECT_EQ(collector.results[0].value, 0.0f);
        EXPECT_TRUE(collector.results[0].valid);
    }
}

TEST(LoudnessMeter, SilenceIsInvalidAndProcessingDoesNotAllocate)
{
    XqTest::TestElementHost host;
    PlumblineDSP::LoudnessMeter meter(&host, kRate, kStereoLayout);
    MeterTest::ResultCollector collector(meter.GetResultDelegate());
    std::vector<float> zeros(8192 * 2, 0.0f);
    // The two channels lie one after the other in a single buffer, each with room for the
    // 8192-frame block used below.
    float* channels[2] = {zeros.data(), zeros.data() + 8192};
    meter.ProcessInPlace(kBlock, channels);
    std::size_t allocations = 0;
    {
        XqTest::AllocationCounter counter;
        for (int i = 0; i < 20; ++i) {
            meter.ProcessInPlace(kBlock, channels);
        }
        meter.ProcessInPlace(8192, channels);
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    meter.ServiceCommandQueues();
    // Each call posts one result whatever its length: one before the counter, twenty inside it and
    // the 8192-frame block. They wait for this single service.
    ASSERT_EQ(collector.results.size(), 22u);
    for (const MeterTest::Published& p : collector.results) {
        // Silence is marked invalid, whereas the hold at the start also reads 0 but is valid, so
        // the flag is what tells the two apart.
        EXPECT_FALSE(p.valid);
        EXPECT_EQ(p.value, 0.0f);
    }
}

} // namespace LoudnessMeterTests
