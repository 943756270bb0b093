/*
 * Connects a VST 3 host to the core: it publishes buses, takes the host's setup and turns each
 * process call into calls on the PluginHook base. The constructor reads the description and sizes
 * the pointer tables; initialize publishes the buses and identifies the host; setBusArrangements
 * and setupProcessing choose channel configuration and sample rate. ProcessBlock then hands over
 * parameters, transport, audio pointers and events before it runs the core. The bus lists are
 * shared state: the bus queries read them, while initialize, setBusArrangements and terminate
 * rebuild or clear them. Entry points such as initialize and process turn exceptions into result
 * codes.
 */
#include "hook/VST3Plugin.h"

#include "XqBase/Util/ChannelConfig.h"
#include "hook/ModuleState.h"
#include "hook/VST3BusLayouts.h"
#include "hook/VST3EditController.h"
#include "hook/VST3Factory.h"
#include "platform/module/EmbeddedBlob.h"
#include "platform/module/ModulePath.h"

#include "hook/detail/VST3ControllerEvents.h"
#include "hook/detail/VST3PeerLink.h"
#include "hook/detail/VST3RefCounted.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace Hook {

namespace Layouts = VST3BusLayouts;

namespace {

// Places in the core's description that Layouts::DescriptionU32 reads as 32-bit values. They must
// stay in step with the layout of that record.
constexpr std::uint32_t kInstrumentOffset = 1180;
constexpr std::uint32_t kMidiInputOffset = 1184;
constexpr std::uint32_t kAuxInputCountOffset = 1188;
constexpr std::uint32_t kAuxOutputCountOffset = 1192;
constexpr std::uint32_t kMonoFlagOffset = 1200;
constexpr std::uint32_t kStereoFlagOffset = 1208;
constexpr std::uint32_t kAraOffset = 960;
constexpr std::uint32_t kEventBusChannels = 16;
// The component publishes at most this many auxiliary buses each way (the core's bus tables).
constexpr std::uint32_t kMaxAux = static_cast<std::uint32_t>(PluginHook::kMaxBuses);

// Compares the main program's file name, without its directory and in lower case. A failure counts
// as "not the scanner", so the plug-in is still created in the normal way.
bool IsScannerProcess()
{
    try {
        std::string path = XqPlatform::ModulePathOfAddress(XqPlatform::MainProgramBase());
        const std::size_t slash = path.find_last_of('/');
        const XqCore::Private::String name(slash == std::string::npos ? path : path.substr(slash + 1));
        return name.ToLower() == "vstscan.exe";
    } catch (...) {
        return false;
    }
}

std::u16string ToU16(const char* text)
{
    const XqCore::Private::String::WideText wide = XqCore::Private::String(text).ToWide();
    // A null conversion result becomes an empty name, since a u16string cannot be built from a
    // null pointer.
    return wide ? std::u16string(wide.get()) : std::u16string();
}

void ZeroFill(float* channel, std::int32_t frames)
{
    // `frames` must not be negative, or the cast would make it enormous; ProcessBlock returns
    // early for block sizes of 0 or less.
    std::memset(channel, 0, sizeof(float) * static_cast<std::size_t>(frames));
}

} // namespace

Vst3::FUnknown* VST3Plugin::Create()
{
    try {
        // The new object starts with a reference count of 1. That reference passes to the caller,
        // or is released here when the core is not valid, which deletes the object.
        VST3Plugin* plugin = new VST3Plugin(IsScannerProcess());
        if (!plugin->IsValid()) {
            plugin->release();
            return nullptr;
        }
        // The class reaches FUnknown through several interfaces, so the cast has to name one path.
        // It is the same one queryInterface uses when asked for FUnknown, which gives the object a
        // single identity.
        return static_cast<Vst3::IComponent*>(plugin);
    } catch (...) {
        return nullptr;
    }
}

