/*
 * Exercises the helper that gathers host blocks into blocks of 1024 frames and passes them to a
 * consumer. The fixture writes a ramp across two streams, the helper calls Consume once a block is
 * full, and the consumer runs the fill on its own result and records what arrived. Further tests
 * cover the latency between streams, the settle count, writers that submit their block at scope
 * end, and a result without stream data. A new stream latency takes effect at the next Reset.
 */
#include "dsp/meters/DataStreamHelper.h"
#include "tools/testsupport/AllocationCounter.h"

#include "tools/testsupport/TestElementHost.h"
#include <gtest/gtest.h>

#include <vector>

namespace DataStreamHelperTests {

using DSP::Meter::DataStreamHelper;
using DSP::Meter::DataStreamResult;

namespace {

// A consumer with its own result, shaped like the helper's streams.
class OwnConsumer final : public DSP::Meter::DataStreamConsumer {
public:
    // Stream 0 has two channels and stream 1 has one, with 1024 frames each. This must match the
    // channel counts the fixture gives the helper.
    OwnConsumer() { result.Setup({{0, "A"}, {1, "B"}}, {{0, 2}, {1, 1}}, 1024); }
    bool IsActive() override { return active; }
    void Consume(std::uint32_t position, DSP::Meter::DataStreamFillFunction& fill) override
    {
        // Cleared before the fill, so a block without a time is recorded as empty instead of
        // repeating the time of the block before.
        result.sampleTime.reset();
        fill(result);
        positions.push_back(position);
        times.push_back(result.sampleTime);
        // One test removes the streams from the result. The lookup then finds nothing and
        // firstSamples stays shorter than the other vectors.
        const auto stream = result.m_mapIndexToData.find(1);
        if (stream != result.m_mapIndexToData.end() && stream->second->channelCount != 0) {
            firstSamples.push_back(stream->second->channelPointers[0][0]);
        }
        settle.push_back(result.m_runningSettleCount);
    }
    bool active = true;
    DataStreamResult result;
    std::vector<std::uint32_t> positions;
    std::vector<std::optional<std::uint64_t>> times;
    std::vector<float> firstSamples;
    std::vector<std::uint64_t> settle;
};

struct Fixture {
    Fixture()
    {
        DataStreamHelper::Options options;
        options.channelCounts = {{0, 2}, {1, 1}};
        options.consumer = consumer;
        helper = DSP::Meter::MakeDataStreamHelper(std::move(options));
        // This does not limit ProcessCombinedStream to 512 frames; tests below also pass 700, 724
        // and 1024 frames in one call.
        helper->SetMaxBlockSize(512);
    }
    // Hands a ramp (value = running frame number) in all three channels to the helper.
    void Block(std::uint32_t frames, std::optional<std::int64_t> time)
    {
        std::vector<float> a(frames), b(frames), c(frames);
        for (std::uint32_t i = 0; i < frames; ++i) {
            // Each sample carries its own frame number, so a received value tells which input
            // frame it came from. The number keeps running even when the consumer is inactive and
            // the block is ignored.
            a[i] = b[i] = c[i] = static_cast<float>(written + i);
        }
        float* channels[3] = {a.data(), b.data(), c.data()};
        helper->ProcessCombinedStream(DSP::MultichannelBufferView<float>(3, frames, channels), time);
        written += frames;
    }

