#include "FakeProvider.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/meters/DataStreamQueue.h"
#include "canvas/meters/SmoothMeterWindow.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

using DSP::Meter::DataStreamResult;
using UI::DataStreamQueue;
using UI::StreamViewMap;
using XqCore::Private::String;

const String kStream("SmoothAudioDataStream");

// Stereo frames numbered from `start` (left = n, right = -n), viewed as one stream map.
struct Frames {
    Frames(std::uint32_t count, float start, std::uint32_t channels = 2) : left(count), right(count)
    {
        std::iota(left.begin(), left.end(), start);
        for (std::uint32_t i = 0; i < count; ++i)
            right[i] = -left[i];
        pointers = {left.data(), right.data()};
        map.emplace(kStream, DSP::MultichannelBufferView<const float>(channels, count, pointers.data()));
    }
    std::vector<float> left, right;
    std::vector<const float*> pointers;
    StreamViewMap map;
};

TEST(DataStreamQueue, BurstsBeyondTheCapacityGoToTheConsumerInAnimationFrameSteps)
{
    // 1000 frames a second at 60 animation frames: capacity 300, 17 frames a frame, 50 of lag.
    for (const bool hidden : {false, true}) {
        DataStreamQueue queue(300, {kStream});
        Frames burst(400, 0.0f);
        std::vector<float> consumed;
        int chunks = 0;
        queue.Push(burst.map, {0, 400}, hidden, hidden ? 0 : 50, 17, [&](StreamViewMap m) {
            EXPECT_EQ(m.at(kStream).frames, 17u);
            const float* l = m.at(kStream).ChannelPointers()[0];
            consumed.insert(consumed.end(), l, l + 17);
            ++chunks;
        });
        EXPECT_EQ(chunks, hidden ? 23 : 21);
        EXPECT_EQ(queue.GetUnreadCount(), hidden ? 9u : 43u);
        // Nothing lost, nothing repeated: the consumed frames and the queued ones are the burst in order.
        StreamViewMap rest = queue.Read(1000);
        const float* l = rest.at(kStream).ChannelPointers()[0];
        consumed.insert(consumed.end(), l, l + rest.at(kStream).frames);
        ASSERT_EQ(consumed.size(), 400u);
        for (std::size_t i = 0; i < consumed.size(); ++i)
            ASSERT_EQ(consumed[i], static_cast<float>(i)) << i;
    }
}

TEST(DataStreamQueue, AppendDropsTheOldestAndRejectsMismatchedInput)
{
    // The queue counts the frames of its first stream by name, here the one fed.
    DataStreamQueue queue(100, {kStream, String("Stereo Pair")});
    Frames a(80, 0.0f);
    EXPECT_EQ(queue.Append(a.map, {10, 60}), 0u); // frames 10..69
    Frames b(70, 1000.0f);
    EXPECT_EQ(queue.Append(b.map, {0, 70}), 30u);
    StreamViewMap read = queue.Read(5);
    EXPECT_EQ(read.at(kStream).ChannelPointers()[0][0], 40.0f);
    EXPECT_EQ(read.at(kStream).ChannelPointers()[1][4], -44.0f);
    EXPECT_EQ(read.at(String("Stereo Pair")).ChannelCount(), 0u); // absent from the input: left alone
    EXPECT_EQ(queue.GetUnreadCount(), 95u);

    // Streams of unequal length add nothing.
    Frames c(10, 0.0f);
    Frames d(12, 0.0f);
    StreamViewMap uneven = c.map;
    uneven.emplace(String("Stereo Pair"), d.map.at(kStream));
    EXPECT_EQ(queue.Append(uneven, {0, 10}), 0u);
    EXPECT_EQ(queue.GetUnreadCount(), 95u);

    // A new channel count discards what the stream held.
    Frames mono(4, 7.0f, 1);
    queue.Append(mono.map, {0, 4});
    EXPECT_EQ(queue.GetChannelCount(kStream), 1u);
    EXPECT_EQ(queue.GetUnreadCount(), 4u);
    EXPECT_EQ(queue.Read(1).at(kStream).ChannelPointers()[0][0], 7.0f);
}

