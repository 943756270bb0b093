/*
 * Checks the 1024-frame results that a SmoothAudioStreamer gathers from blocks of seeded noise. A
 * test calls Make first, then MakeSignal and, if it wants results, Subscribe; each Feed then
 * passes the next stretch of the signal to the streamer and services its queues. The handler
 * connected in Make copies what arrives into delivered, which the tests compare with the signal by
 * bytes, by sample time and by the frames still pending.
 */
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/meters/SmoothAudioStreamer.h"
#include "tools/testsupport/AllocationCounter.h"

#include "tools/testsupport/TestElementHost.h"
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using DSP::Meter::DataStreamResult;

namespace {

// Holds its own copy of the samples, so a test can compare them long after the handler has
// returned.
struct Delivered {
    std::optional<std::uint64_t> time;
    std::vector<std::vector<float>> channels;
};

class StreamerTest : public ::testing::Test {
protected:
    // Has to run before Subscribe and Feed, which use streamer without a null check.
    void Make(DSP::ChannelConfig config)
    {
        streamer = std::make_unique<DSP::Meter::SmoothAudioStreamer>(&host, 48000.0f, config);
        streamer->GetResultDelegate()->resultsSignal.Connect(
            tracker, [this](boost::any*, const std::vector<DataStreamResult*>& batch) {
                for (DataStreamResult* r : batch) {
                    Delivered d;
                    d.time = r->sampleTime;
                    const DSP::Meter::StreamViewMap views = r->GetStreamViewsByName();
                    const DSP::MultichannelBufferView<const float>& v = views.at("SmoothAudioDataStream");
                    for (std::uint32_t c = 0; c < v.ChannelCount(); ++c) {
                        // Builds the vector from a pointer range, which copies v.frames floats of
                        // channel c.
                        d.channels.emplace_back(v.ChannelPointers()[c], v.ChannelPointers()[c] + v.frames);
                    }
                    delivered.push_back(std::move(d));
                }
            });
    }
    void Subscribe() { streamer->GetResultDelegate()->AddSubscriber(); }

    // Feeds frames [at, at + n) of the signal as one block.
    void Feed(std::uint32_t n)
    {
        std::vector<float*> channels;
        for (auto& s : signal) {
            channels.push_back(s.data() + at);
        }
        // Only pointers are passed, with no channel count, so MakeSignal must have made as many
        // channels as the config given to Make.
        streamer->ProcessInPlace(n, channels.data());
        streamer->ServiceCommandQueues();
        // Moves on even when nobody is subscribed, so at counts frames fed, not frames streamed.
        // Nothing checks it against the signal's length: a test must make enough frames for all
        // its blocks.
        at += n;
    }

    // The fixed seed gives the same samples on every run. It leaves at alone, so call it before
    // the first Feed.
    void MakeSignal(std::uint32_t channels, std::size_t frames)
    {
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        signal.assign(channels, std::vector<float>(frames));
        for (auto& s : signal) {
            for (float& x : s) {
                x = u(rng);
            }
        }
    }

    // Declared before streamer and so destroyed after it, because the streamer is given a pointer
    // to it.
    XqTest::TestElementHost host;
    Trackable tracker;
    std::unique_ptr<DSP::Meter::SmoothAudioStreamer> streamer;
    std::vector<Delivered> delivered;
    std::vector<std::vector<float>> signal;
    std::size_t at = 0;
};

} // namespace

TEST_F(StreamerTest, NothingWithoutSubscriber)
{
    Make(DSP::kConfigStereo);
    MakeSignal(2, 10000);
    for (int i = 0; i < 9; ++i) {
        Feed(1000);
    }
    EXPECT_TRUE(delivered.empty());
    // Nine blocks of 1000 would have given eight results and a remainder; zero pending shows that
    // the frames were not even gathered.
    EXPECT_EQ(streamer->GetHelper().GetPendingFrames(), 0u);
}

TEST_F(StreamerTest, HundredFrameBlocksStampTheFirstFrame)
{
    Make(DSP::kConfigStereo);
    MakeSignal(2, 4000);
    Subscribe();
    host.hasSamplePosition = true;
    for (int b = 0; b < 11; ++b) {
        host.samplePosition = 50000 + 100 * b;
        Feed(100);
        // Ten blocks make 1000 frames, 24 short of a result; the eleventh completes it.
        EXPECT_EQ(delivered.size(), b < 10 ? 0u : 1u) << b;
    }
    ASSERT_EQ(delivered.size(), 1u);
    // The last block starts at 51000 with 1000 frames already pending, so the result's first frame
    // is at 50000. After it 1100 - 1024 = 76 frames remain.
    EXPECT_EQ(*delivered[0].time, 50000u + 1000u - 1000u);
    EXPECT_EQ(streamer->GetHelper().GetPendingFrames(), 76u);
    ASSERT_EQ(delivered[0].channels.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(0, std::memcmp(delivered[0].channels[c].data(), signal[c].data(), 1024 * sizeof(float)));
    }
}

