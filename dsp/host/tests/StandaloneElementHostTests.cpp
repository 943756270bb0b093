/*
 * Exercises the standalone host through ElementHost and its own control calls, then runs a real
 * element inside a plug-in processing call. The standalone tests cover scratch memory, the
 * processing scope with its lock and activity window, latency requests, the stored transport
 * record and the replaceable task queue. Two tests put a second thread to work: one to see the
 * lock and role from outside, one to write transport records while the main thread reads them. The
 * last test needs a strict order, with scratch declared in set-up and processing only after it.
 */
#include "dsp/host/PluginElementHost.h"
#include "dsp/host/StandaloneElementHost.h"
#include "dsp/host/tests/TestElements.h"
#include "tasks/TaskQueue.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace StandaloneElementHostTests {

namespace {

std::uint64_t g_now = 0;
std::uint64_t FakeClock()
{
    return g_now;
}

TEST(StandaloneElementHostThreaded, ScratchPoolStackHeapFallbackAndGrowthAtAnyTime)
{
    DSP::StandaloneElementHost host;
    DSP::ElementHost& elements = host;
    EXPECT_TRUE(host.IsReconfiguring());
    host.SetReconfiguring(false);
    EXPECT_FALSE(elements.IsInSetup());

    void* heap = elements.Allocate(16);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(elements.GetBytesInUse(), 0u) << "an empty pool serves from the heap";
    elements.Free(heap, 16);

    elements.ReserveProcessingMemory(64); // grows outside set-up too
    EXPECT_EQ(host.GetMemoryPool().GetSize(), 64u);
    auto* first = static_cast<std::uint8_t*>(elements.Allocate(16));
    auto* second = static_cast<std::uint8_t*>(elements.Allocate(16));
    EXPECT_EQ(second, first + 16);
    EXPECT_EQ(elements.GetBytesInUse(), 32u);
    elements.Free(second, 100);
    EXPECT_EQ(elements.GetBytesInUse(), 32u) << "a release larger than the count changes nothing";
    elements.Free(second, 16);
    elements.Free(first, 16);
    EXPECT_EQ(elements.GetBytesInUse(), 0u);
    EXPECT_EQ(elements.Allocate(0), first) << "the block's start";
}

TEST(StandaloneElementHostThreaded, ProcessingScopeActivityWindowAndThreadRoles)
{
    g_now = 10000;
    DSP::StandaloneElementHost host(&FakeClock);
    DSP::ElementHost& elements = host;
    EXPECT_FALSE(elements.IsProcessingActive());
    EXPECT_EQ(elements.GetCurrentThreadRole(), 1u);
    EXPECT_EQ(&elements.GetProcessingLock(), &host.GetProcessingLock());

    host.BeginProcessing();
    EXPECT_TRUE(elements.IsProcessingActive());
    EXPECT_EQ(elements.GetCurrentThreadRole(), 0u);
    std::uint32_t otherRole = 0;
    // Starts true so that the false expected below can only come from the failed attempt.
    bool otherBegan = true;
    std::thread other([&] {
        otherRole = elements.GetCurrentThreadRole();
        otherBegan = host.TryBeginProcessing();
    });
    other.join();
    EXPECT_EQ(otherRole, 1u);
    EXPECT_FALSE(otherBegan) << "the lock is held";
    // The scope ends at 11000, yet the window is measured from its start at 10000, so it closes at
    // 12500 and not at 13500.
    g_now += 1000;
    host.EndProcessing();
    EXPECT_EQ(elements.GetCurrentThreadRole(), 1u);
    EXPECT_TRUE(elements.IsProcessingActive()) << "within 2500 ms of the scope's start";
    g_now = 10000 + 2499;
    EXPECT_TRUE(elements.IsProcessingActive());
    g_now = 10000 + 2500;
    EXPECT_FALSE(elements.IsProcessingActive());

    ASSERT_TRUE(host.TryBeginProcessing());
    host.EndProcessing();
    EXPECT_TRUE(elements.IsProcessingActive());
    // Clearing the mark closes the window at once, although the clock has not moved since the
    // scope began.
    host.ClearProcessingMark();
    EXPECT_FALSE(elements.IsProcessingActive());
}

TEST(StandaloneElementHostThreaded, LatencyTransportTaskQueueAndHostFacts)
{
    DSP::StandaloneElementHost host;
    DSP::ElementHost& elements = host;
    // Both notifications are counted, but only side 0 raises the deferred update request.
    elements.LatencyChanged(1);
    EXPECT_FALSE(host.TakeDeferredUpdateRequest()) << "the UI side only counts";
    elements.LatencyChanged(0);
    EXPECT_TRUE(host.TakeDeferredUpdateRequest());
    EXPECT_FALSE(host.TakeDeferredUpdateRequest()) << "raised once";
    EXPECT_EQ(host.GetLatencyNotificationCount(), 2u);

    EXPECT_TRUE(elements.IsEditorOpen());
    EXPECT_EQ(elements.GetMaxBlockSize(), 8192u);
    EXPECT_EQ(elements.GetProcessingPosition(), 0);
    EXPECT_EQ(elements.GetPlaybackState(), DSP::PlaybackState::NotAvailable);
    EXPECT_FALSE(elements.GetTempo().IsValid());

    DSP::TransportInfo read;
    // A leftover value in the caller's record has to be wiped when the host has no transport to
    // give.
    read.tempoOrBar = 3;
    elements.GetTransportInfo(read);
    EXPECT_FALSE(read.tempoOrBar.IsValid() || read.samplePosition.IsValid() || read.third.IsValid())
        << "nothing present";
    EXPECT_FALSE(elements.GetSamplePosition().IsValid());
    DSP::TransportInfo stored;
    stored.tempoOrBar = 1;
    stored.samplePosition = std::int64_t{99};
    host.SetTransportInfo(stored);
    elements.GetTransportInfo(read);
    EXPECT_EQ(read.tempoOrBar, 1);
    EXPECT_EQ(read.samplePosition, std::int64_t{99});
    EXPECT_FALSE(read.third.IsValid());
    EXPECT_EQ(elements.GetSamplePosition(), std::int64_t{99});

    Util::TaskQueue* queue = elements.GetTaskQueue();
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(queue->UsesThreadPool()) << "parallel iteration";
    // A null queue is ignored and the current one stays, so elements still get a usable pointer.
    host.SetTaskQueue(nullptr);
    EXPECT_EQ(elements.GetTaskQueue(), queue);
    auto replacement = std::make_shared<Util::TaskQueue>(true);
    host.SetTaskQueue(replacement);
    EXPECT_EQ(elements.GetTaskQueue(), replacement.get());
}

// A transport record written on one thread is read whole on another.
TEST(StandaloneElementHostThreaded, TransportRecordIsReadWhole)
{
    DSP::StandaloneElementHost host;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // All three fields derive from one i, so a mix of two writes breaks the ratios: 7 goes
        // with 7000 and -7, and 7 read with 8000 would fail.
        for (std::int32_t i = 1; i <= 20000; ++i) {
            DSP::TransportInfo info;
            info.tempoOrBar = i;
            info.samplePosition = std::int64_t{i} * 1000;
            info.third = -i;
            host.SetTransportInfo(info);
        }
        // Set after the last record; it ends the reader's loop.
        done = true;
    });
    while (!done) {
        DSP::TransportInfo info;
        host.GetTimelineInfo(info);
        // The reader may run before the first record is stored, when no field is valid yet.
        if (!info.tempoOrBar.IsValid())
            continue;
        ASSERT_EQ(info.samplePosition, std::int64_t{info.tempoOrBar.value} * 1000);
        ASSERT_EQ(info.third, -info.tempoOrBar.value);
    }
    writer.join();
}

