/*
 * Runs a real audio thread against a UI thread that keeps changing and polling the same equalizer,
 * then checks that both sides end up with equal values. Nothing is asserted while the threads
 * overlap; the verdict comes from the settling helper after the audio thread has been joined. The
 * order is fixed: set up, start audio, post changes, wait for enough blocks, stop, join, settle.
 */
#include "dsp/eq/EqualizerIIR.h"
#include "dsp/eq/tests/EqualizerTestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace EqualizerIIRThreadedTests {

namespace {

namespace Eq = DSP::Shared::EqualizerIIR;
using Eq::EqualizerIIR;

// The UI thread changes bands, globals and bypass and polls while the audio thread processes;
// afterwards nothing is left in flight and both sides agree.
TEST(EqualizerIIRThreaded, ChangesAndPollsBesideProcessing)
{
    EqTest::GestureHost host;
    host.SetMaxBlockSize(512);
    EqualizerIIR eq(&host, 48000.0f, DSP::kConfigStereo, 4u, nullptr);
    host.SetInSetupState(false);
    (void)eq.SetParamValueOnThread<bool>(DSP::UIThread, EqualizerIIR::kBypass, false);
    for (std::uint32_t b = 0; b < 4; ++b)
        (void)eq.SetParamValueOnThread<bool>(DSP::UIThread, eq.GetParamIndex(EqualizerIIR::kEnable, b), true);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        // The buffers are processed in place over and over, so each block's input is the previous
        // output.
        auto l = EqTest::Noise(512, 1, 0.1f), r = EqTest::Noise(512, 2, 0.1f);
        while (!stop.load()) {
            DSP::ProcessCallScope call(host, nullptr);
            float* ch[2] = {l.data(), r.data()};
            eq.ProcessInPlace(256, ch);
            blocks.fetch_add(1);
        }
    });
    for (int i = 0; i < 400; ++i) {
        // Each band is hit on every fourth pass. Gains run from -12 to 12 dB, and each band steps
        // through five of the 20 shapes, band 0 through 0, 8, 16, 4 and 12.
        const std::uint32_t b = static_cast<std::uint32_t>(i) % 4;
        (void)eq.SetParamValueOnThread<float>(DSP::UIThread, eq.GetParamIndex(EqualizerIIR::kGain, b),
                                              float(i % 25) - 12.0f);
        (void)eq.SetParamValueOnThread<float>(DSP::UIThread, eq.GetParamIndex(EqualizerIIR::kFrequency, b),
                                              100.0f + float(i * 37 % 9000));
        (void)eq.SetParamValueOnThread<unsigned int>(DSP::UIThread, eq.GetParamIndex(EqualizerIIR::kShape, b),
                                                     static_cast<unsigned int>(i * 7 % 20));
        if (i % 9 == 0)
            eq.SetGlobalParams(Eq::GlobalParams().SetBoostFlattenGain(float(i % 200)), true);
        if (i % 13 == 0)
            eq.PostBandChange(b,
                              Eq::BandParams().SetQ(0.5f + float(i % 10)).SetSaturationEnabled(i % 2 == 0));
        eq.ServiceCommandQueues();
        eq.SyncParamChanges();
        if (i % 50 == 0)
            std::this_thread::yield();
    }
    // The change loop may finish before the audio thread has done much, so at least 50 blocks are
    // required.
    while (blocks.load() < 50)
        std::this_thread::yield();
    stop.store(true);
    // Joined first, because the helper calls ProcessInPlace from this thread.
    audio.join();
    EqTest::SettleAndExpectSidesAgree(host, eq);
}

} // namespace

} // namespace EqualizerIIRThreadedTests
