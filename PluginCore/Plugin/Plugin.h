#pragma once

#include "PluginCore/Context/PluginHost.h"
#include "PluginCore/Plugin/PluginAnalytics.h"
#include "PluginCore/Plugin/PluginCore.h"
#include "PluginCore/Plugin/PluginDebugTransport.h"
#include "PluginCore/Plugin/FileChangeChecker.h"
#include "PluginCore/Plugin/PluginEditorWindow.h"
#include "PluginCore/Plugin/PluginIdleTimer.h"
#include "PluginCore/Protocol/CoreRecords.h"
#include "XqBase/Util/Dictionary.h"
#include "XqBase/Util/FilePath.h"
#include "XqBase/Util/FolderPath.h"
#include "XqBase/Util/HistoryDelegate.h"
#include "XqBase/Util/Uuid.h"
#include "XqBase/common/CriticalSection.h"
#include "XqBase/common/String.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/chain/AutomatableParamList.h"
#include "dsp/chain/TransformBase.h"
#include "XqBase/Util/HookMusicalContext.h"
#include "dsp/host/PluginElementHost.h"

#include <boost/any.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

namespace Context {
class ContextBase;
}
namespace DSP {
class DSPSet;
class Element;
class BufferProfiler;
} // namespace DSP
namespace OperationChain {
class ExecutorMap;
}
namespace UI {
class CanvasUICodeToken;
}
namespace Util {
class TaskQueue;
}
namespace XqCore::Private {
class ConfigFileImpl;
}
namespace XqBase {
class Store;
}
class PluginUICodeToken;
class PluginAraExtension;

