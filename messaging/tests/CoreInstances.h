#pragma once

// Plug-in instances of one process, made and driven through the core entry as a host does: each
// finds the others through the shared data multiplexer. A test fixture for the programs that link
// the plug-in core and the inter-instance messaging.
#include "PluginCore/Context/PlumblineContextBase.h"
#include "PluginCore/Plugin/Plugin.h"
#include "PluginCore/Plugin/PluginCore.h"
#include "PluginCore/Plugin/PluginCoreCallback.h"
#include "PluginCore/Protocol/CoreProtocol.h"
#include "PluginCore/Protocol/CoreRecords.h"
#include "PluginCore/Protocol/HookRecords.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "dsp/meters/MeterResultDelegate.h"
#include "messaging/IPCInterfaceImpl.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace InstanceTest {

constexpr std::uint32_t kVersion = kPluginCoreInterfaceVersion;
constexpr std::uint32_t kUIThread = 1;
constexpr std::uint32_t kProcessingThread = 0;
constexpr std::uint32_t kBlock = 512;
constexpr float kRate = 48000.0f;

inline CoreRetval Call(PluginCoreInstance* instance, CoreCallbackSelector selector, std::uint32_t thread,
                       void* data)
{
    return XqPluginCore::PluginCoreCallbackImpl(kVersion, static_cast<std::uint32_t>(selector), thread,
                                                instance, data);
}

struct Instance {
    PluginCoreInstance* core = nullptr;
    std::function<void()> tick;

    Plugin& GetPlugin() const { return *static_cast<Plugin*>(FromCoreInstance(core)); }
    Context::PlumblineContextBase& GetContext() const
    {
        return dynamic_cast<Context::PlumblineContextBase&>(*GetPlugin().GetContext());
    }
    Context::IPCInterfaceImpl& GetIPC() const
    {
        return dynamic_cast<Context::IPCInterfaceImpl&>(*GetContext().GetIPC());
    }
    template <class R> DSP::Meter::MeterResultProvider<R>* Local(const XqCore::Private::String& path) const
    {
        return GetContext()
            .GetValueTree()
            ->LookupKeyPath(path.View())
            .template GetAs<DSP::Meter::MeterResultProvider<R>>();
    }
};

// Fills one channel's block from the index of its first sample.
using BlockSignal = std::function<void(std::span<float> block, std::int64_t first)>;

// A sine of 997 Hz at half scale.
inline void Sine997(std::span<float> block, std::int64_t first)
{
    for (std::size_t i = 0; i < block.size(); ++i) {
        const double t = static_cast<double>(first + static_cast<std::int64_t>(i)) / kRate;
        block[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 997.0 * t));
    }
}