VST3Plugin::VST3Plugin(bool scanner)
    : PluginHook(GetLastSampleRate(), GetDefaultChannelConfig(), scanner),
      VST3RegisteredObject(Kind::Component),
      m_controllerEvents(std::make_unique<ControllerEvents>())
{
    // With an invalid core the rest of the set-up is left out; Create checks the same condition
    // and lets the object go, and the destructor then skips Uninitialize.
    if (!IsValid())
        return;
    const PluginInfo& info = GetDescription();
    const ClassId controllerClass = MakeClassFUID(kEditControllerTag, info);
    std::memcpy(m_controllerClassId.bytes, controllerClass.data(), 16);
    m_instrument = Layouts::DescriptionU32(info, kInstrumentOffset) != 0;
    m_midiInput = Layouts::DescriptionU32(info, kMidiInputOffset) != 0;
    // Both counts are limited to kMaxAux because the pointer tables below have room for two
    // channels on that many buses.
    m_auxInputCount = std::min(Layouts::DescriptionU32(info, kAuxInputCountOffset), kMaxAux);
    m_auxOutputCount = std::min(Layouts::DescriptionU32(info, kAuxOutputCountOffset), kMaxAux);
    m_araEnabled = Layouts::DescriptionU32(info, kAraOffset) != 0;

    // The tables get their full size here, so that ProcessBlock only fills them and need not
    // allocate. The output table holds the main pair and a pair per auxiliary bus: three auxiliary
    // outputs give 2 * 3 + 2 = 8 pointers.
    m_outputPointers.assign(2 * std::size_t(m_auxOutputCount) + 2, nullptr);
    m_channelPointers.assign(Layouts::kMaxMainChannels + 2 * std::size_t(kMaxAux), nullptr);
    m_savedPointers.assign(Layouts::kMaxMainChannels, nullptr);
    m_auxPointers.assign(2 * std::size_t(kMaxAux), nullptr);

    BuildParameterTable();
    BuildAuxBusNames();
    // The latency is cached in an atomic, which getLatencySamples reads without entering the core;
    // setupProcessing and setActive refresh it.
    m_latency.store(PluginHook::GetLatencySamples(kUIThread), std::memory_order_relaxed);
}

VST3Plugin::~VST3Plugin()
{
    // The core is shut down while the controller link, the peer and the host context still exist;
    // they are let go only afterwards.
    if (IsValid())
        Uninitialize();
    ReleaseControllerLink();
    m_peer.reset();
    m_hostContext.reset();
}

void VST3Plugin::BuildAuxBusNames()
{
    const String product = String::FromCharArray(GetDescription().productCodeText,
                                                 sizeof GetDescription().productCodeText);
    std::vector<BusInfo> outputs, inputs;
    // Names count from 2, since the main bus stands for the first: with a product text of Abc, two
    // auxiliary buses become "Abc 2" and "Abc 3".
    for (std::uint32_t k = 0; k < m_auxOutputCount; ++k)
        outputs.push_back({String("%1 %2").Arg(product).Arg(k + 2), 1});
    for (std::uint32_t k = 0; k < m_auxInputCount; ++k)
        inputs.push_back({String("%1 %2").Arg(product).Arg(k + 2), 1});
    SetExtraBuses(std::move(outputs));
    SetAuxBuses(std::move(inputs));
}

Vst3::tresult VST3Plugin::queryInterface(const Vst3::TUID iid, void** obj)
{
    if (!obj)
        return Vst3::kInvalidArgument;
    void* found = nullptr;
    // Each interface sits at its own address inside the object, so every branch must cast to
    // exactly the interface asked for. `found` is a void pointer, and the compiler would not
    // notice a mismatched cast.
    if (Vst3::FUnknown::iid.Matches(iid) || Vst3::IPluginBase::iid.Matches(iid) || Vst3::IComponent::iid.Matches(iid))
        found = static_cast<Vst3::IComponent*>(this);
    else if (Vst3::IAudioProcessor::iid.Matches(iid))
        found = static_cast<Vst3::IAudioProcessor*>(this);
    else if (Vst3::IProcessContextRequirements::iid.Matches(iid))
        found = static_cast<Vst3::IProcessContextRequirements*>(this);
    else if (Vst3::IConnectionPoint::iid.Matches(iid))
        found = static_cast<Vst3::IConnectionPoint*>(this);
    else if (qms::IQMS1Plugin::iid.Matches(iid))
        found = static_cast<qms::IQMS1Plugin*>(this);
    else if (ARA::IPlugInEntryPoint::iid.Matches(iid))
        found = static_cast<ARA::IPlugInEntryPoint*>(this);
    else if (ARA::IPlugInEntryPoint2::iid.Matches(iid))
        found = static_cast<ARA::IPlugInEntryPoint2*>(this);
    return Detail::AnswerQuery(*this, found, obj);
}

Vst3::uint32 VST3Plugin::addRef()
{
    // All interfaces share the one count of the registered object, which is also the count a
    // look-up by address works on.
    return AddReference();
}

Vst3::uint32 VST3Plugin::release()
{
    return ReleaseReference();
}

