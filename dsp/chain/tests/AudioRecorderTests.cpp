#include "XqBase/Util/ChannelConfig.h"
#include "dsp/chain/AudioRecorder.h"
#include "dsp/chain/tests/CacheSamples.h"
#include "dsp/host/PluginElementHost.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Tavi::AudioCache;
using Tavi::AudioRecorder;

// A host whose transport, tempo and time signature the test sets; by default it reports nothing.
class TransportHost : public DSP::PluginElementHost {
public:
    void GetTimelineInfo(DSP::TimelineInfo& info) override
    {
        if (playing)
            info.tempoOrBar = *playing;
        if (position)
            info.samplePosition = *position;
    }
    Optional<double> GetTempo() override { return tempo ? Optional<double>(*tempo) : Optional<double>(); }
    void GetTimeSignature(Optional<std::int32_t>& numerator, Optional<std::int32_t>& denominator) override
    {
        numerator = signature ? Optional<std::int32_t>(signature->first) : Optional<std::int32_t>();
        denominator = signature ? Optional<std::int32_t>(signature->second) : Optional<std::int32_t>();
    }
    std::optional<std::int32_t> playing;
    std::optional<std::int64_t> position;
    std::optional<double> tempo;
    std::optional<std::pair<std::int32_t, std::int32_t>> signature;
};

// What one request saw.
struct Requester {
    int started = 0;
    std::vector<std::shared_ptr<AudioCache>> recorded;
    AudioRecorder::RequestToken token;

    void Request(AudioRecorder& r)
    {
        token = r.RequestRecording([this] { ++started; },
                                   [this](const std::shared_ptr<AudioCache>& c) { recorded.push_back(c); });
    }
};

class AudioRecorderThreadedTest : public ::testing::Test {
protected:
    // 0.02 s at 48 kHz: 960 frames of capacity; recordings of 480 frames.
    void SetUp() override
    {
        recorder =
            std::make_shared<AudioRecorder>(&host, 48000.0f, DSP::kConfigStereo, "System Audio Recorder",
                                            AudioRecorder::Options{0.02f, -40.0f});
        recorder->SetRecordingLength(0.01f);
    }
    // Frames numbered from `next` (silent while `silent`), channel 1 the negative of channel 0.
    void Feed(std::uint32_t frames, bool silent = false)
    {
        std::vector<float> a(frames), b(frames);
        for (std::uint32_t i = 0; i < frames; ++i) {
            a[i] = silent ? 0.0f : static_cast<float>(next + i);
            b[i] = -a[i];
        }
        const std::vector<float> a0 = a;
        float* ch[2] = {a.data(), b.data()};
        recorder->ProcessInPlace(frames, ch);
        EXPECT_EQ(a, a0);
        next += frames;
    }
    void Service() { recorder->ServiceCommandQueues(); }

    TransportHost host;
    std::shared_ptr<AudioRecorder> recorder;
    std::int64_t next = 1;
};

TEST_F(AudioRecorderThreadedTest, RecordsFromTheOnsetForTheTargetLengthAndServesEveryRequest)
{
    EXPECT_EQ(recorder->GetCapacity(), 960);
    EXPECT_EQ(Tavi::SecondsToFrames(210.0f, 48000.0f), 10080000);
    Requester first, second;
    first.Request(*recorder);
    second.Request(*recorder);
    Service();
    Feed(100, true);
    Service();
    EXPECT_EQ(first.started, 0) << "silence starts nothing";
    // The onset lies in the middle of a block: frame `onset` is the first sample recorded.
    std::vector<float> a(100, 0.0f), b(100, 0.0f);
    b[37] = 0.5f;
    for (std::uint32_t i = 38; i < 100; ++i)
        a[i] = static_cast<float>(1000 + i);
    float* ch[2] = {a.data(), b.data()};
    recorder->ProcessInPlace(100, ch);
    EXPECT_EQ(recorder->GetWrittenCount(), 63);
    Service();
    EXPECT_EQ(first.started, 1);
    EXPECT_EQ(second.started, 1);
    // A request made after the recording has begun gets the same recording.
    Requester late;
    late.Request(*recorder);
    next = 1100;
    for (int i = 0; i < 5 && first.recorded.empty(); ++i) {
        Feed(100);
        Service();
    }
    ASSERT_EQ(first.recorded.size(), 1u);
    EXPECT_EQ(first.started, 1);
    EXPECT_EQ(late.started, 1);
    ASSERT_EQ(second.recorded.size(), 1u);
    ASSERT_EQ(late.recorded.size(), 1u);
    EXPECT_EQ(second.recorded[0], first.recorded[0]);
    EXPECT_EQ(late.recorded[0], first.recorded[0]);
    const AudioCache& cache = *first.recorded[0];
    ASSERT_EQ(cache.GetNumSamples(), 480);
    EXPECT_EQ(ChainTest::SampleAt(cache, 1, 0), 0.5f);
    EXPECT_EQ(ChainTest::SampleAt(cache, 0, 0), 0.0f);
    EXPECT_EQ(ChainTest::SampleAt(cache, 0, 1), 1038.0f);
    EXPECT_EQ(ChainTest::SampleAt(cache, 0, 62), 1099.0f);
    for (std::int64_t f = 63; f < 480; ++f)
        ASSERT_EQ(ChainTest::SampleAt(cache, 0, f), static_cast<float>(1100 + f - 63)) << f;
    EXPECT_EQ(recorder->GetNumRequests(), 0u);
    EXPECT_EQ(recorder->GetStateIndex(), 0u);
}

