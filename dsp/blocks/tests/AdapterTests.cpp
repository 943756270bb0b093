/*
 * Tests the block adapter, delay line, buffer pair and data tails with exact sample comparisons.
 * Most feed ramps, whose values tell which input sample arrived where, and several use seeded
 * random block sizes so that a failure can be repeated. The processing loops of the adapter and
 * the delay line also run under an allocation counter that must stay at zero.
 */
#include "dsp/blocks/BufferPair.h"
#include "dsp/blocks/DataTail.h"
#include "dsp/blocks/DataTailT.h"
#include "dsp/blocks/DelayLine.h"
#include "dsp/blocks/FixedBlockAdapter.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace DSP;

// Ramp(3) gives 1, 2, 3. Starting at 1 keeps real samples apart from the zeros of a delay, and the
// values used here are small enough for a float to hold exactly.
std::vector<float> Ramp(std::size_t n, float start = 1.0f)
{
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = start + static_cast<float>(i);
    }
    return v;
}

// Negates every sample of a block (so that processed output is told apart from the input).
void Negate(std::uint32_t frames, float* const* in, float* const* out, std::uint32_t channels)
{
    // Works sample by sample, so `in` and `out` may be the same buffers, as in the test without
    // separate outputs.
    for (std::uint32_t c = 0; c < channels; ++c) {
        for (std::uint32_t i = 0; i < frames; ++i) {
            out[c][i] = -in[c][i];
        }
    }
}

// A fixed block of n delays the signal by n - 1 samples, however the host cuts its calls. Sizes of
// 1 (no delay) and 500 (not a power of two) are included.
TEST(FixedBlockAdapter, ExactDelayForRandomHostBlocks)
{
    for (bool separateOutputs : {false, true}) {
        for (std::uint32_t n : {1u, 4u, 64u, 500u}) {
            FixedBlockAdapter adapter(2, 2, 0);
            // Reserve gets the largest host block and the block size before processing starts, so
            // that the calls counted below need no memory.
            adapter.Reserve(700, n);
            adapter.SetBlockSize(n);
            ASSERT_EQ(adapter.GetLatency(), n - 1);
            const std::size_t total = 20000;
            const std::vector<float> left = Ramp(total), right = Ramp(total, 100000.0f);
            std::vector<float> outLeft, outRight;
            std::mt19937 rng(n + separateOutputs);
            // Zero is a possible host block too; such a call must leave the stream as it was.
            std::uniform_int_distribution<std::uint32_t> sizes(0, 700);
            std::vector<float> bl(700), br(700), ol(700), orr(700);
            std::size_t at = 0;
            std::size_t allocations = 0;
            while (at < total) {
                const std::uint32_t frames =
                    std::min<std::uint32_t>(sizes(rng), static_cast<std::uint32_t>(total - at));
                std::memcpy(bl.data(), left.data() + at, frames * sizeof(float));
                std::memcpy(br.data(), right.data() + at, frames * sizeof(float));
                float* in[2] = {bl.data(), br.data()};
                float* out[2] = {ol.data(), orr.data()};
                // Counts just the adapter's calls: the counter is read before the result vectors
                // grow, which does allocate.
                XqTest::AllocationCounter counter;
                adapter.Begin(frames, in, separateOutputs ? out : nullptr);
                std::uint32_t blockFrames = 0;
                float* blockIn[2];
                float* blockOut[2];
                FixedBlockAdapter::Offset a, b;
                while (adapter.Next(blockFrames, blockIn, blockOut, a, b)) {
                    ASSERT_EQ(blockFrames, n);
                    Negate(blockFrames, blockIn, separateOutputs ? blockOut : blockIn, 2);
                }
                adapter.Finish(true);
                allocations += counter.Count();
                // Without separate outputs Begin gets null and the result is written over the
                // input buffers.
                const float* result[2] = {separateOutputs ? ol.data() : bl.data(),
                                          separateOutputs ? orr.data() : br.data()};
                outLeft.insert(outLeft.end(), result[0], result[0] + frames);
                outRight.insert(outRight.end(), result[1], result[1] + frames);
                at += frames;
            }
            EXPECT_EQ(allocations, 0u);
            for (std::size_t i = 0; i < total; ++i) {
                // For n = 4, frames 0 to 2 are silent and frame 3 is -left[0] = -1. For n = 1 no
                // frame is silent.
                const float l = i < n - 1 ? 0.0f : -left[i - (n - 1)];
                const float r = i < n - 1 ? 0.0f : -right[i - (n - 1)];
                ASSERT_EQ(outLeft[i], l) << "n " << n << " frame " << i;
                ASSERT_EQ(outRight[i], r) << "n " << n << " frame " << i;
            }
        }
    }
}