std::vector<VST3Plugin::Bus>* VST3Plugin::BusList(Vst3::MediaType type, Vst3::BusDirection dir)
{
    // The host's type and direction arrive as plain numbers; a value outside the known ones gives
    // null, which the callers treat as no such bus.
    if (type == Vst3::kAudio)
        return dir == Vst3::kInput ? &m_audioInputs : dir == Vst3::kOutput ? &m_audioOutputs : nullptr;
    if (type == Vst3::kEvent)
        return dir == Vst3::kInput ? &m_eventInputs : dir == Vst3::kOutput ? &m_eventOutputs : nullptr;
    return nullptr;
}

void VST3Plugin::AddAuxInputs()
{
    // These buses start switched off, with no default-active flag, until the host activates them.
    // They come after the main input, and ProcessBlock depends on that order: data.inputs[k + 1]
    // is auxiliary input k.
    for (std::uint32_t k = 0; k < m_auxInputCount; ++k)
        m_audioInputs.push_back({ToU16("Stereo Aux In"), Vst3::kAux, 0, Vst3::SpeakerArr::kStereo, 2, false});
}

void VST3Plugin::ReplaceMainBuses(const void* layoutPointer)
{
    // `layoutPointer` must point to a Layouts::Layout. Both lists are rebuilt from it, so
    // activation states the host set earlier return to their defaults.
    const auto& layout = *static_cast<const Layouts::Layout*>(layoutPointer);
    m_audioInputs.clear();
    m_audioOutputs.clear();
    const Vst3::uint32 active = Vst3::BusInfo::kDefaultActive;
    m_audioInputs.push_back({ToU16(layout.negotiatedInputName), Vst3::kMain, active, layout.input,
                             Vst3::SpeakerArr::GetChannelCount(layout.input), true});
    m_audioOutputs.push_back({ToU16(layout.negotiatedOutputName), Vst3::kMain, active, layout.output,
                              Vst3::SpeakerArr::GetChannelCount(layout.output), true});
    AddAuxInputs();
}

Vst3::int32 VST3Plugin::getBusCount(Vst3::MediaType type, Vst3::BusDirection dir)
{
    const std::vector<Bus>* list = BusList(type, dir);
    return list ? static_cast<Vst3::int32>(list->size()) : 0;
}

Vst3::tresult VST3Plugin::getBusInfo(Vst3::MediaType type, Vst3::BusDirection dir, Vst3::int32 index,
                                     Vst3::BusInfo& bus)
{
    const std::vector<Bus>* list = BusList(type, dir);
    if (!list || index < 0 || static_cast<std::size_t>(index) >= list->size())
        return Vst3::kInvalidArgument;
    const Bus& b = (*list)[static_cast<std::size_t>(index)];
    bus.mediaType = type;
    bus.direction = dir;
    bus.channelCount = b.channelCount;
    Vst3::CopyString16(bus.name, 128, b.name.c_str());
    bus.busType = b.type;
    bus.flags = b.flags;
    return Vst3::kResultTrue;
}

Vst3::tresult VST3Plugin::getRoutingInfo(Vst3::RoutingInfo&, Vst3::RoutingInfo&)
{
    return Vst3::kNotImplemented;
}

Vst3::tresult VST3Plugin::activateBus(Vst3::MediaType type, Vst3::BusDirection dir, Vst3::int32 index,
                                      Vst3::TBool state)
{
    std::vector<Bus>* list = BusList(type, dir);
    if (!list || index < 0 || static_cast<std::size_t>(index) >= list->size())
        return Vst3::kInvalidArgument;
    (*list)[static_cast<std::size_t>(index)].active = state != 0;
    return Vst3::kResultTrue;
}

Vst3::tresult VST3Plugin::getBusArrangement(Vst3::BusDirection dir, Vst3::int32 index,
                                            Vst3::SpeakerArrangement& arr)
{
    const std::vector<Bus>* list = BusList(Vst3::kAudio, dir);
    if (!list || index < 0 || static_cast<std::size_t>(index) >= list->size())
        return Vst3::kResultFalse;
    // The answer comes from the published list, so after setBusArrangements has matched a layout
    // the host reads the negotiated arrangement here.
    arr = (*list)[static_cast<std::size_t>(index)].arrangement;
    return Vst3::kResultTrue;
}

Vst3::tresult VST3Plugin::getControllerClassId(Vst3::TUID classId)
{
    if (!classId)
        return Vst3::kInvalidArgument;
    std::memcpy(classId, m_controllerClassId.data(), 16);
    return Vst3::kResultTrue;
}

Vst3::tresult VST3Plugin::setIoMode(Vst3::IoMode)
{
    return Vst3::kNotImplemented;
}

