#pragma once

#include "XqBase/common/String.h"
#include "controller/KeyValueCoding.h"
#include "controller/Object.h"
#include "controller/Signal.h"
#include "dsp/chain/AutomatableParamList.h"
#include "dsp/element/Element.h"
#include "dsp/element/ElementHost.h"
#include "dsp/element/ElementTypes.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace XqCore::Private {
class ConfigFileImpl;
}
namespace Util {
class Profiler;
}

namespace DSP {

class BufferProfiler;
class DSPSet;

// What a transform needs of the plug-in object that owns it; the plug-in object completes it.
// Every answer is read where the transform is configured (the reconfiguring thread).
class TransformOwner {
public:
    virtual ~TransformOwner() = default;
    virtual const XqCore::Private::ConfigFileImpl& GetSettings() const = 0;
    virtual float GetSamplingRate() const = 0;
    virtual ChannelConfig GetChannelConfig() const = 0;
    virtual std::uint32_t GetNumChannels() const = 0;
    virtual ElementHost* GetElementHost() = 0;
    // The registry the transform's profiler section joins (the process-wide one by default).
    virtual Util::Profiler& GetProfilerRegistry();
};

// Called before (starting true) and after each element's reset.
using ResetObserver = void (*)(void* context, Element* element, bool starting);

// The interface through which the plug-in object drives its DSP: configuration, sub-blocks,
// reset, latency, automatable parameters. Most operations are notifications that do nothing here.
//
// Threads:
// - SetAudioConfiguration (and Setup): the reconfiguring thread with the plug-in's processing lock
//   held; allocates; fires the configuration signals on that thread.
// - ProcessSubBlock, Process: processing thread under the processing lock; no allocation, no lock
//   of its own.
// - Reset: any thread marked as the processing thread by the plug-in, under the processing lock.
// - GetAutomatableParamValue / SetAutomatableParamValue: the thread they are told (0 processing:
//   cache only, no allocation; 1 UI: look-ups by name).
// - the other notifications: the thread the plug-in names for each (UI unless said otherwise).
class TransformBase {
public:
    TransformBase(TransformOwner* plugin, std::vector<XqCore::Private::String> listFiles);
    virtual ~TransformBase();
    TransformBase(const TransformBase&) = delete;
    TransformBase& operator=(const TransformBase&) = delete;

    virtual void Initialize() {}
    virtual DSPSet* GetDSPSet() = 0;
    virtual bool IsElementCountedForLatency(std::uint32_t thread, const XqCore::Private::String& name) = 0;
    virtual void OnPostInit() {}
    virtual void OnUninitialize() {}
    virtual void OnIdle() {}
    virtual void OnBeforeSaveState() {}
    virtual void OnStateLoaded() {}
    virtual void OnBeforeAudioConfiguration() {}
    virtual void OnAfterAudioConfiguration() {}
    // Processing thread.
    virtual void OnProcessingActiveChanged(bool) {}
    virtual void OnProcessingActiveChangedUI(bool) {}
    virtual void Reset();
    virtual void OnReset() {}
    // Processing thread, around a block that carries bus information.
    virtual void OnBeginBusBlock(std::uint32_t, const void*) {}
    virtual void OnEndBusBlock() {}
    virtual std::int32_t GetBypassLatencySamples() const { return 0; }
    virtual bool LoadOlderState(std::span<const std::uint8_t>) { return false; }
    virtual bool LoadLegacyChunk(std::uint32_t, const void*) { return false; }
    // The request's bytes and its apply mode (1: apply at once, any other value: the handler may
    // defer); false when nothing was loaded.
    virtual bool LoadPreset(std::span<const std::uint8_t>, std::uint32_t) { return false; }
    // Processing thread.
    virtual void OnHostEvents(std::uint32_t, const std::uint32_t*, const std::uint32_t*) {}
    virtual std::int32_t TransformHook26() { return 0; }
    virtual void TransformHook27(float) {}
    virtual void TransformHook28() {}
    virtual bool TransformHook29(const void*) { return false; }
    virtual bool OnVendorSpecificCall(std::uint32_t, std::int32_t, std::uint32_t, void*) { return false; }
    virtual void SetAudioConfiguration(float samplingRate, ChannelConfig config);
    virtual bool GetActiveFlag() const { return false; }
    virtual void SetActiveFlag(bool) {}
    virtual bool GetActiveFlagAgain() const { return false; }
    virtual void Setup(float, ChannelConfig) {}
    virtual void Process(std::uint32_t, float**) {}

    // One sub-block of at most the host's maximum block size: measured, processed, counted.
    void ProcessSubBlock(std::uint32_t frames, float** channels);

