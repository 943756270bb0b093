#pragma once

#include "PluginCore/Protocol/CoreProtocol.h"
#include "PluginCore/Protocol/CoreRecords.h"
#include "PluginCore/Protocol/HookRecords.h"
#include "XqBase/Util/PausableRecursiveMutex.h"
#include "XqBase/common/CriticalSection.h"
#include "XqBase/common/String.h"
#include "controller/Signal.h"
#include "XqBase/Util/ChannelConfig.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

// In its own namespace: `PluginCore` is also the namespace of the plug-in core's constants, so
// `Plugin` derives from XqPluginCore::PluginCore.
namespace XqPluginCore {

using XqCore::Private::String;

class PluginDefinition;

// Interface languages a module can force through "Lang:xx" in its core configuration text.
enum class InterfaceLanguage : std::int32_t { En = 0, Ja, De, Fr, It, Es, Ko, Zh };

// The abstract base of the plug-in instance: what the core callback dispatcher drives, plus the
// senders of the core's requests to the module. `Plugin` provides every pure operation.
//
// Threads: the dispatcher calls each operation with the lock of the calling thread held (see
// LockForThread); thread 0 is the host's processing thread, 1 its UI thread.
class PluginCore {
public:
    using HookCall = std::function<std::int32_t(std::uint32_t version, std::uint32_t selector,
                                                std::uint32_t thread, PluginHookInstance* instance,
                                                void* data)>;
    using DebugTransportSink = std::function<void(std::span<const std::uint8_t>)>;

    // Called by the `Plugin` constructor; a null hook callback leaves the senders without a module
    // (they then raise std::bad_function_call). A null definition is the factory's; another one
    // must outlive the instance.
    PluginCore(PluginHookCallbackFn hookCallback, PluginHookInstance* hookInstance, const String& corePath,
               const CoreStaticInfoParams& staticInfo, const PluginDefinition* definition = nullptr);
    PluginCore(const PluginCore&) = delete;
    PluginCore& operator=(const PluginCore&) = delete;

    // Session state chunk (StateChunk sub-operations 0..5). UI thread.
    virtual std::uint32_t getStateSize(std::uint32_t thread) = 0;
    virtual std::uint32_t getPresetChunkSize() = 0;
    virtual bool savePresetChunk(std::uint32_t size, std::uint8_t* buffer) = 0;
    virtual bool saveState(std::uint32_t size, std::uint8_t* buffer, std::uint32_t thread) = 0;
    virtual bool loadState(std::uint32_t size, const std::uint8_t* buffer, std::uint32_t formatVersion,
                           std::uint32_t thread) = 0;
    // Default: not the same, but the comparison itself succeeded.
    virtual bool compareState(std::uint32_t size, const std::uint8_t* buffer, float tolerance, bool& same);
    // LoadPresetData; any thread, under the thread lock.
    virtual bool loadPresetData(std::span<const std::uint8_t> data, std::uint32_t presetFlags) = 0;

    // Parameter gestures of the editor, sent to the module as ParameterGesture. UI thread.
    virtual void beginParameterGesture(std::uint32_t index) = 0;
    virtual void endParameterGesture(std::uint32_t index) = 0;
    virtual void performParameterGesture(std::uint32_t index, float value) = 0;

    // DestroyInstance; no lock held. Before the instance is deleted it ends its work while it is
    // still whole: threads that deliver to it (a peer's messages) may call it until then.
    virtual void endInstance() {}
    virtual ~PluginCore();

    // Run around every core-to-module call, on the calling thread. Default: nothing.
    virtual void beforeHostCall(std::uint32_t version, std::uint32_t selector, std::uint32_t thread);
    virtual void afterHostCall();
    // DebugTransportReceive; UI thread. Default: nothing.
    virtual void debugTransportReceive(std::span<const std::uint8_t> bytes);

    // PostInit and Uninitialize; thread 0 or 1.
    virtual void postInit() = 0;
    virtual void uninitialize() = 0;
    // GetPendingEvents; thread 0 or 1.
    virtual CoreRetval getPendingEvents(PendingEventsData& data) = 0;