TEST(FixedBlockAdapter, PassThroughSmallBlocksAndOffsets)
{
    // Without a block size the adapter hands out the host's own buffer as one block and adds no
    // latency.
    FixedBlockAdapter pass(1, 1, 0);
    std::vector<float> x = Ramp(5);
    float* in[1] = {x.data()};
    pass.Begin(5, in, nullptr, 2, std::nullopt);
    std::uint32_t frames = 0;
    float* bi[1];
    float* bo[1];
    FixedBlockAdapter::Offset a, b;
    ASSERT_TRUE(pass.Next(frames, bi, bo, a, b));
    EXPECT_EQ(frames, 5u);
    EXPECT_EQ(bi[0], x.data());
    EXPECT_EQ(a, FixedBlockAdapter::Offset(2));
    // After the last block, Next also resets its outputs: no frames, null pointers and offsets of
    // 0.
    EXPECT_FALSE(pass.Next(frames, bi, bo, a, b));
    EXPECT_EQ(frames, 0u);
    EXPECT_EQ(bi[0], nullptr);
    EXPECT_EQ(a, FixedBlockAdapter::Offset(0));
    EXPECT_EQ(b, FixedBlockAdapter::Offset(0));
    pass.Finish(true);
    EXPECT_EQ(pass.GetLatency(), 0u);

    // Calls of 3 frames never fill a block of 4 by themselves, so blocks span calls. Nine samples
    // go in and nine come out, the first 3 silent; 7, 8 and 9 are still inside at the end.
    FixedBlockAdapter fixed(1, 1, 0);
    fixed.Reserve(16, 4);
    fixed.SetBlockSize(4);
    std::vector<float> ramp = Ramp(9), out;
    for (int call = 0; call < 3; ++call) {
        std::vector<float> block(ramp.begin() + 3 * call, ramp.begin() + 3 * call + 3);
        float* p[1] = {block.data()};
        fixed.Begin(3, p, nullptr);
        while (fixed.Next(frames, bi, bo, a, b)) {
        }
        fixed.Finish(true);
        out.insert(out.end(), block.begin(), block.end());
    }
    EXPECT_EQ(out, (std::vector<float>{0, 0, 0, 1, 2, 3, 4, 5, 6}));

    FixedBlockAdapter offsets(1, 1, 0);
    offsets.Reserve(16, 4);
    offsets.SetBlockSize(4);
    std::vector<float> eight = Ramp(8);
    float* p[1] = {eight.data()};
    // Offset 5 lies outside the first block, frames 0 to 3, which reports none. In the second,
    // frames 4 to 7, it becomes 5 - 4 = 1.
    offsets.Begin(8, p, nullptr, 5, std::nullopt);
    ASSERT_TRUE(offsets.Next(frames, bi, bo, a, b));
    EXPECT_FALSE(a.has_value());
    ASSERT_TRUE(offsets.Next(frames, bi, bo, a, b));
    EXPECT_EQ(a, FixedBlockAdapter::Offset(1));
    offsets.Finish(true);
}

