#pragma once

#include "PluginCore/Plugin/FloatingPointMode.h"
#include "PluginCore/Plugin/Plugin.h"
#include "PluginCore/Plugin/PluginUICodeToken.h"
#include "PluginCore/Protocol/HookRecords.h"
#include "XqBase/Util/ResourceManager.h"
#include "controller/ContextBase.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/chain/OnnxRuntimeLocation.h"
#include "dsp/chain/Transform.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace PluginObjectTest {

// What the module saw of the core's requests.
struct HookLog {
    // Guards both lists, because the hook can be called from a thread other than the one that runs
    // the test.
    std::mutex lock;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> calls; // selector, thread
    std::vector<std::pair<std::uint32_t, std::uint32_t>> latencies; // thread, samples
    // Any value but 0 makes GetProcessingSetup fail with that code and leaves the caller's data
    // unwritten.
    std::int32_t processingSetupResult = 0;
    ProcessingSetupData setup{1, 0, 2};

    // Returns a copy taken under the lock, so a test can compare it while further calls arrive.
    std::vector<std::uint32_t> Selectors()
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<std::uint32_t> out;
        for (const auto& call : calls)
            out.push_back(call.first);
        return out;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        calls.clear();
        latencies.clear();
    }
};

inline std::int32_t FakeHook(std::uint32_t, std::uint32_t selector, std::uint32_t thread, PluginHookInstance* instance,
                             void* data)
{
    auto* log = reinterpret_cast<HookLog*>(instance);
    std::lock_guard<std::mutex> guard(log->lock);
    // Logged before the switch, so a selector that is answered with "not handled" shows up too.
    log->calls.emplace_back(selector, thread);
    switch (static_cast<HookCallbackSelector>(selector)) {
    case HookCallbackSelector::LatencyChanged:
        log->latencies.emplace_back(thread, static_cast<LatencyChangedData*>(data)->samples);
        return 0;
    case HookCallbackSelector::GetProcessingSetup:
        if (log->processingSetupResult == 0)
            *static_cast<ProcessingSetupData*>(data) = log->setup;
        return log->processingSetupResult;
    case HookCallbackSelector::UICodeTokenA:
    case HookCallbackSelector::UICodeTokenB:
    case HookCallbackSelector::VendorSpecificToHost:
    case HookCallbackSelector::HostRefresh:
        return 0;
    default:
        return 2; // not handled
    }
}

// The product's transform, watched: what every module of every sub-block is handed and the
// floating-point mode it runs in. Fixed storage, so that watching allocates nothing.
class ProbeTransform : public DSP::Transform {
public:
    // One ProcessModule call as the module received it. The channel pointers are kept for
    // comparison with the host's buffers, not for reading samples later.
    struct Visit {
        DSP::Element* module = nullptr;
        std::uint32_t frames = 0;
        float* firstChannel = nullptr;
        float* secondChannel = nullptr;
        std::uint32_t mode = 0;
    };
    // Calls beyond this number are still counted but not stored, so loops over visits must stop at
    // the smaller of count and kCapacity.
    static constexpr std::size_t kCapacity = 4096;

    using Transform::Transform;

    // Picks the calls made to the same module as the first stored one. As the chain runs through
    // its modules once per sub-block, the result has one entry per sub-block. Set count to 0
    // before the block of interest; with no calls the result is empty.
    std::vector<Visit> FirstModuleVisits() const
    {
        std::vector<Visit> out;
        for (std::size_t i = 0; i < count && i < kCapacity; ++i) {
            if (visits[i].module == visits[0].module)
                out.push_back(visits[i]);
        }
        return out;
    }
    void Reset() override
    {
        ++resets;
        // Read before the base class runs, so it holds the role that the plug-in had set up for
        // the reset.
        threadRoleDuringReset = GetPlugin()->GetElementHost()->GetCurrentThreadID();
        Transform::Reset();
    }

    std::array<Visit, kCapacity> visits{};
    // The auxiliary buses the first module of the last sub-block saw, when watched.
    bool watchAux = false;
    std::array<std::uint32_t, 4> auxCounts{};
    std::array<const float*, 4> auxFirst{};
    std::size_t count = 0;
    int resets = 0;
    // Starts as the UI role, so a test that expects the DSP role cannot pass without a reset
    // having happened.
    DSP::ElementThreadID threadRoleDuringReset = DSP::UIThread;

protected:
    void ProcessModule(DSP::Element& module, std::uint32_t frames, float** channels) override
    {
        if (count < kCapacity)
            visits[count] = {&module, frames, channels[0], channels[1], FloatingPointMode::Read()};
        // Taken on the first module call since count was 0, because the buses are published just
        // while a block runs and cannot be read afterwards.
        if (watchAux && count == 0) {
            auto* plugin = dynamic_cast<Plugin*>(GetPlugin());
            for (std::uint32_t b = 0; b < 4; ++b) {
                auxCounts[b] = plugin->GetAuxBusChannelCount(b);
                float* const* bus = plugin->GetAuxBus(b);
                auxFirst[b] = bus ? bus[0] : nullptr;
            }
        }
        // Raised after the check for the first call above, which depends on the old value.
        ++count;
        Transform::ProcessModule(module, frames, channels);
    }
};

