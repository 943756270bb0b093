/*
 * Owns one core instance on behalf of a host plug-in and turns host requests into core selectors.
 * The constructor loads the core, takes the cached description, applies the configuration text and
 * creates the instance; the destructor ends it. Calls on that instance go through CallCore, which
 * gives up m_mutex for their duration. Host events wait in a queue, and transport values gather in
 * one musical context, until Process hands both to the core. The later methods answer the core's
 * questions to the host, many with a plain default.
 */
#include "hook/PluginHook.h"

#include "XqBase/common/SystemInfo.h"
#include "XqBase/Util/ChannelConfig.h"
#include "hook/CoreLoader.h"
#include "hook/HookCallback.h"
#include "hook/HookConfiguration.h"
#include "hook/ModuleState.h"
#include "hook/detail/BoundedQueue.h"
#include "platform/threads/ThreadSupport.h"


#include <chrono>
#include <cmath>
#include <cstring>

namespace Hook {
namespace {

using Clock = std::chrono::steady_clock;

// The highest channel-configuration value the core knows.
constexpr std::uint32_t kLastChannelConfig = 58;
// ProgramNameData has no field for the buffer's length, so changing this number tells the core
// nothing.
constexpr std::size_t kProgramNameBytes = 256;

// GetProgramName: the program's index and a text buffer for its name.
struct ProgramNameData {
    std::uint32_t index;
    // Puts the pointer at offset 8 explicitly instead of leaving the gap to the compiler.
    std::uint8_t reserved4[4];
    char* text;
};

// Measured on the steady clock, so a change of the system time cannot distort it.
double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Gives m_description a target before a real one is known, so it can be read without a null test.
const PluginInfo& EmptyDescription()
{
    static const PluginInfo empty{};
    return empty;
}

std::uint32_t ChannelCount(std::uint32_t config)
{
    return DSP::GetNumChannels(static_cast<DSP::ChannelConfig>(config));
}

} // namespace

// Events from any host thread; a full queue drops what does not fit.
struct PluginHook::EventQueue {
    // Filled by QueueHostEvents and emptied by DrainHostEvents.
    BoundedQueue<HostMIDIEventInfo, 4096> queue;
};

// The order matters: the description must be valid before the configuration is applied, and the
// configuration may change the channel setting that CreateCoreInstance sends. An early return
// leaves the hook without a core instance.
PluginHook::PluginHook(float sampleRate, std::uint32_t channelConfig, bool scanner)
    : m_sampleRate(sampleRate),
      m_channelConfig(channelConfig),
      m_musicalContext(std::make_unique<HookMusicalContext>()),
      m_events(std::make_unique<EventQueue>()),
      m_description(&EmptyDescription())
{
    // Position fields and their valid flags start at zero, so the core sees no position until the
    // host has given one.
    std::memset(static_cast<void*>(m_musicalContext.get()), 0, sizeof(HookMusicalContext));
    m_stagingFirst.reserve(kEventCapacity);
    m_stagingSecond.reserve(kEventCapacity);
    // Reserved here so that draining events on the processing thread needs no allocation.
    m_drainFirst.reserve(kEventCapacity);
    m_drainSecond.reserve(kEventCapacity);
    try {
        m_core = GetLoadedCore();
        if (!m_core)
            return;
        const CachedPluginInfo& entry = GetCachedPluginInfo(kOwnFormat);
        if (!entry.valid)
            return;
        m_description = &entry.info;
        m_descriptionValid = true;
        ApplyHookConfig();
        // Only instance creation is timed; loading the core and querying its description come
        // before this point.
        const auto start = Clock::now();
        CreateCoreInstance(scanner);
        m_createSeconds = SecondsSince(start);
        m_monoSideChain = m_description->sideChainMode == 1;
    } catch (...) {
        // Out of memory while setting up: the hook stays unusable and says so through IsValid.
        m_descriptionValid = false;
    }
}

PluginHook::~PluginHook()
{
    if (m_core) {
        try {
            DestroyCoreInstance();
        } catch (...) {
        }
    }
}

// Starts from the channel configuration given to the constructor; the text replaces it only when
// it names one. The media names are replaced in any case.
void PluginHook::ApplyHookConfig()
{
    HookConfigSettings settings;
    settings.channelConfig = m_channelConfig.load(std::memory_order_relaxed);
    ApplyHookConfigText(m_core->HookConfiguration(), kOwnFormat, settings);
    m_channelConfig.store(settings.channelConfig, std::memory_order_relaxed);
    m_mediaNames = std::move(settings.mediaNames);
}

void PluginHook::CreateCoreInstance(bool scanner)
{
    CreateInstanceParams params{};
    // A defective CoreConfig ends creation before the core is called.
    if (!FillCoreStaticInfo(params.staticInfo, m_core->HookConfiguration(), kOwnFormat))
        return;
    params.hookCallback = &PluginHookCallback;
    params.hookInstance = AsHookInstance();
    CopyTextField(params.corePath, sizeof(params.corePath), m_core->CorePath());
    // The core writes the new instance here, and CallCore passes it along with each later
    // selector.
    params.instanceOut = &m_coreInstance;
    params.sampleRate = m_sampleRate.load(std::memory_order_relaxed);
    params.channelConfig = m_channelConfig.load(std::memory_order_relaxed);
    params.flag1 = scanner ? 1 : 0;
    params.flag2 = 0;
    // Straight to the core: the hook mutex is not held during construction. A failed creation
    // leaves the instance null, and every later selector then fails in the core.
    m_core->Callback()(kPluginCoreInterfaceVersion, static_cast<std::uint32_t>(CoreCallbackSelector::CreateInstance),
                       kUIThread, nullptr, &params);
}

// Needs no hook object: the core is called with a null instance. PluginInfoCache uses it as its
// query.
bool PluginHook::GetPluginInfo(const HmoduleWithLoadedCore& core, std::uint32_t format, PluginInfo& out)
{
    PluginInfoRequest request{};
    if (!FillCoreStaticInfo(request.staticInfo, core.HookConfiguration(), format))
        return false;
    // Fields the core leaves unwritten then read as zero. It comes after the configuration check,
    // so a defective text leaves the output as it was.
    std::memset(static_cast<void*>(&out), 0, sizeof(PluginInfo));
    request.info = &out;
    const std::int32_t result = core.Callback()(kPluginCoreInterfaceVersion,
                                                static_cast<std::uint32_t>(CoreCallbackSelector::GetPluginInfo),
                                                kUIThread, nullptr, &request);
    return result == static_cast<std::int32_t>(CoreRetval::Success);
}

// A caller holding two levels has both released, the core runs, and both are taken again. Holding
// them could deadlock if the core waited for another thread that needs the mutex. State guarded by
// the mutex may therefore change during the call, so callers must not rely on values read before
// it.
CoreRetval PluginHook::CallCore(CoreCallbackSelector selector, std::uint32_t thread, void* data)
{
    if (!m_core)
        return CoreRetval::NullInstance;
    const std::int32_t depth = m_mutex.ReleaseAll();
    const std::int32_t result = m_core->Callback()(kPluginCoreInterfaceVersion, static_cast<std::uint32_t>(selector),
                                                   thread, m_coreInstance, data);
    m_mutex.Reacquire(depth);
    return static_cast<CoreRetval>(result);
}

// Concurrent callers wait until the first call returns. The core's result is dropped, so a refused
// PostInit is not tried again.
void PluginHook::PostInitOnce()
{
    std::call_once(m_postInitOnce, [this] { CallCore(CoreCallbackSelector::PostInit, kUIThread, nullptr); });
}

CoreRetval PluginHook::Uninitialize()
{
    return CallCore(CoreCallbackSelector::Uninitialize, kUIThread, nullptr);
}

// A failed call gives 0, which callers cannot tell from a plug-in without parameters.
std::uint32_t PluginHook::GetParameterCount()
{
    ParameterCountData data{};
    if (CallCore(CoreCallbackSelector::GetParameterCount, kUIThread, &data) != CoreRetval::Success)
        return 0;
    return data.count;
}

// The array belongs to the caller and must have room for count entries, as the core is told no
// other limit.
CoreRetval PluginHook::GetParameterInfos(std::uint32_t count, void* infos)
{
    ParameterInfosData data{};
    data.count = count;
    data.infos = infos;
    return CallCore(CoreCallbackSelector::GetParameterInfos, kUIThread, &data);
}

float PluginHook::GetParameterValue(std::uint32_t thread, std::uint32_t index)
{
    ParameterValueData data{};
    data.index = index;
    // A refused read comes back as 0.0f, the same as a real zero.
    if (CallCore(CoreCallbackSelector::GetParameterValue, thread, &data) != CoreRetval::Success)
        return 0.0f;
    return data.value;
}

CoreRetval PluginHook::SetParameterValue(std::uint32_t thread, std::uint32_t index, float value)
{
    // A non-finite host value counts as absent: nothing changes.
    if (!std::isfinite(value))
        return CoreRetval::Success;
    ParameterValueData data{};
    data.index = index;
    data.value = value;
    return CallCore(CoreCallbackSelector::SetParameterValue, thread, &data);
}

void PluginHook::SetAudioConfiguration(std::uint32_t thread, float sampleRate, std::uint32_t channelConfig)
{
    // Accepts 0 to 58 except 43, which means no configuration. Bad values are dropped silently and
    // the previous setup stays.
    if (!std::isfinite(sampleRate) || sampleRate <= 0.0f || channelConfig > kLastChannelConfig ||
        channelConfig == kChannelConfigNone)
        return;
    // Hosts may repeat the same setup; an unchanged pair does not reach the core.
    if (sampleRate == m_sampleRate.load(std::memory_order_relaxed) &&
        channelConfig == m_channelConfig.load(std::memory_order_relaxed))
        return;
    // Also recorded for the whole module, where GetLastSampleRate and GetDefaultChannelConfig read
    // it back.
    RecordAudioConfiguration(sampleRate, channelConfig);
    m_sampleRate.store(sampleRate, std::memory_order_relaxed);
    m_channelConfig.store(channelConfig, std::memory_order_relaxed);
    AudioConfigurationData data{};
    data.sampleRate = sampleRate;
    data.channelConfig = channelConfig;
    CallCore(CoreCallbackSelector::SetAudioConfiguration, thread, &data);
}

std::uint32_t PluginHook::GetLatencySamples(std::uint32_t thread)
{
    // This selector takes a bare 32-bit number, not a record.
    std::uint32_t samples = 0;
    if (CallCore(CoreCallbackSelector::GetLatencySamples, thread, &samples) != CoreRetval::Success)
        return 0;
    return samples;
}

std::uint32_t PluginHook::GetTailSamples(std::uint32_t thread)
{
    std::uint32_t samples = 0;
    if (CallCore(CoreCallbackSelector::GetTailSamples, thread, &samples) != CoreRetval::Success)
        return 0;
    return samples;
}

// Repeated calls are dropped, so the core sees only changes. The flag is set after the call and
// whatever the core answers; until then m_active still shows the old state.
void PluginHook::SetActive()
{
    if (m_active.load(std::memory_order_relaxed))
        return;
    ActivationData data{1, 0};
    CallCore(CoreCallbackSelector::SetProcessingActive, kProcessingThread, &data);
    m_active.store(true, std::memory_order_relaxed);
}

void PluginHook::SetInactive()
{
    if (!m_active.load(std::memory_order_relaxed))
        return;
    ActivationData data{0, 0};
    CallCore(CoreCallbackSelector::SetProcessingActive, kProcessingThread, &data);
    m_active.store(false, std::memory_order_relaxed);
}

// The arrays run in parallel: first[i] and second[i] form one event. At the first refusal the rest
// of the batch is dropped, so no later event of this call gets in after a gap.
void PluginHook::QueueHostEvents(std::uint32_t count, const std::uint32_t* first, const std::uint32_t* second)
{
    if (count == 0 || !first || !second)
        return;
    for (std::uint32_t i = 0; i < count; ++i)
        if (!m_events->queue.Push(HostMIDIEventInfo{first[i], second[i]}))
            break;
}

void PluginHook::DrainHostEvents()
{
    m_drainFirst.clear();
    m_drainSecond.clear();
    // Never past the reserved capacity, so the processing thread does not allocate; whatever is
    // left waits for the next block.
    HostMIDIEventInfo event{};
    // The room is tested before Pop; the other way round, an event could be taken from the queue
    // with no place to put it.
    while (m_drainFirst.size() < kEventCapacity && m_events->queue.Pop(event)) {
        m_drainFirst.push_back(event.first);
        m_drainSecond.push_back(event.second);
    }
}

void PluginHook::SendQueuedHostEvents()
{
    if (!m_drainFirst.empty() && m_drainFirst.size() == m_drainSecond.size()) {
        HostEventsData data{};
        data.count = static_cast<std::uint32_t>(m_drainFirst.size());
        data.first = m_drainFirst.data();
        data.second = m_drainSecond.data();
        CallCore(CoreCallbackSelector::HostEvents, kProcessingThread, &data);
    }
    // Emptied whether or not the core accepted them, so no event is sent twice. Clearing keeps the
    // reserved capacity.
    m_drainFirst.clear();
    m_drainSecond.clear();
}

// Queued events are sent ahead of the audio, so the core has them before it renders the block.
CoreRetval PluginHook::Process(std::uint32_t frames, float** channels, float** auxChannels)
{
    DrainHostEvents();
    SendQueuedHostEvents();

    ProcessBlockData data{};
    data.frameCount = frames;
    data.channels = channels;
    data.musicalContext = m_musicalContext.get();
    const std::uint32_t mainChannels = ChannelCount(m_channelConfig.load(std::memory_order_relaxed));
    data.extraBusCount = static_cast<std::uint32_t>(m_extraBuses.size());
    // Extra buses follow the main channels as stereo pairs. With 2 main channels, bus 0 starts at
    // channel 2 and bus 1 at channel 4.
    for (std::uint32_t i = 0; i < data.extraBusCount; ++i)
        data.extraBusEntries[i] = channels ? channels + mainChannels + 2 * i : nullptr;
    data.auxBusCount = auxChannels ? static_cast<std::uint32_t>(m_auxBuses.size()) : 0;
    std::uint32_t before = 0;
    // The aux buses lie end to end in their own array: widths 2, 1 and 2 start at 0, 2 and 3. A
    // null first channel marks a bus as unconnected.
    for (std::uint32_t i = 0; i < data.auxBusCount; ++i) {
        const std::uint32_t busChannels = ChannelCount(m_auxBuses[i].channelConfig);
        if (auxChannels[before]) {
            data.auxBusChannels[i] = auxChannels + before;
            // A mono side chain reports one channel, though the bus still takes up its full width
            // in the array.
            data.auxBusChannelCounts[i] = m_monoSideChain ? 1 : busChannels;
        } else {
            data.auxBusChannels[i] = nullptr;
            data.auxBusChannelCounts[i] = 0;
        }
        // Advances for unconnected buses too, so the host's array needs an entry for each of their
        // channels.
        before += busChannels;
    }
    data.flagA = 0;
    data.flagB = 0;
    return CallCore(CoreCallbackSelector::ProcessBlock, kProcessingThread, &data);
}

// Nothing is checked here; the caller sets the operation and must also look at data.failure.
CoreRetval PluginHook::LoadStateChunk(StateChunkData& data)
{
    return CallCore(CoreCallbackSelector::StateChunk, kUIThread, &data);
}

std::int32_t PluginHook::QueryStateChunk(StateChunkData& data)
{
    switch (static_cast<StateChunkOp>(data.subOperation)) {
    case StateChunkOp::GetStateSize:
    case StateChunkOp::SavePresetChunk:
    case StateChunkOp::SaveState:
    case StateChunkOp::CompareState:
        return static_cast<std::int32_t>(CallCore(CoreCallbackSelector::StateChunk, kUIThread, &data));
    // Other operations, LoadState among them, do not reach the core; their own number is returned.
    default:
        return static_cast<std::int32_t>(data.subOperation);
    }
}

bool PluginHook::LoadLegacyState(std::span<const std::uint8_t> bytes)
{
    // Nothing to load counts as success, without a call to the core.
    if (bytes.empty())
        return true;
    if (bytes.size() > UINT32_MAX)
        return false;
    LegacyChunkData data{};
    data.size = static_cast<std::uint32_t>(bytes.size());
    data.data = bytes.data();
    const CoreRetval result = CallCore(CoreCallbackSelector::LoadLegacyChunk, kUIThread, &data);
    // The core can report a failure in either place, so both must be good.
    return result == CoreRetval::Success && data.failure == 0;
}

CoreRetval PluginHook::AraBindPluginExtension(ARABindPluginExtensionData& data)
{
    return CallCore(CoreCallbackSelector::AraBindPluginExtension, kUIThread, &data);
}

void PluginHook::UpdateTrackName(const std::optional<String>& name)
{
    std::lock_guard lock(m_mutex);
    // A missing name and an empty one are different values, so moving between them does notify the
    // core.
    if (m_trackName == name)
        return;
    m_trackName = name;
    // CallCore gives up the mutex around the call, so the core may ask for the name at once.
    CallCore(CoreCallbackSelector::HostTrackInfoChanged, kUIThread, nullptr);
}

bool PluginHook::LoadPresetData(std::span<const std::uint8_t> bytes, std::uint32_t flags)
{
    // The record's byte count is a signed 32-bit number, so larger data is refused rather than
    // cut.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
        return false;
    // CallCore releases this level too while the core runs, so the load itself is not covered by
    // the lock.
    std::lock_guard lock(m_mutex);
    PresetDataData data{};
    data.data = bytes.data();
    data.byteCount = static_cast<std::int32_t>(bytes.size());
    data.presetFlags = flags;
    return CallCore(CoreCallbackSelector::LoadPresetData, kUIThread, &data) == CoreRetval::Success;
}

// Both pointers are passed on as given, and the hook keeps no copy of them.
bool PluginHook::SetDebugTransportSink(DebugTransportReceiveFn receive, void* context)
{
    DebugTransportSinkData data{};
    data.receive = receive;
    data.context = context;
    return CallCore(CoreCallbackSelector::SetDebugTransportSink, kUIThread, &data) == CoreRetval::Success;
}

bool PluginHook::SendDebugTransportData(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
        return false;
    ByteSpanData data{};
    // An empty span may still carry an address; the core gets null with a count of 0 instead.
    data.data = bytes.empty() ? nullptr : bytes.data();
    data.byteCount = static_cast<std::int32_t>(bytes.size());
    return CallCore(CoreCallbackSelector::DebugTransportReceive, kUIThread, &data) == CoreRetval::Success;
}

CoreRetval PluginHook::DestroyCoreInstance()
{
    const CoreRetval result = CallCore(CoreCallbackSelector::DestroyInstance, kUIThread, nullptr);
    // Cleared even after a failure, so the old handle is not used again. When this runs before the
    // destructor, the destructor's own call carries a null instance.
    m_coreInstance = nullptr;
    return result;
}

// The transport setters write without a lock to the context whose address Process sends, so they
// belong before Process on the same thread. A non-finite tempo keeps the last one.
void PluginHook::SetTempo(double bpm)
{
    if (std::isfinite(bpm))
        m_musicalContext->tempo = bpm;
}

void PluginHook::SetTransportState(std::uint32_t state)
{
    // 1 stopped, 2 playing; anything else from the host changes nothing.
    if (state == 1 || state == 2)
        m_musicalContext->playbackState = static_cast<std::int32_t>(state);
}

void PluginHook::SetTimeSignature(std::int32_t numerator, std::int32_t denominator)
{
    m_musicalContext->timeSigNumerator = numerator;
    m_musicalContext->timeSigDenominator = denominator;
}

void PluginHook::SetSamplePosition(double samples)
{
    // A bad value leaves both the last position and its valid flag in place.
    if (!std::isfinite(samples))
        return;
    m_musicalContext->samplePosition = samples;
    m_musicalContext->samplePositionValid = 1;
}

void PluginHook::SetMusicalPosition(double quarterNotes, double barStartQuarterNotes)
{
    // Both values must be finite or neither is stored, so the position and its bar start stay a
    // matching pair.
    if (!std::isfinite(quarterNotes) || !std::isfinite(barStartQuarterNotes))
        return;
    m_musicalContext->musicalPosition = quarterNotes;
    m_musicalContext->barStartPosition = barStartQuarterNotes;
    m_musicalContext->musicalPositionValid = 1;
    m_musicalContext->barStartPositionValid = 1;
}

void PluginHook::SetAuxBuses(std::vector<BusInfo> buses)
{
    // Process uses the position in this list as an index into per-bus arrays of its record, so the
    // list is capped. Process reads the list without a lock; do not replace it while a block runs.
    if (buses.size() > kMaxBuses)
        buses.resize(kMaxBuses);
    m_auxBuses = std::move(buses);
}

void PluginHook::SetExtraBuses(std::vector<BusInfo> buses)
{
    if (buses.size() > kMaxBuses)
        buses.resize(kMaxBuses);
    m_extraBuses = std::move(buses);
}

// The latest thread to call this counts as the UI thread; an earlier one loses the role.
void PluginHook::MarkUIThread()
{
    m_uiThreadId.store(XqPlatform::Threads::CurrentThreadId(), std::memory_order_relaxed);
}

void PluginHook::MarkProcessingThread()
{
    m_processingThreadId.store(XqPlatform::Threads::CurrentThreadId(), std::memory_order_relaxed);
}

bool PluginHook::IsUIThread() const
{
    const std::uint32_t id = m_uiThreadId.load(std::memory_order_relaxed);
    // An id of 0 means no thread was marked yet, and then the answer is no for everyone.
    return id != 0 && id == XqPlatform::Threads::CurrentThreadId();
}

bool PluginHook::IsProcessingThread() const
{
    const std::uint32_t id = m_processingThreadId.load(std::memory_order_relaxed);
    return id != 0 && id == XqPlatform::Threads::CurrentThreadId();
}

std::optional<PluginHook::String> PluginHook::GetTrackNameCopy()
{
    // The copy is made under the lock, so the caller's text is unaffected by a later
    // UpdateTrackName.
    std::lock_guard lock(m_mutex);
    return m_trackName;
}

PluginHook::String PluginHook::GetHostNameCopy()
{
    std::lock_guard lock(m_mutex);
    return m_hostName;
}

void PluginHook::FillTrackName(TrackNameData& data)
{
    std::lock_guard lock(m_mutex);
    // Without a name, length and text are left as they were, so the receiver must look at present
    // first.
    data.present = m_trackName ? 1 : 0;
    if (m_trackName) {
        data.length = m_trackName->size();
        // Points into the hook's own string, so it holds only until the track name next changes.
        data.text = m_trackName->c_str();
    }
}

CoreRetval PluginHook::EditorOperation(EditorOperationData& data)
{
    const bool open = data.subOperation == static_cast<std::uint32_t>(EditorOp::Open);
    const auto start = Clock::now();
    const CoreRetval result = CallCore(CoreCallbackSelector::EditorOperation, kUIThread, &data);
    // Only opening is timed, failed attempts included; other operations keep the last figure.
    if (open)
        m_editorOpenSeconds.store(SecondsSince(start), std::memory_order_relaxed);
    return result;
}

CoreRetval PluginHook::EditorEventA(EditorEventAData& data)
{
    return CallCore(CoreCallbackSelector::EditorEventA, kUIThread, &data);
}

CoreRetval PluginHook::EditorEventB(EditorEventBData& data)
{
    return CallCore(CoreCallbackSelector::EditorEventB, kUIThread, &data);
}

bool PluginHook::IsHostFlagSet()
{
    return false;
}

// The text is discarded, so here the failure messages of the state methods leave no trace.
void PluginHook::LogMessage(const String&) {}

std::int32_t PluginHook::VendorSpecificToHost(std::uint32_t, std::uint32_t, std::uint32_t, const void*)
{
    return static_cast<std::int32_t>(HookRetval::VendorDefault);
}

std::uint32_t PluginHook::GetProgramCount(std::uint32_t thread)
{
    std::uint32_t count = 0;
    if (CallCore(CoreCallbackSelector::GetProgramCount, thread, &count) != CoreRetval::Success)
        return 0;
    return count;
}

PluginHook::String PluginHook::GetProgramName(std::uint32_t thread, std::uint32_t index)
{
    char text[kProgramNameBytes] = {};
    ProgramNameData data{};
    data.index = index;
    data.text = text;
    if (CallCore(CoreCallbackSelector::GetProgramName, thread, &data) != CoreRetval::Success)
        return String();
    // The buffer starts zeroed and its last byte is forced to NUL, so the text ends within it even
    // if the core filled all 256 bytes; a name keeps at most 255.
    text[kProgramNameBytes - 1] = '\0';
    return String(text);
}

void PluginHook::GetHostInfo(HostInfoData& data)
{
    std::lock_guard lock(m_mutex);
    // The name is worked out on the first request from the base name Util returns, and kept for
    // later ones.
    if (m_hostName.empty())
        m_hostName = Util::GetModuleBaseName().ToLower();
    data.nameLength = m_hostName.size();
    // Lent from m_hostName, not copied, so it must not outlive the hook.
    data.name = m_hostName.c_str();
    data.value = static_cast<float>(m_hostValue);
    data.flag = 0;
}

void PluginHook::GetHostOptionalValue(HostOptionalValueData& data)
{
    // Tells the core that the host offers no such value; the other fields are not touched.
    data.present = 0;
}

bool PluginHook::OfferMouseEvent(HostMouseOfferData&)
{
    return false;
}

// Gestures, latency changes and refresh requests are accepted and ignored here.
void PluginHook::OnParameterGesture(std::uint32_t, std::uint32_t, float) {}

void PluginHook::OnLatencyChanged(std::uint32_t, std::uint32_t) {}

void PluginHook::OnHostRefresh(std::uint32_t) {}

// The return value says the question was answered; the answer itself, no, is in canResize.
bool PluginHook::CanResizeEditor(CanResizeEditorData& data)
{
    data.canResize = 0;
    return true;
}

bool PluginHook::ResizeEditor(const ResizeEditorData&)
{
    return false;
}

// Reports that no transport data is available and leaves the output unwritten.
bool PluginHook::QueryTransport(std::uint32_t, std::uint32_t, std::uint32_t, std::uint64_t, std::int32_t*)
{
    return false;
}

// The three references keep what the caller put in, so they must be initialised beforehand.
void PluginHook::GetProcessingSetup(bool&, std::int32_t&, std::int32_t&) {}

float PluginHook::GetCreateSeconds()
{
    return static_cast<float>(m_createSeconds);
}

// Atomic because EditorOperation may store a new figure while another thread reads it.
float PluginHook::GetEditorOpenSeconds()
{
    return static_cast<float>(m_editorOpenSeconds.load(std::memory_order_relaxed));
}

} // namespace Hook
