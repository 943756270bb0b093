/*
 * Builds plug-in instances whose host and context are replaced by recorders, and wraps the state
 * calls for the tests. MakePlugin passes a HookLog as the hook instance pointer, and RecordingHook
 * casts it back to store what the plug-in asks for. The plug-in's restores land in a
 * RecordingContext, which the plug-in owns and the test may look at through a raw pointer. The log
 * belongs to the test and must outlive the plug-in.
 */
#pragma once

#include "PluginCore/Plugin/Plugin.h"
#include "PluginCore/Plugin/PlumblinePlugin.h"
#include "PluginCore/Protocol/HookRecords.h"
#include "controller/ContextBase.h"
#include "dsp/chain/DSPSet.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace PluginTest {

// Keeps every settings read and write of the test binary inside a fresh folder.
inline const XqTest::TempFolder& IsolatedSettings()
{
    return XqTest::IsolatedRegistryRoots();
}

// What the plug-in asked of its module.
struct HookLog {
    struct Gesture {
        std::uint32_t kind;
        std::uint32_t index;
        float value;
    };
    std::vector<Gesture> gestures;
    std::vector<HostMouseOfferData> offers;
    // Copied into the answer of each mouse offer, so a test picks the reply by setting this before
    // the event.
    std::uint32_t mouseAnswer = 1;
};

inline std::int32_t RecordingHook(std::uint32_t, std::uint32_t selector, std::uint32_t, PluginHookInstance* instance,
                                  void* data)
{
    auto* log = reinterpret_cast<HookLog*>(instance);
    if (!log || !data)
        return 0;
    if (selector == static_cast<std::uint32_t>(HookCallbackSelector::ParameterGesture)) {
        const auto* g = static_cast<const ParameterGestureData*>(data);
        log->gestures.push_back({g->kind, g->index, g->value});
    } else if (selector == static_cast<std::uint32_t>(HookCallbackSelector::OfferMouseEvent)) {
        auto* offer = static_cast<HostMouseOfferData*>(data);
        // Copied before the answer is filled in, so the log shows the offer as the plug-in sent
        // it.
        log->offers.push_back(*offer);
        // The reply travels back in the caller's own record, not in the return value, which is 0
        // in every case.
        offer->answered = log->mouseAnswer;
    }
    return 0;
}

// A context whose state is a plain tree, recording how the plug-in restored it.
class RecordingContext : public Context::ContextBase {
public:
    using ContextBase::ContextBase;
    Context::StateTree GetUIState() override { return state; }
    Context::StateTree GetDefaultUIState() override
    {
        // Differs from the initially empty state, so a test can tell which of the two trees was
        // used.
        Context::StateTree tree;
        tree[XqCore::Private::String("Default")] = Util::DictionaryValue(true);
        return tree;
    }
    void SetUIState(Context::StateTree tree) override
    {
        state = tree;
        ++ordinaryRestores;
    }
    void SetUIStateFromHostDefault(Context::StateTree tree) override
    {
        state = tree;
        ++defaultRestores;
    }
    // Tests also write this directly to set up a UI state; that leaves the restore counters alone.
    Context::StateTree state;
    int ordinaryRestores = 0;
    int defaultRestores = 0;
};

inline std::unique_ptr<PlumblinePlugin> MakePlugin(HookLog* log, RecordingContext** context = nullptr)
{
    // Comes before the parts and the plug-in are made, so that settings read during construction
    // already come from the test folder.
    IsolatedSettings();
    Plugin::Parts parts = Plugin::FactoryParts();
    // Replaces only the context; the other parts stay as the factory supplies them. The lambda
    // keeps the caller's pointer, so the variable behind it must still exist when the plug-in
    // creates its context.
    parts.createContext = [context](Plugin&, std::shared_ptr<UI::CanvasUICodeToken> token) {
        auto made = std::make_unique<RecordingContext>(std::move(token));
        if (context)
            *context = made.get();
        return made;
    };
    CoreStaticInfoParams info{};
    return std::make_unique<PlumblinePlugin>(log ? &RecordingHook : nullptr, reinterpret_cast<PluginHookInstance*>(log),
                                             "/opt/test/libVeltraneCore.so", info, 48000.0f,
                                             static_cast<std::uint32_t>(DSP::kConfigStereo), false, false, parts);
}

// The host index of an automatable parameter; a test failure when the plug-in has none of that name.
inline std::uint32_t Index(Plugin& plugin, const char* param)
{
    const auto& list = plugin.GetAutomatableParams();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].paramName == XqCore::Private::String(param))
            return static_cast<std::uint32_t>(i);
    // Marks the test as failed but lets it run on; the 0 returned is also the index of the first
    // parameter.
    ADD_FAILURE() << param;
    return 0;
}

// A complete save of the thread's state.
inline std::vector<std::uint8_t> Save(Plugin& plugin, std::uint32_t thread = 1)
{
    // The size is asked for first because saveState fails on a buffer of any other size. An empty
    // result means that there is no state or that saving failed.
    std::vector<std::uint8_t> chunk(plugin.getStateSize(thread));
    if (chunk.empty() || !plugin.saveState(static_cast<std::uint32_t>(chunk.size()), chunk.data(), thread))
        return {};
    return chunk;
}

inline bool Load(Plugin& plugin, const std::vector<std::uint8_t>& chunk, std::uint32_t thread = 1)
{
    return plugin.loadState(static_cast<std::uint32_t>(chunk.size()), chunk.data(), 0, thread);
}

} // namespace PluginTest