    // Parameters; thread 0 or 1. Results are CoreRetval values (6 for a bad index or count).
    virtual CoreRetval getParameterCount(ParameterCountData& data) = 0;
    virtual CoreRetval getParameterInfos(std::uint32_t count, void* infos) = 0;
    virtual CoreRetval getParameterValue(std::uint32_t thread, ParameterValueData& data) = 0;
    virtual CoreRetval setParameterValue(std::uint32_t thread, ParameterValueData& data) = 0;
    virtual CoreRetval getAuxParameterCount(ParameterCountData& data) = 0;
    virtual CoreRetval getAuxParameterInfos(std::uint32_t count, void* infos) = 0;
    virtual CoreRetval getAuxParameterValue(std::uint32_t thread, ParameterValueData& data) = 0;
    virtual CoreRetval setAuxParameterValue(std::uint32_t thread, ParameterValueData& data) = 0;
    virtual CoreRetval findControlParameter(FindControlData& data) = 0;

    // Audio configuration, latency and activation; thread 0 or 1.
    virtual void configureAudio(std::uint32_t thread, float sampleRate, DSP::ChannelConfig config) = 0;
    virtual void reapplyAudioConfiguration(std::uint32_t thread) = 0;
    virtual std::uint32_t getLatencySamples(std::uint32_t thread) = 0;
    virtual std::uint32_t updateLatency(std::uint32_t thread) = 0;
    virtual std::uint32_t getTailSamples(std::uint32_t thread) = 0;
    virtual void setProcessingActive(std::uint32_t thread, bool active, bool second) = 0;

    // Processing thread, under the processing lock: no allocation, no further locks.
    virtual void resetProcessing() = 0;
    virtual void onProcessInPlace(std::uint32_t frames, float** channels,
                                  const HookMusicalContext* musicalContext, bool flagA, bool flagB,
                                  std::uint32_t auxBusCount, float** const* auxBusChannels,
                                  const std::uint32_t* auxBusChannelCounts) = 0;
    virtual void preProcessBuses(std::uint32_t count, float** const* entries);
    virtual void postProcessBuses(std::uint32_t count, float** const* entries);
    virtual void onHostEvents(std::uint32_t count, const std::uint32_t* first, const std::uint32_t* second);

    // Transform extensions; any thread, under the thread lock.
    virtual std::uint32_t transformQuery(std::uint32_t value) = 0;
    virtual void transformSetValue(float value) = 0;
    virtual void transformNotify() = 0;
    // Reads the record's inputs, may update its flag word; the dispatcher writes the result word.
    virtual bool transformExchange(TransformExchangeData& data) = 0;

    // Editor; UI thread.
    virtual void closeEditor(bool storeParameters) = 0;
    virtual void editorNotifyA() = 0;
    virtual void editorNotifyB() = 0;
    virtual void editorNotifyC() = 0;
    virtual bool queryEditor() = 0;
    virtual void* getEditorMessageWindow() = 0;
    virtual void setEditorSize(std::int32_t width, std::int32_t height) = 0;
    virtual void adjustEditorSize(std::int32_t& width, std::int32_t& height) = 0;
    virtual bool editorCommand(std::uint32_t a, std::uint32_t b, std::uint32_t c) = 0;
    virtual CoreRetval onEditorKeyEvent(EditorEventAData& event) = 0;
    virtual CoreRetval onEditorMouseEvent(EditorEventBData& event) = 0;

    // Programs, vendor calls, legacy chunks, developer control, ARA, host values.
    virtual CoreRetval getProgramCount(ParameterCountData& count) = 0;
    virtual CoreRetval getProgramName(void* record) = 0;
    virtual CoreRetval programQuery(void* record) = 0;
    virtual CoreRetval vendorSpecificCall(std::uint32_t thread, std::uint32_t code, std::uint32_t size,
                                          void* data) = 0;
    // Default: legacy chunks are not understood.
    virtual bool loadLegacyChunk(std::uint32_t size, const std::uint8_t* data);
    virtual CoreRetval developerControl(DeveloperControlData& data) = 0;
    // Any thread; takes neither plug-in lock.
    virtual CoreRetval araBindPluginExtension(ARABindPluginExtensionData& data) = 0;
    virtual CoreRetval storeHostValue(std::uint32_t value) = 0;