// Stereo instances at 48 kHz, active, whose idle timers the test runs by hand on its own thread,
// which stands for the host's UI thread; every instance made is destroyed after the test.
class CoreInstances : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        XqTest::IsolatedRegistryRoots();
        XqCore::Private::ConfigFileImpl("SOFTWARE/Korvane/SharedDataMux3")
            .SetString("SharedLibraryPath", XqTest::ConfiguredPath("XQ_DATAMUX_LIBRARY"));
    }

    void SetUp() override
    {
        Context::InstallIPCInterface();
        Plugin::SetIdleTimerFactory([this](std::uint32_t, std::function<void()> tick) {
            m_ticks.push_back(std::move(tick));
            return std::make_unique<PluginIdleTimer>();
        });
    }
    void TearDown() override
    {
        for (Instance& instance : m_instances)
            Destroy(instance);
        Plugin::SetIdleTimerFactory(nullptr);
        Context::InstallContextSubsystems({});
    }

    // A module that answers only the track-name request, with the name its instance was given.
    static std::int32_t TrackNameHook(std::uint32_t, std::uint32_t selector, std::uint32_t,
                                      PluginHookInstance* instance, void* data)
    {
        if (selector != static_cast<std::uint32_t>(HookCallbackSelector::GetTrackName) || !instance)
            return -1;
        const std::string& name = *reinterpret_cast<const std::string*>(instance);
        auto* out = static_cast<TrackNameData*>(data);
        out->present = 1;
        out->length = static_cast<std::uint32_t>(name.size());
        out->text = name.data();
        return 0;
    }

    Instance& Create(const std::string* trackName = nullptr)
    {
        auto params = std::make_unique<CreateInstanceParams>();
        std::memset(params.get(), 0, sizeof(CreateInstanceParams));
        std::strcpy(params->corePath, "/opt/test/libVeltraneCore.so");
        if (trackName) {
            params->hookCallback = &TrackNameHook;
            params->hookInstance = reinterpret_cast<PluginHookInstance*>(const_cast<std::string*>(trackName));
        }
        Instance& instance = m_instances.emplace_back();
        params->instanceOut = &instance.core;
        params->sampleRate = kRate;
        params->channelConfig = 1;
        EXPECT_EQ(Call(nullptr, CoreCallbackSelector::CreateInstance, kUIThread, params.get()),
                  CoreRetval::Success);
        instance.tick = m_ticks.empty() ? std::function<void()>() : m_ticks.back();
        AudioConfigurationData config{kRate, 1};
        EXPECT_EQ(Call(instance.core, CoreCallbackSelector::SetAudioConfiguration, kUIThread, &config),
                  CoreRetval::Success);
        EXPECT_EQ(Call(instance.core, CoreCallbackSelector::PostInit, kUIThread, nullptr),
                  CoreRetval::Success);
        ActivationData active{1, 0};
        EXPECT_EQ(Call(instance.core, CoreCallbackSelector::SetProcessingActive, kUIThread, &active),
                  CoreRetval::Success);
        return instance;
    }

    static void Destroy(Instance& instance)
    {
        if (!instance.core)
            return;
        ActivationData inactive{0, 0};
        Call(instance.core, CoreCallbackSelector::SetProcessingActive, kUIThread, &inactive);
        EXPECT_EQ(Call(instance.core, CoreCallbackSelector::Uninitialize, kUIThread, nullptr),
                  CoreRetval::Success);
        EXPECT_EQ(Call(instance.core, CoreCallbackSelector::DestroyInstance, kUIThread, nullptr),
                  CoreRetval::Success);
        instance.core = nullptr;
    }

    // Processes `blocks` blocks of the signal (both channels alike) on A's processing thread while
    // the UI thread services every instance, calling afterService after each round; then services
    // them until everything posted has been delivered. Each block waits (up to a second) for a round
    // of the UI thread after it, so that rounds fall between blocks however loaded the machine.
    void Run(Instance& a, int blocks, const BlockSignal& signal = Sine997,
             const std::function<void()>& afterService = {})
    {
        std::atomic<bool> done{false};
        std::atomic<std::uint64_t> rounds{0};
        std::thread processing([&] {
            std::vector<float> left(kBlock), right(kBlock);
            float* channels[2] = {left.data(), right.data()};
            HookMusicalContext musical{};
            musical.tempo = 120.0;
            musical.playbackState = 2;
            musical.timeSigNumerator = 4;
            musical.timeSigDenominator = 4;
            musical.samplePositionValid = 1;
            for (int b = 0; b < blocks; ++b) {
                const std::int64_t first = static_cast<std::int64_t>(b) * kBlock;
                signal(left, first);
                std::copy(left.begin(), left.end(), right.begin());
                musical.samplePosition = static_cast<double>(first);
                ProcessBlockData block{};
                block.frameCount = kBlock;
                block.channels = channels;
                block.musicalContext = &musical;
                EXPECT_EQ(Call(a.core, CoreCallbackSelector::ProcessBlock, kProcessingThread, &block),
                          CoreRetval::Success);
                // Paced like a host, and the UI thread's next round let in.
                const std::uint64_t seen = rounds.load();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(1);
                while (rounds.load() == seen && std::chrono::steady_clock::now() < patience)
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            done = true;
        });
        const auto round = [&] {
            ServiceAll();
            if (afterService)
                afterService();
            rounds.fetch_add(1);
        };
        while (!done)
            round();
        processing.join();
        for (int i = 0; i < 4; ++i)
            round();
    }

    void ServiceAll()
    {
        for (Instance& instance : m_instances)
            if (instance.core && instance.tick)
                instance.tick();
    }

    std::vector<std::function<void()>> m_ticks;
    std::deque<Instance> m_instances;
};

} // namespace InstanceTest
