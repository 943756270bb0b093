/*
 * Checks that the crossover splits a signal into bands that add up to the input again, delayed by
 * the reported latency when streaming through Process and undelayed through SplitSignal. Split
 * drives a Crossover block by block, in place or into separate buffers, and gathers the output per
 * band and channel. Each crossover is prepared first and then given its bands, and it keeps its
 * history between blocks, so comparisons between two runs use two instances.
 */
#include "dsp/fft/Crossover.h"
#include "dsp/fft/tests/OracleSupport.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

namespace {

using FftTest::Noise;

struct Bands {
    std::vector<std::vector<float>> data; // per channel: numBands * frames
};

// Runs a stereo signal through the crossover in blocks and returns band b of channel c.
std::vector<std::vector<std::vector<float>>> Split(Crossover& x, const std::vector<std::vector<float>>& in,
                                                   int block, bool inPlace)
{
    const int bands = x.GetNumBands();
    const std::size_t n = in[0].size();
    std::vector<std::vector<std::vector<float>>> out(bands, std::vector<std::vector<float>>(in.size()));
    std::vector<std::vector<float>> buffer(in.size(),
                                           std::vector<float>(static_cast<std::size_t>(bands) * block));
    std::vector<float*> ptr(in.size());
    std::vector<const float*> src(in.size());
    for (std::size_t done = 0; done < n; done += block) {
        const int m = static_cast<int>(std::min<std::size_t>(block, n - done));
        for (std::size_t c = 0; c < in.size(); ++c) {
            ptr[c] = buffer[c].data();
            src[c] = in[c].data() + done;
            // For in-place runs the input goes to the front of the large buffer, where the first
            // band will be written over it.
            if (inPlace) {
                std::copy(src[c], src[c] + m, buffer[c].begin());
            }
        }
        // A block larger than announced grows the work areas once; every other call allocates nothing.
        const bool grows = m > x.GetMaxBlockSize();
        // The growth test was made before this call because Process may raise the block limit
        // itself.
        XqTest::AllocationCounter counter;
        if (inPlace) {
            x.Process(reinterpret_cast<const float* const*>(ptr.data()), m, nullptr);
        } else {
            x.Process(src.data(), m, ptr.data());
        }
        if (!grows) {
            EXPECT_EQ(counter.Count(), 0u);
        }
        for (int b = 0; b < bands; ++b) {
            for (std::size_t c = 0; c < in.size(); ++c) {
                // Bands lie back to back at a spacing of m, the length of this call, not of block:
                // with m = 100, band 1 starts at sample 100 even if the buffer was sized for 512.
                out[b][c].insert(out[b][c].end(), buffer[c].begin() + b * m, buffer[c].begin() + (b + 1) * m);
            }
        }
    }
    return out;
}

TEST(Crossover, BandsSumToDelayedInput)
{
    // All three engines must meet the same latency and tolerance. The direct one is run in place,
    // the other two into separate buffers.
    for (int engine : {Crossover::PartitionedNoLock, Crossover::Partitioned, Crossover::Direct}) {
        Crossover x;
        x.SetEngine(engine);
        x.Prepare(2, 48000, 512);
        const float edges[2] = {300.0f, 3000.0f};
        x.Setup(3, 1024, edges, 48000.0f, 0.0f, 15.0f);
        // The latency is half the filter length less one: 1024 / 2 - 1 = 511. Output 511 therefore
        // corresponds to input 0, and everything before it must be silent.
        EXPECT_EQ(x.GetLatency(), 511);
        const std::vector<std::vector<float>> in = {Noise(6144, 1), Noise(6144, 2)};
        const auto bands = Split(x, in, 512, engine == Crossover::Direct);
        for (std::size_t c = 0; c < 2; ++c) {
            for (std::size_t t = 0; t < in[c].size(); ++t) {
                const float sum = bands[0][c][t] + bands[1][c][t] + bands[2][c][t];
                const float want = t >= 511 ? in[c][t - 511] : 0.0f;
                ASSERT_NEAR(sum, want, 2e-5) << "engine " << engine << " t " << t;
            }
        }
    }
}

// Band 0 of the filter matches the mask (inside and far outside the band), and in-place output
// equals out-of-place output; blocks larger than announced grow the delay line.
TEST(Crossover, MaskInPlaceAndLargeBlocks)
{
    Crossover a, b;
    const float edges[2] = {1000.0f, 6000.0f};
    for (Crossover* x : {&a, &b}) {
        x->Prepare(2, 48000, 256);
        x->Setup(3, 1024, edges, 48000.0f, 0.0f, 15.0f);
    }
    std::vector<float> filter;
    a.GetBandFilter(filter, 0);
    ASSERT_EQ(filter.size(), 1024u);
    // The value 42 tells the two outcomes apart: asking for the last band empties the vector,
    // while an index past the last band leaves it untouched.
    std::vector<float> last = {42.0f};
    a.GetBandFilter(last, 2);
    EXPECT_TRUE(last.empty());
    std::vector<float> unchanged = {42.0f};
    a.GetBandFilter(unchanged, 3);
    EXPECT_EQ(unchanged.size(), 1u);

    // A real transform of 1024 taps gives 513 magnitudes, 46.875 Hz apart.
    const std::string script = std::string(FftTest::kPrelude) + "out(np.abs(np.fft.rfft(L[0])))\n";
    const auto mag =
        FftTest::Oracle(script, FftTest::Lines({std::vector<double>(filter.begin(), filter.end())}));
    ASSERT_EQ(mag.size(), 513u);
    for (unsigned k = 0; k <= 512; ++k) {
        const double f = k * 48000.0 / 1024;
        // Bins 18 to 27 (843.75 to about 1265.6 Hz) lie in the transition around the 1000 Hz edge
        // and are not checked. Bin 17 at 796.875 Hz must still pass fully, and bin 28 at 1312.5 Hz
        // must be suppressed.
        if (f < 800.0) {
            EXPECT_NEAR(mag[k], 1.0, 1e-3) << k;
        } else if (f > 1300.0) {
            EXPECT_NEAR(mag[k], 0.0, 1e-3) << k;
        }
    }

    const std::vector<std::vector<float>> in = {Noise(5000, 3), Noise(5000, 4)};
    const auto outOfPlace = Split(a, in, 1000, false); // 1000 > 256: re-prepares first
    const auto inPlace = Split(b, in, 1000, true);
    for (int band = 0; band < 3; ++band) {
        for (std::size_t c = 0; c < 2; ++c) {
            for (std::size_t t = 0; t < 5000; ++t) {
                ASSERT_NEAR(outOfPlace[band][c][t], inPlace[band][c][t], 1e-6);
            }
        }
    }
    // Growing the work areas must not change the delay, so the bands still sum to the input 511
    // samples earlier.
    for (std::size_t t = 511; t < 5000; ++t) {
        const float sum = outOfPlace[0][0][t] + outOfPlace[1][0][t] + outOfPlace[2][0][t];
        ASSERT_NEAR(sum, in[0][t - 511], 2e-5) << t;
    }
}

TEST(Crossover, SplitSignalAlignsBands)
{
    Crossover x;
    x.Prepare(1, 48000, 128);
    const float edges[2] = {500.0f, 4000.0f};
    x.Setup(3, 1024, edges, 48000.0f, 2.0f, 15.0f);
    std::vector<float> impulse(300, 0.0f);
    impulse[0] = 1.0f;
    // The fill value 9 exposes samples that SplitSignal fails to write.
    std::vector<std::vector<float>> bands(3, std::vector<float>(300, 9.0f));
    float* b0[1] = {bands[0].data()};
    float* b1[1] = {bands[1].data()};
    float* b2[1] = {bands[2].data()};
    float* const* perBand[3] = {b0, b1, b2};
    const float* in[1] = {impulse.data()};
    // The 300 frames exceed the 128 announced to Prepare. The impulse must reappear at index 0, so
    // this path compensates for the filter delay that Process leaves in.
    x.SplitSignal(in, 300, perBand);
    for (std::size_t t = 0; t < 300; ++t) {
        EXPECT_NEAR(bands[0][t] + bands[1][t] + bands[2][t], t == 0 ? 1.0f : 0.0f, 1e-5) << t;
    }

    const float before = static_cast<float>(x.GetLatency());
    // An oversized filter length must leave the previous setup's latency in force; by the rule
    // above, accepting it would give 999999.
    x.Setup(3, 2000000, edges, 48000.0f, 0.0f, 15.0f);
    EXPECT_EQ(static_cast<float>(x.GetLatency()), before);
}

} // namespace