Vst3::tresult VST3Plugin::initialize(Vst3::FUnknown* context)
{
    try {
        // A held context marks the object as initialised. Without this check a second call would
        // append the same buses again; terminate clears both the context and the lists, after
        // which initialize may run anew.
        if (m_hostContext)
            return Vst3::kResultFalse;
        m_hostContext = Vst3::IPtr<Vst3::FUnknown>::Share(context);

        const PluginInfo& info = GetDescription();
        const Vst3::uint32 active = Vst3::BusInfo::kDefaultActive;
        if (m_instrument) {
            m_eventInputs.push_back({ToU16("Midi In"), Vst3::kMain, active, 0, kEventBusChannels, true});
            if (Layouts::DescriptionU32(info, kStereoFlagOffset) != 0)
                m_audioOutputs.push_back({ToU16("Stereo Out"), Vst3::kMain, active, Vst3::SpeakerArr::kStereo, 2, true});
            else if (Layouts::DescriptionU32(info, kMonoFlagOffset) != 0)
                m_audioOutputs.push_back({ToU16("Mono Out"), Vst3::kMain, active, Vst3::SpeakerArr::kMono, 1, true});
            // These names count from 1, unlike those of BuildAuxBusNames. The buses are stereo
            // because ProcessBlock gives each output bus of an instrument two consecutive
            // pointers.
            for (std::uint32_t k = 1; k <= m_auxOutputCount; ++k) {
                const String name = String("Aux %1").Arg(k);
                m_audioOutputs.push_back({ToU16(name.c_str()), Vst3::kMain, active, Vst3::SpeakerArr::kStereo, 2, true});
            }
        } else {
            if (m_midiInput)
                m_eventInputs.push_back({ToU16("Midi In"), Vst3::kMain, active, 0, kEventBusChannels, true});
            // Without a matching layout the effect publishes no main buses, only its auxiliary
            // inputs.
            if (const Layouts::Layout* layout = Layouts::InitialEffectLayout(info, GetHostKind())) {
                m_audioInputs.push_back({ToU16(layout->inputName), Vst3::kMain, active, layout->input,
                                         Vst3::SpeakerArr::GetChannelCount(layout->input), true});
                m_audioOutputs.push_back({ToU16(layout->outputName), Vst3::kMain, active, layout->output,
                                          Vst3::SpeakerArr::GetChannelCount(layout->output), true});
            }
            AddAuxInputs();
        }

        if (auto host = Vst3::QueryInterface<Vst3::IHostApplication>(context)) {
            m_hostKind.store(DetectHost(host.get()), std::memory_order_relaxed);
            void* metadata = nullptr;
            // Only the presence of this interface matters: the reference received is released at
            // once and a flag remembers the answer.
            if (host->queryInterface(Vst3::kHostMetadataInterfaceIid.data(), &metadata) == Vst3::kResultOk && metadata) {
                static_cast<Vst3::FUnknown*>(metadata)->release();
                m_hostInterface.store(true, std::memory_order_relaxed);
            }
            Vst3::String128 name{};
            if (host->getName(name) == Vst3::kResultOk) {
                // The host may have filled all 128 units, so the last one is forced to be the
                // terminator before the text is converted.
                name[127] = 0;
                const String text = String::FromWide(name, 1);
                // The conversion is finished before the lock is taken, so the mutex covers just
                // the assignment.
                std::lock_guard lock(GetHookMutex());
                m_hostAppName = text;
            }
        }
        // The host may initialise the object again after terminate, but this step runs to
        // completion only once per object.
        std::call_once(m_postInit, [this] { PostInitOnce(); });
        return Vst3::kResultOk;
    } catch (...) {
        return Vst3::kInternalError;
    }
}

Vst3::tresult VST3Plugin::terminate()
{
    try {
        // Emptying the lists makes the bus queries answer with no buses and lets a later
        // initialize start from nothing.
        m_audioInputs.clear();
        m_audioOutputs.clear();
        m_eventInputs.clear();
        m_eventOutputs.clear();
        m_hostContext.reset();
        Detail::DropPeer(m_peer, this);
        // A host that never disconnects would otherwise leave us and the controller holding each other.
        ReleaseControllerLink();
        return Vst3::kResultOk;
    } catch (...) {
        return Vst3::kInternalError;
    }
}

