#pragma once

#include "PluginCore/Plugin/PluginCore.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// A plug-in core that records which operations ran and what each saw of the locks. An operation
// can be made to throw or to fail.
class FakePluginCore : public XqPluginCore::PluginCore {
public:
    explicit FakePluginCore(PluginHookCallbackFn hook = nullptr, PluginHookInstance* hookInstance = nullptr,
                            const CoreStaticInfoParams& info = {})
        : PluginCore(hook, hookInstance, "/lib/libVeltraneCore.so", info)
    {
    }

    struct Call {
        std::string name;
        bool uiLockHeld = false;
        bool processingLockHeld = false;
    };
    std::vector<Call> calls;
    std::string throwIn;   // the operation that throws
    bool succeed = true;   // what the bool operations answer
    std::uint32_t lastAuxBusCount = 0;
    std::vector<std::uint32_t> lastAuxCounts;
    std::vector<std::uint32_t> beforeHostSelectors;
    int afterHostCalls = 0;

    bool Ran(const std::string& name) const
    {
        for (const Call& call : calls)
            if (call.name == name)
                return true;
        return false;
    }
    const Call& Last() const { return calls.back(); }

    // The processing lock is held by the current thread when another thread cannot take it.
    bool ProcessingLockHeldHere()
    {
        bool taken = false;
        std::thread probe([&] {
            taken = GetProcessingCriticalSection().try_lock();
            if (taken)
                GetProcessingCriticalSection().unlock();
        });
        probe.join();
        return !taken;
    }
    bool UILockHeldHere() const
    {
        return GetUILock()->GetOwner() == Util::PausableRecursiveMutex::CurrentThreadId();
    }

    void Record(const std::string& name)
    {
        calls.push_back({name, UILockHeldHere(), ProcessingLockHeldHere()});
        if (name == throwIn)
            throw std::runtime_error("operation failed: " + name);
    }