TEST_F(AudioRecorderThreadedTest, StoppedTransportOpensTheGateOnlyWhenThePositionMoves)
{
    Requester r;
    r.Request(*recorder);
    Service();
    host.playing = 0;
    host.position = 500;
    Feed(100);
    Feed(100);
    EXPECT_EQ(recorder->GetWrittenCount(), 0) << "stopped with a frozen position";
    host.position.reset();
    Feed(100);
    EXPECT_EQ(recorder->GetWrittenCount(), 0) << "stopped without a position";
    host.position = 600;
    Feed(100);
    EXPECT_EQ(recorder->GetWrittenCount(), 0) << "the first known position does not count as moving";
    host.position = 700;
    Feed(100);
    EXPECT_EQ(recorder->GetWrittenCount(), 100);
}

TEST_F(AudioRecorderThreadedTest, StopDeliversWhatWasWrittenAndWithdrawingAbandons)
{
    Requester r;
    r.Request(*recorder);
    Service();
    Feed(100);
    recorder->StopRecording();
    Service();
    Service();
    ASSERT_EQ(r.recorded.size(), 1u);
    EXPECT_EQ(r.recorded[0]->GetNumSamples(), 100);

    // A request withdrawn mid-recording abandons it: no callback, back to idle.
    {
        Requester gone;
        gone.Request(*recorder);
        Service();
        Feed(100);
        EXPECT_EQ(recorder->GetWrittenCount(), 100);
        Service();
        EXPECT_EQ(recorder->GetStateIndex(), 1u);
    }
    // The next UI half publishes that nothing is pending; the audio half after it abandons.
    Service();
    Service();
    EXPECT_EQ(recorder->GetStateIndex(), 0u);

    // A stop before the onset returns to idle; the pending request starts a fresh recording.
    Requester again;
    again.Request(*recorder);
    Service();
    Feed(100, true);
    recorder->StopRecording();
    Service();
    Service();
    EXPECT_TRUE(again.recorded.empty());
    EXPECT_EQ(recorder->GetStateIndex(), 1u);
}