// The plug-in instance behind the core callback. The dispatcher sees it as a PluginCore and calls
// it under the lock of the calling thread (thread 0: the processing lock "Processing Context Lock",
// thread 1: the recursive UI lock); DSP elements see it as their element host (pools, processing
// state, musical context); the transform sees it as its owner; the undo history as its delegate.
//
// Threads, unless an operation says otherwise:
// - construction and destruction: the thread that sends CreateInstance / DestroyInstance, nobody
//   else uses the instance then;
// - onProcessInPlace, onHostEvents, the bus pass-throughs, resetProcessing: the processing thread
//   under the processing lock; no allocation (after a configuration change one work item for the
//   UI channel), no blocking;
// - postInit, uninitialize, onIdle, the editor, help and folder operations: the UI thread under
//   the UI lock;
// - setAudioConfiguration: any thread; takes the processing lock, then the UI lock; allocates;
// - the element-host queries: any thread, atomics only.
class Plugin : public XqPluginCore::PluginCore,
               public DSP::PluginElementHost,
               public DSP::TransformOwner,
               public Trackable,
               public Util::HistoryDelegate,
               public Context::PluginHost {
public:
    using String = XqCore::Private::String;
    using StateTree = Util::Dictionary;
    // Consulted by setParameterValue: returning 1 consumes the change.
    using ParameterInterceptor = std::function<std::int32_t(std::uint32_t thread, std::uint32_t index, float value)>;

    // What an instance is built from besides the host's values. The factory's parts unless a
    // caller (a test, a tool) brings its own.
    struct Parts {
        std::function<std::unique_ptr<Context::ContextBase>(Plugin&, std::shared_ptr<UI::CanvasUICodeToken>)>
            createContext;
        // Called after the context exists.
        std::function<std::unique_ptr<DSP::TransformBase>(Plugin&)> createTransform;
        // Null: the factory's definition. Another one must outlive the instance.
        const XqPluginCore::PluginDefinition* definition = nullptr;
    };
    static Parts FactoryParts();

    // Host-facing limits of one processing call.
    static constexpr std::uint32_t kMaxAuxBuses = 16;
    static constexpr std::uint32_t kMaxAuxBusChannels = 24;
    static constexpr std::uint32_t kMaxChannels = 64;
    static constexpr std::uint32_t kElementServiceBudget = 81920;
    static constexpr std::uint64_t kProcessingRecentMs = 2500;
    static constexpr std::uint32_t kHostRefreshSelector = 3;
    static constexpr std::uint32_t kGetProcessingSetupSelector = 17;
    static constexpr std::uint32_t kResourceOverrideVendorCode = 0x800523bbu;
    // Editor message codes.
    static constexpr std::uint32_t kEditorMessageHistory = 0;
    static constexpr std::uint32_t kEditorMessageProcessingActive = 3;

    Plugin(PluginHookCallbackFn hookCallback, PluginHookInstance* hookInstance, const String& corePath,
           const CoreStaticInfoParams& staticInfo, float sampleRate, std::uint32_t channelConfig, bool firstFlag,
           bool recordAllocations);
    Plugin(PluginHookCallbackFn hookCallback, PluginHookInstance* hookInstance, const String& corePath,
           const CoreStaticInfoParams& staticInfo, float sampleRate, std::uint32_t channelConfig, bool firstFlag,
           bool recordAllocations, const Parts& parts);
    ~Plugin() override;
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // Process-wide seams that later layers complete (see the headers of the two interfaces).
    static void SetEditorFactory(PluginEditorFactory factory);
    static void SetEditorDpiQuery(PluginEditorDpiQuery query);
    static void SetIdleTimerFactory(PluginIdleTimerFactory factory);
    static void SetDebugTransportFactory(PluginDebugTransportFactory factory);
    static void SetAnalyticsFactory(PluginAnalyticsFactory factory);

    // PluginCore: session state (Plugin_State.cpp)
    std::uint32_t getStateSize(std::uint32_t thread) override;
    std::uint32_t getPresetChunkSize() override;
    bool savePresetChunk(std::uint32_t capacity, std::uint8_t* buffer) override;
    bool saveState(std::uint32_t capacity, std::uint8_t* buffer, std::uint32_t thread) override;
    bool loadState(std::uint32_t size, const std::uint8_t* chunk, std::uint32_t formatVersion,
                   std::uint32_t thread) override;
    bool compareState(std::uint32_t size, const std::uint8_t* chunk, float tolerance, bool& same) override;
    bool loadLegacyChunk(std::uint32_t size, const std::uint8_t* data) override;

    // PluginCore: programs, presets, vendor calls, ARA (Plugin_Programs.cpp)
    bool loadPresetData(std::span<const std::uint8_t> data, std::uint32_t presetFlags) override;
    CoreRetval getProgramCount(ParameterCountData& data) override;
    CoreRetval getProgramName(void* data) override;
    CoreRetval programQuery(void* data) override;
    CoreRetval vendorSpecificCall(std::uint32_t thread, std::uint32_t code, std::uint32_t size, void* data) override;
    CoreRetval developerControl(DeveloperControlData& data) override;
    CoreRetval araBindPluginExtension(ARABindPluginExtensionData& data) override;
    std::uint32_t transformQuery(std::uint32_t value) override;
    void transformSetValue(float value) override;
    void transformNotify() override;
    bool transformExchange(TransformExchangeData& data) override;

    // PluginCore: parameters (Plugin_Parameters.cpp)
    void beginParameterGesture(std::uint32_t index) override;
    void endParameterGesture(std::uint32_t index) override;
    void performParameterGesture(std::uint32_t index, float value) override;
    CoreRetval getParameterCount(ParameterCountData& data) override;
    CoreRetval getParameterInfos(std::uint32_t count, void* infos) override;
    CoreRetval getParameterValue(std::uint32_t thread, ParameterValueData& data) override;
    CoreRetval setParameterValue(std::uint32_t thread, ParameterValueData& data) override;
    CoreRetval getAuxParameterCount(ParameterCountData& data) override;
    CoreRetval getAuxParameterInfos(std::uint32_t count, void* infos) override;
    CoreRetval getAuxParameterValue(std::uint32_t thread, ParameterValueData& data) override;
    CoreRetval setAuxParameterValue(std::uint32_t thread, ParameterValueData& data) override;
    CoreRetval findControlParameter(FindControlData& data) override;

    // PluginCore: life cycle and services (Plugin.cpp)
    void debugTransportReceive(std::span<const std::uint8_t> bytes) override;
    void postInit() override;
    void uninitialize() override;
    CoreRetval getPendingEvents(PendingEventsData& data) override;
    CoreRetval storeHostValue(std::uint32_t value) override;

    // PluginCore: audio configuration, latency, activation (Plugin_Audio.cpp)
    void configureAudio(std::uint32_t thread, float sampleRate, DSP::ChannelConfig config) override;
    void reapplyAudioConfiguration(std::uint32_t thread) override;
    std::uint32_t getLatencySamples(std::uint32_t thread) override;
    std::uint32_t updateLatency(std::uint32_t thread) override;
    std::uint32_t getTailSamples(std::uint32_t thread) override;
    void setProcessingActive(std::uint32_t thread, bool active, bool keepState) override;
    void resetProcessing() override;

    // PluginCore: processing (Plugin_Processing.cpp)
    // auxBuses[b] is the channel-pointer array of auxiliary bus b (null when absent).
    void onProcessInPlace(std::uint32_t frames, float** channels, const HookMusicalContext* context, bool flagA,
                          bool flagB, std::uint32_t auxBusCount, float** const* auxBuses,
                          const std::uint32_t* auxChannelCounts) override;
    void preProcessBuses(std::uint32_t count, float** const* entries) override;
    void postProcessBuses(std::uint32_t count, float** const* entries) override;
    void onHostEvents(std::uint32_t count, const std::uint32_t* words, const std::uint32_t* offsets) override;

    // PluginCore: editor (Plugin_Editor.cpp; answers "no editor" until the editor layer
    // installs its factory)
    void closeEditor(bool storeParameters) override;
    void editorNotifyA() override;
    void editorNotifyB() override;
    void editorNotifyC() override;
    bool queryEditor() override;
    void* getEditorMessageWindow() override;
    void setEditorSize(std::int32_t width, std::int32_t height) override;
    void adjustEditorSize(std::int32_t& width, std::int32_t& height) override;
    bool editorCommand(std::uint32_t a, std::uint32_t b, std::uint32_t c) override;
    CoreRetval onEditorKeyEvent(EditorEventAData& event) override;
    CoreRetval onEditorMouseEvent(EditorEventBData& event) override;

    // Beyond the PluginCore interface
    // True when no processing call is under way and the last one started less than 2500 ms ago.
    virtual bool processedRecently() const;
    virtual std::int32_t requestHostRefreshFromCore();
    virtual void setParameterInterceptor(ParameterInterceptor interceptor);
    virtual void reservedOperation() {}
    // The state tree of a thread's save ("DSP State", "Context State", versions).
    virtual StateTree buildStateTree(std::uint32_t thread);
    // Applies a complete restored tree (the product class upgrades it first).
    virtual void applyStateTree(StateTree tree);

    // Session state: companions (Plugin_State.cpp)
    StateTree buildPresetTree();
    StateTree buildDSPState();
    StateTree buildDSPPresetState();
    StateTree buildContextState();
    StateTree buildContextPresetState();
    String serializeStateTree(const StateTree& tree);
    std::optional<StateTree> parseStateTree(std::span<const std::uint8_t> text);
    // False when the text is no typed dictionary; then nothing is applied.
    bool applyStateData(std::span<const std::uint8_t> text, std::uint32_t thread);
    bool applyStateTreeData(StateTree tree, std::uint32_t thread);
    void applyLegacyTree(const StateTree& tree);
    void applyDSPState(const StateTree& tree);
    void applyContextState(const StateTree& tree);
    bool writeState(std::uint32_t capacity, std::uint8_t* buffer, std::uint32_t thread);
    bool writePresetChunk(std::uint32_t capacity, std::uint8_t* buffer);
    bool writeChunk(const String& text, std::uint32_t capacity, std::uint8_t* buffer);
    std::uint32_t getChunkSize(const String& text);
    std::vector<std::uint8_t> compressText(const String& text);
    bool applyOlderStateData(std::uint32_t size, const std::uint8_t* chunk, std::uint32_t version);

    // Parameters: companions (Plugin_Parameters.cpp)
    // The element host's gestures: an element parameter edited in the editor reaches the host.
    void beginParameterGesture(const DSP::Element& element, const String& parameter, std::uint32_t unused = 0);
    void performParameterGesture(const DSP::Element& element, const String& parameter, std::uint32_t unused = 0);
    void endParameterGesture(const DSP::Element& element, const String& parameter, std::uint32_t unused = 0);
    void storePersistentParameters();
    void restorePersistentParameters();
    static CoreRetval ApplyHostParameterValue(Plugin& plugin, std::uint32_t thread, std::uint32_t index,
                                              float hostValue);
    static CoreRetval ApplyAuxHostParameterValue(Plugin& plugin, std::uint32_t thread, float hostValue,
                                                 const DSP::ElementParamVariant& handle);
    // The frame of either apply: `apply()` makes the change and says whether anything changed.
    template <class Apply> static CoreRetval ApplyFromHost(Plugin& plugin, std::uint32_t thread, Apply apply);
    static float* ReadAuxHostValues(std::size_t first, std::size_t end, float* out, Plugin& plugin);
    const std::vector<DSP::AutomatableParam>& GetAutomatableParams() const { return m_automatableParams; }
    const std::vector<DSP::AutomatableParam>& GetAuxParams() const { return m_auxParams; }
    bool offerMouseEventToHost(std::uint32_t message, std::uint32_t modifiers,
                               const std::vector<std::pair<const DSP::Element*, String>>& parameters);
    // Resource override folder changed: re-reads the reload list "reinstantiate.txt" of the
    // primary override folder and watches its files; a change asks for re-instantiation. UI thread.
    void onChangeResourceOverridePath();
    // The UI thread's timers that the reload list's checker polls with (the editor layer's).
    void SetPollingTimerSource(std::shared_ptr<UI::PollingTimerSource> timers) { m_pollingTimers = std::move(timers); }
    const UI::FileChangeChecker* GetReloadListChecker() const { return m_reloadChecker.get(); }
    // Asks the hook to re-create the instance (vendor-specific request 0x800523bb).
    void requestReinstantiation();

    // Post-initialisation services (Plugin.cpp)
    // "v<major>.<minor>.<patch>.<build>[+<override name>].LINUX64.<format tag>".
    String GetVersionText() const;
    String GetLanguage() const;
    FilePath GetHelpFilePath() const;
    // The help file from the definition's texts: the explicit path, else the file name (with
    // "%LANGUAGE" replaced) in the install folder (default: program files/maker/product code).
    static FilePath MakeHelpFilePath(const String& explicitPath, const String& fileName, const String& language,
                                     const String& installPath, const String& maker, const String& productCode);
    // The short tag of a plug-in format ("VST3"; "?" for an unknown format).
    static String GetFormatTag(std::uint32_t format);
    bool OpenHelp(std::uint64_t a, std::uint32_t b, std::uint64_t c);
    FolderPath GetUserDataFolder() const;
    // Whether the debug transport is enabled (developer setting "EnableDebugTransport").
    bool IsDebugTransportEnabled() const;

    // Audio configuration (Plugin_Audio.cpp)
    // A rate that is not finite or outside 1 kHz to 1.536 MHz, or a layout without channels (or
    // more than kMaxChannels), is refused: the configuration stays as it was.
    void setAudioConfiguration(std::uint32_t thread, float sampleRate, DSP::ChannelConfig config, bool force);
    static bool IsAcceptableAudioConfiguration(float rate, DSP::ChannelConfig config);
    void ComputeLatency(std::uint32_t thread, bool notify);
    void UpdateLatencyIfDirty(std::uint32_t thread);
    // Periodic UI-thread service (the idle timer's tick).
    void onIdle();
    void reinstantiateEditor();
    // The editor operations the audio configuration uses.
    bool instantiateUI(void* parentWindow, std::int32_t width, std::int32_t height, std::uint32_t scaleValue,
                       bool textScale, std::shared_ptr<void> nativeState, bool recordAllocations) override;
    void setEditorHostDpi(std::uint32_t dpi) override { m_editorHostDpi = dpi; }
    int editorEventDescriptors(std::int32_t (&descriptors)[3]) override;
    std::uint32_t dispatchEditorEvents() override;
    std::uint32_t editorWindowDpi() override;
    // What the editor layer keeps across editors of this instance (its canvas): made by the first
    // editor, dropped when the instance goes, before the plug-in's UI tokens. Opaque here. UI thread.
    std::shared_ptr<void>& EditorKeep() { return m_editorKeep; }
    // The editor has handled one of the plug-in's editor messages (the history mark clears).
    void OnEditorMessageHandled(std::uint32_t code);
    bool IsEditorReinstantiationPending() const { return m_pendingEditorReinstantiation.load(); }

    // Musical context (Plugin_Processing.cpp)
    // Thread 0: the record of the current (or last) processing call; thread 1: the UI thread's copy
    // kept by the musical-context loop; empty otherwise.
    std::optional<HookMusicalContext> getMusicalContext(std::uint32_t thread) const;
    // Processing thread, during a block: the auxiliary buses of the current sub-block.
    std::uint32_t GetAuxBusCount() const { return m_auxBusCount; }
    float* const* GetAuxBus(std::uint32_t bus) const;
    std::uint32_t GetAuxBusChannelCount(std::uint32_t bus) const;
    std::uint32_t GetSubBlockLength() const { return m_subBlockLength; }
    bool GetBlockFlagA() const { return m_flagA; }
    bool GetBlockFlagB() const { return m_flagB; }

    // Element host
    Atomic::CriticalSection& GetProcessingLock() override;
    DSP::ElementThreadID GetCurrentThreadID() override;
    std::uint32_t GetMaxBlockSize() override;
    void LatencyChanged(std::uint32_t thread) override;
    bool IsEditorOpen() override { return m_editor != nullptr; }
    void BeginParamGesture(DSP::Element* element, const String& parameter) override;
    void EndParamGesture(DSP::Element* element, const String& parameter) override;
    void ParamChanged(DSP::Element* element, const String& parameter) override;
    Util::TaskQueue* GetTaskQueue() override { return m_taskQueue.get(); }
    // Adds a pair (ignored with a null member) / removes the first equal pair.
    void addObjectPair(PluginObjectPairMember* first, PluginObjectPairMember* second);
    void removeObjectPair(PluginObjectPairMember* first, PluginObjectPairMember* second);
    bool isNotProcessingThread();

    // Transform owner
    const XqCore::Private::ConfigFileImpl& GetSettings() const override { return *m_settings; }
    float GetSamplingRate() const override { return m_sampleRate; }
    DSP::ChannelConfig GetChannelConfig() const override { return m_channelConfig; }
    std::uint32_t GetNumChannels() const override { return m_numChannels; }
    DSP::ElementHost* GetElementHost() override { return this; }

    // Context host
    bool IsAnalyticsEnabled() const override;
    std::shared_ptr<XqCore::Private::ConfigFileImpl> GetConfigFile() const override;
    void* GetOpenEditorWindow() const override;
    std::optional<String> GetTrackName() override;

    // History delegate
    void HistoryChanged() override;
    std::uint32_t GetHistoryStateVersion() const override;
    std::uint32_t GetHistoryStateSize() override;
    bool SaveHistoryState(std::uint32_t capacity, void* buffer) override;
    bool LoadHistoryState(std::uint32_t size, const void* data, std::uint32_t version) override;
    bool CompareHistoryState(std::uint32_t size, const void* data, float tolerance, bool& equal) override;

    // Accessors
    DSP::TransformBase* GetTransform() const { return m_transform.get(); }
    DSP::DSPSet* GetDSPSet() const;
    Context::ContextBase* GetContext() const { return m_context.get(); }
    const std::shared_ptr<OperationChain::ExecutorMap>& GetExecutorMap() const { return m_executorMap; }
    const std::shared_ptr<XqCore::Private::ConfigFileImpl>& GetSettingsStore() const { return m_settings; }
    const std::shared_ptr<XqCore::Private::ConfigFileImpl>& GetSecondarySettingsStore() const
    {
        return m_secondarySettings;
    }
    XqCore::Private::ConfigFileImpl* GetMakerSettingsStore() const { return m_makerSettings.get(); }
    const Util::Uuid& GetSessionUuid() const { return m_sessionUuid; }
    const std::shared_ptr<PluginUICodeToken>& GetContextToken() const { return m_contextToken; }
    const std::shared_ptr<PluginUICodeToken>& GetTimerToken() const { return m_timerToken; }
    bool IsPostInitialised() const { return m_postInitialised; }
    bool IsConfigurationChangePending() const { return m_configurationChanged.load(); }
    bool IsProcessingThreadLatencyDirty() const { return m_latencyDirtyProcessing.load(); }
    std::optional<std::uint32_t> GetStoredHostValue() const { return m_hostValue; }
    const std::array<std::int32_t, 2>& GetProcessingSetupValues() const { return m_processingSetupValues; }
    bool GetProcessingSetupFlag() const { return m_processingSetupFlag; }
    PluginEditorWindow* GetEditor() const { return m_editor.get(); }
    Signal<>& Uninitialised() { return m_uninitialised; }
    Signal<>& LatencyChangedSignal() { return m_latencyChanged; }
    std::uint32_t GetElementServiceIndex() const { return m_serviceIndex; }
    std::uint32_t GetElementServiceCountdown() const { return m_serviceCountdown; }

    // Event delivery to the context's listeners (the analytics listener among them), on the
    // calling thread. Dropped when the context has no listeners.
    void DeliverEvent(const boost::any& event);

protected:
    bool RecomputeChainLatency(std::uint32_t side) override;
    void endInstance() override { TearDown(); }

private:
    void Construct(float sampleRate, std::uint32_t channelConfig, bool recordAllocations, const Parts& parts);
    void TearDown();
    static std::vector<DSP::AutomatableParam> BuildAuxParams(DSP::DSPSet& set);
    XqBase::Store* GetContextStore() const;
    static PluginEditorFactory EditorFactory();
    static PluginEditorDpiQuery EditorDpiQuery();
    void setupMusicalContextPingPong();
    void serviceIdleElements(std::uint32_t frames);
    // UI thread (construction, reconfiguration under the processing lock); allocates.
    void sizeMissingChannelScratch();
    void drainProcessingChannelIfIdle();
    void postAudioConfigurationReport();
    std::uint32_t sumLatency(std::uint32_t thread);
    void updateUILatency(bool notify);
    bool instantiateEditor(const PluginEditorPlacement& placement);

    // Members in the order the constructor builds them; the destructor takes them apart in its
    // own order (see Plugin.cpp).
    Signal<> m_uninitialised;
    bool m_recordAllocations = false;
    std::atomic<bool> m_configuring{true};
    bool m_postInitialised = false;
    std::shared_ptr<XqCore::Private::ConfigFileImpl> m_settings;
    std::shared_ptr<XqCore::Private::ConfigFileImpl> m_secondarySettings;
    std::unique_ptr<XqCore::Private::ConfigFileImpl> m_makerSettings;

    float m_sampleRate = 0;
    DSP::ChannelConfig m_channelConfig{};
    std::uint32_t m_numChannels = 0;

    std::atomic<std::uint32_t> m_latencyUI{0};
    std::atomic<std::uint32_t> m_latencyProcessing{0};
    std::atomic<bool> m_latencyDirtyUI{false};
    std::atomic<bool> m_latencyDirtyProcessing{false};

    std::shared_ptr<void> m_editorKeep;
    std::shared_ptr<UI::PollingTimerSource> m_pollingTimers;
    std::unique_ptr<UI::FileChangeChecker> m_reloadChecker;
    std::unique_ptr<PluginEditorWindow> m_editor;
    std::vector<std::pair<PluginObjectPairMember*, PluginObjectPairMember*>> m_objectPairs;

    // Per-block processing scratch (processing thread, under the processing lock).
    // Stands in for channels the host gives no buffer for: a block of silence per channel, its
    // output discarded. Sized with the channel count (construction, reconfiguration under the
    // processing lock), so the processing thread never allocates for it.
    std::vector<float> m_missingChannelScratch;
    std::array<std::array<float*, kMaxAuxBusChannels>, kMaxAuxBuses> m_auxViews{};
    std::array<std::uint32_t, kMaxAuxBuses> m_auxCounts{};
    bool m_auxPublished = false;
    std::uint32_t m_auxBusCount = 0;
    std::uint32_t m_subBlockLength = 0;
    bool m_processingSetupFlag = false;
    std::array<std::int32_t, 2> m_processingSetupValues{0, 0};
    std::unique_ptr<DSP::BufferProfiler> m_loadMeter;

    std::unique_ptr<Util::TaskQueue> m_taskQueue;
    std::atomic<bool> m_configurationChanged{true};

    Util::Uuid m_sessionUuid{};
    ParameterInterceptor m_parameterInterceptor;

    // Allocation log (developer diagnostic), guarded by "Plugin Memory Allocs".
    std::unique_ptr<Atomic::CriticalSection> m_allocLock;
    std::vector<std::uint64_t> m_allocLog;
    std::uint32_t m_allocRecordCount = 0;
    std::uint64_t m_allocReferenceA = 0;
    void* m_allocReferenceB = nullptr;

    bool m_hostGestureReporting = true;
    Signal<> m_latencyChanged;

    std::atomic<std::thread::id> m_resetThread{};

    std::unique_ptr<DSP::TransformBase> m_transform;

    // Musical context: the record of the current call is copied at the start of the call; the loop
    // reads that copy, never the hook's record after the call returned.
    HookMusicalContext m_contextCopy{};
    bool m_hasContext = false;
    bool m_flagA = false;
    bool m_flagB = false;
    bool m_insideBlock = false;
    std::optional<HookMusicalContext> m_uiContext;

    std::atomic<bool> m_processingNow{false};
    // Activation reported on the processing thread, for the editor (-1: nothing new).
    std::atomic<int> m_pendingActivation{-1};
    // Set by the host's track-info call (any thread); the idle round tells the context.
    std::atomic<bool> m_trackInfoPending{false};
    std::unique_ptr<PluginIdleTimer> m_timer;
    std::unique_ptr<Context::ContextBase> m_context;

    std::uint32_t m_editorThread = 0;
    bool m_editorOpen = false;
    bool m_configuringFromEditor = false;
    std::atomic<bool> m_pendingEditorReinstantiation{false};
    std::atomic<bool> m_settingTransformRate{false};
    bool m_reconfiguring = false;
    bool m_historyMessagePending = false;
    std::uint32_t m_editorHostDpi = 0;
    std::vector<std::uint8_t> m_pendingState;
    std::vector<std::shared_ptr<DSP::Element>> m_retainedElements;

    std::shared_ptr<PluginUICodeToken> m_contextToken;
    std::shared_ptr<PluginUICodeToken> m_timerToken;

    std::optional<std::uint32_t> m_hostValue;

    std::uint32_t m_serviceIndex = 0;
    std::uint32_t m_serviceCountdown = 0;

    std::vector<DSP::AutomatableParam> m_automatableParams;
    std::vector<DSP::AutomatableParam> m_auxParams;

    std::shared_ptr<OperationChain::ExecutorMap> m_executorMap;
    std::shared_ptr<PluginAnalytics> m_analytics;
    bool m_analyticsCreated = false;
    // Debug transport behind the hook's sink (developer setting only).
    std::shared_ptr<PluginDebugTransport> m_publisher;

    // Parameters and state.
    // The bound ARA extension (none in this product); replaced by the next successful binding,
    // from any thread, under its own lock.
    std::mutex m_araExtensionLock;
    std::shared_ptr<PluginAraExtension> m_araExtension;
    // What the developer control hands the transform's developer hook (kept, not interpreted).
    void* m_developerPointer = nullptr;
    std::uint64_t m_developerValue = 0;
    bool m_developerFlag = false;
    // The automatable index an editor gesture on the element's parameter reports to the host;
    // none while gestures are held back (reconfiguring, restoring, reporting off) or for a
    // parameter outside the automatable list.
    std::optional<std::uint32_t> gestureIndex(const DSP::Element& element, const String& parameter,
                                              bool needsEditor) const;
};