    // EditorOperation open; UI thread. False when the editor could not be created.
    virtual bool instantiateUI(void* parentWindow, std::int32_t width, std::int32_t height, std::uint32_t scaleValue,
                               bool textScale, std::shared_ptr<void> nativeState, bool recordAllocations) = 0;
    // The scale the host names for the editor (its content scale as a DPI; 0: none), for the
    // editors opened from now on. UI thread.
    virtual void setEditorHostDpi(std::uint32_t dpi) { (void)dpi; }
    // The descriptors that the host's run loop watches while the editor is open (-1 for none),
    // and one pass over what they signalled (the count handled). UI thread. Without an editor
    // there is nothing to watch.
    virtual int editorEventDescriptors(std::int32_t (&descriptors)[3])
    {
        descriptors[0] = descriptors[1] = descriptors[2] = -1;
        return 0;
    }
    virtual std::uint32_t dispatchEditorEvents() { return 0; }
    // The DPI of the windows an editor opened now would have inside a host's window; 0 when not
    // known. UI thread; may connect to the display for a moment.
    virtual std::uint32_t editorWindowDpi() { return 0; }

    // Thread locks

    // The lock taken for one dispatcher call: the UI mutex for thread 1, the processing critical
    // section for any other thread number. Releases on destruction; Release is idempotent.
    class ThreadLock {
    public:
        ThreadLock() = default;
        ThreadLock(ThreadLock&& other) noexcept;
        ThreadLock& operator=(ThreadLock&& other) noexcept;
        ThreadLock(const ThreadLock&) = delete;
        ThreadLock& operator=(const ThreadLock&) = delete;
        ~ThreadLock() { Release(); }

        void Release();
        bool IsHeld() const { return m_ui != nullptr || m_processing != nullptr; }
        bool IsProcessingLock() const { return m_processing != nullptr; }

    private:
        friend class PluginCore;
        Util::PausableRecursiveMutex* m_ui = nullptr;
        Atomic::CriticalSection* m_processing = nullptr;
    };

    // Blocks until the lock of `thread` is held. Any thread.
    ThreadLock LockForThread(std::uint32_t thread);
    ThreadLock LockProcessing();

    Atomic::CriticalSection& GetProcessingCriticalSection() { return m_processingLock; }
    const std::shared_ptr<Util::PausableRecursiveMutex>& GetUILock() const { return m_uiLock; }

    // Fields the dispatcher and `Plugin` share

    // Emitted by HostTrackInfoChanged on the thread the module calls from.
    Signal<>& TrackInfoChanged() { return m_trackInfoChanged; }

    const CoreStaticInfoParams& GetStaticInfo() const { return m_staticInfo; }
    std::optional<InterfaceLanguage> GetLanguageOverride() const { return m_language; }
    const PluginDefinition& GetDefinition() const { return *m_definition; }
    const String& GetCorePath() const { return m_corePath; }
    std::uint32_t GetPluginFormat() const { return m_pluginFormat; }
    PluginHookInstance* GetHookInstance() const { return m_hookInstance; }
    bool HasHookCall() const { return static_cast<bool>(m_hookCall); }
    // Set by the factory once the most derived object exists: another instance's message thread can
    // enter the UI token while the constructors still run, and must not call through the object then.
    void MarkConstructed() noexcept { m_constructed.store(true, std::memory_order_release); }
    bool IsConstructed() const noexcept { return m_constructed.load(std::memory_order_acquire); }

    // Any thread.
    bool IsStateDirty() const { return m_stateDirty.load(std::memory_order_relaxed) != 0; }
    void SetStateDirty(bool dirty) { m_stateDirty.store(dirty ? 1 : 0, std::memory_order_relaxed); }
    std::uint8_t GetHostByte() const { return m_hostByte.load(std::memory_order_relaxed); }
    void SetHostByte(std::uint8_t value) { m_hostByte.store(value, std::memory_order_relaxed); }

    // SetDebugTransportSink: replaces the sink (the old one is destroyed first). Any thread.
    void SetDebugTransportSink(DebugTransportSink sink);
    bool HasDebugTransportSink() const;