Vst3::tresult VST3Plugin::setBusArrangements(Vst3::SpeakerArrangement* inputs, Vst3::int32 numIns,
                                             Vst3::SpeakerArrangement* outputs, Vst3::int32 numOuts)
{
    try {
        // A null array is accepted only together with a count of 0, because the first element is
        // read below.
        if (numIns < 0 || numOuts < 0 || (numIns > 0 && !inputs) || (numOuts > 0 && !outputs))
            return Vst3::kInvalidArgument;
        const PluginInfo& info = GetDescription();
        const std::uint32_t host = GetHostKind();
        // Only the first arrangement each way takes part in the match; a missing one counts as 0,
        // the empty arrangement.
        const Vst3::SpeakerArrangement in = Layouts::MapHostArrangement(numIns > 0 ? inputs[0] : 0, host);
        const Vst3::SpeakerArrangement out = Layouts::MapHostArrangement(numOuts > 0 ? outputs[0] : 0, host);

        // The buses are replaced before the refusals below, so even a kResultFalse answer leaves
        // the matched layout published, and the host can ask getBusArrangement for it.
        if (!m_instrument)
            if (const Layouts::Layout* layout = Layouts::MatchLayout(info, host, in, out))
                ReplaceMainBuses(layout);

        // A host that describes just the main input is refused when auxiliary inputs exist; with
        // two arrangements the call goes on to the match below.
        if (numIns == 1 && m_auxInputCount > 0)
            return Vst3::kResultFalse;
        if (numIns == 0) {
            if (!m_instrument || numOuts == 0)
                return Vst3::kResultFalse;
            // An instrument without inputs: its published main output is what it can do.
            if (m_audioOutputs.empty() || m_audioOutputs.front().arrangement != out)
                return Vst3::kResultFalse;
            // The first output of an instrument is published as mono or stereo, so the two
            // configurations 0 and 1 cover every arrangement that gets this far.
            SetAudioConfiguration(ThreadArgument(), GetSampleRate(), out == Vst3::SpeakerArr::kMono ? 0u : 1u);
            return Vst3::kResultTrue;
        }
        // For an effect this finds the same layout as above; the second look-up is also reached by
        // an instrument that was given inputs.
        const Layouts::Layout* layout = Layouts::MatchLayout(info, host, in, out);
        if (!layout)
            return Vst3::kResultFalse;
        SetAudioConfiguration(ThreadArgument(), GetSampleRate(), layout->channelConfig);
        return Vst3::kResultTrue;
    } catch (...) {
        return Vst3::kInternalError;
    }
}

Vst3::tresult VST3Plugin::canProcessSampleSize(Vst3::int32 symbolicSampleSize)
{
    return symbolicSampleSize == Vst3::kSample32 ? Vst3::kResultTrue : Vst3::kResultFalse;
}

Vst3::uint32 VST3Plugin::getLatencySamples()
{
    return m_latency.load(std::memory_order_relaxed);
}

Vst3::uint32 VST3Plugin::getTailSamples()
{
    try {
        return PluginHook::GetTailSamples(ThreadArgument());
    } catch (...) {
        // The return value has no room for an error, so a failure reads as no tail.
        return 0;
    }
}

Vst3::tresult VST3Plugin::setupProcessing(Vst3::ProcessSetup& setup)
{
    try {
        // NaN would pass the comparison with 0, so finiteness is tested first.
        if (!std::isfinite(setup.sampleRate) || setup.sampleRate <= 0.0 || setup.maxSamplesPerBlock < 0)
            return Vst3::kInvalidArgument;
        // The core is reconfigured only when the rate really changes; the latency, counted in
        // samples, may change with it and is read again.
        if (setup.sampleRate != static_cast<double>(GetSampleRate())) {
            SetAudioConfiguration(kProcessingThread, static_cast<float>(setup.sampleRate), GetChannelConfig());
            m_latency.store(PluginHook::GetLatencySamples(kProcessingThread), std::memory_order_relaxed);
        }
        m_setup.processMode = std::clamp(setup.processMode, static_cast<Vst3::int32>(Vst3::kRealtime),
                                         static_cast<Vst3::int32>(Vst3::kOffline));
        m_setup.maxSamplesPerBlock = setup.maxSamplesPerBlock;
        m_setup.sampleRate = setup.sampleRate;
        // Rate, mode and block size have been taken by now. An unsupported sample size is refused
        // without being stored, so m_setup keeps the earlier one.
        if (canProcessSampleSize(setup.symbolicSampleSize) != Vst3::kResultTrue)
            return Vst3::kResultFalse;
        m_setup.symbolicSampleSize = setup.symbolicSampleSize;
        // The side-chain fold gets a buffer of its own: the host's input is not ours to change.
        if (IsMonoSideChain() && m_auxInputCount > 0)
            m_sideChainFold.assign(static_cast<std::size_t>(std::min(setup.maxSamplesPerBlock, kMaxBlockFrames)), 0.0f);
        return Vst3::kResultOk;
    } catch (...) {
        return Vst3::kInternalError;
    }
}

