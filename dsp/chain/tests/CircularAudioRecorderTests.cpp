/*
 * Drives a circular recorder by hand through both of its halves: ProcessInPlace puts frames into
 * the audio ring, and ServiceCommandQueues carries them to the UI ring and hands full snapshots to
 * registered callbacks. The samples are running frame numbers, so a snapshot's content shows
 * exactly which frames it holds and whether they are in time order. Other cases cover the
 * threshold gate after a reset, the host transport's influence on recording, the lifetime of
 * registration tokens and allocation-free processing.
 */
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/chain/CircularAudioRecorder.h"
#include "dsp/chain/tests/CacheSamples.h"
#include "dsp/host/PluginElementHost.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace CircularAudioRecorderTests {

namespace {

using Tavi::AudioCache;
using Tavi::CircularAudioRecorder;

// A host whose transport the test sets; by default it reports nothing.
class TransportHost : public DSP::PluginElementHost {
public:
    // An unset optional leaves the caller's field untouched, which is how a test expresses a host
    // without that information. The playing state travels in tempoOrBar.
    void GetTimelineInfo(DSP::TimelineInfo& info) override
    {
        if (playing)
            info.tempoOrBar = *playing;
        if (position)
            info.samplePosition = *position;
    }
    std::optional<std::int32_t> playing;
    std::optional<std::int64_t> position;
};

class CircularAudioRecorderThreadedTest : public ::testing::Test {
protected:
    // 0.01 s at 48 kHz: a ring of 480 frames.
    std::shared_ptr<CircularAudioRecorder> Make(DSP::ChannelConfig config = DSP::kConfigStereo)
    {
        return std::make_shared<CircularAudioRecorder>(&host, 48000.0f, config,
                                                       "Analysis Circular Audio Recorder",
                                                       CircularAudioRecorder::Options{0.01f, -40.0f});
    }
    // Frames numbered from `next` on (channel c holds -number for c odd), processed unchanged.
    void Feed(CircularAudioRecorder& r, std::uint32_t frames)
    {
        std::vector<float> a(frames), b(frames);
        for (std::uint32_t i = 0; i < frames; ++i) {
            a[i] = static_cast<float>(next + i);
            b[i] = -a[i];
        }
        // The copies prove that recording leaves the processed audio bit for bit unchanged.
        const std::vector<float> a0 = a, b0 = b;
        float* ch[2] = {a.data(), b.data()};
        r.ProcessInPlace(frames, ch);
        EXPECT_EQ(a, a0);
        EXPECT_EQ(b, b0);
        next += frames;
    }

