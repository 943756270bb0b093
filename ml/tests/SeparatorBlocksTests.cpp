#include "ml/MultichannelBlockDelayLine.h"
#include "ml/SeparatorSlotSchedule.h"
#include "tools/testsupport/NumpyOracle.h"

#include "FakeSeparationRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <random>
#include <vector>

using namespace SourceSepTFLite;

namespace {

// Reads blockCount blocks, returning each block's first frame of channel 0.
std::vector<float> ReadRound(MultichannelBlockDelayLine& line, std::vector<bool>* wrapped = nullptr)
{
    std::vector<float> values;
    for (std::int32_t b = 0; b < line.BlockCount(); ++b) {
        const auto read = line.ReadNextBlock();
        values.push_back(read.block.ChannelPointers()[0][0]);
        if (wrapped)
            wrapped->push_back(read.wrapped);
    }
    return values;
}

DSP::MultichannelBufferView<const float> View(const std::vector<float>& data)
{
    const float* p = data.data();
    return DSP::MultichannelBufferView<const float>(1, static_cast<std::uint32_t>(data.size()), &p);
}

bool Finishes(std::future<MultichannelBlockDelayLine::ReadResult>& read)
{
    return read.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready;
}

} // namespace

TEST(BlockDelayLine, ReadsZerosUntilTheHeadWrapsAndMixesInEndingBeforeTheHead)
{
    MultichannelBlockDelayLine line(1);
    line.Setup(1, 4);
    std::vector<bool> wrapped;
    EXPECT_EQ(ReadRound(line, &wrapped), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(wrapped, (std::vector<bool>{false, false, false, false}));
    EXPECT_TRUE(line.ReadNextBlock().wrapped); // block 0; the head moves to block 1

    // A whole ring ending before block 1 starts at block 1; a shorter run crosses the ring's end.
    line.MixInBeforeReadHead(View({1, 2, 3, 4}));
    line.MixInBeforeReadHead(View({10, 20}));
    EXPECT_EQ(ReadRound(line), (std::vector<float>{1, 2, 3 + 10, 4 + 20}));

    line.Reset();
    wrapped.clear();
    EXPECT_EQ(ReadRound(line, &wrapped), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_FALSE(wrapped.back());
}

TEST(BlockDelayLineThreaded, ReaderWaitsOnlyAtPromisedBlocksUntilThePromiseIsKept)
{
    MultichannelBlockDelayLine line(1);
    line.Setup(1, 4);
    line.ReadNextBlock(); // head at block 1
    auto promise = line.PromiseDataToBeMixedInBeforeReadHead(2); // covers blocks 3 and 0
    line.ReadNextBlock();
    line.ReadNextBlock(); // blocks 1 and 2 do not wait
    auto read = std::async(std::launch::async, [&] { return line.ReadNextBlock(); });
    EXPECT_FALSE(Finishes(read));
    // Kept later, the data still ends before the block the head was at when it was promised.
    promise(View({5, 6}));
    ASSERT_TRUE(Finishes(read));
    EXPECT_EQ(read.get().block.ChannelPointers()[0][0], 5.0f);
    EXPECT_EQ(line.ReadNextBlock().block.ChannelPointers()[0][0], 6.0f);
    EXPECT_EQ(line.PendingPromiseCount(), 0u);
}

TEST(BlockDelayLineThreaded, PromisesThatAddUpReleaseEmptyOrAreForgotten)
{
    MultichannelBlockDelayLine line(1);
    line.Setup(2, 3);
    // Two promises over the same frames add up; a frame count below a block promises no block.
    auto first = line.PromiseDataToBeMixedInBeforeReadHead(6);
    auto second = line.PromiseDataToBeMixedInBeforeReadHead(6);
    auto partial = line.PromiseDataToBeMixedInBeforeReadHead(1);
    auto read = std::async(std::launch::async, [&] { return line.ReadNextBlock(); });
    first(View({1, 1, 1, 1, 1, 1}));
    EXPECT_FALSE(Finishes(read)); // a span covering the ring holds every block
    second(View({2, 2, 2, 2, 2, 2}));
    ASSERT_TRUE(Finishes(read));
    EXPECT_EQ(read.get().block.ChannelPointers()[0][0], 3.0f);
    partial(View({7})); // lands in the last frame before block 0
    EXPECT_EQ(line.ReadNextBlock().block.ChannelPointers()[0][1], 3.0f);
    EXPECT_EQ(line.ReadNextBlock().block.ChannelPointers()[0][1], 10.0f);

    // A failed producer releases its promise with nothing; a forgotten one adds nothing.
    auto failed = line.PromiseDataToBeMixedInBeforeReadHead(6);
    failed(DSP::MultichannelBufferView<const float>());
    EXPECT_EQ(line.PendingPromiseCount(), 0u);
    auto forgotten = line.PromiseDataToBeMixedInBeforeReadHead(6);
    line.Reset();
    forgotten(View({9, 9, 9, 9, 9, 9}));
    EXPECT_EQ(ReadRound(line), (std::vector<float>{0, 0, 0}));
}

TEST(SlotSchedule, BuildsRealignsAndAdvancesAsConfigured)
{
    struct Case {
        SlotScheduleOptions options;
        std::vector<SlotScheduleEntry> entries; // after realignment, for 8-frame windows
        std::int32_t framesWritten;
        std::vector<std::int32_t> dueSlots;  // slots of the next windows
        std::vector<std::int32_t> newFrames; // frames each later window needs
    };
    const std::vector<Case> cases{
        {{}, {{8, 0, 0}}, 0, {0, 0, 0}, {8, 8, 8}},
        {{false, 1.0f, 2, 100}, {{8, 0, 4}, {8, 4, 0}}, 4, {1, 0, 1, 0}, {4, 4, 4, 4}},
        // Spread 0: every slot shares one phase and the first takes every window.
        {{false, 1.0f, 3, 0}, {{8, 0, 0}, {8, 0, 0}, {8, 0, 0}}, 0, {0, 0, 0}, {8, 8, 8}},
        // Overlap: period 6 of 8 frames, base (12 - 8) mod 6 = 4: six zero rows, then 2 new frames.
        {{true, 0.75f, 1, 0}, {{6, 4, 0}}, 6, {0, 0, 0}, {6, 6, 6}},
    };
    constexpr std::int32_t kFrames = 8;
    for (const Case& c : cases) {
        SlotSchedule schedule = BuildSlotSchedule(c.options, kFrames);
        std::int32_t written = -1;
        RealignSlotSchedule(schedule, kFrames, written);
        ASSERT_EQ(schedule.count, static_cast<std::int32_t>(c.entries.size()));
        for (std::size_t k = 0; k < c.entries.size(); ++k) {
            EXPECT_EQ(schedule.entries[k].period, c.entries[k].period) << k;
            EXPECT_EQ(schedule.entries[k].phase, c.entries[k].phase) << k;
            EXPECT_EQ(schedule.entries[k].position, c.entries[k].position) << k;
        }
        EXPECT_EQ(written, c.framesWritten);
        std::vector<float> window(kFrames);
        std::vector<std::int32_t> due;
        std::vector<std::int32_t> needed;
        for (std::size_t w = 0; w < c.dueSlots.size(); ++w) {
            for (std::int32_t f = 0; f < kFrames; ++f)
                window[static_cast<std::size_t>(f)] = static_cast<float>(f);
            due.push_back(DueSlot(schedule));
            written = kFrames;
            AdvanceSlotSchedule(schedule, kFrames, written, window, 1);
            needed.push_back(kFrames - written);
            // The rows the next window shares move to the front.
            for (std::int32_t f = 0; f < kFrames - needed.back(); ++f)
                EXPECT_EQ(window[static_cast<std::size_t>(f)], static_cast<float>(f + needed.back()));
        }
        EXPECT_EQ(due, c.dueSlots);
        EXPECT_EQ(needed, c.newFrames);
    }
    // Outside the working range nothing is built.
    EXPECT_THROW(BuildSlotSchedule({false, 1.0f, 0, 0}, kFrames), std::invalid_argument);
    EXPECT_THROW(BuildSlotSchedule({false, 1.0f, 9, 0}, kFrames), std::invalid_argument);
    EXPECT_THROW(BuildSlotSchedule({true, 0.01f, 1, 0}, kFrames), std::invalid_argument);
    EXPECT_THROW(BuildSlotSchedule({true, 1.5f, 1, 0}, kFrames), std::invalid_argument);
    EXPECT_THROW(DrawSlotOffsets(10, 9), std::bad_alloc);
}

TEST(SlotSchedule, OffsetsFollowTheTwisterSeededWith888)
{
    // numpy's legacy generator seeds MT19937 the standard way; the formula is redone in float32.
    const std::string script = std::string(XqTest::kNumpyPrelude) + R"(
raw = np.random.RandomState(888)._bit_generator.random_raw(7)
for spread, count in ((100, 8), (37, 5), (0, 4), (13, 2)):
    s = [np.float32(0)]
    for k in range(1, count):
        c = np.float32(int(raw[k - 1]) >> 8) * np.float32(2.0 ** -24)
        u = np.float32(0.9) * c + np.float32(0.1)
        s.append(np.float32(s[-1] + (u + np.float32(4))))
    out([int(np.float32(x / s[-1] * np.float32(spread)) + np.float32(0.5)) for x in s])
)";
    const std::vector<std::vector<double>> expected = XqTest::RunNumberOracleLines(script, "");
    const std::vector<std::pair<int, int>> args{{100, 8}, {37, 5}, {0, 4}, {13, 2}};
    ASSERT_EQ(expected.size(), args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto offsets = DrawSlotOffsets(args[i].first, args[i].second);
        for (int k = 0; k < args[i].second; ++k)
            EXPECT_EQ(offsets[static_cast<std::size_t>(k)], expected[i][static_cast<std::size_t>(k)]) << i << " " << k;
    }
    EXPECT_EQ(DrawSlotOffsets(50, 1)[0], 0);
}

TEST(SpectrogramWarp, MatchesCatmullRomResamplingAndUnwarpsCloseToIdentity)
{
    EXPECT_EQ(CatmullRom(1, 2, 5, 7, 0), 2.0f);
    EXPECT_EQ(CatmullRom(1, 2, 5, 7, 1), 5.0f);
    EXPECT_NEAR(CatmullRom(1, 2, 3, 4, 0.3f), 2.3f, 1e-6f);

    constexpr std::int32_t kFrames = 2, kBins = 64, kValues = 2;
    std::vector<float> original(kFrames * kBins * kValues);
    // A smooth spectrum: powers of a slowly varying magnitude.
    for (std::size_t i = 0; i < original.size(); ++i) {
        const float bin = static_cast<float>((i / kValues) % kBins);
        const float m = 1.5f + 0.3f * std::sin(bin * 0.21f + static_cast<float>(i % kValues + i / (kValues * kBins)));
        original[i] = m * m;
    }
    const std::string script = std::string(XqTest::kNumpyPrelude) + R"(
x, r = L[0].reshape(2, 64, 2), L[1][0]
z = np.sqrt(x)
j = np.arange(64, dtype=float)
p = (1 + j * (r - 1) / 64) * j
e = np.minimum(np.floor(p).astype(int), 63)
t = np.minimum(p - e, 1)[None, :, None]
a, b = z[:, np.maximum(e - 1, 0)], z[:, e]
c, d = z[:, np.minimum(e + 1, 63)], z[:, np.minimum(e + 2, 63)]
v = b + 0.5 * t * ((c - a) + t * ((2 * a - 5 * b + 4 * c - d) + t * (3 * (b - c) + d - a)))
out(np.where(v >= 0, v * v, 0))
)";
    for (const float factor : {0.8409f, 1.1892f}) {
        const std::vector<double> expected = XqTest::RunNumberOracle(
            script, XqTest::NumberLines({std::vector<double>(original.begin(), original.end()), {factor}}));
        std::vector<float> x = original;
        std::vector<float> scratch(x.size());
        WarpSpectrogram(x, scratch, factor, kFrames, kBins, kValues);
        ASSERT_EQ(expected.size(), x.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            EXPECT_NEAR(x[i], expected[i], 1e-4 * (1 + std::abs(expected[i]))) << factor << " " << i;

        // The model's output: the warped input itself; mapped back it is the original away from
        // the top bins, and the model input comes back exactly.
        std::vector<float> y = x;
        const std::span<float> outputs[] = {y};
        UnwarpSpectrogram(x, outputs, scratch, factor, kFrames, kBins, kValues);
        EXPECT_EQ(x, original);
        for (std::size_t i = 0; i < y.size(); ++i) {
            const std::size_t bin = (i / kValues) % kBins;
            if (bin >= 2 && bin < 50) {
                EXPECT_NEAR(y[i], original[i], 0.02f * original[i]) << factor << " " << i;
            }
        }
    }
    // A clamp that lets no negative or non-number through.
    std::vector<float> negative(kFrames * kBins * kValues, -1.0f);
    std::vector<float> scratch(negative.size());
    WarpSpectrogram(negative, scratch, 1.2f, kFrames, kBins, kValues);
    for (const float v : negative)
        EXPECT_EQ(v, 0.0f);
}

TEST(SlotSchedule, FindsOutputsByTheirExactName)
{
    FakeRunnerConfig config;
    FakeSeparationRunner runner(config);
    EXPECT_EQ(FindOutputTensorByName(runner, "bass_spectrogram/mul"), 2u);
    EXPECT_EQ(FindOutputTensorByName(runner, "Bass_spectrogram/mul"), 4u);
    EXPECT_EQ(FindOutputTensorByName(runner, "bass_spectrogram/mul "), 4u);
}
