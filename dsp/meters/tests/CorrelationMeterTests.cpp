/*
 * Feeds the correlation meter synthetic blocks through a test host and checks the results that
 * reach a subscribed collector. MeterRun joins host, meter and collector: it processes a block and
 * then services the command queues, so the result is delivered before the test looks at it.
 * Expected values come from signal pairs with a known correlation, from a NumPy model run as a
 * separate process, and from the meter's own earlier value where it has to hold through silence, a
 * stopped transport or a reset.
 */
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/meters/CorrelationMeter.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/Python.h"

#include "tools/testsupport/TestElementHost.h"
#include "ResultCollector.h"
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <vector>

namespace CorrelationMeterTests {

namespace {

constexpr float kRate = 48000.0f;
// 480 frames are 10 ms at this rate, so one second of input gives 100 results.
constexpr std::uint32_t kBlock = 480;

// Makes the protected block method callable, so a test can pass an empty block straight to the
// meter.
struct ExposedMeter : PlumblineDSP::CorrelationMeter {
    using PlumblineDSP::CorrelationMeter::CorrelationMeter;
    void Process(std::uint32_t frames, float** channels) { ProcessInPlaceInternal(frames, channels); }
};

// Runs blocks through a subscribed meter on an idle host, so every block's result arrives.
struct MeterRun {
    explicit MeterRun(DSP::ChannelConfig config = DSP::kConfigStereo)
        : meter(&host, kRate, config), collector(meter.GetResultDelegate())
    {
        // Commands pending from the setup are handled before the first block, so that no early
        // result is missed.
        meter.ServiceCommandQueues();
    }
    // The const_cast is needed because the meter takes mutable pointers. Tests feed the same
    // vectors more than once, so this relies on the meter leaving the samples unchanged.
    void Block(const std::vector<std::vector<float>>& channels, std::size_t start, std::uint32_t frames)
    {
        std::vector<float*> table;
        for (const auto& c : channels) {
            table.push_back(const_cast<float*>(c.data()) + start);
        }
        meter.ProcessInPlace(frames, table.data());
        meter.ServiceCommandQueues();
    }
    // The first channel sets the length, so the others must be at least as long. A remainder
    // shorter than kBlock is not processed.
    void All(const std::vector<std::vector<float>>& channels)
    {
        for (std::size_t s = 0; s + kBlock <= channels[0].size(); s += kBlock) {
            Block(channels, s, kBlock);
        }
    }

    // The order matters: the meter takes the host's address and the collector the meter's
    // delegate, so each is built after, and destroyed before, what it refers to.
    XqTest::TestElementHost host;
    ExposedMeter meter;
    MeterTest::ResultCollector collector;
};

std::vector<float> Sine(float f, float amp, std::size_t n)
{
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The phase is computed in double, because a float would lose accuracy at high sample
        // indices.
        x[i] =
            amp * static_cast<float>(std::sin(2.0 * std::numbers::pi * f * static_cast<double>(i) / kRate));
    }
    return x;
}

} // namespace

TEST(CorrelationMeter, KnownPairs)
{
    const std::size_t n = 48000;
    const std::vector<float> s = Sine(440.0f, 0.5f, n);
    std::vector<float> inverted(s), silent(n, 0.0f);
    for (float& v : inverted) {
        v = -v;
    }
    struct Case {
        const char* name;
        std::vector<std::vector<float>> channels;
        DSP::ChannelConfig config;
        float expected;
    };
    // A silent right channel is expected to read 0 and still be valid. The mono case reads 1 from
    // its single channel, and the inverted third channel must not pull the result away from 1.
    const Case cases[] = {
        {"identical", {s, s}, DSP::kConfigStereo, 1.0f},
        {"inverted", {s, inverted}, DSP::kConfigStereo, -1.0f},
        {"right silent", {s, silent}, DSP::kConfigStereo, 0.0f},
        {"mono", {s}, DSP::kConfigMono, 1.0f},
        {"third channel ignored", {s, s, inverted}, DSP::kConfigLRC, 1.0f},
    };
    for (const Case& c : cases) {
        MeterRun run(c.config);
        run.All(c.channels);
        ASSERT_EQ(run.collector.results.size(), n / kBlock) << c.name;
        const MeterTest::Published& last = run.collector.results.back();
        EXPECT_NEAR(last.value, c.expected, 1e-4f) << c.name;
        EXPECT_TRUE(last.valid) << c.name;
        EXPECT_EQ(last.frames, kBlock) << c.name;
    }
}

