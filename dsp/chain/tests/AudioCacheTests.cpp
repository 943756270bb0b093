#include "dsp/chain/AudioCache.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Tavi::AudioCache;

// 24 channels make blocks of 666666 frames; writes that straddle a block edge, and writes past
// the prepared capacity, which are cut off rather than growing the storage.
TEST(AudioCache, AppendCrossesBlocksAndStaysInsideItsCapacity)
{
    AudioCache cache(48000.0f, DSP::kConfigDiscrete24, 700000);
    ASSERT_EQ(cache.GetNumChannels(), 24u);
    EXPECT_EQ(cache.GetSampleCount(), 0);
    constexpr std::int64_t kFrames = 1000;
    std::vector<std::vector<float>> data(24, std::vector<float>(kFrames));
    std::vector<const float*> pointers;
    for (std::uint32_t c = 0; c < 24; ++c) {
        for (std::int64_t i = 0; i < kFrames; ++i)
            data[c][static_cast<std::size_t>(i)] = static_cast<float>(c * 10000 + i);
        pointers.push_back(data[c].data());
    }
    const std::int64_t edge = 16000000 / 24;
    cache.Append(pointers.data(), kFrames, edge - 400);
    EXPECT_EQ(cache.GetSampleCount(), edge + 600);
    for (const std::uint32_t c : {0u, 7u, 23u}) {
        for (const std::int64_t i : {0, 399, 400, 999})
            EXPECT_EQ(cache.GetSample(c, edge - 400 + i), static_cast<float>(c * 10000 + i)) << c << " " << i;
    }
    // An earlier write below the end leaves the count as it was.
    cache.Append(pointers.data(), 10, 0);
    EXPECT_EQ(cache.GetSampleCount(), edge + 600);
    EXPECT_EQ(cache.GetSample(5, 9), 50009.0f);
    // Past the capacity: only what fits is written.
    cache.Append(pointers.data(), kFrames, 699500);
    EXPECT_EQ(cache.GetSampleCount(), 700000);
    EXPECT_EQ(cache.GetSample(1, 699999), 10499.0f);
    EXPECT_EQ(cache.GetSample(1, 700000), 0.0f);
    cache.Append(pointers.data(), kFrames, -5);
    cache.Append(pointers.data(), kFrames, 700000);
    EXPECT_EQ(cache.GetSampleCount(), 700000);
    EXPECT_EQ(cache.ReadChannel(2, 699998, 10), (std::vector<float>{20498.0f, 20499.0f}));
}

TEST(AudioCache, ThresholdSearchFindsTheEarliestFrameOfAnyChannel)
{
    std::vector<float> a(50, 0.0f), b(50, 0.0f);
    const float* ch[2] = {a.data(), b.data()};
    EXPECT_FALSE(Tavi::FindFirstFrameAboveThreshold(ch, 2, 50, 0.01f));
    a[30] = 0.02f;
    b[12] = -0.011f;
    b[40] = 1.0f;
    EXPECT_EQ(Tavi::FindFirstFrameAboveThreshold(ch, 2, 50, 0.01f), 12u);
    b[12] = 0.01f; // exactly the threshold does not count
    EXPECT_EQ(Tavi::FindFirstFrameAboveThreshold(ch, 2, 50, 0.01f), 30u);
    EXPECT_FALSE(Tavi::FindFirstFrameAboveThreshold(ch, 0, 50, 0.0f));
    EXPECT_EQ(Tavi::SecondsToFrames(5.0f, 44100.0f), 220500);
    EXPECT_EQ(Tavi::SecondsToFrames(-1.5f, 1.0f), -2);
    EXPECT_EQ(Tavi::SecondsToFrames(2.5f, 1.0f), 3);
}

} // namespace
