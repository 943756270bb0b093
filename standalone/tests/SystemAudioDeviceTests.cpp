#include "controller/Trackable.h"
#include "standalone/SystemAudioDevice.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/PulseServer.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace SystemAudioDeviceTests {

namespace {

using Plumbline::SystemAudioDevice;
using Plumbline::SystemAudioDeviceLoadStatus;
using Clock = std::chrono::steady_clock;


// What the capture thread delivered: the first frames kept in buffers made beforehand, counts and
// the longest block in atomics, read by the test thread.
struct Receiver {
    explicit Receiver(std::size_t keep = 0) : left(keep), right(keep) {}

    SystemAudioDevice::Callback Callback()
    {
        return [this](DSP::MultichannelBufferRef<float> block) {
            const std::size_t start = frames.load(std::memory_order_relaxed);
            for (std::uint32_t i = 0; i < block.frames && start + i < left.size(); ++i) {
                left[start + i] = block.ChannelPointers()[0][i];
                right[start + i] = block.ChannelPointers()[1][i];
            }
            std::uint32_t longer = longest.load(std::memory_order_relaxed);
            while (block.frames > longer && !longest.compare_exchange_weak(longer, block.frames)) {
            }
            lastLength.store(block.frames, std::memory_order_relaxed);
            const std::uint64_t index = blocks.load(std::memory_order_relaxed);
            if (index < starts.size()) {
                starts[index] = start;
                lengths[index] = block.frames;
            }
            blocks.fetch_add(1, std::memory_order_release);
            frames.store(start + block.frames, std::memory_order_release);
        };
    }

