/*
 * Tests an owning multichannel sample buffer and the light views taken from it. The buffer keeps
 * its channels in one block and must refresh its channel pointers and spans whenever its size
 * changes; the views only narrow or shift a window over memory that must outlive them. Filled
 * samples encode channel and frame, so a wrong pointer shows up as a wrong value.
 */
#include "dsp/blocks/MultichannelBuffer.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace {

using DSP::MultichannelBuffer;
using DSP::MultichannelBufferView;

// Channel 1, frame 4 holds 1005. The added 1 keeps each sample nonzero, so that it can't be
// mistaken for cleared memory.
void Fill(MultichannelBuffer& b)
{
    for (std::uint32_t c = 0; c < b.channelCount; ++c) {
        for (std::uint32_t i = 0; i < b.frameCount; ++i) {
            b.channelPointers[c][i] = static_cast<float>(c * 1000 + i + 1);
        }
    }
}

// Channels lie one capacity apart, not one frame count apart, while spans end at the frame count.
// The sizes are asserted first because the loop indexes both lists.
void ExpectInvariant(const MultichannelBuffer& b)
{
    ASSERT_EQ(b.channelPointers.size(), b.channelCount);
    ASSERT_EQ(b.channelSpans.size(), b.channelCount);
    for (std::uint32_t c = 0; c < b.channelCount; ++c) {
        EXPECT_EQ(b.channelPointers[c], b.samples.data() + c * b.capacity);
        EXPECT_EQ(b.channelSpans[c].data, b.channelPointers[c]);
        EXPECT_EQ(b.channelSpans[c].length, b.frameCount);
    }
}

TEST(MultichannelBuffer, EmptyBufferGivesNullViews)
{
    MultichannelBuffer b(2, 0);
    ExpectInvariant(b);
    MultichannelBufferView<float> v(b);
    EXPECT_EQ(v.frames, 0u);
    ASSERT_EQ(v.ChannelCount(), 2u);
    EXPECT_EQ(v.pointers[0], nullptr);
    EXPECT_EQ(v.pointers[1], nullptr);
}

TEST(MultichannelBuffer, GrowthKeepsSamplesAndNeverShrinks)
{
    MultichannelBuffer b(3, 5);
    Fill(b);
    // A request below the capacity changes nothing; the later one for 9 moves the channels apart,
    // keeps 5 valid frames and leaves the new samples at zero.
    b.Resize(4);
    EXPECT_EQ(b.capacity, 5u);
    b.Resize(9);
    ExpectInvariant(b);
    EXPECT_EQ(b.capacity, 9u);
    EXPECT_EQ(b.frameCount, 5u);
    for (std::uint32_t c = 0; c < 3; ++c) {
        for (std::uint32_t i = 0; i < 9; ++i) {
            EXPECT_EQ(b.channelPointers[c][i], i < 5 ? static_cast<float>(c * 1000 + i + 1) : 0.0f);
        }
    }
    MultichannelBuffer d(2, 100);
    d.SetFrameCount(50);
    EXPECT_EQ(d.capacity, 100u);
    ExpectInvariant(d);
    EXPECT_EQ(d.channelSpans[1].length, 50u);
}

TEST(MultichannelBufferView, OffsetPrefixAndConversion)
{
    MultichannelBuffer b(2, 10);
    Fill(b);
    MultichannelBufferView<float> v(b);
    const auto o = v.Offset(4);
    EXPECT_EQ(o.frames, 6u);
    EXPECT_EQ(o.pointers[1][0], 1005.0f);
    EXPECT_EQ(o.spans[1].length, 6u);
    // An offset beyond the end is limited to it: 20 of 10 frames gives an empty view pointing just
    // past the last sample.
    const auto past = v.Offset(20);
    EXPECT_EQ(past.frames, 0u);
    EXPECT_EQ(past.pointers[0], b.channelPointers[0] + 10);
    const auto p = v.Prefix(3);
    EXPECT_EQ(p.frames, 3u);
    EXPECT_EQ(p.spans[0].length, 3u);
    EXPECT_EQ(p.pointers[0], b.channelPointers[0]);
    EXPECT_EQ(v.Prefix(30).frames, 10u);

    // Converting to const samples replaces the pointer of an empty channel with null, while
    // channels with frames keep theirs.
    MultichannelBufferView<const float> c = past;
    EXPECT_EQ(c.pointers[0], nullptr); // empty span
    MultichannelBufferView<const float> full = v;
    EXPECT_EQ(full.pointers[1], b.channelPointers[1]);
}

TEST(MultichannelBufferView, AtMostTwentyFourChannelsAndNoAllocation)
{
    std::vector<float> data(25);
    std::vector<float*> ptrs(25);
    for (int i = 0; i < 25; ++i) {
        ptrs[i] = &data[i];
    }
    {
        XqTest::AllocationCounter counter;
        MultichannelBufferView<float> v(24, 1, ptrs.data());
        auto o = v.Offset(1);
        EXPECT_EQ(v.ChannelCount(), 24u);
        EXPECT_EQ(o.frames, 0u);
        EXPECT_EQ(counter.Count(), 0u);
    }
    // The pointer list does hold 25 entries, so the refusal comes from the view's own limit of 24
    // channels.
    EXPECT_THROW((MultichannelBufferView<float>(25, 1, ptrs.data())), std::bad_alloc);
    // A null list is accepted when there are no channels, even with a nonzero frame count.
    MultichannelBufferView<int> none(0, 5, nullptr);
    EXPECT_EQ(none.ChannelCount(), 0u);
}

} // namespace