// Events the instance dispatched, through the analytics seam.
class RecordingAnalytics : public PluginAnalytics {
public:
    void OnEvent(const boost::any& event, XqBase::State) override { events.push_back(event); }
    bool IsEnabled() const override { return false; }
    // The pointer form of any_cast gives null when the stored type differs, so events of other
    // types are passed over without an exception. The order of arrival is kept.
    template <class T> std::vector<T> Of() const
    {
        std::vector<T> out;
        for (const auto& event : events) {
            if (const T* value = boost::any_cast<T>(&event))
                out.push_back(*value);
        }
        return out;
    }
    std::vector<boost::any> events;
};

// An editor that only remembers where it was put.
class FakeEditor : public PluginEditorWindow {
public:
    explicit FakeEditor(const PluginEditorPlacement& placement) : m_placement(placement) {}
    // Handing back the original placement lets a test check that a rebuilt editor gets the size
    // and scale of the one it replaces.
    PluginEditorPlacement GetPlacement() const override { return m_placement; }
    void* GetMessageWindow() const override { return nullptr; }
    void OnProcessingActiveChanged(bool, bool) override {}
    void OnProcessingActiveChangedFromProcessing(bool) override {}
    void PostEditorMessage(std::uint32_t, std::uint64_t) override {}

private:
    PluginEditorPlacement m_placement;
};

// Planar audio in the float** form that the plug-in takes. The pointers refer to the storage of
// the inner vectors, so those must not be resized, and a copy of this object would still point
// into the original.
struct Buffers {
    explicit Buffers(std::uint32_t channels, std::uint32_t frames) : data(channels, std::vector<float>(frames, 0.1f))
    {
        for (auto& channel : data)
            pointers.push_back(channel.data());
    }
    float** Get() { return pointers.data(); }
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

class Fixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static, so the folder outlives the suite and both suites built on this fixture share the
        // same settings roots. Values that a test stores there can therefore be seen by later
        // tests.
        static XqTest::TempFolder folder;
        ::setenv("XQ_REGISTRY_USER_ROOT", folder.Join("user").c_str(), 1);
        ::setenv("XQ_REGISTRY_MACHINE_ROOT", folder.Join("machine").c_str(), 1);
        DSP::SetOnnxRuntimeLibraryPath("");
        // The resource manager is a singleton, and the second suite finds the resources already
        // loaded.
        if (!Util::ResourceManager::Instance().IsLoaded())
            Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
    }

    // The factories are static and their lambdas may hold references to a test's local variables,
    // so they must not survive into the next test. The idle timer and debug transport factories
    // are not covered here; tests that set them clear them themselves.
    void TearDown() override
    {
        Plugin::SetAnalyticsFactory(nullptr);
        Plugin::SetEditorFactory(nullptr);
    }

    // An instance over the watched transform; `context` makes the instance's context.
    std::unique_ptr<Plugin>
    Make(std::function<std::unique_ptr<Context::ContextBase>(Plugin&, std::shared_ptr<UI::CanvasUICodeToken>)>
             context = nullptr,
         std::uint32_t channelConfig = DSP::kConfigStereo,
         const XqPluginCore::PluginDefinition* definition = nullptr)
    {
        CoreStaticInfoParams info{};
        info.pluginFormat = 11;
        Plugin::Parts parts;
        parts.definition = definition;
        parts.createContext = std::move(context);
        // Runs each time the plug-in builds a transform, so probe refers to the latest one. The
        // plug-in owns it, and probe dangles once that transform or the plug-in is destroyed.
        parts.createTransform = [this](Plugin& plugin) {
            auto transform = std::make_unique<ProbeTransform>(&plugin);
            probe = transform.get();
            return transform;
        };
        auto plugin = std::make_unique<Plugin>(&FakeHook, reinterpret_cast<PluginHookInstance*>(&hook), "core.so",
                                               info, 48000.0f, channelConfig, false, false, parts);
        // Until this call the plug-in's tokens send nothing to the hook.
        plugin->MarkConstructed(); // as the factory does
        return plugin;
    }

    // Call this before Make. The factory lambda and the caller share one recorder, so events can
    // still be read after the plug-in let go of it.
    std::shared_ptr<RecordingAnalytics> InstallAnalytics()
    {
        auto analytics = std::make_shared<RecordingAnalytics>();
        Plugin::SetAnalyticsFactory([analytics](Plugin&) { return analytics; });
        return analytics;
    }

    HookLog hook;
    // Null until Make has built a transform.
    ProbeTransform* probe = nullptr;
};

} // namespace PluginObjectTest