TEST_F(AudioRecorderThreadedTest, RequestsFromInsideDeliveryAndEarlierStopsFollowTheCycle)
{
    // A request registered from inside onRecorded waits for, and gets, the next recording; one
    // withdrawn by another callback during the delivery is not called.
    Requester inner;
    std::optional<AudioRecorder::RequestToken> victim;
    bool withdrawn = false;
    int callsAfterWithdrawal = 0;
    std::shared_ptr<AudioCache> firstRecording;
    auto onRecorded = [&](const std::shared_ptr<AudioCache>& c) {
        if (firstRecording)
            return;
        firstRecording = c;
        inner.Request(*recorder);
        victim.reset();
        withdrawn = true;
    };
    auto token = recorder->RequestRecording([] {}, onRecorded);
    victim = recorder->RequestRecording([] {}, [&](const std::shared_ptr<AudioCache>&) { callsAfterWithdrawal += withdrawn; });
    auto second = recorder->RequestRecording([] {}, onRecorded);
    Service();
    for (int i = 0; i < 6 && !firstRecording; ++i) {
        Feed(100);
        Service();
    }
    ASSERT_TRUE(firstRecording);
    EXPECT_EQ(callsAfterWithdrawal, 0);
    EXPECT_EQ(recorder->GetNumRequests(), 1u) << "the inner request is kept";
    next = 9000;
    for (int i = 0; i < 12 && inner.recorded.empty(); ++i) {
        Feed(100);
        Service();
    }
    ASSERT_EQ(inner.recorded.size(), 1u);
    EXPECT_EQ(inner.started, 1);
    EXPECT_NE(inner.recorded[0], firstRecording);
    EXPECT_EQ(inner.recorded[0]->GetNumSamples(), 480);
    EXPECT_GE(ChainTest::SampleAt(*inner.recorded[0], 0, 0), 9000.0f) << "recorded after the first delivery";
    EXPECT_EQ(recorder->GetNumRequests(), 0u);

    // A stop while nothing records stays set: the next recording ends at the first audio half
    // after it began, delivering what it wrote by then.
    recorder->StopRecording();
    Service();
    Requester r;
    r.Request(*recorder);
    Service();
    EXPECT_EQ(recorder->GetStateIndex(), 0u) << "the request is published first";
    Feed(100);
    EXPECT_EQ(recorder->GetStateIndex(), 1u);
    EXPECT_EQ(recorder->GetWrittenCount(), 100);
    Service();
    EXPECT_EQ(recorder->GetStateIndex(), 2u);
    // The finished buffer travels to the UI side at the next exchange.
    Service();
    ASSERT_EQ(r.recorded.size(), 1u);
    EXPECT_EQ(r.recorded[0]->GetNumSamples(), 100);
}

// A request registered from inside onStarted hears of the start once, then gets the recording,
// also when start and result arrive in one exchange (the recording fits in its first block).
TEST_F(AudioRecorderThreadedTest, RequestFromInsideOnStartedIsStartedAndServed)
{
    recorder->SetRecordingLength(0.001f);
    Requester inner;
    std::shared_ptr<AudioCache> outer;
    auto token = recorder->RequestRecording([&] { inner.Request(*recorder); },
                                            [&](const std::shared_ptr<AudioCache>& c) { outer = c; });
    Service();
    for (int i = 0; i < 8 && !outer; ++i) {
        Feed(100);
        Service();
    }
    ASSERT_TRUE(outer);
    EXPECT_EQ(inner.started, 1);
    ASSERT_EQ(inner.recorded.size(), 1u);
    EXPECT_EQ(inner.recorded[0], outer);
}

TEST_F(AudioRecorderThreadedTest, ResetRestartsTheRecordingAtFrameZero)
{
    Requester r;
    r.Request(*recorder);
    Service();
    Feed(100);
    EXPECT_EQ(recorder->GetWrittenCount(), 100);
    recorder->Reset();
    EXPECT_EQ(recorder->GetWrittenCount(), 0);
    next = 5000;
    Feed(50, true);
    EXPECT_EQ(recorder->GetWrittenCount(), 50) << "no new onset is awaited";
}

TEST_F(AudioRecorderThreadedTest, BarLengthFollowsTheHostAndKeepsItsLastValue)
{
    EXPECT_FALSE(recorder->GetBarLength());
    host.tempo = 120.0;
    host.signature = std::make_pair(3, 4);
    Service();
    Service();
    ASSERT_TRUE(recorder->GetBarLength());
    EXPECT_FLOAT_EQ(*recorder->GetBarLength(), 1.5f);
    host.tempo.reset();
    Service();
    Service();
    EXPECT_FLOAT_EQ(*recorder->GetBarLength(), 1.5f);
}

TEST_F(AudioRecorderThreadedTest, RecordingAllocatesNothingAndTokensOutliveTheRecorder)
{
    Requester r;
    r.Request(*recorder);
    Service();
    std::vector<float> a(64, 0.5f), b(64, 0.5f);
    float* ch[2] = {a.data(), b.data()};
    recorder->ProcessInPlace(64, ch);
    Service();
    {
        XqTest::AllocationCounter counter;
        recorder->ProcessInPlace(64, ch);
        recorder->ProcessInPlace(64, ch);
        EXPECT_EQ(counter.Count(), 0u);
    }
    EXPECT_EQ(recorder->GetWrittenCount(), 192);
    recorder.reset();
    EXPECT_FALSE(r.token.IsRecorderAlive());
}