// Mixtures of two independent noises against a double-precision model of the one-pole means.
TEST(CorrelationMeter, MixturesMatchOnePoleModel)
{
    // Half a second is one time constant of the model, so the comparison covers the rise of the
    // sums and not just their settled state.
    const std::size_t n = 24000;
    std::mt19937 rng(7);
    std::normal_distribution<float> g(0.0f, 0.2f);
    std::vector<float> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = g(rng);
        y[i] = g(rng);
    }
    // The first two weights mix x and y into the left channel, the last two into the right. In the
    // first row left is x and right is 0.7x + 0.7y, which tends to a correlation of about 0.71.
    const float mixes[][4] = {{1.0f, 0.0f, 0.7f, 0.7f}, {1.0f, 0.3f, -0.5f, 1.0f}, {0.2f, 1.0f, 1.0f, 0.1f}};
    for (const auto& m : mixes) {
        std::vector<float> l(n), r(n);
        std::ostringstream in;
        // Nine significant digits are enough to give back every float exactly, so the model reads
        // the same samples as the meter.
        in.precision(9);
        for (std::size_t i = 0; i < n; ++i) {
            l[i] = m[0] * x[i] + m[1] * y[i];
            r[i] = m[2] * x[i] + m[3] * y[i];
            in << l[i] << ' ' << r[i] << '\n';
        }
        MeterRun run;
        run.All({l, r});
        // The model notes its ratio after every 480th frame, the moment at which the meter posts,
        // so the two lists can be compared index by index.
        const XqTest::PythonResult py =
            XqTest::RunPython(R"(
import sys, numpy as np
d = np.loadtxt(sys.stdin).reshape(-1, 2)
fs, block = float(sys.argv[1]), int(sys.argv[2])
k = 1.0 - np.exp(-1.0 / (0.5 * fs))
ll = rr = lr = 0.0
out = []
for i, (a, b) in enumerate(d):
    ll += k * (a * a - ll); rr += k * (b * b - rr); lr += k * (a * b - lr)
    if (i + 1) % block == 0:
        out.append(lr / np.sqrt(ll * rr))
print(' '.join('%.9g' % v for v in out))
)",
                              {std::to_string(kRate), std::to_string(kBlock)}, in.str());
        ASSERT_EQ(py.exitCode, 0) << py.err;
        std::istringstream out(py.out);
        std::vector<double> expected;
        for (double v = 0; out >> v;) {
            expected.push_back(v);
        }
        ASSERT_EQ(expected.size(), run.collector.results.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(run.collector.results[i].value, expected[i], 2e-3) << i;
        }
    }
}

TEST(CorrelationMeter, GateClosesAfterSignalStopsAndHoldsValue)
{
    const std::size_t loud = 48000, quiet = 48000;
    std::vector<float> l = Sine(1000.0f, 1.0f, loud), r(loud);
    // Halving the level leaves the correlation at 1, because the gain cancels in the
    // normalisation.
    for (std::size_t i = 0; i < loud; ++i) {
        r[i] = 0.5f * l[i];
    }
    l.resize(loud + quiet, 0.0f);
    r.resize(loud + quiet, 0.0f);
    MeterRun run;
    run.All({l, r});
    const auto& res = run.collector.results;
    const std::size_t loudBlocks = loud / kBlock;
    ASSERT_EQ(res.size(), (loud + quiet) / kBlock);
    const float held = res[loudBlocks - 1].value;
    EXPECT_NEAR(held, 1.0f, 1e-4f);
    // If the gate never closes this stays at 200, closedAfter becomes 1.01 s and the upper bound
    // fails.
    std::size_t closed = res.size();
    for (std::size_t i = loudBlocks; i < res.size(); ++i) {
        if (!res[i].valid) {
            closed = i;
            break;
        }
        EXPECT_NEAR(res[i].value, held, 1e-4f) << i;
    }
    // The one added counts the block that reported the closing: with closed at 155 and 100 loud
    // blocks the time is 56 blocks, or 0.56 s.
    const double closedAfter = static_cast<double>((closed - loudBlocks + 1) * kBlock) / kRate;
    EXPECT_GT(closedAfter, 0.5);
    EXPECT_LT(closedAfter, 0.7);
    for (std::size_t i = closed; i < res.size(); ++i) {
        EXPECT_FALSE(res[i].valid) << i;
        EXPECT_EQ(res[i].value, res[closed - 1].value) << i;
    }
}

