/*
 * Checks a delay line that works in place on blocks of varying length, and the helpers that copy
 * between multichannel views. The delay keeps its latest inputs in a ring, so the output must not
 * depend on how the signal is cut into blocks.
 */
#include "dsp/meters/SampleDelay.h"

#include <gtest/gtest.h>

#include <vector>

TEST(SampleDelay, DelaysInPlaceWhateverTheBlocks)
{
    // The same five samples go through as one block, as 2 + 2 + 1 and one by one. The single block
    // is longer than the ring of 3, so the ring wraps within one call.
    for (const std::vector<std::uint32_t>& blocks :
         {std::vector<std::uint32_t>{5}, {2, 2, 1}, {1, 1, 1, 1, 1}}) {
        DSP::SampleDelay delay;
        delay.SetLength(3);
        std::vector<float> x = {1, 2, 3, 4, 5};
        std::uint32_t at = 0;
        for (std::uint32_t n : blocks) {
            delay.Process(n, x.data() + at);
            at += n;
        }
        EXPECT_EQ(x, (std::vector<float>{0, 0, 0, 1, 2}));
        // The ring holds the last three inputs (in ring order from the position).
        std::vector<float> held;
        for (std::uint32_t i = 0; i < 3; ++i) {
            // The position points at the oldest sample, so reading on from it, modulo the length,
            // gives the inputs in time order.
            held.push_back(delay.GetRing()[(delay.GetPosition() + i) % 3]);
        }
        EXPECT_EQ(held, (std::vector<float>{3, 4, 5}));
    }
    // With no length set, the samples pass through unchanged.
    DSP::SampleDelay none;
    std::vector<float> y = {1, 2};
    none.Process(2, y.data());
    EXPECT_EQ(y, (std::vector<float>{1, 2}));
}

TEST(SampleDelay, ClearKeepsLength)
{
    DSP::SampleDelay delay;
    delay.SetLength(2);
    std::vector<float> x = {7, 8, 9};
    delay.Process(3, x.data());
    // The ring holds 8 and 9 at this point; without clearing they would come out in the next block
    // instead of zeros.
    delay.Clear();
    EXPECT_EQ(delay.GetLength(), 2u);
    std::vector<float> y = {1, 1};
    delay.Process(2, y.data());
    EXPECT_EQ(y, (std::vector<float>{0, 0}));
}

TEST(CopyChannels, CopiesRangesAndRefusesOtherShapes)
{
    std::vector<float> a0 = {1, 2, 3, 4}, a1 = {5, 6, 7, 8};
    std::vector<float> b0(4, 0.0f), b1(4, 0.0f), b2(4, 0.0f);
    const float* src[2] = {a0.data(), a1.data()};
    float* dst[3] = {b0.data(), b1.data(), b2.data()};
    DSP::MultichannelBufferView<const float> source(2, 4, src);
    DSP::MultichannelBufferView<float> two(2, 4, dst);
    // Copies two frames per channel, from source frame 1 to target frame 2: 2 and 3 land in the
    // last two places of b0, and the first two stay 0.
    DSP::CopyChannels(2, source, 1, two, 2);
    EXPECT_EQ(b0, (std::vector<float>{0, 0, 2, 3}));
    EXPECT_EQ(b1, (std::vector<float>{0, 0, 6, 7}));
    // Two channels against three: the shapes differ, so the copy is refused.
    EXPECT_FALSE(DSP::CopyView(source, DSP::MultichannelBufferView<float>(3, 4, dst)));
    EXPECT_TRUE(DSP::CopyView(source, two));
    EXPECT_EQ(b1, a1);
}
