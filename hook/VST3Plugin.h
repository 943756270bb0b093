#pragma once

#include "hook/PluginHook.h"
#include "hook/VST3ObjectRegistry.h"
#include "hook/VST3ParameterTable.h"
#include "platform/vst3/Vst3.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Hook {

class VST3EditController;

// Host kinds that change the component's behaviour.
enum Vst3HostKind : std::uint32_t {
    kHostNuendo = 0,
    kHostFLStudioWrapper = 1,
    kHostWaveLab7 = 2,
    kHostAudition = 3,
    kHostReaper = 4,
    kHostOther = 5,
};

// The VST 3 audio component: at once the format-independent hook, which owns the core instance,
// and the VST 3 audio effect. It never processes audio itself: each block is copied into the
// host's output buffers, which the core processes in place.
//
// Threads: the host's UI thread calls construction, initialize, the bus and set-up calls, state,
// connection and the parameter reads of the edit controller; the processing thread calls process
// (no allocation, no lock). Every VST 3 method catches everything at its edge.
class VST3Plugin final : public PluginHook,
                         public Vst3::IComponent,
                         public Vst3::IAudioProcessor,
                         public Vst3::IProcessContextRequirements,
                         public Vst3::IConnectionPoint,
                         public qms::IQMS1Plugin,
                         public ARA::IPlugInEntryPoint,
                         public ARA::IPlugInEntryPoint2,
                         public VST3RegisteredObject {
public:
    using String = XqCore::Private::String;

    // The factory's create function: a new component with one reference, or null when the core
    // cannot be loaded or gives no valid description (the host then gets no instance).
    static Vst3::FUnknown* Create();

    // FUnknown
    Vst3::tresult queryInterface(const Vst3::TUID iid, void** obj) override;
    Vst3::uint32 addRef() override;
    Vst3::uint32 release() override;

    // IPluginBase / IComponent
    Vst3::tresult initialize(Vst3::FUnknown* context) override;
    Vst3::tresult terminate() override;
    Vst3::tresult getControllerClassId(Vst3::TUID classId) override;
    Vst3::tresult setIoMode(Vst3::IoMode mode) override;
    Vst3::int32 getBusCount(Vst3::MediaType type, Vst3::BusDirection dir) override;
    Vst3::tresult getBusInfo(Vst3::MediaType type, Vst3::BusDirection dir, Vst3::int32 index,
                             Vst3::BusInfo& bus) override;
    Vst3::tresult getRoutingInfo(Vst3::RoutingInfo& inInfo, Vst3::RoutingInfo& outInfo) override;
    Vst3::tresult activateBus(Vst3::MediaType type, Vst3::BusDirection dir, Vst3::int32 index,
                              Vst3::TBool state) override;
    Vst3::tresult setActive(Vst3::TBool state) override;
    Vst3::tresult setState(Vst3::IBStream* state) override;
    Vst3::tresult getState(Vst3::IBStream* state) override;

    // IAudioProcessor
    Vst3::tresult setBusArrangements(Vst3::SpeakerArrangement* inputs, Vst3::int32 numIns,
                                     Vst3::SpeakerArrangement* outputs, Vst3::int32 numOuts) override;
    Vst3::tresult getBusArrangement(Vst3::BusDirection dir, Vst3::int32 index,
                                    Vst3::SpeakerArrangement& arr) override;
    Vst3::tresult canProcessSampleSize(Vst3::int32 symbolicSampleSize) override;
    Vst3::uint32 getLatencySamples() override;
    Vst3::tresult setupProcessing(Vst3::ProcessSetup& setup) override;
    Vst3::tresult setProcessing(Vst3::TBool state) override;
    Vst3::tresult process(Vst3::ProcessData& data) override;
    Vst3::uint32 getTailSamples() override;

    // IProcessContextRequirements
    Vst3::uint32 getProcessContextRequirements() override;

    // IConnectionPoint
    Vst3::tresult connect(Vst3::IConnectionPoint* other) override;
    Vst3::tresult disconnect(Vst3::IConnectionPoint* other) override;
    Vst3::tresult notify(Vst3::IMessage* message) override;

    // qms::IQMS1Plugin
    Vst3::int32 query(Vst3::uint32 opcode, Vst3::uint32 size, void* data) override;

    // ARA entry points
    const ARA::ARAFactory* getFactory() override;
    const ARA::ARAPlugInExtensionInstance* bindToDocumentController(
        ARA::ARADocumentControllerRef documentControllerRef) override;
    const ARA::ARAPlugInExtensionInstance* bindToDocumentControllerWithRoles(
        ARA::ARADocumentControllerRef documentControllerRef, ARA::ARAPlugInInstanceRoleFlags knownRoles,
        ARA::ARAPlugInInstanceRoleFlags assignedRoles) override;

    // What the edit controller reaches (UI thread, or any host thread for the reads).
    std::uint32_t GetParameterTableSize() const { return m_parameters.Size(); }
    std::uint32_t GetCoreParameterCount() const { return m_parameters.CoreCount(); }
    Vst3::tresult GetParameterInfo(Vst3::int32 index, Vst3::ParameterInfo& info) const;
    Vst3::tresult GetParameterText(Vst3::ParamID index, Vst3::ParamValue normalized, Vst3::String128 text) const;
    Vst3::ParamValue GetParameterNormalized(Vst3::ParamID index);
    Vst3::ParamValue NormalizedToPlain(Vst3::ParamID index, Vst3::ParamValue value) const;
    Vst3::ParamValue PlainToNormalized(Vst3::ParamID index, Vst3::ParamValue value) const;
    const VST3ParameterTable& GetParameterTable() const { return m_parameters; }

    // A host parameter change (from process, or any host thread): MIDI-controller ids become
    // controller events, the others go to the core as plain values. False for an unknown id or
    // a non-finite value.
    bool SetParameterFromHost(Vst3::ParamID id, Vst3::ParamValue normalized);

    // Reads the host's name (narrowed, lower-cased) and finds its kind.
    static Vst3HostKind DetectHost(Vst3::IHostApplication* host);
    static Vst3HostKind DetectHostName(const std::u16string& name);

    std::uint32_t GetHostKind() const { return m_hostKind.load(std::memory_order_relaxed); }
    bool IsInstrument() const { return m_instrument; }
    bool WantsMidi() const { return m_instrument || m_midiInput; }
    // The thread argument of a core call from a host thread that the operation does not fix.
    std::uint32_t ThreadArgument() const { return IsUIThread() ? 1u : 0u; }

    // Core requests answered by the component.
    std::int32_t VendorSpecificToHost(std::uint32_t thread, std::uint32_t code, std::uint32_t size,
                                      const void* bytes) override;
    void GetHostInfo(HostInfoData& data) override;
    void OnParameterGesture(std::uint32_t kind, std::uint32_t index, float value) override;
    void OnLatencyChanged(std::uint32_t thread, std::uint32_t samples) override;
    bool CanResizeEditor(CanResizeEditorData& data) override;
    bool ResizeEditor(const ResizeEditorData& data) override;
    bool QueryTransport(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint64_t value,
                        std::int32_t* answer) override;
    void GetProcessingSetup(bool& flag, std::int32_t& first, std::int32_t& second) override;

    // The queue that carries MIDI-controller parameter changes to process (detail/).
    struct ControllerEvents;

    // A state read of more bytes than this fails before allocating.
    static constexpr std::int64_t kMaxStateBytes = std::int64_t(256) << 20;
    // Longest block the side-chain fold buffer is prepared for.
    static constexpr std::int32_t kMaxBlockFrames = 1 << 20;

    ~VST3Plugin() override;

private:
    struct Bus {
        std::u16string name;
        Vst3::BusType type = Vst3::kMain;
        Vst3::uint32 flags = 0;
        Vst3::SpeakerArrangement arrangement = 0;
        Vst3::int32 channelCount = 0;
        bool active = false;
    };

    explicit VST3Plugin(bool scanner);

    void BuildParameterTable();
    void BuildAuxBusNames();
    void AddAuxInputs();
    std::vector<Bus>* BusList(Vst3::MediaType type, Vst3::BusDirection dir);
    void ReplaceMainBuses(const void* layout);
    void ConvertEvents(Vst3::IEventList* events);
    void PushStagedEvents();
    Vst3::tresult ProcessBlock(Vst3::ProcessData& data);
    Vst3::tresult ReadState(Vst3::IBStream* stream);
    void SendPluginPointer();
    void ReleaseControllerLink();
    // A reference to the linked controller's component handler, taken under its mutex.
    Vst3::IPtr<Vst3::IComponentHandler> LinkedComponentHandler();
    VST3EditController* AcquireController();

    Vst3::Uid m_controllerClassId;
    VST3ParameterTable m_parameters;
    std::vector<Bus> m_audioInputs;
    std::vector<Bus> m_audioOutputs;
    std::vector<Bus> m_eventInputs;
    std::vector<Bus> m_eventOutputs;

    Vst3::IPtr<Vst3::FUnknown> m_hostContext;
    String m_hostAppName; // under the hook mutex
    Vst3::IPtr<Vst3::IConnectionPoint> m_peer;
    VST3EditController* m_controller = nullptr; // holds one reference; under the hook mutex
    std::once_flag m_postInit;

    std::atomic<std::uint32_t> m_latency{0};
    std::atomic<std::uint32_t> m_hostKind{kHostOther};
    std::atomic<bool> m_hostInterface{false};
    std::atomic<bool> m_stateLoading{false};
    bool m_instrument = false;
    bool m_midiInput = false;
    std::uint32_t m_auxInputCount = 0;
    std::uint32_t m_auxOutputCount = 0;
    bool m_araEnabled = false;
    bool m_araBound = false;

    Vst3::ProcessSetup m_setup{Vst3::kRealtime, Vst3::kSample32, 1024, 44100.0};

    // Processing-side buffers, sized before processing starts.
    std::vector<float*> m_outputPointers; // instruments: main pair then two per aux output
    std::vector<float*> m_channelPointers; // the channel array handed to the core
    std::vector<float*> m_savedPointers;
    std::vector<float*> m_auxPointers;
    std::vector<float> m_sideChainFold;

    std::unique_ptr<ControllerEvents> m_controllerEvents;
};

} // namespace Hook