Vst3::tresult VST3Plugin::setProcessing(Vst3::TBool)
{
    return Vst3::kNotImplemented;
}

Vst3::uint32 VST3Plugin::getProcessContextRequirements()
{
    // The host is not asked for particular context fields; ProcessBlock uses tempo, musical
    // position and time signature only when their valid bits are set.
    return 0;
}

Vst3::tresult VST3Plugin::setActive(Vst3::TBool state)
{
    try {
        if (state) {
            // The latency is read again before the core becomes active, so the host gets a current
            // figure when it asks after activation.
            m_latency.store(PluginHook::GetLatencySamples(kProcessingThread), std::memory_order_relaxed);
            SetActive();
        } else {
            SetInactive();
        }
        return Vst3::kResultOk;
    } catch (...) {
        return Vst3::kInternalError;
    }
}

Vst3::tresult VST3Plugin::process(Vst3::ProcessData& data)
{
    try {
        return ProcessBlock(data);
    } catch (...) {
        return Vst3::kInternalError;
    }
}

void VST3Plugin::PushStagedEvents()
{
    // The two vectors run in parallel: offsets[i] is the sample position of words[i], so they are
    // filled and cleared together. Clearing keeps their capacity, which spares the next batch an
    // allocation.
    std::vector<std::uint32_t>& words = StagingFirstWords();
    std::vector<std::uint32_t>& offsets = StagingSecondWords();
    if (!words.empty())
        QueueHostEvents(static_cast<std::uint32_t>(words.size()), words.data(), offsets.data());
    words.clear();
    offsets.clear();
}

void VST3Plugin::ConvertEvents(Vst3::IEventList* events)
{
    if (events) {
        std::vector<std::uint32_t>& words = StagingFirstWords();
        std::vector<std::uint32_t>& offsets = StagingSecondWords();
        // Words left behind by a call that ended in an exception are dropped, so that they do not
        // play in this block.
        words.clear();
        offsets.clear();
        const Vst3::int32 count = events->getEventCount();
        for (Vst3::int32 i = 0; i < count; ++i) {
            Vst3::Event e{};
            if (events->getEvent(i, e) != Vst3::kResultOk)
                continue;
            // Events without a packed form are skipped; they take no place in the batch.
            const std::optional<std::uint32_t> word = Layouts::PackHostEvent(e);
            if (!word)
                continue;
            words.push_back(*word);
            // A negative offset counts as the start of the block. Without the limit, -5 would turn
            // into 4294967291 in the unsigned cast.
            offsets.push_back(static_cast<std::uint32_t>(std::max(e.sampleOffset, 0)));
            // A full batch is handed over at once, so no batch exceeds kEventCapacity; the call
            // after the loop sends the rest.
            if (words.size() >= kEventCapacity)
                PushStagedEvents();
        }
        PushStagedEvents();
    }
    // Events waiting in m_controllerEvents follow the host's, one at a time, and they are drained
    // even when the host passes no event list.
    ControllerEvents::ControllerEvent event;
    while (m_controllerEvents->Pop(event))
        QueueHostEvents(1, &event.word, &event.offset);
}

