#include "dsp/chain/AudioRecorder.h"
#include "dsp/chain/CircularAudioRecorder.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/host/StandaloneElementHost.h"
#include "dsp/meters/CorrelationMeter.h"
#include "dsp/meters/CrestFactorMeter.h"
#include "dsp/meters/LoudnessMeter.h"
#include "dsp/meters/SmoothAudioStreamer.h"
#include "dsp/meters/VocalsLUFSDetector.h"
#include "standalone/SystemAudioDevice.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/PulseServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace AnalysisOverCaptureTests {

namespace {

using XqCore::Private::String;

// The program's seven analysis modules process what the capture thread delivers while the UI
// thread changes a parameter and services the modules' command queues (a race test under TSan).
TEST(AnalysisOverCaptureThreaded, SevenModulesProcessCapturedBlocksWhileTheUIPostsCommands)
{
    PulseTest::PulseServer server({{"s44", 44100}});
    XQ_SKIP_WITHOUT_PULSE(server);
    XqTest::EnvScope address("PULSE_SERVER", server.Address());

    Neuron::ElementHostImpl host;
    DSP::DSPSet set(&host, 1);
    set.CreateModules(48000.0f, DSP::kConfigStereo);
    host.SetReconfiguring(false);
    ASSERT_FALSE(set.IsFailed());
    const std::vector<DSP::Element*> modules = {
        set.GetAnalysisCircularAudioRecorder(), set.GetSystemAudioRecorder(), set.GetSmoothAudioStreamer(),
        set.GetCrestFactorMeter(), set.GetVocalsLUFSDetector(), set.GetLoudnessMeter(), set.GetPhaseMeter()};
    for (DSP::Element* module : modules)
        ASSERT_NE(module, nullptr);

    std::atomic<std::uint64_t> blocks{0};
    {
        Plumbline::SystemAudioDevice device(
            [&](DSP::MultichannelBufferRef<float> block) {
                float* channels[2] = {block.ChannelPointers()[0], block.ChannelPointers()[1]};
                for (DSP::Element* module : modules)
                    module->ProcessInPlace(block.frames, channels);
                blocks.fetch_add(1, std::memory_order_relaxed);
            },
            8192, 48000);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(6);
        int step = 0;
        while (blocks.load() < 40 && std::chrono::steady_clock::now() < deadline) {
            if (step % 20 == 0)
                server.Wake("s44");
            set.GetCrestFactorMeter()->SetParamValueByID(DSP::UIThread, String("Crossover Frequency"),
                                                         DSP::ParamValue(100.0f + static_cast<float>(step % 50)));
            set.ServiceCommandQueues();
            device.UpdateLoadStatus();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ++step;
        }
    }
    EXPECT_GE(blocks.load(), 40u);
    set.ServiceCommandQueues();
}

} // namespace

} // namespace AnalysisOverCaptureTests
