/*
 * Tests resampling in two forms: PolyphaseResampler with its whole-buffer helpers, which treats
 * the input as circular, and StreamingPolyphaseResampler, which takes a signal block by block. The
 * first needs a successful Setup() before Process(), whose last argument is the step in input
 * frames per output frame, the source rate divided by the target rate. Stream() cuts a signal into
 * a repeating pattern of block sizes and joins the output, so different partitions can be
 * compared. Most expected values come from sines evaluated at the shifted or scaled time.
 */
#include "dsp/filters/PolyphaseResampler.h"
#include "dsp/filters/StreamingPolyphaseResampler.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace PolyphaseResamplerTests {

namespace {

using namespace DSP;

std::vector<float> Sine(std::size_t n, double w, double phase = 0.0)
{
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<float>(0.5 * std::sin(w * static_cast<double>(i) + phase));
    }
    return x;
}

// The start 2.6 rounds to frame 3, then the read runs 3, 4, 5, 6 and wraps to 0 and 1. The step of
// 1.0 passed to Process() selects the plain copy even though Setup() was given two different
// rates, and the exact comparison shows that no filtering took place.
TEST(PolyphaseResampler, UnitStepCopiesFromTheRoundedStartAndWraps)
{
    PolyphaseResampler r;
    ASSERT_TRUE(r.Setup(16.0f, 44100.0f, 48000.0f));
    std::vector<float> x = {0, 1, 2, 3, 4, 5, 6};
    std::vector<float> y(6);
    const float* in = x.data();
    float* out = y.data();
    r.Process(&in, 1, 7, 2.6, &out, 6, 1.0);
    EXPECT_EQ(y, (std::vector<float>{3, 4, 5, 6, 0, 1}));
}

TEST(PolyphaseResampler, SetupRefusesUnusableArgumentsAndKeepsItsTable)
{
    PolyphaseResampler r;
    ASSERT_TRUE(r.Setup(16.0f, 44100.0f, 44100.0f));
    // 256 * 16 * 2 = 8192 taps, made odd.
    std::size_t taps = 0;
    for (std::uint32_t h = 0; h < 256; ++h) {
        taps += r.GetTable().phaseList[h].taps.size();
    }
    // 8193 is 256 * 32 + 1, so the 256 phases cannot all have the same number of taps.
    EXPECT_EQ(taps, 8193u);
    // Kept from the good Setup(), to show that the refused calls below leave the earlier table in
    // place.
    const std::int32_t left = r.GetLeftExtent();
    EXPECT_FALSE(r.Setup(16.0f, 0.0f, 44100.0f));
    EXPECT_FALSE(r.Setup(-1.0f, 44100.0f, 44100.0f));
    EXPECT_FALSE(r.Setup(16.0f, 44100.0f, std::nanf("")));
    // A file claiming 4 GHz would ask for a gigantic prototype.
    EXPECT_FALSE(r.Setup(16.0f, 4.0e9f, 1.0f));
    EXPECT_EQ(r.GetLeftExtent(), left);
    EXPECT_TRUE(r.HasTable());
}

TEST(PolyphaseResampler, ReadsBeforeTheStartWrapToTheEnd)
{
    // A rotated input read from the rotation point gives what the original gives from 0, where the
    // first windows reach before frame 0: the circular reads see the same neighbours.
    const std::size_t n = 4000;
    const std::vector<float> x = Sine(n, 0.05);
    std::vector<float> rotated(n);
    const std::size_t shift = 1500;
    for (std::size_t i = 0; i < n; ++i) {
        // Frame 0 of x lands at 1500 and its circular predecessor, frame 3999, at 1499. The sine
        // does not complete a whole number of cycles in 4000 frames, so the seam is a jump that
        // both reads have to meet at the same place.
        rotated[(i + shift) % n] = x[i];
    }
    PolyphaseResampler r;
    ASSERT_TRUE(r.Setup(16.0f, 48000.0f, 44100.0f));
    std::vector<float> a(200), b(200);
    const float* in = x.data();
    const float* inRotated = rotated.data();
    float* oa = a.data();
    float* ob = b.data();
    r.Process(&in, 1, n, 0.0, &oa, 200, 48000.0 / 44100.0);
    r.Process(&inRotated, 1, n, static_cast<double>(shift), &ob, 200, 48000.0 / 44100.0);
    for (std::size_t i = 0; i < 200; ++i) {
        ASSERT_NEAR(a[i], b[i], 1e-6) << i;
    }
    // x[0] is 0, so a nonzero first output can only come from neighbouring frames inside the
    // filter window.
    EXPECT_GT(std::fabs(a[0]), 0.0f);
}