TEST(CorrelationMeter, StoppedTransportPostsNothingButKeepsMeasuring)
{
    const std::size_t n = 24000;
    const std::vector<float> s = Sine(300.0f, 0.5f, n);
    std::vector<float> inv(s);
    for (float& v : inv) {
        v = -v;
    }
    // In both of these states nothing may be posted, while state 2, set further down, lets results
    // through again.
    for (std::int32_t state : {1, 4}) {
        MeterRun run;
        run.All({s, s});
        const std::size_t before = run.collector.results.size();
        run.host.playbackState = state;
        run.All({s, inv});
        EXPECT_EQ(run.collector.results.size(), before) << state;
        // The stored value is still that of the last posted block, even though the sums have moved
        // on.
        EXPECT_NEAR(run.meter.GetStoredCorrelation(), 1.0f, 1e-4f) << state;
        // One time constant of identical channels followed by one of inverted channels takes the
        // ratio to about -0.46, and the block after resuming to about -0.47. Had the sums paused,
        // that single inverted block would have left it near 0.94.
        run.host.playbackState = 2;
        run.Block({s, inv}, 0, kBlock);
        // The sums followed the inverted passage all along.
        EXPECT_LT(run.collector.results.back().value, -0.3f) << state;
    }
}

TEST(CorrelationMeter, ResetAndEmptyBlocks)
{
    const std::vector<float> s = Sine(500.0f, 0.5f, 24000), silent(24000, 0.0f);
    MeterRun run;
    run.All({s, s});
    // The framework skips empty blocks; the element's own block call posts one all the same.
    run.meter.Process(0, nullptr);
    // The direct call bypasses MeterRun::Block, so the queues have to be serviced here for the
    // result to arrive.
    run.meter.ServiceCommandQueues();
    ASSERT_FALSE(run.collector.results.empty());
    EXPECT_EQ(run.collector.results.back().frames, 0u);
    EXPECT_TRUE(run.collector.results.back().valid);
    const float held = run.collector.results.back().value;

    run.meter.Reset();
    // After the reset a silent block has no signal to measure: the result must be invalid but
    // still carry the earlier value, not 0.
    run.Block({silent, silent}, 0, kBlock);
    EXPECT_EQ(run.collector.results.back().value, held);
    EXPECT_FALSE(run.collector.results.back().valid);
}

TEST(CorrelationMeter, NoSubscriberNoResultAndNoAllocation)
{
    XqTest::TestElementHost host;
    PlumblineDSP::CorrelationMeter meter(&host, kRate, DSP::kConfigStereo);
    EXPECT_EQ(meter.GetName(), XqCore::Private::String("Phase Meter"));
    EXPECT_EQ(meter.GetNumParams(), 0u);
    // Comparing addresses shows that the map leads to the meter's own delegate and not to another
    // object.
    EXPECT_EQ(meter.GetMeterResultProviders().at("Correlation"), &meter.GetResultDelegate());
    std::vector<float> l = Sine(200.0f, 0.5f, kBlock), r(l);
    float* ch[2] = {l.data(), r.data()};
    {
        // The inner scope ends this count before MeterRun below makes its own allocations.
        XqTest::AllocationCounter counter;
        for (int i = 0; i < 20; ++i) {
            meter.ProcessInPlace(kBlock, ch);
        }
        EXPECT_EQ(counter.Count(), 0u);
    }
    MeterRun run;
    run.All({l, r});
    // Counting starts once earlier results are delivered. The block goes directly to the meter
    // with a fixed array, because MeterRun::Block would allocate its pointer table and let the
    // collector store a result.
    XqTest::AllocationCounter counter;
    float* ch2[2] = {l.data(), r.data()};
    run.meter.ProcessInPlace(kBlock, ch2);
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace CorrelationMeterTests
