/*
 * Runs an EqualizerFIR with a real audio thread beside the UI thread. The audio thread processes
 * blocks and now and then delivers matching spectra, while the UI thread changes parameters,
 * services the command queues and polls. They share the host, the element and three atomics: a
 * stop flag, a block count and a flag that drops to false at the first non-finite sample. The
 * audio thread must be joined before the two sides are compared, because the comparison needs both
 * at rest.
 */
#include "dsp/eq/EqualizerFIR.h"
#include "dsp/eq/tests/EqualizerTestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace EqualizerFIRThreadedTests {

namespace {

namespace Fq = DSP::Shared::EqualizerFIR;
using Fq::EqualizerFIR;

// The UI thread changes bands, globals, matching and the block size and polls while the audio
// thread processes and delivers spectra; afterwards nothing is in flight, both sides agree and
// the audio is finite.
TEST(EqualizerFIRThreaded, ChangesSpectraAndPollsBesideProcessing)
{
    // Declared before the element, so it is destroyed after it.
    EqTest::GestureHost host;
    host.SetMaxBlockSize(1024);
    EqualizerFIR eq(&host, 48000.0f, DSP::kConfigStereo, 4u);
    host.SetInSetupState(false);
    (void)eq.SetParamValueOnThread<bool>(DSP::UIThread, EqualizerFIR::kBypass, false);
    (void)eq.SetParamValueOnThread<bool>(DSP::UIThread, EqualizerFIR::kMatching, true);
    // The four bands are enabled so that the gain and shape changes below really alter the
    // response.
    for (std::uint32_t b = 0; b < 4; ++b)
        (void)eq.SetParamValueOnThread<bool>(DSP::UIThread, eq.GetParamIndex(EqualizerFIR::kEnable, b), true);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        auto l = EqTest::Noise(1024, 1, 0.1f), r = EqTest::Noise(1024, 2, 0.1f);
        std::vector<float> f(64), measured(64), reference(64);
        int n = 0;
        while (!stop.load()) {
            // Opened anew for each block, so the UI side gets its turn between blocks. The spectra
            // below are delivered inside the same scope, as from a real callback.
            DSP::ProcessCallScope call(host, nullptr);
            float* ch[2] = {l.data(), r.data()};
            // 333 samples do not divide the partition sizes in use, so partitions fill up at
            // changing places within the blocks.
            eq.ProcessInPlace(333, ch);
            for (int i = 0; i < 333; ++i)
                if (!std::isfinite(l[i]) || !std::isfinite(r[i]))
                    finite.store(false);
            if (++n % 20 == 0) {
                // Restores the lengths, since a delivery may leave other lists behind than the
                // ones it was given.
                f.resize(64);
                measured.resize(64);
                reference.resize(64);
                for (int i = 0; i < 64; ++i) {
                    // Rises from 20 Hz to about 8.1 kHz at i = 63.
                    f[i] = 20.0f * std::pow(1.1f, float(i));
                    measured[i] = -float(i % 7);
                    reference[i] = -float((i + n) % 5);
                }
                std::vector<float> fr = f;
                eq.DeliverMatchingSpectra(fr, reference, f, measured, {});
            }
            blocks.fetch_add(1);
        }
    });
    // Gains sweep from -12 to 12, and as 7 and 25 share no factor, i * 7 % 25 meets each shape
    // from 0 to 24 within 25 steps. The other settings change at intervals of 7, 11 and 17, so
    // they coincide in varying combinations.
    for (int i = 0; i < 120; ++i) {
        const std::uint32_t b = static_cast<std::uint32_t>(i) % 4;
        (void)eq.SetParamValueOnThread<float>(DSP::UIThread, eq.GetParamIndex(EqualizerFIR::kGain, b),
                                              float(i % 25) - 12.0f);
        (void)eq.SetParamValueOnThread<unsigned int>(DSP::UIThread, eq.GetParamIndex(EqualizerFIR::kShape, b),
                                                     static_cast<unsigned int>(i * 7 % 25));
        if (i % 7 == 0)
            (void)eq.SetParamValueOnThread<unsigned int>(DSP::UIThread, EqualizerFIR::kBufferSize,
                                                         static_cast<unsigned int>(i % 4));
        if (i % 11 == 0)
            (void)eq.SetParamValueOnThread<unsigned int>(DSP::UIThread, EqualizerFIR::kPhaseMode,
                                                         static_cast<unsigned int>(i % 3));
        if (i % 17 == 0)
            (void)eq.SetParamValueOnThread<float>(DSP::UIThread, EqualizerFIR::kMatchingAmount, float(i % 100));
        eq.ServiceCommandQueues();
        eq.SyncParamChanges();
        if (i % 10 == 0)
            std::this_thread::yield();
    }
    // The UI loop may finish early; 50 blocks make sure that spectra were delivered at least
    // twice, at blocks 20 and 40.
    while (blocks.load() < 50)
        std::this_thread::yield();
    stop.store(true);
    audio.join();
    EqTest::SettleAndExpectSidesAgree(host, eq);
    EXPECT_TRUE(finite.load());
    EXPECT_EQ(eq.GetLatency(DSP::DSPThread), eq.GetLatency(DSP::UIThread));
}

} // namespace

} // namespace EqualizerFIRThreadedTests