TEST(PolyphaseResampler, WholeBufferConversions)
{
    const std::vector<float> x = Sine(1000, 0.1);
    std::vector<float> y;
    // Equal rates return the input sample for sample.
    ASSERT_TRUE(ResampleBuffer(44100, 44100, 1000, x.data(), y));
    EXPECT_EQ(y, x);
    ASSERT_TRUE(ResampleBuffer(44100, 48000, 1000, x.data(), y));
    // The length is rounded to nearest: 1000 * 48000 / 44100 = 1088.4 gives 1088, and the opposite
    // direction, 918.75, gives 919.
    EXPECT_EQ(y.size(), 1088u);
    ASSERT_TRUE(ResampleBuffer(48000, 44100, 1000, x.data(), y));
    EXPECT_EQ(y.size(), 919u);
    // A rate of zero is refused, and so is a ratio that would turn 1000 frames into 4e12.
    EXPECT_FALSE(ResampleBuffer(0, 44100, 1000, x.data(), y));
    EXPECT_FALSE(ResampleBuffer(1, 4000000000u, 1000, x.data(), y));
}

TEST(PolyphaseResampler, PeriodicSineConvertsAcrossTheWholeCircularBuffer)
{
    // 40 whole cycles in the buffer: the circular reads are seamless, so every output sample is
    // the sine at its own time.
    struct Row {
        std::uint32_t from;
        std::uint32_t to;
    };
    for (const Row& row : {Row{44100, 48000}, Row{48000, 44100}, Row{96000, 44100}}) {
        const std::uint32_t n = 44100;
        const double w = 2.0 * std::numbers::pi * 40.0 / n;
        const std::vector<float> x = Sine(n, w);
        std::vector<std::vector<float>> y;
        const float* in = x.data();
        ASSERT_TRUE(ResampleChannels(row.from, row.to, n, 1, &in, y));
        // Output k lies at input time k * step; from 48000 to 44100 that is 1.0884 input frames
        // per output.
        const double step = static_cast<double>(row.from) / row.to;
        double err = 0.0;
        double ref = 0.0;
        for (std::size_t k = 0; k < y[0].size(); ++k) {
            const double e = 0.5 * std::sin(w * k * step);
            err += (y[0][k] - e) * (y[0][k] - e);
            ref += e * e;
        }
        // Ratio of error energy to signal energy; -80 dB means an RMS error of one ten-thousandth
        // of the signal.
        EXPECT_LT(10.0 * std::log10(err / ref), -80.0) << row.from << " " << row.to;
    }
}

// The first Process() call already runs under the counter, so Setup() has to reserve everything
// that two channels need. 1800 outputs at a step of 1.0884 advance through about 1959 of the 2048
// input frames.
TEST(PolyphaseResampler, ProcessDoesNotAllocate)
{
    PolyphaseResampler r;
    ASSERT_TRUE(r.Setup(16.0f, 48000.0f, 44100.0f));
    const std::vector<float> a = Sine(2048, 0.1), b = Sine(2048, 0.2);
    std::vector<float> oa(1800), ob(1800);
    const float* in[2] = {a.data(), b.data()};
    float* out[2] = {oa.data(), ob.data()};
    XqTest::AllocationCounter counter;
    r.Process(in, 2, 2048, 0.0, out, 1800, 48000.0 / 44100.0);
    r.Process(in, 1, 2048, 0.0, out, 1800, 48000.0 / 44100.0);
    EXPECT_EQ(counter.Count(), 0u);
}

std::vector<float> Stream(StreamingPolyphaseResampler& s, const std::vector<float>& x,
                          const std::vector<std::size_t>& pattern)
{
    // The pattern needs at least one entry, and one that is not zero: an empty pattern makes the
    // modulo divide by zero, and with only zeros t would never advance. The last block is cut to
    // what remains of x.
    std::vector<float> y;
    std::size_t t = 0;
    std::size_t i = 0;
    while (t < x.size()) {
        const std::size_t n = std::min(pattern[i++ % pattern.size()], x.size() - t);
        const float* p = x.data() + t;
        const MultichannelBufferView<float> out = s.Process(MultichannelBufferView<const float>(1, n, &p));
        // Copies the returned view before the next Process() call, so the result does not depend
        // on how long that storage keeps its contents.
        y.insert(y.end(), out.ChannelPointers()[0], out.ChannelPointers()[0] + out.frames);
        t += n;
    }
    return y;
}