    std::shared_ptr<OwnConsumer> consumer = std::make_shared<OwnConsumer>();
    std::unique_ptr<DataStreamHelper> helper;
    std::uint32_t written = 0;
};

} // namespace

TEST(DataStreamHelper, LayoutAndMemoryRequirement)
{
    Fixture f;
    EXPECT_EQ(f.helper->GetTotalChannels(), 3u);
    EXPECT_EQ(f.helper->GetFirstChannel(0), 0u);
    EXPECT_EQ(f.helper->GetFirstChannel(1), 2u);
    // The samples take 3 channels x 512 frames x 4 bytes = 6144 bytes, and 36 bytes come on top.
    EXPECT_EQ(f.helper->GetMemoryRequirement(512), 6180u);
    EXPECT_EQ(f.helper->GetMemoryRequirement(0), 0u);
}

TEST(DataStreamHelper, TwoHalfBlocksStampTheFirstFrame)
{
    Fixture f;
    f.Block(512, 48000);
    EXPECT_TRUE(f.consumer->positions.empty());
    f.Block(512, 48512);
    ASSERT_EQ(f.consumer->positions.size(), 1u);
    // The position is relative to the call that completed the block: 512 frames into the second
    // call, not 1024 from the start. The time, by contrast, belongs to the first gathered frame.
    EXPECT_EQ(f.consumer->positions[0], 512u);
    EXPECT_EQ(*f.consumer->times[0], 48000u);
    EXPECT_EQ(f.consumer->firstSamples[0], 0.0f);
}

TEST(DataStreamHelper, InactiveConsumerLeavesGatheringUntouched)
{
    Fixture f;
    f.Block(300, std::nullopt);
    f.consumer->active = false;
    // These 500 frames are ignored and the 300 already gathered stay. The later 724 frames then
    // complete the block, as 300 + 724 = 1024.
    f.Block(500, std::nullopt);
    EXPECT_EQ(f.helper->GetPendingFrames(), 300u);
    f.consumer->active = true;
    f.Block(724, std::nullopt);
    ASSERT_EQ(f.consumer->positions.size(), 1u);
    EXPECT_FALSE(f.consumer->times[0].has_value());
}

TEST(DataStreamHelper, LatenciesAlignStreamsAfterReset)
{
    Fixture f;
    f.helper->SetStreamLatency(1, 64);
    EXPECT_TRUE(f.helper->IsStreamLatencyPending(1));
    f.helper->Reset();
    EXPECT_FALSE(f.helper->IsStreamLatencyPending(1));
    EXPECT_EQ(f.helper->GetMaxLatency(), 64u);
    EXPECT_EQ(f.helper->GetSettleCount(), 1u);
    f.Block(512, 10000);
    f.Block(512, 10512);
    ASSERT_EQ(f.consumer->times.size(), 1u);
    // The block starts with the 64 frames of delay, so its first frame is stamped 10000 - 64 =
    // 9936.
    EXPECT_EQ(*f.consumer->times[0], 10000u - 64u);
    // Stream 1 is not delayed; stream 0 (two channels) is delayed by 64.
    EXPECT_EQ(f.consumer->result.GetStreamView(1u).ChannelPointers()[0][0], 0.0f);
    EXPECT_EQ(f.consumer->result.GetStreamView(0u).ChannelPointers()[0][63], 0.0f);
    EXPECT_EQ(f.consumer->result.GetStreamView(0u).ChannelPointers()[0][64], 0.0f);
    // Index 63 still holds the delay's silence and index 64 holds ramp frame 0, which is also 0.
    // Index 65 is the first to show the shift, with ramp frame 1.
    EXPECT_EQ(f.consumer->result.GetStreamView(0u).ChannelPointers()[0][65], 1.0f);
    EXPECT_EQ(f.consumer->settle[0], 1u);
}

TEST(DataStreamHelper, ResetDropsPartialBlockAndCountsSettles)
{
    Fixture f;
    f.Block(700, std::nullopt);
    f.helper->Reset();
    f.helper->Reset();
    EXPECT_EQ(f.helper->GetPendingFrames(), 0u);
    EXPECT_EQ(f.helper->GetSettleCount(), 2u);
    // The 700 frames before the resets are gone, so the next block starts at ramp value 700. The
    // second Reset counts as a settle although nothing was pending.
    f.Block(512, std::nullopt);
    f.Block(512, std::nullopt);
    ASSERT_EQ(f.consumer->settle.size(), 1u);
    EXPECT_EQ(f.consumer->settle[0], 2u);
    EXPECT_EQ(f.consumer->firstSamples[0], 700.0f);
}

TEST(DataStreamHelper, WriterOnWorkBufferProcessesWhenItEnds)
{
    Fixture f;
    {
        // The writer lends out the helper's work buffer, and its frames are counted as pending
        // when it goes out of scope. The samples must be written before that point.
        DataStreamHelper::BlockWriter writer = f.helper->BeginBlock(512, std::int64_t{100});
        DSP::MultichannelBufferView<float> view = writer.GetView();
        ASSERT_EQ(view.ChannelCount(), 2u);
        view.ChannelPointers()[0][0] = 5.0f;
        EXPECT_EQ(f.helper->GetPendingFrames(), 0u);
    }
    EXPECT_EQ(f.helper->GetPendingFrames(), 512u);
    DataStreamHelper::BlockWriter none;
    EXPECT_EQ(none.GetView().ChannelCount(), 0u);
}

TEST(DataStreamHelper, PoolBlockIsTakenAndGivenBack)
{
    Fixture f;
    XqTest::TestElementHost host;
    {
        // Given a host, the writer takes its memory from the host's pool, exactly the amount the
        // helper reports for 256 frames, and returns it when the scope ends.
        DataStreamHelper::BlockWriter writer = f.helper->BeginBlock(256, &host, std::nullopt);
        EXPECT_EQ(host.PoolInUse(), f.helper->GetMemoryRequirement(256));
        DSP::MultichannelBufferView<float> view = writer.GetView();
        EXPECT_EQ(view.ChannelCount(), 2u);
        EXPECT_EQ(view.frames, 256u);
    }
    EXPECT_EQ(host.PoolInUse(), 0u);
    EXPECT_EQ(f.helper->GetPendingFrames(), 256u);
}

TEST(DataStreamHelper, UnpreparedResultGetsOnlyCountAndTime)
{
    Fixture f;
    f.consumer->result.m_mapIndexToData.clear();
    f.helper->Reset();
    std::vector<float> a(1024, 1.0f);
    float* channels[3] = {a.data(), a.data(), a.data()};
    const DSP::MultichannelBufferView<float> view(3, 1024, channels);
    // With room reserved, the consumer's own push_back calls do not show up in the allocation
    // count. firstSamples needs none, because the result has no stream 1 to read.
    f.consumer->positions.reserve(4);
    f.consumer->times.reserve(4);
    f.consumer->settle.reserve(4);
    std::size_t allocations = 0;
    {
        XqTest::AllocationCounter counter;
        f.helper->ProcessCombinedStream(view, std::int64_t{5000});
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    ASSERT_EQ(f.consumer->settle.size(), 1u);
    EXPECT_EQ(f.consumer->settle[0], 1u);
    EXPECT_EQ(*f.consumer->times[0], 5000u);
}

} // namespace DataStreamHelperTests