    // Recorders receive this host as a raw pointer. Tests keep their recorders as locals, so they
    // are gone before the fixture destroys it.
    TransportHost host;
    std::int64_t next = 1;
};

TEST_F(CircularAudioRecorderThreadedTest, RingLengthFollowsRateAndOptions)
{
    // Ring length is seconds times rate: 5 * 48000 = 240000 and 5 * 44100 = 220500, whatever the
    // channel count.
    const CircularAudioRecorder::Options product{5.0f, -40.0f};
    EXPECT_EQ(CircularAudioRecorder(&host, 48000.0f, DSP::kConfigStereo, "R", product).GetRingLength(),
              240000);
    EXPECT_EQ(CircularAudioRecorder(&host, 44100.0f, DSP::kConfigMono, "R", product).GetRingLength(), 220500);
    EXPECT_EQ(Tavi::ThresholdFromDB(-40.0f), std::exp(-40.0f * 0.115129255f));
    EXPECT_NEAR(Tavi::ThresholdFromDB(-40.0f), 0.01f, 1e-7f);
    // exp would still give a nonzero float here, about 1e-20, so the exact 0 needs a floor of its
    // own and cannot come from underflow.
    EXPECT_EQ(Tavi::ThresholdFromDB(-401.0f), 0.0f);
}

TEST_F(CircularAudioRecorderThreadedTest, SnapshotHoldsTheNewestRingInTimeOrder)
{
    auto recorder = Make();
    std::vector<std::shared_ptr<AudioCache>> received;
    auto token = recorder->RequestAudio(
        [] {}, [&](const std::shared_ptr<AudioCache>& c) { received.push_back(c); });
    // A second registration gets the very same cache; a withdrawn one is never called.
    std::shared_ptr<AudioCache> other;
    auto token2 = recorder->RequestAudio([] {}, [&](const std::shared_ptr<AudioCache>& c) { other = c; });
    bool withdrawnCalled = false;
    {
        // The token dies at the closing brace, and that alone withdraws the registration.
        auto gone = recorder->RequestAudio(
            [] {}, [&](const std::shared_ptr<AudioCache>&) { withdrawnCalled = true; });
    }
    // Four blocks of 100 make 400 frames, short of the 480 the ring needs.
    for (int i = 0; i < 4; ++i) {
        Feed(*recorder, 100);
        recorder->ServiceCommandQueues();
        EXPECT_TRUE(received.empty()) << "not before the ring has filled";
    }
    // The UI side lags for longer than the ring: the next transfer carries the newest frames.
    for (int i = 0; i < 10; ++i)
        Feed(*recorder, 97);
    recorder->ServiceCommandQueues();
    // The second call must not deliver again: a registration is used up by one snapshot, hence one
    // cache received and no registrations left.
    recorder->ServiceCommandQueues();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(other, received[0]);
    EXPECT_FALSE(withdrawnCalled);
    EXPECT_EQ(recorder->GetNumRegistrations(), 0u);
    const AudioCache& cache = *received[0];
    ASSERT_EQ(cache.GetNumSamples(), 480);
    EXPECT_EQ(cache.GetNumChannels(), 2u);
    // 400 + 970 frames were fed, so the newest is 1370 and the snapshot runs from 891 at frame 0
    // to 1370 at frame 479. The older 890 frames have been overwritten.
    const std::int64_t newest = next - 1;
    for (std::int64_t f = 0; f < 480; ++f) {
        ASSERT_EQ(ChainTest::SampleAt(cache, 0, f), static_cast<float>(newest - 479 + f)) << f;
        ASSERT_EQ(ChainTest::SampleAt(cache, 1, f), -static_cast<float>(newest - 479 + f)) << f;
    }
    // Later transfers continue from the ring's write position.
    auto token3 = recorder->RequestAudio(
        [] {}, [&](const std::shared_ptr<AudioCache>& c) { received.push_back(c); });
    std::int64_t newestAtDelivery = 0;
    // At most 4 * 61 = 244 new frames are fed, fewer than the ring holds, so this snapshot has to
    // combine them with frames recorded earlier. The loop stops at the delivery, which leaves
    // newestAtDelivery at the last frame fed before it.
    for (int i = 0; i < 4 && received.size() < 2; ++i) {
        Feed(*recorder, 61);
        recorder->ServiceCommandQueues();
        newestAtDelivery = next - 1;
    }
    ASSERT_EQ(received.size(), 2u);
    for (std::int64_t f = 0; f < 480; ++f)
        ASSERT_EQ(ChainTest::SampleAt(*received.back(), 0, f), static_cast<float>(newestAtDelivery - 479 + f)) << f;
}

// A registration made from inside a delivery is kept and gets the next snapshot (a new cache).
TEST_F(CircularAudioRecorderThreadedTest, RegistrationFromInsideADeliveryGetsTheNextSnapshot)
{
    auto recorder = Make();
    std::vector<std::shared_ptr<AudioCache>> received;
    // Declared outside the callback because a token local to it would be destroyed on return and
    // take the new registration with it.
    CircularAudioRecorder::CallbackToken inner;
    auto token = recorder->RequestAudio([] {}, [&](const std::shared_ptr<AudioCache>& c) {
        received.push_back(c);
        inner = recorder->RequestAudio([] {}, [&](const std::shared_ptr<AudioCache>& d) { received.push_back(d); });
    });
    for (int i = 0; i < 10 && received.empty(); ++i) {
        Feed(*recorder, 100);
        recorder->ServiceCommandQueues();
    }
    ASSERT_EQ(received.size(), 1u);
    // The outer registration is used up by now; the one that remains was made during the delivery.
    EXPECT_EQ(recorder->GetNumRegistrations(), 1u);
    for (int i = 0; i < 4 && received.size() < 2; ++i) {
        Feed(*recorder, 100);
        recorder->ServiceCommandQueues();
    }
    ASSERT_EQ(received.size(), 2u);
    EXPECT_NE(received[1], received[0]);
    EXPECT_EQ(received[1]->GetNumSamples(), 480);
    EXPECT_EQ(recorder->GetNumRegistrations(), 0u);
}

TEST_F(CircularAudioRecorderThreadedTest, ResetGatesUntilTheSignalExceedsTheThreshold)
{
    auto recorder = Make();
    recorder->Reset();
    EXPECT_TRUE(recorder->GetAudioRing().IsWaitingForSignal());
    // Both channels sit at the -40 dB level, with opposite signs, so the gate has to judge
    // magnitudes.
    std::vector<float> a(300, 0.01f), b(300, -0.01f);
    float* ch[2] = {a.data(), b.data()};
    recorder->ProcessInPlace(300, ch);
    EXPECT_EQ(recorder->GetAudioRing().GetFill(), 0) << "exactly the threshold keeps the gate shut";
    // Only channel 1 exceeds the threshold, and only at frame 100. Frames 100 to 299 are kept,
    // which gives a fill of 200; the 100 frames ahead of the peak are dropped.
    b[100] = -0.0101f;
    recorder->ProcessInPlace(300, ch);
    EXPECT_EQ(recorder->GetAudioRing().GetFill(), 200);
    EXPECT_FALSE(recorder->GetAudioRing().IsWaitingForSignal());
    // After the gate opened, silence is kept too.
    std::fill(b.begin(), b.end(), 0.0f);
    std::fill(a.begin(), a.end(), 0.0f);
    recorder->ProcessInPlace(100, ch);
    EXPECT_EQ(recorder->GetAudioRing().GetFill(), 300);
    // The UI ring is cleared at the UI step after the reset was reported, then takes the frames.
    recorder->ServiceCommandQueues();
    // 200 frames from the block that opened the gate plus 100 silent ones. That is below 480, so
    // the write position has not wrapped and equals the fill.
    EXPECT_EQ(recorder->GetUIRing().GetFill(), 300);
    EXPECT_EQ(recorder->GetUIRing().GetWritePosition(), 300);
}

TEST_F(CircularAudioRecorderThreadedTest, StoppedTransportRecordsOnlyMovingPositions)
{
    auto recorder = Make();
    struct Step {
        std::optional<std::int32_t> playing;
        std::optional<std::int64_t> position;
        std::int64_t fillAfter;
    };
    // The steps build on each other: each compares its position with the one before, and fillAfter
    // is the running total, which stays under 480. Going from 1000 to 1100 counts as movement and
    // records 100 frames even though the transport is stopped, while playing records without any
    // movement.
    const Step steps[] = {
        {0, std::nullopt, 0},              // stopped, no position
        {0, 1000, 0},                      // first known position: not recorded while stopped
        {0, 1000, 0},                      // frozen
        {0, 1100, 100},                    // moved
        {1, 1100, 200},                    // playing
        {std::nullopt, std::nullopt, 300}, // no transport information
    };
    for (const Step& s : steps) {
        host.playing = s.playing;
        host.position = s.position;
        // Feed's samples start at 1, far above the 0.01 threshold, so the signal level plays no
        // part in the result.
        Feed(*recorder, 100);
        EXPECT_EQ(recorder->GetAudioRing().GetFill(), s.fillAfter);
    }
}

TEST_F(CircularAudioRecorderThreadedTest, TokensOutliveTheRecorderAndProcessingAllocatesNothing)
{
    // Declared outside the block so that it is destroyed after the recorder it came from.
    CircularAudioRecorder::CallbackToken token;
    {
        auto recorder = Make();
        token = recorder->RequestAudio([] {}, [](const std::shared_ptr<AudioCache>&) { FAIL(); });
        recorder->ServiceCommandQueues();
        Feed(*recorder, 100);
        // Each 512-frame block is longer than the 480-frame ring, so one call has to cope with
        // more than the ring can hold.
        std::vector<float> a(512, 0.5f), b(512, 0.5f);
        float* ch[2] = {a.data(), b.data()};
        // Created after the vectors, so that only the ProcessInPlace calls are counted.
        XqTest::AllocationCounter counter;
        for (int i = 0; i < 5; ++i)
            recorder->ProcessInPlace(512, ch);
        EXPECT_EQ(counter.Count(), 0u);
    }
    // Destroying the token now does nothing.
}

// The product's ring (5 s at 48 kHz) while a host processes, the audio halves running with the
// blocks: the snapshot is the newest 240000 frames, every one as played, and the processing side
// allocates nothing.
TEST(CircularAudioRecorderProductThreaded, SnapshotOfTheWholeRingWhileProcessing)
{
    struct ProcessingHost : TransportHost {
        bool IsProcessingActive() override { return true; }
    } host;
    auto recorder = std::make_shared<CircularAudioRecorder>(&host, 48000.0f, DSP::kConfigStereo,
                                                            "Analysis Circular Audio Recorder",
                                                            CircularAudioRecorder::Options{5.0f, -40.0f});
    std::shared_ptr<AudioCache> snapshot;
    auto token = recorder->RequestAudio([] {}, [&](const std::shared_ptr<AudioCache>& c) { snapshot = c; });
    constexpr std::uint32_t kBlock = 512;
    std::vector<float> a(kBlock), b(kBlock);
    float* ch[2] = {a.data(), b.data()};
    std::int64_t played = 0;
    std::size_t allocations = 0;
    // The UI step runs once per 8 blocks, or 4096 frames. The ring is full after 59 rounds (241664
    // frames), and the 6 s limit ends the loop if no snapshot ever comes.
    while (!snapshot && played < 6 * 48000) {
        for (int k = 0; k < 8; ++k) {
            for (std::uint32_t i = 0; i < kBlock; ++i) {
                a[i] = static_cast<float>(played + i + 1);
                b[i] = -a[i];
            }
            // Scoped to the processing call: filling the test block and the UI step, which may
            // allocate, stay out of the count.
            XqTest::AllocationCounter counter;
            recorder->ProcessInPlace(kBlock, ch);
            allocations += counter.Count();
            played += kBlock;
        }
        recorder->ServiceCommandQueues();
    }
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(allocations, 0u);
    ASSERT_EQ(snapshot->GetNumSamples(), 240000);
    const auto audio = ChainTest::ReadPlanar(*snapshot, 0, 240000);
    const float first = audio[0][0];
    // A fully current snapshot would start at played - 239999; the bound lets it lag by up to one
    // round of 8 blocks.
    EXPECT_GE(first, static_cast<float>(played - 240000 - 8 * kBlock + 1));
    // Mismatches are counted so that a shifted snapshot gives one failure instead of 240000. Frame
    // numbers stay below 2^24, so every float here is exact.
    std::int64_t wrong = 0;
    for (std::size_t f = 0; f < 240000; ++f) {
        const float value = first + static_cast<float>(f);
        wrong += audio[0][f] != value || audio[1][f] != -value;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(CircularAudioRecorderThreadedTest, RegistrationNeedsSharedOwnership)
{
    // An object on the stack has no shared_ptr owner, and std::bad_weak_ptr is what
    // shared_from_this throws in that case.
    CircularAudioRecorder plain(&host, 48000.0f, DSP::kConfigMono, "R", CircularAudioRecorder::Options{});
    EXPECT_THROW((void)plain.RequestAudio([] {}, [](const std::shared_ptr<AudioCache>&) {}),
                 std::bad_weak_ptr);
}

} // namespace

} // namespace CircularAudioRecorderTests