Vst3::tresult VST3Plugin::ProcessBlock(Vst3::ProcessData& data)
{
    MarkProcessingThread();

    if (Vst3::IParameterChanges* changes = data.inputParameterChanges) {
        const Vst3::int32 count = changes->getParameterCount();
        for (Vst3::int32 i = 0; i < count; ++i) {
            Vst3::IParamValueQueue* queue = changes->getParameterData(i);
            if (!queue)
                continue;
            // Only the last point of a queue is used, and its offset is ignored: 0.2 at sample 0
            // and 0.8 at sample 100 set the parameter to 0.8 for the whole block.
            const Vst3::int32 points = queue->getPointCount();
            Vst3::int32 offset = 0;
            Vst3::ParamValue value = 0.0;
            if (points > 0 && queue->getPoint(points - 1, offset, value) == Vst3::kResultOk)
                SetParameterFromHost(queue->getParameterId(), value);
        }
    }

    if (const Vst3::ProcessContext* context = data.processContext) {
        using PC = Vst3::ProcessContext;
        if (context->state & PC::kTempoValid)
            SetTempo(context->tempo);
        // The position and the start of its bar are handed over as a pair, so both must be valid.
        if ((context->state & PC::kProjectTimeMusicValid) && (context->state & PC::kBarPositionValid))
            SetMusicalPosition(context->projectTimeMusic, context->barPositionMusic);
        if (context->state & PC::kTimeSigValid)
            SetTimeSignature(context->timeSigNumerator, context->timeSigDenominator);
        // VST 3 defines the project sample position as always valid, so there is no state bit to
        // test.
        SetSamplePosition(static_cast<double>(context->projectTimeSamples));
        SetTransportState((context->state & PC::kPlaying) ? 2u : 1u);
    }

    // Hosts may call with no audio just to deliver parameter changes. This return must stay below
    // the parameter and transport part, or those changes would be lost.
    if ((data.numInputs <= 0 && !m_instrument) || data.numOutputs <= 0 || data.numSamples <= 0)
        return Vst3::kResultOk;
    if (!data.outputs || !data.outputs[0].channelBuffers32)
        return Vst3::kResultFalse;
    if (!m_instrument && (!data.inputs || !data.inputs[0].channelBuffers32))
        return Vst3::kResultFalse;
    // The 32-bit and 64-bit buffer pointers share storage in the bus structure, so the sample size
    // is checked before any sample is touched.
    if (data.symbolicSampleSize != Vst3::kSample32)
        return Vst3::kResultFalse;

    const std::int32_t frames = data.numSamples;
    // Pointers from the previous block may no longer be valid; slots not filled below must read as
    // null.
    std::fill(m_channelPointers.begin(), m_channelPointers.end(), nullptr);
    const std::uint32_t config = GetChannelConfig();
    std::uint32_t mainChannels = 0;

    if (m_instrument) {
        std::fill(m_outputPointers.begin(), m_outputPointers.end(), nullptr);
        for (Vst3::int32 j = 0; j < data.numOutputs; ++j) {
            const Vst3::AudioBusBuffers& bus = data.outputs[j];
            if (bus.numChannels != 2)
                return Vst3::kResultFalse;
            // Bus j takes the slots 2 * j and 2 * j + 1, so bus 2 lands in 4 and 5. Buses beyond
            // the table are left out, and a bus without buffers leaves its slots null.
            const std::size_t at = 2 * static_cast<std::size_t>(j);
            if (at + 1 < m_outputPointers.size() && bus.channelBuffers32) {
                m_outputPointers[at] = bus.channelBuffers32[0];
                m_outputPointers[at + 1] = bus.channelBuffers32[1];
            }
        }
        // There is no input to copy over the outputs here, so they are zeroed; otherwise the core
        // would be handed whatever the host left in them.
        for (float* channel : m_outputPointers)
            if (channel)
                ZeroFill(channel, frames);
        std::copy(m_outputPointers.begin(), m_outputPointers.end(), m_channelPointers.begin());
        mainChannels = 2;
    } else {
        const std::uint32_t n = DSP::GetNumChannels(static_cast<DSP::ChannelConfig>(config));
        const Vst3::AudioBusBuffers& out = data.outputs[0];
        const Vst3::AudioBusBuffers& in = data.inputs[0];
        // The limit on n keeps the auxiliary outputs, which start at slot n, inside
        // m_channelPointers, and the check on the bus keeps the loop from reading past the host's
        // channel array.
        if (n > Layouts::kMaxMainChannels || out.numChannels < 0 || static_cast<std::uint32_t>(out.numChannels) < n)
            return Vst3::kResultFalse;
        const std::uint32_t inChannels = in.numChannels > 0 ? static_cast<std::uint32_t>(in.numChannels) : 0;
        // The core works in place: each input channel is copied into its output buffer, and only
        // output pointers are handed on. A null output keeps its slot but gets no samples.
        for (std::uint32_t i = 0; i < n; ++i) {
            float* o = out.channelBuffers32[i];
            m_channelPointers[i] = o;
            if (!o)
                continue;
            // Input channels the host does not have are filled from channel 0, so a mono input
            // feeds both sides of a stereo output; with no input channel at all the output is
            // zeroed. The copy is skipped when the host already shares one buffer for both.
            const float* src = inChannels == 0 ? nullptr : in.channelBuffers32[i < inChannels ? i : 0];
            if (!src)
                ZeroFill(o, frames);
            else if (src != o)
                std::memmove(o, src, sizeof(float) * static_cast<std::size_t>(frames));
        }
        // Extra (auxiliary output) buses follow the main channels, two channels each.
        for (std::uint32_t j = 0; j < m_auxOutputCount; ++j) {
            if (static_cast<Vst3::int32>(j + 1) >= data.numOutputs)
                break;
            const Vst3::AudioBusBuffers& bus = data.outputs[j + 1];
            if (!bus.channelBuffers32 || bus.numChannels < 1)
                continue;
            // With n = 6, auxiliary output 1 takes the slots 8 and 9. A bus with one channel puts
            // that channel in both slots.
            m_channelPointers[n + 2 * j] = bus.channelBuffers32[0];
            m_channelPointers[n + 2 * j + 1] = bus.channelBuffers32[bus.numChannels >= 2 ? 1 : 0];
        }
        mainChannels = n;
    }

    // Auxiliary inputs, two channels per bus in bus order, copied so the host's arrays stay as given.
    float** aux = nullptr;
    // The host must pass the main input and every auxiliary one: with two auxiliary buses, at
    // least three inputs. Otherwise `aux` stays null and the core runs without auxiliary input.
    if (data.numInputs > static_cast<Vst3::int32>(m_auxInputCount) && m_auxInputCount != 0 && data.inputs &&
        data.inputs[1].channelBuffers32) {
        std::fill(m_auxPointers.begin(), m_auxPointers.end(), nullptr);
        for (std::uint32_t k = 0; k < m_auxInputCount && static_cast<Vst3::int32>(k + 1) < data.numInputs; ++k) {
            const Vst3::AudioBusBuffers& bus = data.inputs[k + 1];
            if (!bus.channelBuffers32 || bus.numChannels < 1)
                continue;
            m_auxPointers[2 * k] = bus.channelBuffers32[0];
            m_auxPointers[2 * k + 1] = bus.channelBuffers32[bus.numChannels >= 2 ? 1 : 0];
        }
        // The channel count comes first: a bus the host switched off may have no channel entries.
        const Vst3::AudioBusBuffers& side = data.inputs[1];
        // A mono side chain gets the average of the first auxiliary bus: 0.5 and 0.1 give 0.3.
        // Only the first pointer is redirected to it. setupProcessing sized the fold buffer, so a
        // block longer than that keeps the unfolded left channel instead of writing past its end.
        if (IsMonoSideChain() && side.numChannels > 1 && side.channelBuffers32[0] && side.channelBuffers32[1] &&
            static_cast<std::size_t>(frames) <= m_sideChainFold.size()) {
            const float* left = side.channelBuffers32[0];
            const float* right = side.channelBuffers32[1];
            float* folded = m_sideChainFold.data();
            for (std::int32_t k = 0; k < frames; ++k)
                folded[k] = (right[k] + left[k]) * 0.5f;
            m_auxPointers[0] = folded;
        }
        aux = m_auxPointers.data();
    }

    // Events are queued before Process runs, so that they are waiting when the core handles this
    // block.
    if (WantsMidi())
        ConvertEvents(data.inputEvents);

    const std::span<const std::uint32_t> hostOrder = Layouts::HostChannelOrder(config, GetHostKind());
    std::size_t positions[Layouts::kMaxMainChannels];
    const auto dspConfig = static_cast<DSP::ChannelConfig>(config);
    // A reorder is done only when the host's order is known, fits the main channels and can be
    // mapped onto the core's order.
    if (!hostOrder.empty() && hostOrder.size() <= mainChannels &&
        Layouts::ComputeReorder(hostOrder, DSP::GetChannelOrder(dspConfig), DSP::GetNumChannels(dspConfig), positions)) {
        // The pointers move, not the samples. A host order of L R C and a core order of L C R give
        // the positions 0, 2, 1: pointer 1 goes to slot 2 and pointer 2 to slot 1. Without the
        // saved copy, the first move would overwrite the pointer the second one needs.
        std::copy_n(m_channelPointers.begin(), hostOrder.size(), m_savedPointers.begin());
        for (std::size_t i = 0; i < hostOrder.size(); ++i)
            m_channelPointers[positions[i]] = m_savedPointers[i];
    }

    Process(static_cast<std::uint32_t>(frames), m_channelPointers.data(), aux);
    // The core wrote every output: none is silent, whatever flags the host left in them.
    for (Vst3::int32 j = 0; j < data.numOutputs; ++j)
        data.outputs[j].silenceFlags = 0;
    return Vst3::kResultOk;
}

} // namespace Hook

Vst3::FUnknown* Hook::CreateVST3PluginInstance()
{
    // A non-null result carries one reference, which the caller must release; null means the core
    // was not valid or creation failed.
    return VST3Plugin::Create();
}
