#include "XqBase/Util/ChannelConfig.h"
#include "dsp/chain/AudioRecorder.h"
#include "dsp/chain/CircularAudioRecorder.h"
#include "dsp/chain/tests/CacheSamples.h"
#include "tools/testsupport/AudioThreadFaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace RecorderWriteAheadTests {

namespace {

using Tavi::AudioCache;
using Tavi::AudioRecorder;
using Tavi::CircularAudioRecorder;
using XqTest::MinorFaultsOfThisThread;
using XqTest::PlayingHost;

// One audio thread that plays a counting signal (frame f is f + 1 on the left, -(f + 1) on the
// right) through both recorders, a chunk at a time when asked, and counts its own page faults
// inside their processing only.
class AudioThread {
public:
    AudioThread(AudioRecorder& recorder, CircularAudioRecorder& ring) : m_thread([this, &recorder, &ring] {
        std::vector<float> a(kBlock), b(kBlock), a0(kBlock), b0(kBlock);
        float* ch[2] = {a.data(), b.data()};
        std::int64_t played = 0;
        for (;;) {
            const int asked = m_asked.load(std::memory_order_acquire);
            if (asked < 0)
                return;
            if (asked == m_done.load(std::memory_order_relaxed)) {
                std::this_thread::yield();
                continue;
            }
            for (int k = 0; k < kBlocksPerChunk; ++k) {
                for (std::uint32_t i = 0; i < kBlock; ++i) {
                    a[i] = a0[i] = static_cast<float>(played + i + 1);
                    b[i] = b0[i] = -a[i];
                }
                const long before = MinorFaultsOfThisThread();
                recorder.ProcessInPlace(kBlock, ch);
                ring.ProcessInPlace(kBlock, ch);
                m_faults.fetch_add(MinorFaultsOfThisThread() - before, std::memory_order_relaxed);
                m_changed.fetch_add(a != a0 || b != b0, std::memory_order_relaxed);
                played += kBlock;
            }
            m_done.store(asked, std::memory_order_release);
        }
    })
    {
    }
    ~AudioThread()
    {
        m_asked.store(-1, std::memory_order_release);
        m_thread.join();
    }

    void PlayChunk()
    {
        const int asked = m_asked.load(std::memory_order_relaxed) + 1;
        m_asked.store(asked, std::memory_order_release);
        while (m_done.load(std::memory_order_acquire) != asked)
            std::this_thread::yield();
    }
    long Faults() const { return m_faults.load(std::memory_order_relaxed); }
    long ChangedBlocks() const { return m_changed.load(std::memory_order_relaxed); }

    static constexpr std::uint32_t kBlock = 480;
    static constexpr int kBlocksPerChunk = 10; // 0.1 s at 48 kHz

private:
    std::atomic<int> m_asked{0};
    std::atomic<int> m_done{0};
    std::atomic<long> m_faults{0};
    std::atomic<long> m_changed{0};
    std::thread m_thread;
};

struct Course {
    long faults = 0;
    long changedBlocks = 0;
    int chunks = 0;
    std::vector<std::shared_ptr<AudioCache>> recorded, snapshots;
};

// New recorders at 48 kHz on a new audio thread: two recordings of 2.5 s, one into the cache
// ready from the start and one into the spare made for the next, and the 5 s ring's whole first
// pass. The UI thread services the commands after each 0.1 s of audio and then waits a little.
Course RunCourse()
{
    PlayingHost host;
    auto recorder = std::make_shared<AudioRecorder>(&host, 48000.0f, DSP::kConfigStereo, "System Audio Recorder",
                                                    AudioRecorder::Options{210.0f, -40.0f});
    recorder->SetRecordingLength(2.5f);
    auto ring = std::make_shared<CircularAudioRecorder>(&host, 48000.0f, DSP::kConfigStereo,
                                                        "Analysis Circular Audio Recorder",
                                                        CircularAudioRecorder::Options{5.0f, -40.0f});
    Course course;
    AudioRecorder::RequestToken token;
    auto request = [&] {
        token = recorder->RequestRecording(
            [] {}, [&](const std::shared_ptr<AudioCache>& c) { course.recorded.push_back(c); });
    };
    CircularAudioRecorder::CallbackToken ringToken =
        ring->RequestAudio([] {}, [&](const std::shared_ptr<AudioCache>& c) { course.snapshots.push_back(c); });
    AudioThread audio(*recorder, *ring);
    const auto service = [&] {
        recorder->ServiceCommandQueues();
        ring->ServiceCommandQueues();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    // The thread's own first faults (its stack, its signal buffers) do not count.
    audio.PlayChunk();
    service();
    const long warmUp = audio.Faults();
    request();
    for (course.chunks = 1; (course.recorded.size() < 2 || course.snapshots.empty()) && course.chunks < 150;
         ++course.chunks) {
        audio.PlayChunk();
        service();
        if (course.recorded.size() == 1 && recorder->GetNumRequests() == 0)
            request();
    }
    course.faults = audio.Faults() - warmUp;
    course.changedBlocks = audio.ChangedBlocks();
    return course;
}

// With the write-ahead thread given a little time between chunks, the audio thread's writes into
// the recorders' fresh pages take no page fault at all, and every frame arrives as it was played.
// A first course runs unmeasured, so that the program's code pages are mapped before the second.
TEST(RecorderWriteAheadThreaded, AudioThreadTakesNoPageFaultsAndRecordsEveryFrame)
{
    RunCourse();
    const Course course = RunCourse();
    ASSERT_EQ(course.recorded.size(), 2u);
    ASSERT_EQ(course.snapshots.size(), 1u);
#if !defined(XQ_SANITIZED)
    // The sanitizers' shadow memory takes its own first-write faults on every thread.
    EXPECT_EQ(course.faults, 0) << "page faults on the audio thread over " << course.chunks << " chunks";
#endif
    EXPECT_EQ(course.changedBlocks, 0);

    // Each recording is contiguous from the frame where it began; the ring holds the newest 5 s.
    const auto expectCounting = [](const AudioCache& cache, std::int64_t frames) {
        ASSERT_EQ(cache.GetNumSamples(), frames);
        const auto audio = ChainTest::ReadPlanar(cache, 0, frames);
        std::int64_t wrong = 0;
        for (std::size_t f = 0; f < audio[0].size(); ++f)
            wrong += audio[0][f] != audio[0][0] + static_cast<float>(f) || audio[1][f] != -audio[0][f];
        EXPECT_EQ(wrong, 0);
    };
    expectCounting(*course.recorded[0], 120000);
    expectCounting(*course.recorded[1], 120000);
    EXPECT_GE(ChainTest::SampleAt(*course.recorded[1], 0, 0), ChainTest::SampleAt(*course.recorded[0], 0, 119999) + 1.0f);
    expectCounting(*course.snapshots[0], 240000);
}

} // namespace

} // namespace RecorderWriteAheadTests