    // "Lang:xx" from the configuration text: items split at '|', the first whose first five
    // characters are "Lang:" (ASCII case ignored) decides; later items are not looked at.
    static std::optional<InterfaceLanguage> ParseLanguageOverride(const String& configuration);
    // "en", "ja", "de", "fr", "it", "es", "ko", "zh" (ASCII case ignored); else nothing.
    static std::optional<InterfaceLanguage> ParseLanguageCode(const String& code);

    // GetPluginInfo: fills the description record; no instance, no lock. 5 for a null output.
    static CoreRetval GetDescription(PluginInfoRequest& request);

    // Senders of core-to-module requests
    // Each calls the module with version 1100 and the stored hook instance. Without a module
    // callback they raise std::bad_function_call.

    void SendParameterGesture(std::uint32_t kind, std::uint32_t index, float value); // UI thread
    std::int32_t NotifyUICodeTokenA();
    std::int32_t NotifyUICodeTokenB();
    bool HostCanResizeEditor();
    // Fits to the definition's aspect ratio (when kept), clamps maxima then minima, then sends.
    void RequestEditorResize(int width, int height);
    void SendLatencyChanged(std::uint32_t thread, std::uint32_t samples);
    std::int32_t RequestHostRefresh();
    std::int32_t QueryHostFlag(std::uint32_t thread);
    // Processing thread. False when the module does not answer.
    bool GetProcessingSetup(bool& flag, int& first, int& second);
    std::optional<float> GetHostFloatA();
    std::optional<float> GetHostFloatB();
    // Refreshes the host information cache; false when the module does not answer.
    bool QueryHostInfo();
    // Ask the module only while the cached value is empty or unset. UI thread.
    String GetHostName();
    std::optional<float> GetHostVersion();
    std::optional<bool> GetHostFlag();
    std::optional<String> GetHostTrackName();
    std::optional<std::uint64_t> GetHostOptionalValue();
    // Sends the offer record (up to 156 bytes, the rest zero); true when the module took it.
    bool SendMouseOffer(std::span<const std::uint8_t> offer);
    // Processing thread. False when the module does not answer; else `answered` and `answer`.
    bool QueryTransport(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint64_t value,
                        bool& answered, std::int32_t& answer);
    std::int32_t SendVendorSpecific(std::uint32_t code, std::uint32_t size, const void* data);
    // The caller's thread; does nothing while no sink is installed.
    void SendDebugTransport(std::span<const std::uint8_t> bytes);

protected:
    std::int32_t CallHost(HookCallbackSelector selector, std::uint32_t thread, void* data);

private:
    Signal<> m_trackInfoChanged;
    CoreStaticInfoParams m_staticInfo{};
    std::optional<InterfaceLanguage> m_language;
    const PluginDefinition* m_definition = nullptr;
    std::atomic<std::uint8_t> m_stateDirty{1};
    std::atomic<bool> m_constructed{false};

protected:
    // Owned for `Plugin`; empty at construction.
    std::shared_ptr<void> m_shared;

private:
    Atomic::CriticalSection m_processingLock;
    std::shared_ptr<Util::PausableRecursiveMutex> m_uiLock;
    HookCall m_hookCall;
    PluginHookInstance* m_hookInstance = nullptr;
    String m_corePath;
    std::uint32_t m_pluginFormat = 0;

    struct HostInfoCache {
        String name;
        std::optional<float> version;
        std::optional<bool> flag;
    };
    HostInfoCache m_hostInfo; // UI thread

    // Shared so a send in progress keeps its sink while the module replaces it.
    mutable std::mutex m_sinkLock;
    std::shared_ptr<const DebugTransportSink> m_debugTransportSink;
    std::atomic<std::uint8_t> m_hostByte{0};
};

} // namespace XqPluginCore

// The module's view of an instance is the plug-in core itself.
inline PluginCoreInstance* ToCoreInstance(XqPluginCore::PluginCore* core)
{
    return reinterpret_cast<PluginCoreInstance*>(core);
}
inline XqPluginCore::PluginCore* FromCoreInstance(PluginCoreInstance* instance)
{
    return reinterpret_cast<XqPluginCore::PluginCore*>(instance);
}