// A host in the middle of processing: the UI thread's service runs only UI halves, and the
// processing side runs the audio halves when it is called, as in a session.
class ProcessingHost : public TransportHost {
public:
    bool IsProcessingActive() override { return true; }
};

// The product's recorder records its whole capacity, then a second recording into the spare made
// for it; every frame arrives as it was played, and the processing side (block processing and the
// command's audio half) allocates nothing throughout.
TEST(AudioRecorderCaptureThreaded, RecordsTheFullLengthAndTheNextRecordingSampleForSample)
{
    ProcessingHost host;
    host.playing = 1;
    auto recorder = std::make_shared<AudioRecorder>(&host, 48000.0f, DSP::kConfigStereo, "System Audio Recorder",
                                                    AudioRecorder::Options{210.0f, -40.0f});
    const std::int64_t length = recorder->GetCapacity();
    ASSERT_EQ(length, 10080000);
    constexpr std::uint32_t kBlock = 512;
    std::vector<float> a(kBlock), b(kBlock);
    float* ch[2] = {a.data(), b.data()};
    std::int64_t played = 0; // frame f of the signal is f + 1 on the left, -(f + 1) / 2 on the right
    std::size_t allocations = 0;
    auto play = [&](std::uint32_t blocks) {
        for (std::uint32_t k = 0; k < blocks; ++k) {
            for (std::uint32_t i = 0; i < kBlock; ++i) {
                a[i] = static_cast<float>(played + i + 1);
                b[i] = -0.5f * a[i];
            }
            XqTest::AllocationCounter counter;
            recorder->ProcessInPlace(kBlock, ch);
            allocations += counter.Count();
            played += kBlock;
        }
    };
    auto expectRecorded = [](const AudioCache& cache, std::int64_t firstFrame, std::int64_t frames) {
        ASSERT_EQ(cache.GetNumSamples(), frames);
        const auto audio = ChainTest::ReadPlanar(cache, 0, frames + 1);
        std::int64_t wrong = 0;
        for (std::int64_t f = 0; f < frames; ++f) {
            const auto value = static_cast<float>(firstFrame + f + 1);
            const auto i = static_cast<std::size_t>(f);
            wrong += audio[0][i] != value || audio[1][i] != -0.5f * value;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(audio[0][static_cast<std::size_t>(frames)], 0.0f);
    };

    // The command waits on the processing side; it comes back with the next block, and its UI
    // half publishes the request; the recording begins with the block after that (whose first
    // frame is above the threshold).
    auto publish = [&](Requester& requester) {
        requester.Request(*recorder);
        play(1);
        recorder->ServiceCommandQueues();
        return played;
    };
    Requester first;
    const std::int64_t firstStart = publish(first);
    while (first.recorded.empty() && played < firstStart + length + 64 * kBlock) {
        play(16);
        recorder->ServiceCommandQueues();
    }
    ASSERT_EQ(first.recorded.size(), 1u);
    EXPECT_EQ(first.started, 1);
    expectRecorded(*first.recorded[0], firstStart, length);

    recorder->SetRecordingLength(0.5f);
    Requester second;
    const std::int64_t startsAt = publish(second);
    while (second.recorded.empty() && played < startsAt + 64 * kBlock) {
        play(4);
        recorder->ServiceCommandQueues();
    }
    ASSERT_EQ(second.recorded.size(), 1u);
    EXPECT_NE(second.recorded[0], first.recorded[0]);
    expectRecorded(*second.recorded[0], startsAt, 24000);
    EXPECT_EQ(allocations, 0u);
}

} // namespace

