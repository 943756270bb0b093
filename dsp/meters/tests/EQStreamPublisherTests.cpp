/*
 * Checks the publisher that turns an element's processed audio into stream results of 1024 frames.
 * The test element copies each block into a writer from the publisher, and the writer submits it
 * at scope end. Finished results go through the delegate and reach the Collector, which copies
 * them, when the element's command queues are serviced. Tests therefore subscribe first, process
 * next and service the queues before looking at the results.
 */
#include "controller/Trackable.h"
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/meters/EQStreamPublisher.h"
#include "tools/testsupport/AllocationCounter.h"

#include "tools/testsupport/TestElementHost.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace EQStreamPublisherTests {

namespace {

using DSP::Meter::DataStreamResult;
using DSP::Meter::EQStreamPublisher;

// An element that publishes what it processes, the way the EQ element does after its engine.
class StreamingElement : public DSP::ElementDispatcher {
public:
    StreamingElement(DSP::ElementHost* host, DSP::ChannelConfig config)
        : DSP::ElementDispatcher(host, "EQ", 48000.0f, config),
          publisher(this, DSP::GetNumChannels(config), host->GetMaxBlockSize())
    {
        FinishParamRegistration();
    }

    EQStreamPublisher publisher;

protected:
    void ProcessInPlaceInternal(std::uint32_t frames, float** channels) override
    {
        // The writer must live until the copy below is done, because its destructor passes the
        // block on to be gathered.
        DSP::Meter::DataStreamHelper::BlockWriter writer = publisher.BeginBlock(frames);
        const DSP::MultichannelBufferView<float> view = writer.GetView();
        // A call with zero frames skips the copy without touching a channel pointer. A view
        // without channels ends the loop at once.
        for (std::uint32_t c = 0; c < view.ChannelCount() && frames != 0; ++c) {
            std::copy_n(channels[c], frames, view.ChannelPointers()[c]);
        }
    }
    // Passing the reset on drops a partly gathered block, so audio from before and after a reset
    // does not end up in one result.
    void ResetInternal() override { publisher.Reset(); }
};

// Owns copies of the samples and names, so it stays usable after the delegate has its record back.
struct Received {
    std::vector<std::vector<float>> channels;
    std::map<std::uint32_t, XqCore::Private::String> names;
};

// Subscribes for as long as it exists. It keeps a reference to the delegate, so the element must
// outlive it; the tests declare the fixture before the collector for this reason.
class Collector : public Trackable {
public:
    explicit Collector(DSP::Meter::MeterResultDelegate<DataStreamResult>& delegate) : m_delegate(delegate)
    {
        delegate.resultsSignal.Connect(
            *this, [this](boost::any*, const std::vector<DataStreamResult*>& batch) {
                for (const DataStreamResult* r : batch) {
                    Received got;
                    got.names = r->m_mapIndexToID;
                    // Stream 0 has to be present, since at() throws when the index is missing.
                    const DSP::MultichannelBuffer& b = *r->m_mapIndexToData.at(0);
                    for (std::uint32_t c = 0; c < b.channelCount; ++c) {
                        got.channels.emplace_back(b.channelPointers[c], b.channelPointers[c] + b.frameCount);
                    }
                    results.push_back(std::move(got));
                }
            });
        delegate.AddSubscriber();
    }
    ~Collector() { m_delegate.RemoveSubscriber(); }

    std::vector<Received> results;

private:
    DSP::Meter::MeterResultDelegate<DataStreamResult>& m_delegate;
};

// The host is declared before the element, which is built with a pointer to it and is destroyed
// first.
struct Fixture {
    explicit Fixture(DSP::ChannelConfig config = DSP::kConfigStereo) : element(&host, config)
    {
        const std::uint32_t n = DSP::GetNumChannels(config);
        for (std::uint32_t c = 0; c < n; ++c) {
            std::vector<float> x(4096);
            for (std::size_t i = 0; i < x.size(); ++i) {
                // The whole part gives the frame and the fraction gives the channel: frame 10 of
                // channel 1 is 10.25. A shifted frame or swapped channel therefore shows up in a
                // plain comparison.
                x[i] = static_cast<float>(i) + 0.25f * static_cast<float>(c);
            }
            signal.push_back(std::move(x));
        }
    }
    void Process(std::size_t at, std::uint32_t frames)
    {
        // The signal holds 4096 frames, so at + frames must not go beyond that. The longest use,
        // 1536 + 2560, ends exactly there.
        std::vector<float*> table;
        for (auto& c : signal) {
            table.push_back(c.data() + at);
        }
        element.ProcessInPlace(frames, table.data());
        // Delivery happens here, on the test's own thread, so the collector is up to date when
        // this function returns.
        element.ServiceCommandQueues();
    }

