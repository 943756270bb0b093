/*
 * Drives a plug-in host through the interfaces its clients use, ElementHost, ProcessingMemoryPool
 * and ProcessingFFTPool, and reads the outcome back through the host's own accessors. Each test
 * builds its own host, which starts in set-up, and changes that state or opens a ProcessCallScope
 * where the behaviour depends on it. The scope ties together the lock, the thread role, the
 * activity mark, the transport record and latency work put off until the call ends. Tests that
 * depend on time set the shared fake clock first.
 */
#include "dsp/fft/ProcessingFFTPool.h"
#include "dsp/fft/ProcessingMemoryPool.h"
#include "dsp/host/PluginElementHost.h"
#include "dsp/host/tests/TestElements.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>

namespace PluginElementHostTests {

namespace {

// Milliseconds handed to hosts built with FakeClock; a test moves time by writing here, so no test
// has to sleep.
std::uint64_t g_now = 1000;
std::uint64_t FakeClock()
{
    return g_now;
}

TEST(PluginElementHostThreaded, MemoryPoolFollowsTheStackRules)
{
    DSP::PluginElementHost host;
    DSP::ElementHost& elements = host;
    host.SetInSetupState(false);
    elements.ReserveProcessingMemory(1024); // ignored outside set-up
    EXPECT_EQ(host.GetMemoryPool().GetSize(), 0u);
    host.SetInSetupState(true);
    elements.ReserveProcessingMemory(1024);
    elements.ReserveProcessingMemory(512); // never shrinks
    EXPECT_EQ(host.GetMemoryPool().GetSize(), 1024u);
    host.SetInSetupState(false);

    // A zero-byte request returns the current top of the stack without moving it, which is why the
    // next block starts at the same address.
    auto* zero = static_cast<std::uint8_t*>(elements.Allocate(0));
    EXPECT_EQ(elements.GetBytesInUse(), 0u);
    auto* a = static_cast<std::uint8_t*>(elements.Allocate(1000));
    EXPECT_EQ(a, zero);
    EXPECT_EQ(elements.GetBytesInUse(), 1000u);
    auto* b = static_cast<std::uint8_t*>(elements.Allocate(24)); // exactly the rest
    EXPECT_EQ(b, a + 1000);
    EXPECT_EQ(elements.GetBytesInUse(), 1024u);
    void* heap = elements.Allocate(1); // one more: from the heap
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(elements.GetBytesInUse(), 1024u);
    // The size of 1 would fit the bytes in use, so the unchanged count shows that a heap block is
    // told apart from pool blocks.
    elements.Free(heap, 1);
    EXPECT_EQ(elements.GetBytesInUse(), 1024u);
    // Blocks go back in reverse order: 1024 - 24 leaves 1000, so the 2000 on the next line exceeds
    // what is in use.
    elements.Free(b, 24);
    elements.Free(a, 2000); // larger than in use: unchanged
    EXPECT_EQ(elements.GetBytesInUse(), 1000u);
    elements.Free(a, 0);
    EXPECT_EQ(elements.GetBytesInUse(), 1000u);
    elements.Free(a, 1000);
    EXPECT_EQ(elements.GetBytesInUse(), 0u);

    // The same pool through the convolvers' interface.
    DSP::ProcessingMemoryPool& pool = host;
    void* c = pool.AllocateProcessingMemory(16);
    EXPECT_EQ(pool.GetUsedProcessingMemory(), 16u);
    pool.ReleaseProcessingMemory(c, 16);
    EXPECT_EQ(pool.GetUsedProcessingMemory(), 0u);
}

TEST(PluginElementHostThreaded, FFTObjectsByOrder)
{
    DSP::PluginElementHost host;
    DSP::ElementHost& elements = host;
    // Order 32 is refused quietly: no object, and preparing it creates no work buffer either.
    EXPECT_EQ(elements.GetFFT(32), nullptr);
    elements.PrepareFFT(32);
    EXPECT_EQ(elements.GetFFTWorkBuffer(), nullptr);
    EXPECT_FALSE(host.GetFFTPool().IsPrepared(10));

    elements.PrepareFFT(10);
    EXPECT_TRUE(host.GetFFTPool().IsPrepared(10));
    IPP::FFTState_Float* fft = elements.GetFFT(10);
    ASSERT_NE(fft, nullptr);
    EXPECT_NE(elements.GetFFTWorkBuffer(), nullptr);

    DSP::ProcessingFFTPool& pool = host;
    EXPECT_EQ(pool.Get(10), fft);
    EXPECT_NE(pool.Get(8), nullptr); // made on demand, not marked prepared
    EXPECT_FALSE(host.GetFFTPool().IsPrepared(8));

    // Processing-side requests of prepared orders and the scratch pool do not allocate.
    host.SetInSetupState(true);
    elements.ReserveProcessingMemory(256);
    host.SetInSetupState(false);
    // The counter starts after the reserve, so it covers only the calls below; 128 bytes fit the
    // 256 reserved, and order 10 is already prepared.
    XqTest::AllocationCounter counter;
    void* block = elements.Allocate(128);
    EXPECT_EQ(elements.GetFFT(10), fft);
    elements.PrepareFFT(10);
    elements.Free(block, 128);
    EXPECT_EQ(counter.Count(), 0u);
}

TEST(PluginElementHostThreaded, ProcessCallsDriveActivityRoleAndTransport)
{
    g_now = 1000;
    DSP::PluginElementHost host(&FakeClock);
    DSP::ElementHost& elements = host;
    host.SetSampleRate(48000);
    EXPECT_FALSE(elements.IsProcessingActive());
    EXPECT_EQ(elements.GetCurrentThreadRole(), 1u);

    // At 120 beats per minute and 48000 Hz a beat lasts 24000 samples, so from position 47000 the
    // next beat, at 48000, is 1000 samples away.
    HookMusicalContext context;
    context.tempo = 120;
    context.playbackState = 2;
    context.samplePosition = 47000;
    context.samplePositionValid = 1;
    {
        DSP::ProcessCallScope call(host, &context, false, true);
        EXPECT_TRUE(elements.IsProcessingActive());
        EXPECT_EQ(elements.GetCurrentThreadRole(), 0u);
        EXPECT_TRUE(elements.GetSecondProcessFlag());
        EXPECT_FALSE(elements.GetFirstProcessFlag());
        std::uint32_t otherRole = 0;
        bool lockFree = true;
        // The lock is tried from a second thread because a try by the owning thread would not show
        // whether others are kept out.
        std::thread other([&] {
            otherRole = elements.GetCurrentThreadRole();
            lockFree = elements.GetProcessingLock().try_lock();
        });
        other.join();
        EXPECT_EQ(otherRole, 1u);
        EXPECT_FALSE(lockFree); // held for the whole call

        EXPECT_EQ(elements.GetPlaybackState(), DSP::PlaybackState::Playing);
        EXPECT_EQ(elements.GetSamplesToNextBeat(), 1000.0);
        elements.SetBlockOffset(100);
        EXPECT_EQ(elements.GetSamplePosition(), std::int64_t{47100});
        DSP::TransportInfo info;
        elements.GetTransportInfo(info);
        EXPECT_EQ(info.tempoOrBar, 1);
        EXPECT_EQ(info.samplePosition, std::int64_t{47100});
        EXPECT_FALSE(info.third.valid);
        // Ending the sub-block clears the offset of 100 and moves the position by the 1000 frames
        // from 47000, not from 47100, which lands exactly on the beat.
        host.EndSubBlock(1000);
        EXPECT_EQ(elements.GetBlockOffset(), 0u);
        EXPECT_EQ(elements.GetSamplePosition(), std::int64_t{48000});
        EXPECT_EQ(elements.GetSamplesToNextBeat(), 0.0);
        EXPECT_EQ(elements.GetProcessingPosition(), 1000);
    }
    EXPECT_FALSE(elements.GetSecondProcessFlag());
    EXPECT_EQ(elements.GetCurrentThreadRole(), 1u);
    // Between calls the record reads as it was given.
    EXPECT_EQ(elements.GetSamplePosition(), std::int64_t{47000});
    // The call started at 1000, so 3499 is the last active reading and 3500, a full 2500 later, is
    // the first inactive one.
    g_now += 2499;
    EXPECT_TRUE(elements.IsProcessingActive());
    g_now += 1;
    EXPECT_FALSE(elements.IsProcessingActive());

    // Stopped host with no context: transport empty.
    {
        // The earlier call's context must not carry over into a call that brings none.
        DSP::ProcessCallScope call(host, nullptr);
        EXPECT_EQ(elements.GetPlaybackState(), DSP::PlaybackState::NotAvailable);
        DSP::TransportInfo info;
        elements.GetTransportInfo(info);
        EXPECT_FALSE(info.tempoOrBar.valid);
        EXPECT_FALSE(info.samplePosition.valid);
    }
}

TEST(PluginElementHostThreaded, StateFlagAndCommandsInFlight)
{
    DSP::PluginElementHost host;
    DSP::ElementHost& elements = host;
    EXPECT_TRUE(elements.IsInSetup());
    // Marking returns the flag's previous value, so only the first of two marks reads false;
    // taking it returns the value and clears it.
    EXPECT_FALSE(elements.MarkStateChanged());
    EXPECT_TRUE(elements.MarkStateChanged());
    EXPECT_TRUE(host.TakeStateChanged());
    EXPECT_FALSE(host.TakeStateChanged());

    DSPHostTest::AllKindsModule a(&host, "A"), b(&host, "B");
    struct Noop : DSP::DSPCommand {
        bool Execute() override { return true; }
    } c1, c2;
    // The same pair may be in flight twice. Posting (a, c1), (b, c2), (a, c1) and retiring (a, c1)
    // once leaves (b, c2), (a, c1) in posting order.
    elements.CommandPosted(&a, &c1);
    elements.CommandPosted(&b, &c2);
    elements.CommandPosted(&a, &c1);
    elements.CommandPosted(nullptr, &c1); // ignored
    elements.CommandRetired(&a, &c1);     // the first equal pair only
    const auto inFlight = host.GetCommandsInFlight();
    ASSERT_EQ(inFlight.size(), 2u);
    EXPECT_EQ(inFlight[0],
              std::make_pair(static_cast<DSP::Element*>(&b), static_cast<DSP::DSPCommand*>(&c2)));
    EXPECT_EQ(inFlight[1],
              std::make_pair(static_cast<DSP::Element*>(&a), static_cast<DSP::DSPCommand*>(&c1)));
    elements.CommandRetired(&b, &c1); // not in flight: nothing
    EXPECT_EQ(host.GetCommandsInFlight().size(), 2u);
}

} // namespace

namespace {

// Records which sides it recomputes; the UI side can be made busy.
class LatencyHost : public DSP::PluginElementHost {
public:
    LatencyHost() : DSP::PluginElementHost(&FakeClock) {}
    std::vector<std::uint32_t> recomputed;
    bool uiBusy = false;

protected:
    // Returning false means the side could not be recomputed now, and it then stays dirty for a
    // later attempt.
    bool RecomputeChainLatency(std::uint32_t side) override
    {
        if (side == 1 && uiBusy)
            return false;
        recomputed.push_back(side);
        return true;
    }
};

TEST(PluginElementHostThreaded, LatencyChangesRecomputeTheSidesThatCan)
{
    g_now = 50000;
    LatencyHost host;
    DSP::ElementHost& elements = host;

    // In set-up both sides are recomputed at once.
    elements.LatencyChanged(1);
    EXPECT_EQ(host.recomputed, (std::vector<std::uint32_t>{1, 0}));
    EXPECT_FALSE(host.TakeStateChanged());

    host.SetInSetupState(false);
    host.recomputed.clear();
    {
        DSP::ProcessCallScope call(host, nullptr);
        // A UI-side change while processing: the processing side waits for the end of the call.
        elements.LatencyChanged(1);
        EXPECT_EQ(host.recomputed, (std::vector<std::uint32_t>{1}));
        EXPECT_TRUE(host.IsLatencyDirty(0));
    }
    // Leaving the scope ran the side that had been put off.
    EXPECT_EQ(host.recomputed, (std::vector<std::uint32_t>{1, 0}));
    EXPECT_FALSE(host.IsLatencyDirty(0));
    {
        DSP::ProcessCallScope call(host, nullptr);
        // A processing-side change: the UI side waits for a UI update, which the state flag asks for.
        elements.LatencyChanged(0);
        EXPECT_EQ(host.recomputed, (std::vector<std::uint32_t>{1, 0, 0}));
        EXPECT_TRUE(host.IsLatencyDirty(1));
        EXPECT_TRUE(host.TakeStateChanged());
    }
    EXPECT_EQ(host.recomputed.size(), 3u);
    host.uiBusy = true;
    // A refused attempt keeps the side dirty; the next call tries it again and clears the mark
    // once it succeeds.
    host.ServiceLatency();
    EXPECT_TRUE(host.IsLatencyDirty(1));
    host.uiBusy = false;
    host.ServiceLatency();
    EXPECT_FALSE(host.IsLatencyDirty(1));
    EXPECT_EQ(host.recomputed.back(), 1u);
}

} // namespace

} // namespace PluginElementHostTests