    std::vector<float> left;
    std::vector<float> right;
    // Where each of the first blocks started in the stream, and its length.
    std::vector<std::size_t> starts = std::vector<std::size_t>(4096);
    std::vector<std::uint32_t> lengths = std::vector<std::uint32_t>(4096);
    std::atomic<std::size_t> frames{0};
    std::atomic<std::uint64_t> blocks{0};
    std::atomic<std::uint32_t> longest{0};
    std::atomic<std::uint32_t> lastLength{0};
};

// Polls until `done` holds (at most `seconds`); meanwhile restarts the clock of `sink` now and then,
// since a null sink that is new or newly recorded stays silent for two seconds otherwise.
bool WaitUntil(const std::function<bool()>& done, const PulseTest::PulseServer* server = nullptr,
               const std::string& sink = {}, int seconds = 6)
{
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    auto nextWake = Clock::now() + std::chrono::milliseconds(100);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        if (server != nullptr && Clock::now() > nextWake) {
            server->Wake(sink);
            nextWake = Clock::now() + std::chrono::milliseconds(300);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Blocks keep coming: more than `count` were delivered after the call.
bool Resumes(const Receiver& receiver, const PulseTest::PulseServer& server, const std::string& sink,
             std::uint64_t count = 20)
{
    const std::uint64_t before = receiver.blocks.load();
    return WaitUntil([&] { return receiver.blocks.load() > before + count; }, &server, sink);
}

// Where `pattern` starts in `stream`, or -1.
std::ptrdiff_t Find(const std::vector<float>& stream, std::size_t length, const float* pattern, std::size_t count)
{
    const auto end = stream.begin() + static_cast<std::ptrdiff_t>(length);
    const auto at = std::search(stream.begin(), end, pattern, pattern + count);
    return at == end ? -1 : at - stream.begin();
}

// Stereo white noise, interleaved, and the float WAV in the server's folder that holds it.
struct Noise {
    std::vector<float> samples;
    std::string file;
    std::uint32_t Frames() const { return static_cast<std::uint32_t>(samples.size() / 2); }
};

Noise WriteNoise(const PulseTest::PulseServer& server, std::uint32_t frames, unsigned seed)
{
    Noise noise{std::vector<float>(2 * frames), server.Folder() + "/noise.wav"};
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    for (float& sample : noise.samples)
        sample = uniform(random);
    PulseTest::WriteFloatWav(noise.file, 48000, 2, noise.samples);
    return noise;
}

// Plays the noise into sink s48 until all of it could have arrived, and gives where its first frame
// lies in what the receiver kept. The server may drop the first frames of a new playback, so the
// noise is found by a run of samples from its middle.
std::optional<std::ptrdiff_t> PlayAndFind(const PulseTest::PulseServer& server, const Receiver& receiver,
                                          const Noise& noise)
{
    const std::uint32_t frames = noise.Frames();
    const std::uint32_t mark = frames / 2;
    std::vector<float> marker(16);
    for (std::size_t i = 0; i < marker.size(); ++i)
        marker[i] = noise.samples[2 * (mark + i)];
    std::ptrdiff_t start = 0;
    PulseTest::PulseServer::Playback player(server.Address(), noise.file, "s48");
    const bool found = WaitUntil([&] {
        const std::size_t got = std::min(receiver.frames.load(std::memory_order_acquire), receiver.left.size());
        const std::ptrdiff_t at = Find(receiver.left, got, marker.data(), marker.size());
        start = at - static_cast<std::ptrdiff_t>(mark);
        return at >= 0 && start + static_cast<std::ptrdiff_t>(frames) <= static_cast<std::ptrdiff_t>(got);
    });
    if (!found)
        return std::nullopt;
    return start;
}

// Every frame of the noise that arrived (from `start` in what the receiver kept) equals the frame
// played, in both channels. Gives how many were compared and where the first of them lies.
std::pair<std::uint32_t, std::size_t> CompareArrived(const Receiver& receiver, const Noise& noise,
                                                     std::ptrdiff_t start)
{
    std::uint32_t compared = 0;
    std::size_t first = 0;
    for (std::uint32_t i = 0; i < noise.Frames(); ++i) {
        const std::ptrdiff_t at = start + static_cast<std::ptrdiff_t>(i);
        if (at < 0 || receiver.left[at] == 0.0f)
            continue; // not yet arrived
        first = compared == 0 ? static_cast<std::size_t>(at) : first;
        if (receiver.left[at] != noise.samples[2 * i] || receiver.right[at] != noise.samples[2 * i + 1]) {
            ADD_FAILURE() << "frame " << i << " arrived as (" << receiver.left[at] << ", " << receiver.right[at]
                          << "), played (" << noise.samples[2 * i] << ", " << noise.samples[2 * i + 1] << ")";
            break;
        }
        ++compared;
    }
    return {compared, first};
}

// A 48 kHz float stereo output arrives bit for bit: the noise played is found in the delivered
// blocks, every sample of both channels equal.
TEST(SystemAudioDeviceThreaded, DeliversA48kHzFloatOutputBitForBit)
{
    PulseTest::PulseServer server({{"s48", 48000, 2, "float32le"}});
    XQ_SKIP_WITHOUT_PULSE(server);
    XqTest::EnvScope address("PULSE_SERVER", server.Address());
    const Noise noise = WriteNoise(server, 12000, 7);

    Receiver receiver(48000 * 8);
    SystemAudioDevice device(receiver.Callback(), 8192, 48000);
    EXPECT_EQ(device.getLoadStatus().GetValue(), SystemAudioDeviceLoadStatus::InProgress);
    ASSERT_TRUE(WaitUntil([&] { return device.GetCaptureStatus() == SystemAudioDeviceLoadStatus::Success; }));
    device.UpdateLoadStatus();
    EXPECT_EQ(device.getLoadStatus().GetValue(), SystemAudioDeviceLoadStatus::Success);
    ASSERT_TRUE(server.Wake("s48"));

    const std::optional<std::ptrdiff_t> start = PlayAndFind(server, receiver, noise);
    ASSERT_TRUE(start) << "the noise played did not arrive whole";
    const std::uint32_t compared = CompareArrived(receiver, noise, *start).first;
    EXPECT_GT(compared, noise.Frames() * 3 / 4);
    EXPECT_LE(receiver.longest.load(), 8192u);
}

// Fragments longer than the largest packet are dropped, not cut: a device whose largest packet is
// shorter than the server's fragments never delivers, while one beside it on the same output does.
TEST(SystemAudioDeviceThreaded, DropsFragmentsLongerThanTheLargestPacket)
{
    PulseTest::PulseServer server({{"s48", 48000}});
    XQ_SKIP_WITHOUT_PULSE(server);
    XqTest::EnvScope address("PULSE_SERVER", server.Address());
    Receiver small;
    Receiver large;
    SystemAudioDevice tooShort(small.Callback(), 64, 48000);
    SystemAudioDevice device(large.Callback(), 8192, 48000);
    ASSERT_TRUE(WaitUntil([&] {
        return tooShort.GetCaptureStatus() == SystemAudioDeviceLoadStatus::Success &&
               device.GetCaptureStatus() == SystemAudioDeviceLoadStatus::Success;
    }));
    ASSERT_TRUE(Resumes(large, server, "s48", 50));
    EXPECT_GT(large.longest.load(), 64u);
    EXPECT_EQ(small.blocks.load(), 0u);
    EXPECT_EQ(tooShort.GetCaptureStatus(), SystemAudioDeviceLoadStatus::Success);
}

struct ChannelCase {
    PulseTest::NullSink sink;
    float left;
    float right;
};

// A mono output feeds both channels alike, also through the converter; a six-channel output whose
// map puts the centre first delivers its front pair.
TEST(SystemAudioDeviceThreaded, MapsMonoToBothChannelsAndTakesTheFrontPair)
{
    const ChannelCase cases[] = {
        {{"mono48", 48000, 1, "float32le", "mono"}, 0.25f, 0.25f},
        {{"mono44", 44100, 1, "float32le", "mono"}, 0.25f, 0.25f},
        {{"six48", 48000, 6, "float32le", "front-center,front-left,front-right,lfe,rear-left,rear-right"}, 0.25f,
         -0.5f},
    };
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(c.sink.name);
        PulseTest::PulseServer server({c.sink});
        XQ_SKIP_WITHOUT_PULSE(server);
        XqTest::EnvScope address("PULSE_SERVER", server.Address());
        // Constant channels: a stereo file is mapped by position onto the sink's channels.
        const std::uint16_t channels = c.sink.channels == 1 ? 1 : 2;
        std::vector<float> samples;
        for (std::uint32_t i = 0; i < c.sink.rate; ++i) {
            samples.push_back(c.left);
            if (channels == 2)
                samples.push_back(c.right);
        }
        const std::string file = server.Folder() + "/constant.wav";
        PulseTest::WriteFloatWav(file, c.sink.rate, channels, samples);

        Receiver receiver(48000 * 8);
        SystemAudioDevice device(receiver.Callback(), 8192, 48000);
        ASSERT_TRUE(WaitUntil([&] { return device.GetCaptureStatus() == SystemAudioDeviceLoadStatus::Success; }));
        ASSERT_TRUE(server.Wake(c.sink.name));
        PulseTest::PulseServer::Playback player(server.Address(), file, c.sink.name);
        // A stretch of the played second, clear of the converter's transients (which dithers, so
        // its output is close to the constant, not equal).
        const float tolerance = c.sink.rate == 48000 ? 0.0f : 1e-4f;
        const std::size_t stretch = 2000;
        std::size_t start = 0;
        ASSERT_TRUE(WaitUntil([&] {
            const std::size_t got = std::min(receiver.frames.load(std::memory_order_acquire), receiver.left.size());
            std::size_t run = 0;
            for (std::size_t i = 0; i < got && run < stretch; ++i) {
                run = std::abs(receiver.left[i] - c.left) <= tolerance ? run + 1 : 0;
                start = i + 1 - run;
            }
            return run == stretch;
        }));
        for (std::size_t i = start; i < start + stretch; ++i) {
            if (c.sink.channels == 1)
                ASSERT_EQ(receiver.right[i], receiver.left[i]) << i;
            else
                ASSERT_EQ(receiver.right[i], c.right) << i;
        }
    }
}

// Driven from outside while it captures, the device follows without help: a new default at
// another rate is captured through the converter, and when that sink goes, the old default again.
TEST(SystemAudioDeviceThreaded, FollowsTheDefaultOutputAndItsRate)
{
    PulseTest::PulseServer server({{"first", 48000}});
    XQ_SKIP_WITHOUT_PULSE(server);
    XqTest::EnvScope address("PULSE_SERVER", server.Address());
    Receiver receiver;
    SystemAudioDevice device(receiver.Callback(), 8192, 48000);
    ASSERT_TRUE(Resumes(receiver, server, "first"));
    EXPECT_EQ(receiver.lastLength.load(), 480u);

    const int other = server.LoadNullSink({"other", 44100});
    ASSERT_GE(other, 0);
    ASSERT_TRUE(server.Pactl("set-default-sink other"));
    ASSERT_TRUE(WaitUntil([&] { return receiver.lastLength.load() != 480; }, &server, "other"))
        << "converted blocks from the new default";
    ASSERT_TRUE(Resumes(receiver, server, "other"));
    EXPECT_NEAR(receiver.lastLength.load(), 1024.0 * 48000 / 44100, 2.0);

    ASSERT_TRUE(server.Pactl("unload-module " + std::to_string(other)));
    ASSERT_TRUE(WaitUntil([&] { return receiver.lastLength.load() == 480; }, &server, "first"));
    ASSERT_TRUE(Resumes(receiver, server, "first"));
    EXPECT_LE(receiver.longest.load(), 8192u);
}

// After a stretch of silence the blocks grow to the long fragments (half the largest packet at
// most, so a device with short packets still gets every one), the first sound brings 10 ms blocks
// back, and the sound played meanwhile arrives bit for bit.
TEST(SystemAudioDeviceThreaded, GrowsItsBlocksInLongSilenceAndShrinksThemAtTheFirstSound)
{
    PulseTest::PulseServer server({{"s48", 48000, 2, "float32le"}});
    XQ_SKIP_WITHOUT_PULSE(server);
    XqTest::EnvScope address("PULSE_SERVER", server.Address());
    const Noise noise = WriteNoise(server, 48000, 11);

    // One at a time: the sink runs at the shortest latency its recorders ask for, and every
    // recorder's fragments follow it.
    {
        Receiver shortPackets;
        SystemAudioDevice small(shortPackets.Callback(), 1000, 48000, 300);
        // The server grants the length through its latency in microseconds, a frame less at times.
        const auto quiet = [](std::uint32_t length, std::uint32_t asked) {
            return length + 2 >= asked && length <= asked;
        };
        ASSERT_TRUE(WaitUntil([&] { return quiet(shortPackets.lastLength.load(), 500); }, &server, "s48"))
            << shortPackets.lastLength.load();
        const std::uint64_t quietBlocks = shortPackets.blocks.load();
        ASSERT_TRUE(WaitUntil([&] { return shortPackets.blocks.load() > quietBlocks + 5; }, &server, "s48"));
        EXPECT_TRUE(quiet(shortPackets.lastLength.load(), 500)) << shortPackets.lastLength.load();
        EXPECT_LE(shortPackets.longest.load(), 1000u);
    }
    Receiver receiver(48000 * 30);
    // The blocks handed over when the end of the quiet was told, and how often it was.
    std::atomic<std::uint64_t> toldAfter{0};
    std::atomic<int> told{0};
    SystemAudioDevice device(receiver.Callback(), 8192, 48000, 300, [&] {
        toldAfter.store(receiver.blocks.load(std::memory_order_relaxed));
        told.fetch_add(1);
    });
    EXPECT_FALSE(device.IsQuiet());
    ASSERT_TRUE(WaitUntil(
        [&] { return receiver.lastLength.load() + 2 >= 4096 && receiver.lastLength.load() <= 4096; }, &server,
        "s48"))
        << receiver.lastLength.load();
    // The count is published after each block's length, so reading it first makes the length safe to read.
    ASSERT_GE(receiver.blocks.load(std::memory_order_acquire), 1u);
    EXPECT_EQ(receiver.lengths[0], 480u);
    EXPECT_TRUE(device.IsQuiet());
    EXPECT_EQ(told.load(), 0);

    const std::optional<std::ptrdiff_t> start = PlayAndFind(server, receiver, noise);
    ASSERT_TRUE(start) << "the noise played did not arrive whole";
    const auto [compared, first] = CompareArrived(receiver, noise, *start);
    EXPECT_GT(compared, noise.Frames() * 3 / 4);
    // Blocks that overlap the sound: after the long ones already on their way, 10 ms at most (the
    // server splits a fragment now and then where its memory blocks end).
    const std::uint64_t count =
        std::min<std::uint64_t>(receiver.blocks.load(std::memory_order_acquire), 4096);
    const std::size_t end = static_cast<std::size_t>(*start) + noise.Frames();
    std::uint32_t within = 0;
    std::uint32_t longOnes = 0;
    for (std::uint64_t b = 0; b < count; ++b) {
        if (receiver.starts[b] + receiver.lengths[b] <= first || receiver.starts[b] >= end)
            continue;
        ++within;
        longOnes += receiver.lengths[b] > 480 ? 1 : 0;
    }
    EXPECT_GT(within, 50u);
    EXPECT_LE(longOnes, 2u) << within;
    EXPECT_LE(receiver.longest.load(), 4096u);
    // Told once, right after the first block with sound was handed over.
    EXPECT_EQ(told.load(), 1);
    std::uint64_t firstSound = count;
    for (std::uint64_t b = 0; b < count && firstSound == count; ++b)
        for (std::size_t i = receiver.starts[b]; i < receiver.starts[b] + receiver.lengths[b]; ++i)
            if (i < receiver.left.size() && (receiver.left[i] != 0.0f || receiver.right[i] != 0.0f)) {
                firstSound = b;
                break;
            }
    EXPECT_EQ(toldAfter.load(), firstSound + 1);
}

// The only sink unloaded, and later the server killed: the device reports that it cannot open,
// retries, and resumes once a sink (or the server with a sink) is back.
TEST(SystemAudioDeviceThreaded, ResumesWhenASinkOrTheServerComesBack)
{
    PulseTest::PulseServer server(std::vector<PulseTest::NullSink>{});
    XQ_SKIP_WITHOUT_PULSE(server);
    XqTest::EnvScope address("PULSE_SERVER", server.Address());
    const int only = server.LoadNullSink({"only", 48000});
    ASSERT_GE(only, 0);
    Receiver receiver;
    SystemAudioDevice device(receiver.Callback(), 8192, 48000);
    ASSERT_TRUE(Resumes(receiver, server, "only"));

    ASSERT_TRUE(server.Pactl("unload-module " + std::to_string(only)));
    ASSERT_TRUE(WaitUntil([&] {
        return device.GetCaptureStatus() == SystemAudioDeviceLoadStatus::ScreenCaptureKitUnknownFailure;
    }));
    device.UpdateLoadStatus();
    EXPECT_EQ(device.getLoadStatus().GetValue(), SystemAudioDeviceLoadStatus::ScreenCaptureKitUnknownFailure);
    ASSERT_GE(server.LoadNullSink({"later", 44100}), 0);
    ASSERT_TRUE(Resumes(receiver, server, "later"));
    EXPECT_EQ(device.GetCaptureStatus(), SystemAudioDeviceLoadStatus::Success);

    server.Stop(SIGKILL);
    ASSERT_TRUE(server.Start());
    ASSERT_GE(server.LoadNullSink({"again", 48000}), 0);
    ASSERT_TRUE(Resumes(receiver, server, "again"));
    EXPECT_EQ(receiver.lastLength.load(), 480u) << "a 44.1 to 48 kHz reopening";
    device.UpdateLoadStatus();
    EXPECT_EQ(device.getLoadStatus().GetValue(), SystemAudioDeviceLoadStatus::Success);
    EXPECT_LE(receiver.longest.load(), 8192u);
}

// Without a server the device reports that it cannot open; destroying it during
// the two-second wait before the next try returns at once.
TEST(SystemAudioDeviceThreaded, WithoutAServerReportsFailureAndStopsAtOnce)
{
    XqTest::TempFolder folder;
    XqTest::EnvScope address("PULSE_SERVER", "unix:" + folder.Join("no-server"));
    EXPECT_THROW(SystemAudioDevice(SystemAudioDevice::Callback(), 8192, 48000), std::invalid_argument);
    Receiver receiver;
    auto device = std::make_unique<SystemAudioDevice>(receiver.Callback(), 8192, 48000);
    ASSERT_TRUE(WaitUntil([&] {
        return device->GetCaptureStatus() == SystemAudioDeviceLoadStatus::ScreenCaptureKitUnknownFailure;
    }));
    int changes = 0;
    Trackable tracker;
    device->getLoadStatus().GetValueChangedSignal().Connect(tracker,
                                                            [&changes](const SystemAudioDeviceLoadStatus&) { ++changes; });
    device->UpdateLoadStatus();
    device->UpdateLoadStatus();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(device->getLoadStatus().GetValue(), SystemAudioDeviceLoadStatus::ScreenCaptureKitUnknownFailure);

    const auto start = Clock::now();
    device.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(receiver.blocks.load(), 0u);
}

} // namespace

} // namespace SystemAudioDeviceTests