// Construction happens before the counter starts, so the object must already have room for blocks
// of 8192 frames. The three rates cover both decreasing and increasing the rate.
TEST(StreamingPolyphaseResampler, BlocksUpTo8192FramesDoNotAllocate)
{
    for (float from : {48000.0f, 32000.0f, 96000.0f}) {
        StreamingPolyphaseResampler s(from, 44100.0f);
        const std::vector<float> x = Sine(8192, 0.05);
        const float* p = x.data();
        XqTest::AllocationCounter counter;
        std::uint32_t produced = 0;
        for (int i = 0; i < 10; ++i) {
            produced += s.Process(MultichannelBufferView<const float>(1, 8192, &p)).frames;
        }
        EXPECT_EQ(counter.Count(), 0u) << from;
        EXPECT_GT(produced, 0u);
    }
}

TEST(StreamingPolyphaseResampler, EqualRatesGiveOneOutputPerInput)
{
    StreamingPolyphaseResampler s(44100.0f, 44100.0f);
    const std::vector<float> x = Sine(5000, 0.05);
    const std::vector<float> y = Stream(s, x, {512});
    EXPECT_EQ(y.size(), x.size());
    const auto delay = static_cast<std::size_t>(s.GetLatency());
    // Starts at the delay, because earlier outputs have no matching input frame and k - delay
    // would wrap below zero. The stride of 97 samples the signal thinly.
    for (std::size_t k = delay; k < y.size(); k += 97) {
        EXPECT_NEAR(y[k], x[k - delay], 1e-5) << k;
    }
}

TEST(StreamingPolyphaseResampler, SingleSamplesWaitUntilTwoOutputsAreDue)
{
    StreamingPolyphaseResampler s(48000.0f, 44100.0f);
    const float one = 0.25f;
    const float* p = &one;
    std::vector<std::uint32_t> counts;
    for (int i = 0; i < 20; ++i) {
        counts.push_back(s.Process(MultichannelBufferView<const float>(1, 1, &p)).frames);
    }
    std::uint32_t total = 0;
    for (std::uint32_t c : counts) {
        // Each input frame is worth 44100 / 48000 = 0.919 of an output frame, so a single frame
        // often yields nothing, and what is due comes out in pairs.
        EXPECT_TRUE(c == 0 || c == 2) << c;
        total += c;
    }
    EXPECT_GT(total, 0u);
}

TEST(StreamingPolyphaseResampler, OutputDoesNotDependOnTheBlockPattern)
{
    struct Row {
        float from;
        float to;
    };
    for (const Row& row : {Row{48000, 44100}, Row{32000, 44100}, Row{96000, 44100}}) {
        const std::vector<float> x = Sine(30000, 2.0 * std::numbers::pi * 1000.0 / row.from);
        // Three separate objects, since each carries the state of its own stream from block to
        // block.
        StreamingPolyphaseResampler whole(row.from, row.to), blocks(row.from, row.to), ones(row.from, row.to);
        const std::vector<float> a = Stream(whole, x, {30000});
        const std::vector<float> b = Stream(blocks, x, {1, 7, 333, 4096, 2});
        const std::vector<float> c = Stream(ones, x, {1});
        // One frame of difference is allowed, as an output may still be held back when the input
        // ends; the samples are compared over the shortest length.
        EXPECT_LE(std::abs(static_cast<long>(a.size()) - static_cast<long>(b.size())), 1);
        EXPECT_LE(std::abs(static_cast<long>(a.size()) - static_cast<long>(c.size())), 1);
        const std::size_t m = std::min({a.size(), b.size(), c.size()});
        for (std::size_t k = 0; k < m; ++k) {
            ASSERT_NEAR(a[k], b[k], 1e-5) << k;
            ASSERT_NEAR(a[k], c[k], 1e-5) << k;
        }
        // Output k carries input time k / ratio - E_r (to the accuracy of 256 nearest phases and a
        // short prototype; one sample off would give an error near 0.03).
        const double ratio = row.to / row.from;
        const double w = 2.0 * std::numbers::pi * 1000.0 / row.from;
        // Dividing by the ratio turns the latency from output frames into input frames, so the
        // expected time below equals (k - latency) / ratio.
        const double er = whole.GetLatency() / ratio;
        double err = 0.0;
        // Skips the first 3000 outputs, so the start of the stream, where the filter still reaches
        // before the first input, does not count.
        for (std::size_t k = 3000; k < m; ++k) {
            const double e = 0.5 * std::sin(w * (k / ratio - er));
            err = std::max(err, std::fabs(a[k] - e));
        }
        EXPECT_LT(err, 2e-3) << row.from;
    }
}

} // namespace

} // namespace PolyphaseResamplerTests
