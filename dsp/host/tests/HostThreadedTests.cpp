/*
 * Runs 2000 processing calls on one thread while another keeps querying the same host, to expose
 * state that leaks between threads.
 */
#include "dsp/host/PluginElementHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The processing thread runs calls while the UI thread polls activity, roles and the state flag.
TEST(HostThreaded, ProcessingCallsBesideUIQueries)
{
    DSP::PluginElementHost host;
    host.SetInSetupState(false);
    std::atomic<bool> done{false};
    std::atomic<int> processingRolesSeenByUI{0};

    std::thread processing([&] {
        HookMusicalContext context;
        context.samplePosition = 0;
        context.samplePositionValid = 1;
        for (int i = 0; i < 2000; ++i) {
            DSP::ProcessCallScope call(host, &context);
            EXPECT_EQ(host.GetCurrentThreadRole(), 0u);
            void* block = host.Allocate(64);
            // The size must match the allocation for the byte count to return to 0.
            host.Free(block, 64);
            host.EndSubBlock(64);
            host.MarkStateChanged();
        }
        done = true;
    });
    while (!done) {
        // Role 0 belongs to the thread inside a ProcessCallScope, so the polling thread must not
        // see it.
        if (host.GetCurrentThreadRole() == 0)
            ++processingRolesSeenByUI;
        host.IsProcessingActive();
        host.TakeStateChanged();
        host.GetCommandsInFlight();
    }
    // The thread uses these locals by reference and must end before they do.
    processing.join();
    EXPECT_EQ(processingRolesSeenByUI.load(), 0);
    EXPECT_EQ(host.GetBytesInUse(), 0u);
}

} // namespace