namespace {

// A real processing thread plays a counting signal while the UI thread requests a recording and
// services the commands: the recording arrives whole and contiguous, and the processing side,
// where the cache is appended to, allocates nothing.
TEST(AudioRecorderThreaded, ProcessingThreadAppendsWhileTheUIThreadServices)
{
    ProcessingHost host;
    host.playing = 1;
    auto recorder = std::make_shared<AudioRecorder>(&host, 48000.0f, DSP::kConfigStereo, "System Audio Recorder",
                                                    AudioRecorder::Options{0.2f, -40.0f});
    recorder->SetRecordingLength(0.1f);
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> allocations{0};
    std::thread processing([&] {
        std::vector<float> a(256), b(256);
        float* ch[2] = {a.data(), b.data()};
        std::int64_t played = 0;
        while (!stop.load()) {
            for (std::uint32_t i = 0; i < 256; ++i) {
                a[i] = static_cast<float>(played + i + 1);
                b[i] = -a[i];
            }
            XqTest::AllocationCounter counter;
            recorder->ProcessInPlace(256, ch);
            allocations += counter.Count();
            played += 256;
            std::this_thread::yield();
        }
    });
    Requester requester;
    requester.Request(*recorder);
    for (int i = 0; i < 20000 && requester.recorded.empty(); ++i) {
        recorder->ServiceCommandQueues();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop = true;
    processing.join();
    ASSERT_EQ(requester.recorded.size(), 1u);
    EXPECT_EQ(requester.started, 1);
    const AudioCache& cache = *requester.recorded[0];
    ASSERT_EQ(cache.GetNumSamples(), 4800);
    const auto audio = ChainTest::ReadPlanar(cache, 0, 4800);
    std::int64_t wrong = 0;
    for (std::size_t f = 0; f < 4800; ++f)
        wrong += audio[0][f] != audio[0][0] + static_cast<float>(f) || audio[1][f] != -audio[0][f];
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(allocations.load(), 0u);
}

} // namespace

namespace {

// A layout without channels has no audio to keep: the recorders build, take requests and
// process, but never hand out a cache (which could not hold one).
TEST(AudioRecorderChannels, LayoutWithoutChannelsRecordsNothing)
{
    DSP::PluginElementHost host;
    auto recorder = std::make_shared<AudioRecorder>(&host, 48000.0f, DSP::kConfigNone, "R",
                                                    AudioRecorder::Options{0.02f, -40.0f});
    Requester requester;
    requester.Request(*recorder);
    for (int i = 0; i < 10; ++i) {
        recorder->ProcessInPlace(64, nullptr);
        recorder->ServiceCommandQueues();
    }
    EXPECT_TRUE(requester.recorded.empty());
    EXPECT_EQ(recorder->GetStateIndex(), 0u);
}

} // namespace

#include <sys/resource.h>

namespace AudioRecorderTests {

namespace {

// A spare that cannot be allocated (the address space is capped while the UI half makes it) is
// no failure: the finished recording waits in the audio state and is delivered once a later
// exchange manages to make the spare.
TEST(AudioRecorderMemoryThreaded, ASpareThatCannotBeMadeIsTriedAgainLater)
{
#if defined(XQ_SANITIZED)
    GTEST_SKIP() << "the sanitizers' own mappings do not survive a capped address space";
#else
    DSP::PluginElementHost host;
    auto recorder = std::make_shared<AudioRecorder>(&host, 48000.0f, DSP::kConfigStereo, "System Audio Recorder",
                                                    AudioRecorder::Options{210.0f, -40.0f});
    recorder->SetRecordingLength(0.01f);
    Requester requester;
    requester.Request(*recorder);
    std::vector<float> a(480, 0.5f), b(480, 0.5f);
    float* ch[2] = {a.data(), b.data()};

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    long pages = 0;
    {
        std::ifstream statm("/proc/self/statm");
        statm >> pages;
    }
    // Room for small allocations, none for a spare of 80 MB.
    struct Cap {
        rlimit saved;
        ~Cap() { setrlimit(RLIMIT_AS, &saved); }
    };
    std::size_t stateWhileCapped = 0;
    bool deliveredWhileCapped = false;
    {
        const Cap cap{saved};
        const rlimit capped{static_cast<rlim_t>(pages) * 4096 + (16u << 20), saved.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_AS, &capped), 0);
        for (int i = 0; i < 3; ++i) {
            recorder->ServiceCommandQueues();
            recorder->ProcessInPlace(480, ch);
        }
        stateWhileCapped = recorder->GetStateIndex();
        deliveredWhileCapped = !requester.recorded.empty();
    }
    EXPECT_EQ(stateWhileCapped, 2u) << "the recording is done and waits for a spare";
    EXPECT_FALSE(deliveredWhileCapped);
    for (int i = 0; i < 3 && requester.recorded.empty(); ++i)
        recorder->ServiceCommandQueues();
    ASSERT_EQ(requester.recorded.size(), 1u);
    EXPECT_EQ(requester.recorded[0]->GetNumSamples(), 480);
#endif
}

} // namespace

} // namespace AudioRecorderTests
