#include "platform/audiocapture/LoopbackCapture.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/PulseServer.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace LoopbackCaptureTests {

namespace {

using XqPlatform::AudioCapture::Channel;
using XqPlatform::AudioCapture::Fragment;
using XqPlatform::AudioCapture::LoopbackCapture;
using XqPlatform::AudioCapture::Status;


// Waits in steps until the capture reports `wanted` or two seconds pass.
Status WaitFor(LoopbackCapture& capture, Status wanted)
{
    Status status = capture.Wait(0);
    for (int i = 0; i < 40 && status != wanted; ++i)
        status = capture.Wait(50);
    return status;
}

struct SinkCase {
    PulseTest::NullSink sink;
    Channel first;
    Channel second;
};

// Whatever the sink's sample type, the stream carries 32-bit float at the sink's rate and channels
// with the sink's channel map, in fragments of about 10 ms.
TEST(LoopbackCapture, RecordsTheDefaultSinksMonitorAsFloatAtTheSinksRateAndChannels)
{
    const SinkCase cases[] = {
        {{"stereo48", 48000, 2, "float32le", ""}, Channel::FrontLeft, Channel::FrontRight},
        {{"surround44", 44100, 6, "s16le", "front-left,front-right,front-center,lfe,rear-left,rear-right"}, Channel::FrontLeft, Channel::FrontRight},
        {{"mono22", 22050, 1, "s16le", "mono"}, Channel::Mono, Channel::Other},
    };
    for (const SinkCase& c : cases) {
        SCOPED_TRACE(c.sink.name);
        PulseTest::PulseServer server({c.sink});
        XQ_SKIP_WITHOUT_PULSE(server);
        XqTest::EnvScope address("PULSE_SERVER", server.Address());
        LoopbackCapture capture;
        ASSERT_EQ(capture.Open(), Status::Open);
        EXPECT_EQ(capture.GetSinkName(), c.sink.name);
        EXPECT_EQ(capture.GetFormat().rate, c.sink.rate);
        EXPECT_EQ(capture.GetFormat().channels, c.sink.channels);
        EXPECT_EQ(capture.GetFormat().positions[0], c.first);
        EXPECT_EQ(capture.GetFormat().positions[1], c.second);
        EXPECT_GT(capture.GetPeriodMs(), 5.0f);
        EXPECT_LT(capture.GetPeriodMs(), 25.0f);

        // 0.5 survives a 16-bit sink exactly; raw 16-bit data read as float would not give it.
        const std::string file = server.Folder() + "/constant.wav";
        PulseTest::WriteFloatWav(file, c.sink.rate, static_cast<std::uint16_t>(c.sink.channels),
                                 std::vector<float>(c.sink.rate / 5 * c.sink.channels, 0.5f));
        ASSERT_TRUE(server.Wake(c.sink.name));
        PulseTest::PulseServer::Playback player(server.Address(), file, c.sink.name);
        std::uint64_t frames = 0;
        std::uint64_t halves = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < deadline && halves < c.sink.rate / 10) {
            ASSERT_EQ(capture.Wait(10), Status::Open);
            Fragment fragment;
            while (capture.Peek(fragment) == Status::Open && fragment.frames > 0) {
                frames += fragment.frames;
                for (std::uint32_t i = 0; fragment.samples != nullptr && i < fragment.frames * c.sink.channels; ++i)
                    halves += fragment.samples[i] == 0.5f ? 1 : 0;
                capture.Drop();
            }
        }
        EXPECT_GT(frames, 0u);
        EXPECT_GE(halves, c.sink.rate / 10);
    }
}

// A wait for data ends with the first fragment, long before its time is up, and at once while a
// fragment is still waiting; the fragment is there to peek.
TEST(LoopbackCapture, AWaitForDataEndsWithTheFirstFragment)
{
    PulseTest::PulseServer server({{"sink", 48000}});
    XQ_SKIP_WITHOUT_PULSE(server);
    XqTest::EnvScope address("PULSE_SERVER", server.Address());
    LoopbackCapture capture;
    ASSERT_EQ(capture.Open(), Status::Open);
    ASSERT_TRUE(server.Wake("sink"));
    const auto elapsed = [](auto since) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since);
    };
    for (int wait = 0; wait < 2; ++wait) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(capture.WaitForData(20000), Status::Open);
        EXPECT_LT(elapsed(start), std::chrono::seconds(10)) << "wait " << wait;
    }
    Fragment fragment;
    ASSERT_EQ(capture.Peek(fragment), Status::Open);
    EXPECT_GT(fragment.frames, 0u);
    capture.Drop();
}

// Reads fragments for up to `seconds` until one of `frames` frames arrives; the last length read.
std::uint32_t ReadUntilLength(LoopbackCapture& capture, PulseTest::PulseServer& server, std::uint32_t frames,
                              int seconds = 4)
{
    std::uint32_t last = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    auto nextWake = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline && last != frames) {
        // A null sink that is newly recorded stays silent for two seconds unless woken.
        if (std::chrono::steady_clock::now() >= nextWake) {
            server.Wake("sink");
            nextWake = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        }
        if (capture.WaitForData(200) != Status::Open)
            return 0;
        Fragment fragment;
        while (capture.Peek(fragment) == Status::Open && fragment.frames > 0) {
            last = fragment.frames;
            capture.Drop();
        }
    }
    return last;
}