TEST(DelayLine, DelaysAndSettings)
{
    // 10 ms at 48000 Hz are 480 samples, the upper limit for later settings.
    DelayLine d(48000, 10);
    EXPECT_EQ(d.GetMaxDelaySamples(), 480u);
    std::vector<float> x = {1, 2, 3, 4, 5};
    d.SetDelaySamples(0);
    d.Process(5, x.data());
    EXPECT_EQ(x, (std::vector<float>{1, 2, 3, 4, 5}));
    // A changed delay starts from silence: the samples passed at delay 0 do not show up in the
    // first three outputs.
    d.SetDelaySamples(3);
    d.Process(5, x.data());
    EXPECT_EQ(x, (std::vector<float>{0, 0, 0, 1, 2}));
    // The delay line carries over between calls: 3, 4 and 5 from the block before come out first.
    std::vector<float> y = {6, 7, 8};
    d.Process(3, y.data());
    EXPECT_EQ(y, (std::vector<float>{3, 4, 5}));
    d.SetDelaySamples(3); // same delay keeps the delayed samples
    std::vector<float> z = {0, 0, 0};
    d.Process(3, z.data());
    EXPECT_EQ(z, (std::vector<float>{6, 7, 8}));
    // Requests beyond the maximum are cut to 480, and negative times become 0, which switches the
    // delay off.
    d.SetDelaySamples(100000);
    EXPECT_EQ(d.GetDelaySamples(), 480u);
    d.SetDelayMs(-3);
    EXPECT_EQ(d.GetDelaySamples(), 0u);
    EXPECT_FALSE(d.IsActive());
    d.SetDelayMs(1);
    EXPECT_EQ(d.GetDelaySamples(), 48u);
    // A time that is not a number is ignored, so the 48 samples from 1 ms stay.
    d.SetDelayMs(std::nanf(""));
    EXPECT_EQ(d.GetDelaySamples(), 48u);

    // Exact delay over random blocks, no allocation.
    DelayLine e(48000, 100);
    e.SetDelaySamples(777);
    const std::vector<float> input = Ramp(20000);
    std::vector<float> signal = input;
    std::mt19937 rng(3);
    // Created after the vectors, so that their memory is not counted.
    XqTest::AllocationCounter counter;
    for (std::size_t at = 0; at < signal.size();) {
        // Blocks reach 1999 samples, so some are longer than the delay of 777 and some may be
        // empty.
        const std::size_t n = std::min<std::size_t>(rng() % 2000, signal.size() - at);
        e.Process(static_cast<std::uint32_t>(n), signal.data() + at);
        at += n;
    }
    EXPECT_EQ(counter.Count(), 0u);
    for (std::size_t i = 0; i < signal.size(); ++i) {
        ASSERT_EQ(signal[i], i < 777 ? 0.0f : input[i - 777]);
    }
}

TEST(BufferPair, LayoutsAndClearing)
{
    BufferPair plain(2, 1024);
    EXPECT_EQ(plain.input.frameCount, 1024u);
    EXPECT_EQ(plain.output.channelCount, 2u);
    EXPECT_EQ(plain.position, 0);
    // The history and the extra part add to the block: 1024 + 64 + 32 = 1120 frames, and the
    // position starts after the 64. The third argument sets the output channels apart from the
    // input's.
    BufferPair withHistory(2, 1024, 1u, BufferPair::LayoutOptions{0, 64, 32, 0});
    EXPECT_EQ(withHistory.input.frameCount, 1120u);
    EXPECT_EQ(withHistory.output.channelCount, 1u);
    EXPECT_EQ(withHistory.outputPointers.size(), 1u);
    EXPECT_EQ(withHistory.position, 64);
    withHistory.Configure(1024, BufferPair::LayoutOptions{0, 64, 32, 1});
    EXPECT_EQ(withHistory.position, 0);
    // A nonzero first option sets the frames of the buffer itself, 256, while the block size stays
    // 1024.
    BufferPair capacity(1, 1024, std::nullopt, BufferPair::LayoutOptions{256, 0, 0, 0});
    EXPECT_EQ(capacity.input.frameCount, 256u);
    EXPECT_EQ(capacity.blockSize, 1024u);
    capacity.input.channelPointers[0][10] = 5;
    // The sample was written directly, so the flag is reset by hand; Configure has to clear the
    // buffer and set it again.
    capacity.cleared = false;
    capacity.Configure(512);
    EXPECT_EQ(capacity.input.channelPointers[0][10], 0.0f);
    EXPECT_TRUE(capacity.cleared);
}