    std::uint32_t getStateSize(std::uint32_t) override { Record("getStateSize"); return 123; }
    std::uint32_t getPresetChunkSize() override { Record("getPresetChunkSize"); return 45; }
    bool savePresetChunk(std::uint32_t, std::uint8_t*) override { Record("savePresetChunk"); return succeed; }
    bool saveState(std::uint32_t, std::uint8_t*, std::uint32_t) override { Record("saveState"); return succeed; }
    bool loadState(std::uint32_t, const std::uint8_t*, std::uint32_t, std::uint32_t) override
    {
        Record("loadState");
        return succeed;
    }
    bool loadPresetData(std::span<const std::uint8_t>, std::uint32_t) override
    {
        Record("loadPresetData");
        return succeed;
    }
    void beginParameterGesture(std::uint32_t) override { Record("beginParameterGesture"); }
    void endParameterGesture(std::uint32_t) override { Record("endParameterGesture"); }
    void performParameterGesture(std::uint32_t, float) override { Record("performParameterGesture"); }
    void beforeHostCall(std::uint32_t, std::uint32_t selector, std::uint32_t) override
    {
        beforeHostSelectors.push_back(selector);
    }
    void afterHostCall() override { ++afterHostCalls; }
    void debugTransportReceive(std::span<const std::uint8_t> bytes) override
    {
        Record("debugTransportReceive");
        PluginCore::debugTransportReceive(bytes);
    }
    bool loadLegacyChunk(std::uint32_t size, const std::uint8_t* data) override
    {
        Record("loadLegacyChunk");
        return PluginCore::loadLegacyChunk(size, data);
    }
    void postInit() override { Record("postInit"); }
    void uninitialize() override { Record("uninitialize"); }
    CoreRetval getPendingEvents(PendingEventsData&) override { Record("getPendingEvents"); return CoreRetval::Success; }
    CoreRetval getParameterCount(ParameterCountData& data) override
    {
        Record("getParameterCount");
        data.count = 7;
        return CoreRetval::Success;
    }
    CoreRetval getParameterInfos(std::uint32_t, void*) override { Record("getParameterInfos"); return CoreRetval::Success; }
    CoreRetval getParameterValue(std::uint32_t, ParameterValueData&) override
    {
        Record("getParameterValue");
        return CoreRetval::Success;
    }
    CoreRetval setParameterValue(std::uint32_t, ParameterValueData&) override
    {
        Record("setParameterValue");
        return CoreRetval::Unsupported;
    }
    CoreRetval getAuxParameterCount(ParameterCountData&) override { Record("getAuxParameterCount"); return CoreRetval::Success; }
    CoreRetval getAuxParameterInfos(std::uint32_t, void*) override { Record("getAuxParameterInfos"); return CoreRetval::Success; }
    CoreRetval getAuxParameterValue(std::uint32_t, ParameterValueData&) override
    {
        Record("getAuxParameterValue");
        return CoreRetval::Success;
    }
    CoreRetval setAuxParameterValue(std::uint32_t, ParameterValueData&) override
    {
        Record("setAuxParameterValue");
        return CoreRetval::Success;
    }
    CoreRetval findControlParameter(FindControlData&) override { Record("findControlParameter"); return CoreRetval::Success; }
    void configureAudio(std::uint32_t, float, DSP::ChannelConfig) override { Record("configureAudio"); }
    void reapplyAudioConfiguration(std::uint32_t) override { Record("reapplyAudioConfiguration"); }
    std::uint32_t getLatencySamples(std::uint32_t) override { Record("getLatencySamples"); return 64; }
    std::uint32_t updateLatency(std::uint32_t) override { Record("updateLatency"); return 65; }
    std::uint32_t getTailSamples(std::uint32_t) override { Record("getTailSamples"); return 66; }
    void setProcessingActive(std::uint32_t, bool, bool) override { Record("setProcessingActive"); }
    void resetProcessing() override { Record("resetProcessing"); }
    void onProcessInPlace(std::uint32_t, float**, const HookMusicalContext*, bool, bool, std::uint32_t auxBusCount,
                          float** const*, const std::uint32_t* auxCounts) override
    {
        Record("onProcessInPlace");
        lastAuxBusCount = auxBusCount;
        lastAuxCounts.assign(auxCounts, auxCounts + auxBusCount);
    }
    void preProcessBuses(std::uint32_t, float** const*) override { Record("preProcessBuses"); }
    void postProcessBuses(std::uint32_t, float** const*) override { Record("postProcessBuses"); }
    void onHostEvents(std::uint32_t, const std::uint32_t*, const std::uint32_t*) override { Record("onHostEvents"); }
    std::uint32_t transformQuery(std::uint32_t value) override
    {
        Record("transformQuery");
        return value * 2;
    }
    void transformSetValue(float) override { Record("transformSetValue"); }
    void transformNotify() override { Record("transformNotify"); }
    bool transformExchange(TransformExchangeData& data) override
    {
        Record("transformExchange");
        data.flag = 5;
        return true;
    }
    void closeEditor(bool) override { Record("closeEditor"); }
    void editorNotifyA() override { Record("editorNotifyA"); }
    void editorNotifyB() override { Record("editorNotifyB"); }
    void editorNotifyC() override { Record("editorNotifyC"); }
    bool queryEditor() override { Record("queryEditor"); return true; }
    void* getEditorMessageWindow() override { Record("getEditorMessageWindow"); return nullptr; }
    void setEditorSize(std::int32_t, std::int32_t) override { Record("setEditorSize"); }
    void adjustEditorSize(std::int32_t&, std::int32_t&) override { Record("adjustEditorSize"); }
    bool editorCommand(std::uint32_t, std::uint32_t, std::uint32_t) override { Record("editorCommand"); return true; }
    CoreRetval onEditorKeyEvent(EditorEventAData&) override { Record("onEditorKeyEvent"); return CoreRetval::Success; }
    CoreRetval onEditorMouseEvent(EditorEventBData&) override { Record("onEditorMouseEvent"); return CoreRetval::Success; }
    CoreRetval getProgramCount(ParameterCountData&) override { Record("getProgramCount"); return CoreRetval::Success; }
    CoreRetval getProgramName(void*) override { Record("getProgramName"); return CoreRetval::Success; }
    CoreRetval programQuery(void*) override { Record("programQuery"); return CoreRetval::Success; }
    CoreRetval vendorSpecificCall(std::uint32_t, std::uint32_t, std::uint32_t, void*) override
    {
        Record("vendorSpecificCall");
        return CoreRetval::Success;
    }
    CoreRetval developerControl(DeveloperControlData&) override { Record("developerControl"); return CoreRetval::Success; }
    CoreRetval araBindPluginExtension(ARABindPluginExtensionData&) override
    {
        Record("araBindPluginExtension");
        return CoreRetval::Success;
    }
    CoreRetval storeHostValue(std::uint32_t) override { Record("storeHostValue"); return CoreRetval::Success; }
    bool instantiateUI(void*, std::int32_t, std::int32_t, std::uint32_t, bool, std::shared_ptr<void>, bool) override
    {
        Record("instantiateUI");
        return succeed;
    }
};