// A smooth meter window that logs which of its operations ran.
class LoggingMeterWindow : public UI::SmoothMeterWindow {
public:
    LoggingMeterWindow(UI::Frame* frame, UI::Window* parent)
        : SmoothMeterWindow(frame, parent, String("Meter"), Options{1000.0f, {kStream}})
    {
    }
    FrameUpdate DrawMeterData(UI::DrawContext&, StreamViewMap frames) override
    {
        log.push_back("draw " + std::to_string(frames.at(kStream).frames));
        return FullFrameUpdate();
    }
    void ConsumeMeterData(StreamViewMap frames) override
    {
        log.push_back("consume " + std::to_string(frames.at(kStream).frames));
    }
    FrameUpdate RedrawMeter(UI::DrawContext&) override
    {
        log.push_back("redraw");
        return FullFrameUpdate();
    }
    void ResetMeterData() override { log.push_back("reset"); }
    bool IsAtRest() const override { return atRest; }
    std::vector<std::string> log;
    bool atRest = false;
};

struct SmoothMeterWindowTest : ::testing::Test {
    CanvasTest::Scene scene;
    MeterViewTest::FakeProvider<DataStreamResult> provider{"SmoothAudioDataStream"};
    Controller::KeyValueCodingMap streamer;
    Controller::KeyValueCodingMap meters;
    UI::OffscreenMemoryDrawContext dc{String("layer")};
    LoggingMeterWindow* window = new LoggingMeterWindow(&scene.frame, scene.frame.GetRootWindow());
    std::vector<DataStreamResult> results = std::vector<DataStreamResult>(2);

    SmoothMeterWindowTest()
    {
        dc.Resize({40, 20}, 1.0f);
        window->SetGeometry(0, 0, 40, 20);
        scene.frame.emplace(String("meter"), Controller::KVCAny(static_cast<Controller::KVCObject*>(&meters)));
        meters.emplace(String("Smooth Audio Streamer"), Controller::KVCAny(static_cast<Controller::KVCObject*>(&streamer)));
        streamer.emplace(kStream, Controller::KVCAny(static_cast<Controller::KVCObject*>(&provider)));
        for (DataStreamResult& r : results)
            r.Setup({{0, kStream}}, {{0, 2}}, 100);
    }
    void Bind()
    {
        window->SetValue(String("Meter Data Stream Result Delegate"), String("meter.Smooth Audio Streamer.SmoothAudioDataStream"));
    }
    void PostBlocks() { provider.Post({&results[0], &results[1]}); }
    std::string Frame(float seconds, UI::SmoothAnimationWindow::SkipFrameHint hint)
    {
        window->log.clear();
        window->DrawAnimationFrame(dc, seconds, hint);
        std::string all;
        for (const std::string& s : window->log)
            all += (all.empty() ? "" : ", ") + s;
        return all;
    }
};