// Asked for longer fragments, the server sends them and the period follows; asked for the usual
// length again, it goes back to fragments of about 10 ms.
TEST(LoopbackCapture, SendsTheFragmentLengthAskedForWhileItRuns)
{
    PulseTest::PulseServer server({{"sink", 48000}});
    XQ_SKIP_WITHOUT_PULSE(server);
    XqTest::EnvScope address("PULSE_SERVER", server.Address());
    LoopbackCapture capture;
    EXPECT_FALSE(capture.SetFragmentFrames(2400)) << "no stream runs yet";
    ASSERT_EQ(capture.Open(), Status::Open);
    EXPECT_EQ(ReadUntilLength(capture, server, 480), 480u);
    EXPECT_NEAR(capture.GetPeriodMs(), 10.0f, 0.01f);

    ASSERT_TRUE(capture.SetFragmentFrames(2400));
    EXPECT_EQ(ReadUntilLength(capture, server, 2400), 2400u);
    // The server's answer may come after its first fragments of the new length.
    EXPECT_EQ(capture.Wait(100), Status::Open);
    EXPECT_NEAR(capture.GetPeriodMs(), 50.0f, 0.01f);

    ASSERT_TRUE(capture.SetFragmentFrames(0));
    EXPECT_EQ(ReadUntilLength(capture, server, 480), 480u);
    EXPECT_EQ(capture.Wait(100), Status::Open);
    EXPECT_NEAR(capture.GetPeriodMs(), 10.0f, 0.01f);
}

TEST(LoopbackCapture, IsNotOpenWithoutAServerOrWithoutASink)
{
    XqTest::TempFolder folder;
    {
        XqTest::EnvScope address("PULSE_SERVER", "unix:" + folder.Join("nothing-here"));
        LoopbackCapture capture;
        EXPECT_EQ(capture.Open(), Status::NotOpen);
        Fragment fragment;
        EXPECT_EQ(capture.Peek(fragment), Status::NotOpen);
        EXPECT_EQ(fragment.frames, 0u);
        EXPECT_EQ(capture.Wait(1), Status::NotOpen);
    }
    PulseTest::PulseServer server(std::vector<PulseTest::NullSink>{});
    XQ_SKIP_WITHOUT_PULSE(server);
    XqTest::EnvScope address("PULSE_SERVER", server.Address());
    LoopbackCapture capture;
    EXPECT_EQ(capture.Open(), Status::NotOpen);
}

// The stream follows the default sink: a new default, the sink's removal and the server's death
// each invalidate it, and opening again records whatever is the default then.
TEST(LoopbackCapture, IsInvalidatedWhenTheDefaultChangesTheSinkGoesOrTheServerDies)
{
    PulseTest::PulseServer server({{"first", 48000}});
    XQ_SKIP_WITHOUT_PULSE(server);
    XqTest::EnvScope address("PULSE_SERVER", server.Address());
    LoopbackCapture capture;
    ASSERT_EQ(capture.Open(), Status::Open);

    const int second = server.LoadNullSink({"second", 44100});
    ASSERT_GE(second, 0);
    EXPECT_EQ(capture.Wait(100), Status::Open) << "a new sink alone changes nothing";
    ASSERT_TRUE(server.Pactl("set-default-sink second"));
    EXPECT_EQ(WaitFor(capture, Status::Invalidated), Status::Invalidated);
    ASSERT_EQ(capture.Open(), Status::Open);
    EXPECT_EQ(capture.GetSinkName(), "second");
    EXPECT_EQ(capture.GetFormat().rate, 44100u);

    ASSERT_TRUE(server.Pactl("unload-module " + std::to_string(second)));
    EXPECT_EQ(WaitFor(capture, Status::Invalidated), Status::Invalidated);
    ASSERT_EQ(capture.Open(), Status::Open);
    EXPECT_EQ(capture.GetSinkName(), "first");

    server.Stop(SIGKILL);
    EXPECT_EQ(WaitFor(capture, Status::Invalidated), Status::Invalidated);
    EXPECT_EQ(capture.Open(), Status::NotOpen);
    ASSERT_TRUE(server.Start());
    EXPECT_EQ(capture.Open(), Status::Open);
}

TEST(LoopbackCaptureThreaded, AStopRequestEndsWaitsAndOpeningsAtOnce)
{
    LoopbackCapture capture;
    const auto start = std::chrono::steady_clock::now();
    std::thread waiter([&capture] { EXPECT_EQ(capture.Wait(20000), Status::Stopped); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    capture.RequestStop();
    waiter.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(capture.Open(), Status::Stopped);
    EXPECT_EQ(capture.Wait(20000), Status::Stopped);
}

} // namespace

} // namespace LoopbackCaptureTests
