#include "dsp/element/ElementDispatcherControllerSet.h"
#include "tools/testsupport/TestElementHost.h"
#include "dsp/element/tests/TestModules.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace ElementThreadedTests {

namespace {

using DSPTest::GainModule;
using DSPTest::MixModule;
using XqTest::TestElementHost;

// The processing thread runs blocks (delivering commands) and changes "On" itself, while the UI
// thread edits "Gain" through its controller and polls; run under ThreadSanitizer.
TEST(ElementThreaded, ProcessingDeliversWhileTheUISetsAndPolls)
{
    TestElementHost host;
    MixModule mix(&host);
    GainModule gain(&host);
    GainModule::RegisterFloatParamHandle(&gain, 0).Bind(&mix, 0, 0.0f, 1.0f);
    gain.Finish();
    gain.gainCalls.reserve(100000);
    gain.onCalls.reserve(100000);
    mix.calls.reserve(100000);
    Controller::FloatParam* control = gain.GetControllerSet()->GetFloatParam("Gain");
    ASSERT_NE(control, nullptr);
    host.processingActive = true;

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread processing([&] {
        float x[64];
        float* ch[] = {x};
        bool on = true;
        while (!stop.load()) {
            for (float& s : x)
                s = 1.0f;
            gain.ProcessInPlace(64, ch);
            mix.ProcessInPlace(64, ch);
            on = !on;
            gain.SetParamValueOnThread<bool>(DSP::DSPThread, 1, on);
            blocks.fetch_add(1);
            std::this_thread::yield();
        }
    });

    int seenOnChanges = 0;
    Trackable tracker;
    gain.GetParamChangeSignal<bool>(1)->Connect(tracker, [&](bool) { ++seenOnChanges; });
    while (blocks.load() == 0)
        std::this_thread::yield();
    // At least 2000 rounds, and on (for a few seconds at most) until a change of "On" has been
    // seen: a loaded machine may run the processing thread only now and then.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int i = 0; i < 2000 || (seenOnChanges == 0 && std::chrono::steady_clock::now() < deadline); ++i) {
        control->SetValue(float(i % 49) - 24.0f);
        gain.SyncParamChanges();
        mix.SyncParamChanges();
        gain.ServiceCommandQueues();
        mix.ServiceCommandQueues();
        (void)gain.GetParamValue<bool>(DSP::UIThread, 1);
    }
    control->SetValue(12.0f);
    // Everything posted is delivered while the UI keeps servicing the way back.
    while (gain.IsParamHeld(0) || mix.IsParamHeld(0)) {
        gain.ServiceCommandQueues();
        mix.ServiceCommandQueues();
        std::this_thread::yield();
    }
    stop = true;
    processing.join();

    gain.ServiceCommandQueues();
    mix.ServiceCommandQueues();
    gain.SyncParamChanges();
    EXPECT_EQ(gain.gainDb, 12.0f);
    EXPECT_FLOAT_EQ(mix.mix, (12.0f + 24.0f) / 48.0f);
    EXPECT_EQ(control->GetValue(), 12.0f);
    EXPECT_GT(seenOnChanges, 0);
    EXPECT_FALSE(gain.IsParamHeld(0));
    EXPECT_EQ(host.posted.load(), host.finished.load());
}

} // namespace

} // namespace ElementThreadedTests