    AutomatableParamValue GetAutomatableParamValue(std::uint32_t thread, std::uint32_t index);
    // sourceKind 1: a change the host made, not reported back to it.
    bool SetAutomatableParamValue(std::uint32_t thread, std::uint32_t index, const Controller::KVCAny& value,
                                  std::uint32_t sourceKind = 0);
    bool SetAutomatableParamValue(std::uint32_t thread, std::uint32_t index, const AutomatableParamValue& value,
                                  std::uint32_t sourceKind = 0);
    const std::vector<AutomatableParam>& GetAutomatableParams() const { return m_automatable.GetEntries(); }
    const std::vector<AutomatableParamBinding>& GetAutomatableParamCache() const
    {
        return m_automatable.GetCache();
    }

    // Reached through a selector the VST 3 hook never sends.
    void SetResetObserver(ResetObserver observer, void* context, bool fullReset);

    Signal<>& BeforeAudioConfiguration() { return m_beforeConfiguration; }
    Signal<>& AfterAudioConfiguration() { return m_afterConfiguration; }

    TransformOwner* GetPlugin() const { return m_plugin; }
    std::uint64_t GetProcessedFrames() const { return m_processedFrames; }
    BufferProfiler* GetProfilerSection() const { return m_profiler.get(); }

private:
    class ModuleLookup;

    Signal<> m_beforeConfiguration;
    Signal<> m_afterConfiguration;
    ResetObserver m_resetObserver = nullptr;
    void* m_resetContext = nullptr;
    bool m_fullReset = false;
    std::unique_ptr<BufferProfiler> m_profiler;
    TransformOwner* m_plugin;
    std::uint64_t m_processedFrames = 0;
    std::uint64_t m_auxiliaryFrames = 0;
    std::vector<XqCore::Private::String> m_listFiles;
    AutomatableParamList m_automatable;
};

// What a transform subclass may add beside its modules; none in this product.
class TransformAuxiliaryProcessor {
public:
    virtual ~TransformAuxiliaryProcessor() = default;
};
class TransformPresetHandler {
public:
    virtual ~TransformPresetHandler() = default;
    virtual bool LoadPreset(std::span<const std::uint8_t> data, std::uint32_t mode) = 0;
    virtual void OnIdle() {}
};

// The transform of a DSP set: each configuration (re)creates the set's modules, each sub-block runs
// PreProcess, ProcessModules and PostProcess. Threads as TransformBase.
class StudioTransformBase : public Object, public TransformBase {
public:
    StudioTransformBase(TransformOwner* plugin, std::vector<XqCore::Private::String> listFiles);
    ~StudioTransformBase() override;

    virtual bool QueryActiveAtSetup() const = 0;
    virtual bool ReservedQuery() const { return true; }
    virtual void PreProcess(std::uint32_t, float**) {}
    virtual void PostProcess(std::uint32_t, float**) {}
    virtual void ReservedOperation() = 0;
    virtual void ProcessModules(std::uint32_t frames, float** channels) = 0;
    virtual std::unique_ptr<TransformAuxiliaryProcessor> CreateAuxiliaryProcessor() = 0;
    virtual std::unique_ptr<TransformPresetHandler> CreatePresetHandler() = 0;

    void Initialize() override;
    void OnPostInit() override { m_postInit.Emit(); }
    void OnIdle() override;
    void OnBeforeSaveState() override { m_saveState.Emit(); }
    void OnReset() override { m_resetPending = true; }
    std::int32_t GetBypassLatencySamples() const override { return m_bypassLatency; }
    bool LoadPreset(std::span<const std::uint8_t> data, std::uint32_t mode) override;
    bool GetActiveFlag() const override { return m_active; }
    void SetActiveFlag(bool active) override { m_active = active; }
    bool GetActiveFlagAgain() const override { return GetActiveFlag(); }
    void Setup(float samplingRate, ChannelConfig config) override;
    void Process(std::uint32_t frames, float** channels) override;

    Signal<>& SaveState() { return m_saveState; }
    Signal<>& PostInit() { return m_postInit; }
    Signal<>& SetupDone() { return m_setupDone; }

    bool IsResetPending() const { return m_resetPending; }
    std::int32_t GetDelayLength() const { return m_delayLength; }
    std::int32_t GetOutputState() const { return m_outputState; }
    std::uint32_t GetLatencyMs() const { return m_latencyMs; }
    TransformPresetHandler* GetPresetHandler() const { return m_presetHandler.get(); }
    TransformAuxiliaryProcessor* GetAuxiliaryProcessor() const { return m_auxiliaryProcessor.get(); }

private:
    Signal<> m_saveState;
    Signal<> m_postInit;
    Signal<> m_setupDone;
    std::unique_ptr<TransformAuxiliaryProcessor> m_auxiliaryProcessor;
    std::unique_ptr<TransformPresetHandler> m_presetHandler;
    std::int32_t m_bypassLatency = 0;
    std::int32_t m_delayLength = 1;
    std::int32_t m_outputState = 0;
    bool m_resetPending = true;
    bool m_active = false;
    std::uint32_t m_latencyMs = 0;
};

} // namespace DSP