TEST_F(SmoothMeterWindowTest, EachAnimationFrameDrawsConsumesRedrawsOrLeavesThePicture)
{
    EXPECT_EQ(Frame(1.0f / 30, UI::SmoothAnimationWindow::CanSkip), "redraw"); // nothing drawn yet
    EXPECT_EQ(Frame(1.0f / 30, UI::SmoothAnimationWindow::CanSkip), "");
    Bind();
    EXPECT_EQ(provider.subscribers, 1);
    EXPECT_EQ(window->log, (std::vector<std::string>{"reset"}));
    EXPECT_EQ(Frame(1.0f / 30, UI::SmoothAnimationWindow::CanSkip), "redraw"); // the reset marks it dirty

    PostBlocks(); // 200 frames queued, within the capacity of 300
    EXPECT_EQ(window->GetDataStreamUI().GetAvailableFrames(), 200u);
    EXPECT_EQ(Frame(0.02f, UI::SmoothAnimationWindow::CanSkip), "consume 20");
    EXPECT_EQ(Frame(0.02f, UI::SmoothAnimationWindow::DontSkip), "draw 20");
    // Fewer queued frames than 80 % of what the time calls for: nothing is taken.
    EXPECT_EQ(Frame(0.3f, UI::SmoothAnimationWindow::DontSkip), "");
    EXPECT_EQ(window->GetDataStreamUI().GetAvailableFrames(), 160u);

    window->SetGeometry(0, 0, 30, 20);
    EXPECT_EQ(Frame(0.02f, UI::SmoothAnimationWindow::CanSkip), "draw 20");
    dc.Resize({40, 20}, 2.0f);
    EXPECT_EQ(Frame(0.0f, UI::SmoothAnimationWindow::CanSkip), "redraw");

    window->Hide();
    window->Show();
    EXPECT_EQ(Frame(0.0f, UI::SmoothAnimationWindow::CanSkip), "redraw");

    // Rebinding empties the queue and resets once; the next frame draws.
    PostBlocks();
    window->log.clear();
    Bind();
    EXPECT_EQ(window->log, (std::vector<std::string>{"reset"}));
    EXPECT_EQ(window->GetDataStreamUI().GetAvailableFrames(), 0u);
    EXPECT_EQ(Frame(0.0f, UI::SmoothAnimationWindow::CanSkip), "redraw");
}

TEST_F(SmoothMeterWindowTest, AHiddenWindowTakesPostedFramesWithoutDrawing)
{
    Bind();
    window->Hide();
    window->log.clear();
    PostBlocks();
    // 30 animation frames a second without a renderer: steps of 33 frames, at most one left queued.
    EXPECT_EQ(window->log, (std::vector<std::string>(6, "consume 33")));
    EXPECT_EQ(window->GetDataStreamUI().GetAvailableFrames(), 2u);
}

// Drawn at rest, a window rests: frames go to it as they arrive, with no animation step; the first
// that leaves the rest marks it dirty, and the next step draws while frames queue again.
TEST_F(SmoothMeterWindowTest, AWindowAtRestTakesFramesAsTheyArriveUntilOneLeavesTheRest)
{
    window->atRest = true;
    Bind();
    EXPECT_EQ(Frame(1.0f / 30, UI::SmoothAnimationWindow::CanSkip), "redraw");
    EXPECT_FALSE(window->IsAnimationResting()) << "the step that drew the rest";
    EXPECT_EQ(Frame(1.0f / 30, UI::SmoothAnimationWindow::CanSkip), "");
    EXPECT_TRUE(window->IsAnimationResting());

    window->log.clear();
    PostBlocks();
    EXPECT_EQ(window->log, (std::vector<std::string>(6, "consume 33")));
    EXPECT_EQ(window->GetDataStreamUI().GetAvailableFrames(), 2u);
    EXPECT_TRUE(window->IsAnimationResting());

    // The batch that leaves the rest is taken whole; the next one queues.
    window->atRest = false;
    window->log.clear();
    PostBlocks();
    EXPECT_EQ(window->log, (std::vector<std::string>(6, "consume 33")));
    EXPECT_FALSE(window->IsAnimationResting());
    EXPECT_TRUE(window->IsDirty());
    EXPECT_EQ(Frame(0.02f, UI::SmoothAnimationWindow::CanSkip), "redraw");
    window->log.clear();
    PostBlocks();
    EXPECT_TRUE(window->log.empty());
    EXPECT_EQ(window->GetDataStreamUI().GetAvailableFrames(), 204u);
    EXPECT_EQ(Frame(0.02f, UI::SmoothAnimationWindow::DontSkip), "draw 20");
    EXPECT_FALSE(window->IsAnimationResting());

    // Back at rest with frames queued: they go to the window once it rests.
    window->atRest = true;
    EXPECT_EQ(Frame(0.02f, UI::SmoothAnimationWindow::DontSkip), "draw 20");
    EXPECT_EQ(Frame(0.02f, UI::SmoothAnimationWindow::CanSkip), "consume 20, consume 144");
    EXPECT_TRUE(window->IsAnimationResting());
    EXPECT_EQ(window->GetDataStreamUI().GetAvailableFrames(), 0u);
}

} // namespace