TEST(DataTail, LinearCycle)
{
    DataTail t;
    // Room for a block of 256 plus 64 extra is 320 samples, and the tail begins with the 64 extra
    // ones filled.
    t.Setup(2, 48000, 256, 64, true);
    EXPECT_EQ(t.GetFill(), 64);
    EXPECT_EQ(t.ChannelCapacity(), 320u);
    t.Advance(0);
    EXPECT_EQ(t.GetFill(), 64);
    std::vector<float> a = Ramp(256), b = Ramp(256, 1000);
    const float* src[2] = {a.data(), b.data()};
    t.Write(src, 256);
    EXPECT_EQ(t.GetFill(), 320);
    t.Advance(256);
    EXPECT_EQ(t.GetFill(), 64);
    // Of 64 old samples and 256 new ones, Advance(256) drops the old 64 and the first 192 new
    // ones, so a[192] is now in front.
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(t.Pointers()[0][i], a[192 + i]);
        ASSERT_EQ(t.Pointers()[1][i], b[192 + i]);
    }
    // Advancing past the fill empties the tail and does not go negative.
    t.Advance(1000);
    EXPECT_EQ(t.GetFill(), 0);

    // History survives a length change and an extra change keeps the newest samples aligned.
    t.Setup(1, 0, 8, 4, true);
    std::vector<float> r = Ramp(12);
    const float* one[1] = {r.data()};
    t.Write(one, 8);
    t.Advance(4); // history: 1 2 3 4
    t.SetLength(20);
    EXPECT_EQ(t.GetFill(), 4);
    EXPECT_EQ(t.Pointers()[0][0], 1.0f);
    t.Setup(1, 0, 8, 0, true);
    // A length of 0 is raised to 1.
    t.SetLength(0);
    EXPECT_EQ(t.GetLength(), 1);
    t.Setup(1, 0, 8, 4, true);
    t.Write(one, 6); // fill 10: 4 zeros then 1..6
    // Going from 4 extra to 2 drops the two oldest zeros: two zeros and then 1 to 6 remain, so 1
    // sits at index 2.
    t.SetExtra(2);
    EXPECT_EQ(t.GetFill(), 8);
    EXPECT_EQ(t.Pointers()[0][0], 0.0f);
    EXPECT_EQ(t.Pointers()[0][2], 1.0f);

    DataTail copy(t);
    EXPECT_EQ(copy.GetFill(), t.GetFill());
    // Compares the last of the 8 samples, which shows that the contents were copied along with the
    // fill.
    EXPECT_EQ(copy.Pointers()[0][7], t.Pointers()[0][7]);
}

TEST(DataTail, CircularWritesAndDelayedReads)
{
    // The ring holds 256 + 64 = 320 samples, and its fill is the write position, starting at 64.
    DataTailCirc ring(1, 256, 64);
    std::vector<float> r = Ramp(400);
    const float* src[1] = {r.data()};
    ASSERT_EQ(ring.GetFill(), 64); // a reset ring writes after its delay
    ring.WriteCircular(src, 254);
    ASSERT_EQ(ring.GetFill(), 318);
    // Starts reading the source at index 318. Two samples fit at 318 and 319, the other eight wrap
    // to the front, and the position ends at 8.
    ring.WriteCircular(src, 10, 318);
    EXPECT_EQ(ring.GetFill(), 8);
    EXPECT_EQ(ring.Pointers()[0][318], r[318]);
    EXPECT_EQ(ring.Pointers()[0][319], r[319]);
    EXPECT_EQ(ring.Pointers()[0][0], r[320]);
    std::vector<float> out(8);
    float* dst[1] = {out.data()};
    // The block just written began at 0; 64 samples earlier in a ring of 320 is index 256.
    ring.ReadDelayed(dst, 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(out[i], ring.Pointers()[0][256 + i]);
    }

    // Random blocks: the output lags the input by exactly extra samples.
    DataTailCirc delay(1, 512, 100);
    std::mt19937 rng(9);
    std::vector<float> input = Ramp(30000), output(30000);
    for (std::size_t at = 0; at < input.size();) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(rng() % 513, input.size() - at));
        const float* s[1] = {input.data() + at};
        float* d[1] = {output.data() + at};
        // Writing comes before reading with the same count, and blocks stay within the 512 the
        // ring was set up for.
        delay.WriteCircular(s, n);
        delay.ReadDelayed(d, n);
        at += n;
    }
    for (std::size_t i = 0; i < input.size(); ++i) {
        ASSERT_EQ(output[i], i < 100 ? 0.0f : input[i - 100]) << i;
    }
}

