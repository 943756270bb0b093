#include "dsp/host/PluginElementHost.h"
#include "dsp/host/StandaloneElementHost.h"
#include "dsp/host/tests/TestElements.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace StandaloneElementHostTests {

namespace {

TEST(StandaloneElementHost, ProcessingScopeRolesSetupAndLatency)
{
    DSP::StandaloneElementHost host;
    DSP::ElementHost& elements = host;
    EXPECT_FALSE(elements.IsProcessingActive());
    EXPECT_EQ(elements.GetCurrentThreadRole(), 1u);
    EXPECT_TRUE(elements.IsInSetup());
    elements.SetInSetup(false);
    EXPECT_FALSE(elements.IsInSetup());
    EXPECT_TRUE(elements.IsEditorOpen());

    elements.ReserveProcessingMemory(64); // grows outside set-up too
    EXPECT_EQ(host.GetMemoryPool().GetSize(), 64u);

    host.BeginProcessing();
    EXPECT_TRUE(elements.IsProcessingActive());
    EXPECT_EQ(elements.GetCurrentThreadRole(), 0u);
    std::uint32_t otherRole = 0;
    std::thread other([&] { otherRole = elements.GetCurrentThreadRole(); });
    other.join();
    EXPECT_EQ(otherRole, 1u);
    host.EndProcessing();
    EXPECT_FALSE(elements.IsProcessingActive());
    EXPECT_EQ(elements.GetCurrentThreadRole(), 1u);

    elements.LatencyChanged(1);
    EXPECT_FALSE(host.TakeStateChanged());
    elements.LatencyChanged(0);
    EXPECT_TRUE(host.TakeStateChanged());
    EXPECT_EQ(host.GetLatencyNotificationCount(), 2u);

    DSP::TransportInfo stored;
    stored.tempoOrBar = 1;
    stored.samplePosition = std::int64_t{99};
    stored.third = 5;
    host.SetTransportInfo(stored);
    DSP::TransportInfo read;
    elements.GetTransportInfo(read);
    EXPECT_EQ(read.tempoOrBar, 1);
    EXPECT_EQ(read.samplePosition, std::int64_t{99});
    EXPECT_EQ(read.third, 5);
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
        XqTest::AllocationCounter counter;
        DSP::ProcessCallScope call(host, &context);
        gain.ProcessInPlace(256, channels);
        host.EndSubBlock(256);
        EXPECT_EQ(counter.Count(), 0u);
    }
    EXPECT_EQ(host.GetUsedProcessingMemory(), 0u);
    EXPECT_NEAR(samples[255], std::pow(10.0f, 6.0f / 20.0f), 1e-5f);
}

} // namespace

} // namespace StandaloneElementHostTests
