#pragma once

#include "PluginCore/Protocol/CoreProtocol.h"
#include "PluginCore/Protocol/CoreRecords.h"
#include "PluginCore/Protocol/HookRecords.h"
#include "PluginCore/Protocol/PluginInfo.h"
#include "XqBase/common/String.h"
#include "hook/HmoduleWithLoadedCore.h"
#include "hook/HookMutex.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace Hook {

// The format-independent half of every plug-in instance: owns the core's instance, holds the loaded
// core for its whole life and is the only path by which the module speaks to the core. The format
// class (VST3Plugin) derives from it and overrides the core-to-hook operations it answers itself.
//
// Threads: the host's UI thread (creation, parameters, state, editor, track name) and its processing
// thread (Process, SetActive, SetInactive, SendQueuedHostEvents and calls made with thread 0).
// Operations that touch the hook's own state take the hook mutex; CallCore always releases it
// completely around the core call, so the core may call back on any thread without deadlock.
class PluginHook {
public:
    using String = XqCore::Private::String;

    // One host event: its two words, kept in pairs throughout (meaning given by the format class).
    struct HostMIDIEventInfo {
        std::uint32_t first = 0;
        std::uint32_t second = 0;
    };

    struct BusInfo {
        String name;
        std::uint32_t channelConfig = 0;
    };

    static constexpr std::uint32_t kOwnFormat = static_cast<std::uint32_t>(PluginFormat::VST3);
    static constexpr std::size_t kEventCapacity = 1000;
    static constexpr std::size_t kMaxBuses = 16;

    // UI thread. Loads (or shares) the core, takes the description, applies the hook configuration
    // and creates the core's instance. Never throws; IsValid() tells whether the hook can work.
    PluginHook(float sampleRate, std::uint32_t channelConfig, bool scanner);
    virtual ~PluginHook();
    PluginHook(const PluginHook&) = delete;
    PluginHook& operator=(const PluginHook&) = delete;

    // False when no core could be loaded or the core gave no valid description: the format class
    // refuses to create its object then.
    bool IsValid() const { return m_core != nullptr && m_descriptionValid; }
    // True once the core has created its instance.
    bool HasCoreInstance() const { return m_coreInstance != nullptr; }

    // Any thread. Sends one selector with the hook mutex fully released around the call.
    CoreRetval CallCore(CoreCallbackSelector selector, std::uint32_t thread, void* data);

    // Selector wrappers; the thread is 0 (processing) or 1 (UI) where the caller chooses it.
    void PostInitOnce();
    CoreRetval Uninitialize();
    std::uint32_t GetParameterCount();
    CoreRetval GetParameterInfos(std::uint32_t count, void* infos);
    float GetParameterValue(std::uint32_t thread, std::uint32_t index);
    // A non-finite value is not sent (it counts as no change).
    CoreRetval SetParameterValue(std::uint32_t thread, std::uint32_t index, float value);
    // Sends only when the rate or the configuration changed; a rate that is not finite and positive,
    // or a configuration outside the known values, is ignored.
    void SetAudioConfiguration(std::uint32_t thread, float sampleRate, std::uint32_t channelConfig);
    std::uint32_t GetLatencySamples(std::uint32_t thread);
    std::uint32_t GetTailSamples(std::uint32_t thread);
    // Processing thread.
    void SetActive();
    void SetInactive();
    bool IsActive() const { return m_active.load(std::memory_order_relaxed); }
    void SendQueuedHostEvents();
    // Processing thread; no allocation. `channels` holds the main bus then two channels per extra
    // bus; `auxChannels` (may be null) the auxiliary buses' channels in bus order.
    CoreRetval Process(std::uint32_t frames, float** channels, float** auxChannels);
    CoreRetval LoadStateChunk(StateChunkData& data);
    // Sub-operations other than 0, 2, 3 and 5 are not sent: their number comes back as the result.
    std::int32_t QueryStateChunk(StateChunkData& data);
    bool LoadLegacyState(std::span<const std::uint8_t> bytes);
    CoreRetval AraBindPluginExtension(ARABindPluginExtensionData& data);
    void UpdateTrackName(const std::optional<String>& name);
    bool LoadPresetData(std::span<const std::uint8_t> bytes, std::uint32_t flags);
    bool SetDebugTransportSink(DebugTransportReceiveFn receive, void* context);
    bool SendDebugTransportData(std::span<const std::uint8_t> bytes);
    CoreRetval DestroyCoreInstance();

    // Session state blob: the core's chunk behind a 12-byte header (UI thread).
    bool getPluginState(std::vector<std::uint8_t>& out);
    bool setPluginState(const std::uint8_t* bytes, std::size_t count);

    // Any thread: queues events for the processing thread.
    void QueueHostEvents(std::uint32_t count, const std::uint32_t* first, const std::uint32_t* second);

    // Transport, written by the format class before each block (processing thread). Non-finite
    // values and transport states other than 1 (stopped) and 2 (playing) are ignored.
    void SetTempo(double bpm);
    void SetTransportState(std::uint32_t state);
    void SetTimeSignature(std::int32_t numerator, std::int32_t denominator);
    void SetSamplePosition(double samples);
    void SetMusicalPosition(double quarterNotes, double barStartQuarterNotes);
    const HookMusicalContext& GetMusicalContext() const { return *m_musicalContext; }