TEST(DataTail, SaveAndLoadWithImplausibleRecords)
{
    DataTail t(2, 10, 2);
    std::vector<float> a = Ramp(12), b = Ramp(12, 50);
    const float* src[2] = {a.data(), b.data()};
    t.Setup(2, 44100, 10, 2, true);
    t.Write(src, 10);
    std::vector<std::uint8_t> bytes(t.SavedSize());
    // 12 samples of 4 bytes in 2 channels plus a header of 16 bytes make 112.
    ASSERT_EQ(bytes.size(), 12u * 2 * 4 + 16);
    ASSERT_EQ(t.Save(bytes.data(), static_cast<std::uint32_t>(bytes.size())), bytes.size());
    DataTail loaded;
    ASSERT_EQ(loaded.Load(bytes.data(), static_cast<std::uint32_t>(bytes.size())), bytes.size());
    EXPECT_EQ(loaded.GetChannels(), 2);
    EXPECT_EQ(loaded.GetSampleRate(), 44100);
    EXPECT_EQ(loaded.GetLength(), 12);
    EXPECT_EQ(loaded.GetFill(), 12);
    EXPECT_EQ(loaded.Pointers()[1][3], t.Pointers()[1][3]);
    // Less than the header fits, so nothing is saved.
    EXPECT_EQ(t.Save(bytes.data(), 15), 0u);
    // A short buffer holds fewer samples per channel, and loads back as such.
    EXPECT_EQ(t.Save(bytes.data(), 16 + 2 * 4 * 3), 16u + 24u);
    DataTail partial;
    // 40 bytes are the header and 3 samples for each of the 2 channels.
    EXPECT_EQ(partial.Load(bytes.data(), 16 + 24), 40u);

    // Builds a header without samples: channels, sample rate, total length and fill, as four
    // 32-bit integers.
    auto record = [](std::int32_t channels, std::int32_t total, std::int32_t fill) {
        std::vector<std::uint8_t> r(16, 0);
        const std::int32_t v[4] = {channels, 48000, total, fill};
        std::memcpy(r.data(), v, 16);
        return r;
    };
    // Refused records must return 0 and leave the tail as it was, with its length of 5. The last
    // one combines 65536 channels with 1000000000 samples, each one less than a value refused
    // before it.
    DataTail untouched(1, 5);
    for (const auto& r : {record(0, 10, 0), record(65537, 10, 0), record(1, 0, 0), record(1, 1000000001, 0),
                          record(-1, 10, 0), record(65536, 1000000000, 0)}) {
        EXPECT_EQ(untouched.Load(r.data(), static_cast<std::uint32_t>(r.size())), 0u);
        EXPECT_EQ(untouched.GetLength(), 5);
    }
    EXPECT_EQ(untouched.Load(bytes.data(), 12), 0u);
    // A stored fill beyond the record, or negative, is limited to it.
    auto wide = record(1, 4, 99);
    EXPECT_EQ(untouched.Load(wide.data(), 16), 16u);
    EXPECT_EQ(untouched.GetFill(), 4);
    // A fill of -7 becomes 0, as 99 became 4 above.
    auto negative = record(1, 4, -7);
    untouched.Load(negative.data(), 16);
    EXPECT_EQ(untouched.GetFill(), 0);
}

TEST(DataTailT, SetupClearAppendAndResize)
{
    DataTailT<float> none;
    // With neither block nor extra the channel pointers are null, and Clear must cope with that.
    none.Setup(2, 0, 0, 0, true);
    EXPECT_EQ(none.Pointers()[0], nullptr);
    none.Clear();
    DataTailT<float> t;
    t.Setup(2, 0, 32, 16, true);
    EXPECT_EQ(t.GetFill(), 16);
    EXPECT_EQ(t.Pointers()[1][15], 0.0f);
    std::vector<float> a = Ramp(32), b = Ramp(32, 100);
    const float* src[2] = {a.data(), b.data()};
    t.Append(src, 0);
    EXPECT_EQ(t.GetFill(), 16);
    // Marks the 16 history samples with 7, to tell them from the appended ramp and from cleared
    // memory.
    t.Clear(7.0f);
    t.Append(src, 4);
    EXPECT_EQ(t.GetFill(), 20);
    // Growing the block keeps the 16 extra samples and drops the 4 appended ones: index 15 is
    // still 7, and index 16, where the ramp's 1 was, reads 0.
    t.SetMaxBlockFrames(64);
    EXPECT_EQ(t.GetFill(), 16);
    EXPECT_EQ(t.GetMaxBlock(), 64);
    EXPECT_EQ(t.Pointers()[0][15], 7.0f);
    EXPECT_EQ(t.Pointers()[0][16], 0.0f);
    DataTailT<double> d(3, 8);
    EXPECT_EQ(d.GetChannels(), 3);
    EXPECT_EQ(d.GetFill(), 0);
}

} // namespace