// An element of the framework processing inside a plug-in processing call: its scratch comes from
// the host's pool and goes back, a UI-side change reaches processing, and nothing is allocated.
TEST(PluginElementHostWithElements, ProcessesFromThePool)
{
    DSP::PluginElementHost host;
    DSPHostTest::GainModule gain(&host);
    gain.SetBypassCrossfadeEnabled(true); // declares its scratch while the host is in set-up
    host.SetInSetupState(false);
    ASSERT_GT(host.GetMemoryPool().GetSize(), 0u);

    gain.SetParamValueByID(DSP::UIThread, XqCore::Private::String("Gain"), DSP::ParamValue(6.0f));
    std::vector<float> samples(256, 1.0f);
    float* channels[] = {samples.data()};
    HookMusicalContext context;
    {
        // Counting begins before the scope opens, so its construction is covered along with the
        // processing and the end of the sub-block.
        XqTest::AllocationCounter counter;
        DSP::ProcessCallScope call(host, &context);
        gain.ProcessInPlace(256, channels);
        host.EndSubBlock(256);
        EXPECT_EQ(counter.Count(), 0u);
    }
    EXPECT_EQ(host.GetUsedProcessingMemory(), 0u);
    // 6 dB is a factor of 10^(6/20), about 1.995, applied to samples of 1. The last sample is
    // read, where the new gain has to be fully in place.
    EXPECT_NEAR(samples[255], std::pow(10.0f, 6.0f / 20.0f), 1e-5f);
}

} // namespace

} // namespace StandaloneElementHostTests