TEST_F(StreamerTest, ThreeThousandFramesCompleteTwoResults)
{
    Make(DSP::kConfigMono);
    MakeSignal(1, 3000);
    Subscribe();
    host.hasSamplePosition = true;
    host.samplePosition = 7000;
    Feed(3000);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(*delivered[0].time, 7000u);
    // The second result starts 1024 frames into the same block: 7000 + 1024. The rest is 3000 -
    // 2048 = 952.
    EXPECT_EQ(*delivered[1].time, 8024u);
    EXPECT_EQ(delivered[0].channels.size(), 1u);
    EXPECT_EQ(streamer->GetHelper().GetPendingFrames(), 952u);
}

TEST_F(StreamerTest, StreamIsBitExactAcrossIrregularBlocks)
{
    Make(DSP::kConfigStereo);
    // The sizes add up to 6766 and include one frame less than a result, exactly one, and one
    // more.
    const std::vector<std::uint32_t> pattern = {1, 100, 3000, 512, 17, 1023, 1024, 1025, 64};
    MakeSignal(2, 7 * 6766);
    Subscribe();
    std::vector<float> before0 = signal[0];
    for (int round = 0; round < 7; ++round) {
        for (std::uint32_t n : pattern) {
            Feed(n);
        }
    }
    EXPECT_EQ(signal[0], before0); // the input is left as it was
    // 7 * 6766 = 47362 frames make 46 results; the last 258 frames stay pending and are not
    // compared.
    const std::size_t complete = at / 1024;
    ASSERT_EQ(delivered.size(), complete);
    for (std::size_t k = 0; k < complete; ++k) {
        for (int c = 0; c < 2; ++c) {
            ASSERT_EQ(0, std::memcmp(delivered[k].channels[c].data(), signal[c].data() + k * 1024,
                                     1024 * sizeof(float)))
                << k << " " << c;
        }
    }
}

TEST_F(StreamerTest, GatheringResumesWithLeftoverFrames)
{
    Make(DSP::kConfigMono);
    MakeSignal(1, 6000);
    Subscribe();
    Feed(1500); // one result, 476 frames left
    streamer->GetResultDelegate()->RemoveSubscriber();
    Feed(2000); // not streamed
    Subscribe();
    Feed(548);
    // The 476 old frames and 548 new ones make exactly 1024. The result therefore joins samples
    // 1024 to 1499 with samples from 3500 on, skipping the 2000 fed in between.
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(0, std::memcmp(delivered[1].channels[0].data(), signal[0].data() + 1024, 476 * sizeof(float)));
    EXPECT_EQ(
        0, std::memcmp(delivered[1].channels[0].data() + 476, signal[0].data() + 3500, 548 * sizeof(float)));
}

TEST_F(StreamerTest, WithoutPositionTheManagerStampsTheBlockEnd)
{
    Make(DSP::kConfigMono);
    MakeSignal(1, 2048);
    Subscribe();
    host.processingPosition = 900;
    Feed(2048);
    ASSERT_EQ(delivered.size(), 2u);
    // Each time is the position just after the result's last frame, not that of its first as with
    // a host position.
    EXPECT_EQ(*delivered[0].time, 900u + 1024u);
    EXPECT_EQ(*delivered[1].time, 900u + 2048u);
}

TEST_F(StreamerTest, FullPoolDropsBlocksAndNothingAllocates)
{
    Make(DSP::kConfigStereo);
    MakeSignal(2, 1024 * 300);
    host.processingActive = true;
    Subscribe();
    // 250 slots, so 50 of the 300 results find no room.
    const std::uint32_t slots = 512000 / 2048;
    std::vector<float*> channels = {signal[0].data(), signal[1].data()};
    std::size_t allocations = 0;
    {
        XqTest::AllocationCounter counter;
        for (int i = 0; i < 300; ++i) {
            channels[0] = signal[0].data() + 1024 * i;
            channels[1] = signal[1].data() + 1024 * i;
            // Called directly because Feed builds a vector, which would be counted, and services
            // the queues between blocks.
            streamer->ProcessInPlace(1024, channels.data());
        }
        // Read before the checks below, so nothing they allocate is counted.
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(streamer->GetResultDelegate()->GetManager().numSlots, slots);
    EXPECT_EQ(streamer->GetResultDelegate()->GetManager().postedResults.size(), slots);
}