    XqTest::TestElementHost host;
    StreamingElement element;
    std::vector<std::vector<float>> signal;
};

} // namespace

TEST(EQStreamPublisher, SlotCountsFollowChannelCount)
{
    Fixture stereo(DSP::kConfigStereo), mono(DSP::kConfigMono);
    // The slot count halves as the channels double: 250 x 2 and 500 x 1 both come to 500 channel
    // blocks.
    EXPECT_EQ(stereo.element.publisher.GetDelegate()->GetNumResultSlots(), 250u);
    EXPECT_EQ(mono.element.publisher.GetDelegate()->GetNumResultSlots(), 500u);
    EXPECT_EQ(stereo.element.publisher.GetDelegate()->GetName(),
              XqCore::Private::String("SmoothNDimAudioDataStream"));
    EXPECT_EQ(stereo.element.publisher.GetDelegate()->GetDecimation(), 1u);
}

TEST(EQStreamPublisher, TwoHalfBlocksMakeOneResult)
{
    Fixture f;
    Collector collector(*f.element.publisher.GetDelegate());
    f.element.ServiceCommandQueues();
    f.Process(0, 512);
    EXPECT_TRUE(collector.results.empty());
    f.Process(512, 512);
    ASSERT_EQ(collector.results.size(), 1u);
    f.Process(1024, 512);
    EXPECT_EQ(collector.results.size(), 1u);
    const Received& r = collector.results[0];
    EXPECT_EQ(r.names, (std::map<std::uint32_t, XqCore::Private::String>{{0, "SmoothAudioDataStream"}}));
    ASSERT_EQ(r.channels.size(), 2u);
    for (std::uint32_t c = 0; c < 2; ++c) {
        EXPECT_EQ(r.channels[c], std::vector<float>(f.signal[c].begin(), f.signal[c].begin() + 1024)) << c;
    }
    // A long block completes several results.
    f.Process(1536, 2560);
    // 512 frames were still pending, and 512 + 2560 = 3072 makes three more results beside the
    // first.
    EXPECT_EQ(collector.results.size(), 4u);
}

TEST(EQStreamPublisher, NoSubscriberNoResult)
{
    Fixture f;
    f.Process(0, 2048);
    Collector collector(*f.element.publisher.GetDelegate());
    f.element.ServiceCommandQueues();
    EXPECT_TRUE(collector.results.empty());
    f.Process(2048, 1024);
    ASSERT_EQ(collector.results.size(), 1u);
    // The 2048 frames processed without a subscriber were not kept, so the first result starts at
    // frame 2048.
    EXPECT_EQ(collector.results[0].channels[0][0], f.signal[0][2048]);
}

TEST(EQStreamPublisher, ResetDiscardsPartialBlock)
{
    Fixture f(DSP::kConfigMono);
    Collector collector(*f.element.publisher.GetDelegate());
    f.element.ServiceCommandQueues();
    f.Process(0, 512);
    f.element.Reset();
    f.Process(512, 512);
    EXPECT_TRUE(collector.results.empty());
    f.Process(1024, 512);
    ASSERT_EQ(collector.results.size(), 1u);
    // The first 512 frames fell to the reset; the result is made of the two half blocks after it,
    // frames 512 to 1535.
    EXPECT_EQ(collector.results[0].channels[0],
              std::vector<float>(f.signal[0].begin() + 512, f.signal[0].begin() + 1536));
}

TEST(EQStreamPublisher, PublishingAllocatesNothing)
{
    Fixture f;
    Collector collector(*f.element.publisher.GetDelegate());
    f.element.ServiceCommandQueues();
    f.Process(0, 512);
    float* table[2] = {f.signal[0].data(), f.signal[1].data()};
    XqTest::AllocationCounter counter;
    // Calls the element directly, because the fixture's Process builds a vector and delivers to
    // the collector, and both allocate. With 512 frames pending, these 2048 complete two results
    // while allocations are counted.
    f.element.ProcessInPlace(2048, table);
    f.element.ProcessInPlace(0, table);
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace EQStreamPublisherTests