    // UI thread, before processing starts; at most 16 entries each are kept.
    void SetAuxBuses(std::vector<BusInfo> buses);
    void SetExtraBuses(std::vector<BusInfo> buses);

    void MarkUIThread();
    void MarkProcessingThread();
    bool IsUIThread() const;
    bool IsProcessingThread() const;

    std::optional<String> GetTrackNameCopy();
    String GetHostNameCopy();
    const std::vector<String>& GetMediaNames() const { return m_mediaNames; }

    const PluginInfo& GetDescription() const { return *m_description; }
    float GetSampleRate() const { return m_sampleRate.load(std::memory_order_relaxed); }
    std::uint32_t GetChannelConfig() const { return m_channelConfig.load(std::memory_order_relaxed); }
    bool IsMonoSideChain() const { return m_monoSideChain; }

    // The hook mutex, for the format class's own shared state.
    HookMutex& GetHookMutex() { return m_mutex; }

    // Core-to-hook operations (dispatched by PluginHookCallback); defaults answer for a host that
    // offers nothing. Called on whatever thread the core calls from.
    virtual CoreRetval EditorOperation(EditorOperationData& data);
    virtual CoreRetval EditorEventA(EditorEventAData& data);
    virtual CoreRetval EditorEventB(EditorEventBData& data);
    virtual bool IsHostFlagSet();
    virtual void LogMessage(const String& text);
    virtual std::int32_t VendorSpecificToHost(std::uint32_t thread, std::uint32_t code, std::uint32_t size,
                                              const void* bytes);
    virtual std::uint32_t GetProgramCount(std::uint32_t thread);
    virtual String GetProgramName(std::uint32_t thread, std::uint32_t index);
    virtual void GetHostInfo(HostInfoData& data);
    virtual void GetHostOptionalValue(HostOptionalValueData& data);
    virtual bool OfferMouseEvent(HostMouseOfferData& data);
    virtual void OnParameterGesture(std::uint32_t kind, std::uint32_t index, float value);
    virtual void OnLatencyChanged(std::uint32_t thread, std::uint32_t samples);
    virtual void OnHostRefresh(std::uint32_t thread);
    virtual bool CanResizeEditor(CanResizeEditorData& data);
    virtual bool ResizeEditor(const ResizeEditorData& data);
    virtual bool QueryTransport(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint64_t value,
                                std::int32_t* answer);
    virtual void GetProcessingSetup(bool& flag, std::int32_t& first, std::int32_t& second);
    virtual float GetCreateSeconds();
    virtual float GetEditorOpenSeconds();

    // Answers the track-name request (selector 13) under the hook mutex.
    void FillTrackName(TrackNameData& data);

    // The description query itself: false (and nothing sent) when the configuration is defective
    // or the core refuses.
    static bool GetPluginInfo(const HmoduleWithLoadedCore& core, std::uint32_t format, PluginInfo& out);

    PluginHookInstance* AsHookInstance() { return reinterpret_cast<PluginHookInstance*>(this); }
    static PluginHook* FromHookInstance(PluginHookInstance* instance)
    {
        return reinterpret_cast<PluginHook*>(instance);
    }

protected:
    // Reserved for the format class to batch one block's host events before QueueHostEvents.
    std::vector<std::uint32_t>& StagingFirstWords() { return m_stagingFirst; }
    std::vector<std::uint32_t>& StagingSecondWords() { return m_stagingSecond; }

private:
    void ApplyHookConfig();
    void CreateCoreInstance(bool scanner);
    void DrainHostEvents();

    struct EventQueue;

    HookMutex m_mutex;
    LoadedCore m_core;
    String m_hostName;
    std::uint32_t m_hostValue = 0;
    std::once_flag m_postInitOnce;
    std::atomic<std::uint32_t> m_uiThreadId{0};
    std::atomic<std::uint32_t> m_processingThreadId{0};
    std::vector<std::uint32_t> m_stagingFirst;
    std::vector<std::uint32_t> m_stagingSecond;
    std::vector<std::uint32_t> m_drainFirst;
    std::vector<std::uint32_t> m_drainSecond;
    PluginCoreInstance* m_coreInstance = nullptr;
    std::atomic<float> m_sampleRate;
    std::atomic<std::uint32_t> m_channelConfig;
    std::vector<BusInfo> m_auxBuses;
    std::vector<BusInfo> m_extraBuses;
    std::atomic<bool> m_active{false};
    std::unique_ptr<HookMusicalContext> m_musicalContext;
    std::unique_ptr<EventQueue> m_events;
    std::optional<String> m_trackName;
    std::vector<String> m_mediaNames;
    double m_createSeconds = 0.0;
    std::atomic<double> m_editorOpenSeconds{0.0};
    const PluginInfo* m_description = nullptr;
    bool m_descriptionValid = false;
    bool m_monoSideChain = false;
};

} // namespace Hook
