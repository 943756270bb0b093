/*
 * Drives a plug-in core through its single callback and answers the requests the core sends back.
 * Calls to that callback go through CoreHost::Call, which adds the interface version; an Instance
 * adds its handle and uses Require to turn a result other than Success into an Error. Requests
 * from the core enter at HookCallback, which filters them and hands the rest to Answer on the
 * CoreHost whose address was given at creation. That CoreHost must therefore outlive its
 * instances. An Instance is created, configured, initialised and activated in its constructor, and
 * Close takes it down in the opposite direction.
 */
#include "tools/corehost/CoreHost.h"

#include "PluginCore/Protocol/HookRecords.h"
#include "PluginCore/Protocol/ParameterInfoRecords.h"

#include <algorithm>
#include <cstring>

namespace {

// A name's position is its selector's number, so the reserved entries must stay to keep the later
// names in place.
const char* const kSelectorNames[] = {
    "GetPluginInfo", "CreateInstance", "GetPendingEvents", "Reserved3", "Reserved4", "SetHostByte",
    "PostInit", "Uninitialize", "DestroyInstance", "GetParameterCount", "GetParameterInfos",
    "GetParameterValue", "SetParameterValue", "GetAuxParameterCount", "GetAuxParameterInfos",
    "GetAuxParameterValue", "SetAuxParameterValue", "FindControlParameter", "SetAudioConfiguration",
    "GetLatencySamples", "GetTailSamples", "UpdateLatency", "SetProcessingActive", "ResetProcessing",
    "ProcessBlock", "HostEvents", "TransformQuery", "TransformSetValue", "TransformNotify",
    "TransformExchange", "EditorOperation", "EditorEventA", "EditorEventB", "StateChunk",
    "LoadLegacyChunk", "DefinitionQuery", "GetProgramCount", "GetProgramName", "ProgramQuery",
    "DeveloperControl", "StoreHostValue", "HostTrackInfoChanged", "AraBindPluginExtension",
    "SetDebugTransportSink", "DebugTransportReceive", "LoadPresetData", "VendorSpecificCall",
};
// Catches an added or dropped name, but not two swapped ones, which would only show as wrong names
// in messages.
static_assert(std::size(kSelectorNames) == kCoreCallbackSelectorCount);

// Gives texts such as "describing the product: GetPluginInfo answered 3", with the raw number so
// that results without a known name can still be told apart.
std::string Failure(CoreCallbackSelector selector, CoreRetval result, const char* what)
{
    return std::string(what) + ": " + SelectorName(selector) + " answered " +
           std::to_string(static_cast<int>(result));
}

// Cuts text that does not fit and always terminates it: "corehost" copied into a char[4] becomes
// "cor" and a null. Bytes after the terminator keep their old value, so callers clear the record
// first.
template <std::size_t n> void CopyField(char (&field)[n], const std::string& text)
{
    const std::size_t length = std::min(text.size(), n - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

} // namespace

const char* SelectorName(CoreCallbackSelector selector)
{
    // As an unsigned number the selector needs only the upper bound check to stay inside the
    // table.
    const auto index = static_cast<std::uint32_t>(selector);
    return index < kCoreCallbackSelectorCount ? kSelectorNames[index] : "unknown selector";
}

CoreHost::CoreHost(const std::string& libraryPath, std::ostream& log) : m_libraryPath(libraryPath), m_log(log)
{
    if (!m_library.Open(libraryPath))
        throw Error{"cannot load " + libraryPath + ": " + m_library.LastError()};
    // Both symbols are looked up before either is used, so a library lacking one of them fails
    // with the same message.
    auto version = reinterpret_cast<PluginCoreInterfaceVersionFn>(m_library.Symbol("PluginCoreInterfaceVersion"));
    m_callback = reinterpret_cast<PluginCoreCallbackFn>(m_library.Symbol("PluginCoreCallback"));
    if (!version || !m_callback)
        throw Error{libraryPath + " does not export the core callback"};
    // Only an exact match is accepted, a newer core being refused like an older one, because Call
    // always passes this host's own version number.
    if (version() != kPluginCoreInterfaceVersion)
        throw Error{libraryPath + " speaks interface version " + std::to_string(version()) + ", not " +
                    std::to_string(kPluginCoreInterfaceVersion)};
    m_log << "loaded " << libraryPath << " (interface " << version() << ")\n";
}

// Opens no library, so m_library stays unused and the path serves only as the text handed to the
// core at creation.
CoreHost::CoreHost(PluginCoreCallbackFn callback, const std::string& corePath, std::ostream& log)
    : m_libraryPath(corePath), m_callback(callback), m_log(log)
{
    if (!m_callback)
        throw Error{"no core callback"};
}

CoreHost::~CoreHost() = default;

// The instance is null for requests about the product as a whole, such as GetPluginInfo, and for
// CreateInstance, which has no handle yet.
CoreRetval CoreHost::Call(CoreCallbackSelector selector, std::uint32_t thread, PluginCoreInstance* instance,
                          void* data)
{
    return static_cast<CoreRetval>(
        m_callback(kPluginCoreInterfaceVersion, static_cast<std::uint32_t>(selector), thread, instance, data));
}

// Asks the core once and keeps the answer. The returned reference stays valid as long as this
// CoreHost, since a filled m_info is never replaced.
const PluginInfo& CoreHost::Describe()
{
    if (m_info)
        return *m_info;
    auto info = std::make_unique<PluginInfo>();
    // Clears every byte, padding included, so the core finds zero in whatever is not set below.
    std::memset(info.get(), 0, sizeof(PluginInfo));
    auto request = std::make_unique<PluginInfoRequest>();
    std::memset(request.get(), 0, sizeof(PluginInfoRequest));
    CopyField(request->staticInfo.moduleShortName, "corehost");
    request->staticInfo.pluginFormat = static_cast<std::uint32_t>(PluginFormat::VST3);
    // The core fills the record through this plain pointer, while ownership stays with the local
    // unique_ptr.
    request->info = info.get();
    const CoreRetval result = Call(CoreCallbackSelector::GetPluginInfo, kUIThread, nullptr, request.get());
    if (result != CoreRetval::Success)
        throw Error{Failure(CoreCallbackSelector::GetPluginInfo, result, "describing the product")};
    // Kept only after Success, so a failed attempt leaves m_info empty and the next Describe asks
    // again.
    m_info = std::move(info);
    m_log << "product: " << m_info->versionedProductName << " " << m_info->versionText << " (build "
          << m_info->buildNumber << ") by " << m_info->makerFullName << ", plug-in id " << m_info->pluginId << "\n";
    return *m_info;
}

// Static because the core holds a plain function pointer; the instance argument carries the
// object. The checks run from the least needed to the most, so some selectors get an answer
// without an instance or data.
std::int32_t CoreHost::HookCallback(std::uint32_t version, std::uint32_t selector, std::uint32_t thread,
                                    PluginHookInstance* instance, void* data)
{
    if (version != kPluginCoreInterfaceVersion)
        return static_cast<std::int32_t>(HookRetval::WrongVersion);
    // Numbers past the end and 6 to 9 are turned away before the pointers are looked at.
    if (selector >= kHookCallbackSelectorCount || (selector >= 6 && selector <= 9))
        return static_cast<std::int32_t>(HookRetval::NotHandled);
    // These three are acknowledged without reaching Answer, so answerFirst never sees them.
    if (selector == 0 || selector == 4 || selector == 5)
        return static_cast<std::int32_t>(HookRetval::Done);
    if (!instance)
        return static_cast<std::int32_t>(HookRetval::NullInstance);
    // Answer casts data to a record and writes through it without a check of its own. Selector 3
    // may pass with null, so an answerFirst function must expect null there.
    if (!data && selector != 3)
        return static_cast<std::int32_t>(HookRetval::NullData);
    // Undoes the cast made in the Instance constructor. The pointer is the CoreHost, not the
    // Instance, so all instances of one host share the same answers.
    return reinterpret_cast<CoreHost*>(instance)->Answer(selector, thread, data);
}

// What a host without an editor, tracks or transport answers.
std::int32_t CoreHost::Answer(std::uint32_t selector, std::uint32_t, void* data)
{
    // The optional is tested, not the number in it, so a returned code of 0 is also final; only an
    // empty optional goes on to the answers below.
    if (answerFirst)
        if (const std::optional<std::int32_t> answer = answerFirst(selector, data))
            return *answer;
    constexpr auto done = static_cast<std::int32_t>(HookRetval::Done);
    constexpr auto refused = static_cast<std::int32_t>(HookRetval::Refused);
    switch (static_cast<HookCallbackSelector>(selector)) {
    case HookCallbackSelector::ParameterGesture:
    case HookCallbackSelector::HostRefresh:
        return done;
    case HookCallbackSelector::LatencyChanged:
        // One value for the whole host, so with several instances the last report stands.
        // LatencySamples does not read it but asks the core.
        m_reportedLatency = static_cast<LatencyChangedData*>(data)->samples;
        return done;
    case HookCallbackSelector::CanResizeEditor:
        // The question itself is answered with Done and the "no" goes in the record, unlike
        // ResizeEditor, where the return code is the refusal.
        static_cast<CanResizeEditorData*>(data)->canResize = 0;
        return done;
    case HookCallbackSelector::ResizeEditor:
        return refused;
    case HookCallbackSelector::GetHostInfo: {
        auto& info = *static_cast<HostInfoData*>(data);
        // Lends the host's own string, so the pointer is good only while this CoreHost lives and
        // m_hostName is unchanged. The length leaves out the terminator.
        info.name = m_hostName.c_str();
        info.nameLength = static_cast<std::uint32_t>(m_hostName.size());
        info.value = 0.0f;
        info.flag = 0;
        return done;
    }
    case HookCallbackSelector::GetTrackName:
        static_cast<TrackNameData*>(data)->present = 0;
        return done;
    case HookCallbackSelector::GetHostOptionalValue:
        static_cast<HostOptionalValueData*>(data)->present = 0;
        return done;
    case HookCallbackSelector::OfferMouseEvent:
        static_cast<HostMouseOfferData*>(data)->answered = 0;
        return done;
    case HookCallbackSelector::QueryTransport:
        static_cast<TransportQueryData*>(data)->answered = 0;
        return done;
    case HookCallbackSelector::GetProcessingSetup: {
        auto& setup = *static_cast<ProcessingSetupData*>(data);
        setup = {1, 0, 2}; // offline, real-time rendering off
        return done;
    }
    case HookCallbackSelector::GetHostFloatA:
    case HookCallbackSelector::GetHostFloatB:
        static_cast<HostFloatData*>(data)->value = 0.0f;
        return done;
    case HookCallbackSelector::QueryHostFlag:
        return refused;
    case HookCallbackSelector::VendorSpecificToHost:
        return static_cast<std::int32_t>(HookRetval::VendorDefault);
    default:
        return static_cast<std::int32_t>(HookRetval::NotHandled);
    }
}

CoreHost::Instance::Instance(CoreHost& host, float sampleRate, std::uint32_t channels)
    : m_host(host), m_channels(channels)
{
    // Checked before the core is called, so an unsupported count creates nothing. Process later
    // relies on m_channels being 1 or 2.
    if (channels != 1 && channels != 2)
        throw Error{"the host runs mono or stereo audio, not " + std::to_string(channels) + " channels"};
    // The core takes a layout code instead of a count: 1 channel becomes 0 and 2 become 1.
    const std::uint32_t channelConfig = channels == 1 ? 0 : 1; // mono, stereo
    auto params = std::make_unique<CreateInstanceParams>();
    std::memset(params.get(), 0, sizeof(CreateInstanceParams));
    params->hookCallback = &CoreHost::HookCallback;
    // Set before CreateInstance so that requests the core makes during creation can already reach
    // Answer.
    params->hookInstance = reinterpret_cast<PluginHookInstance*>(&host);
    CopyField(params->corePath, host.m_libraryPath);
    CopyField(params->staticInfo.moduleShortName, "corehost");
    params->staticInfo.pluginFormat = static_cast<std::uint32_t>(PluginFormat::VST3);
    // The core writes its handle straight into the member, and from then on Call passes it along.
    params->instanceOut = &m_instance;
    params->sampleRate = sampleRate;
    params->channelConfig = channelConfig;
    Require(CoreCallbackSelector::CreateInstance, kUIThread, params.get(), "creating an instance");
    // Without a handle Close would do nothing and later calls would go out with a null instance,
    // so this counts as a failure despite the Success.
    if (!m_instance)
        throw Error{"CreateInstance succeeded without an instance"};

    AudioConfigurationData config{sampleRate, channelConfig};
    Require(CoreCallbackSelector::SetAudioConfiguration, kUIThread, &config, "configuring the audio");
    Require(CoreCallbackSelector::PostInit, kUIThread, nullptr, "starting the instance");
    // Set once PostInit has succeeded, because Close sends the deactivation and Uninitialize only
    // when this is true.
    m_initialized = true;
    ActivationData active{1, 0};
    Require(CoreCallbackSelector::SetProcessingActive, kUIThread, &active, "activating processing");
}

CoreHost::Instance::~Instance()
{
    // An Error leaving a destructor would end the program, so it is logged here. Callers that need
    // to know about a failed shutdown call Close themselves.
    try {
        Close();
    } catch (const Error& error) {
        m_host.m_log << "error: " << error.message << "\n";
    }
}

// Can be called again at no cost: a null handle means the work is done, which is how the
// destructor passes after an explicit Close.
void CoreHost::Instance::Close()
{
    if (!m_instance)
        return;
    PluginCoreInstance* instance = m_instance;
    CoreRetval stopped = CoreRetval::Success;
    if (m_initialized) {
        ActivationData inactive{0, 0};
        // The result is dropped on purpose of finishing the shutdown; the two calls that follow
        // are the ones reported.
        Call(CoreCallbackSelector::SetProcessingActive, kUIThread, &inactive);
        // The result is held back rather than thrown at once, so DestroyInstance still runs when
        // Uninitialize fails.
        stopped = Call(CoreCallbackSelector::Uninitialize, kUIThread, nullptr);
        m_initialized = false;
    }
    const CoreRetval destroyed = m_host.Call(CoreCallbackSelector::DestroyInstance, kUIThread, instance, nullptr);
    // Cleared before either throw, so the destructor does not destroy the same handle a second
    // time. If both steps failed, only the stopping error is reported.
    m_instance = nullptr;
    if (stopped != CoreRetval::Success)
        throw Error{Failure(CoreCallbackSelector::Uninitialize, stopped, "stopping the instance")};
    if (destroyed != CoreRetval::Success)
        throw Error{Failure(CoreCallbackSelector::DestroyInstance, destroyed, "destroying the instance")};
}

CoreRetval CoreHost::Instance::Call(CoreCallbackSelector selector, std::uint32_t thread, void* data)
{
    return m_host.Call(selector, thread, m_instance, data);
}

void CoreHost::Instance::Require(CoreCallbackSelector selector, std::uint32_t thread, void* data, const char* what)
{
    const CoreRetval result = Call(selector, thread, data);
    if (result != CoreRetval::Success)
        throw Error{Failure(selector, result, what)};
}

// Cuts the audio into consecutive blocks: 1000 frames with a block size of 512 give 512 frames at
// position 0 and 488 at 512. The length comes from the first channel, so the others must be at
// least as long.
void CoreHost::Instance::Process(std::vector<std::vector<float>>& planar, std::uint32_t blockSize)
{
    if (planar.size() != m_channels)
        throw Error{"the audio has " + std::to_string(planar.size()) + " channels, the instance " +
                    std::to_string(m_channels)};
    // A step of 0 would keep the loop below at its first frame forever.
    if (blockSize == 0)
        throw Error{"the block size must be at least 1"};
    const std::size_t frames = planar.empty() ? 0 : planar[0].size();
    // One pointer table serves all blocks; only the addresses in it move forward.
    std::vector<float*> channels(m_channels);
    for (std::size_t start = 0; start < frames; start += blockSize) {
        const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(blockSize, frames - start));
        for (std::uint32_t c = 0; c < m_channels; ++c)
            channels[c] = planar[c].data() + start;
        // The position counts from the start of this buffer, so the transport begins at 0 again
        // with each Process call.
        ProcessBlock(channels.data(), count, static_cast<double>(start));
    }
}

void CoreHost::Instance::ProcessBlock(float* const* channels, std::uint32_t frames, double samplePosition)
{
    // Both records sit on the stack and the block points to the other one, so they are good only
    // until the call returns.
    HookMusicalContext musical{};
    musical.tempo = 120.0;
    musical.playbackState = 2; // playing
    musical.timeSigNumerator = 4;
    musical.timeSigDenominator = 4;
    // Set together with the position, which the flag declares usable.
    musical.samplePositionValid = 1;
    musical.samplePosition = samplePosition;
    ProcessBlockData block{};
    block.frameCount = frames;
    block.channels = const_cast<float**>(channels);
    block.musicalContext = &musical;
    // The only call made under the processing thread's number; the others here use the UI
    // thread's, though all run on one real thread.
    const CoreRetval result = Call(CoreCallbackSelector::ProcessBlock, kProcessingThread, &block);
    if (result != CoreRetval::Success)
        throw Error{Failure(CoreCallbackSelector::ProcessBlock, result, "processing a block")};
}

// Asks for the count first, then has the core fill an array of that size owned here. A count of 0
// still makes the second call and returns an empty list.
std::vector<std::string> CoreHost::Instance::AuxParameterNames()
{
    ParameterCountData count{};
    Require(CoreCallbackSelector::GetAuxParameterCount, kUIThread, &count, "counting the parameters");
    std::vector<PluginAuxParamInfo> infos(count.count);
    ParameterInfosData request{};
    request.count = count.count;
    request.infos = infos.data();
    Require(CoreCallbackSelector::GetAuxParameterInfos, kUIThread, &request, "describing the parameters");
    std::vector<std::string> names;
    names.reserve(infos.size());
    // The length is bounded by the array, so a name that fills it without a terminator is not read
    // past its end.
    for (const PluginAuxParamInfo& info : infos)
        names.emplace_back(info.name, strnlen(info.name, sizeof info.name));
    return names;
}

void CoreHost::Instance::SetAuxParameter(std::uint32_t index, float value)
{
    ParameterValueData data{index, value};
    Require(CoreCallbackSelector::SetAuxParameterValue, kUIThread, &data, "setting a parameter");
}

float CoreHost::Instance::GetAuxParameter(std::uint32_t index)
{
    // The same record carries the index in and the value out.
    ParameterValueData data{index, 0.0f};
    Require(CoreCallbackSelector::GetAuxParameterValue, kUIThread, &data, "reading a parameter");
    return data.value;
}

std::uint32_t CoreHost::Instance::LatencySamples()
{
    // This selector takes a bare number rather than a record.
    std::uint32_t samples = 0;
    Require(CoreCallbackSelector::GetLatencySamples, kUIThread, &samples, "reading the latency");
    return samples;
}

// Uses one record for two calls: the first leaves the size in it, and the second reads that as the
// room available in the buffer.
std::vector<std::uint8_t> CoreHost::Instance::SaveState()
{
    StateChunkData chunk{};
    chunk.subOperation = static_cast<std::uint32_t>(StateChunkOp::GetStateSize);
    Require(CoreCallbackSelector::StateChunk, kUIThread, &chunk, "sizing the state");
    if (chunk.size == 0)
        throw Error{"the instance reported an empty state"};
    std::vector<std::uint8_t> state(chunk.size);
    chunk.subOperation = static_cast<std::uint32_t>(StateChunkOp::SaveState);
    chunk.buffer = state.data();
    Require(CoreCallbackSelector::StateChunk, kUIThread, &chunk, "saving the state");
    // Success only says the request was handled; the record has its own failure mark, so both are
    // checked here and in the two methods below.
    if (chunk.failure)
        throw Error{"the instance could not save its state"};
    // The size word may come back smaller than the room it was given.
    if (chunk.size < state.size())
        state.resize(chunk.size);
    return state;
}

void CoreHost::Instance::LoadState(const std::vector<std::uint8_t>& state, std::uint32_t formatVersion)
{
    // The record needs a writable buffer, and a copy keeps the caller's bytes out of the core's
    // reach.
    std::vector<std::uint8_t> copy = state;
    StateChunkData chunk{};
    chunk.subOperation = static_cast<std::uint32_t>(StateChunkOp::LoadState);
    chunk.size = static_cast<std::uint32_t>(copy.size());
    chunk.buffer = copy.data();
    chunk.formatVersion = formatVersion;
    Require(CoreCallbackSelector::StateChunk, kUIThread, &chunk, "loading the state");
    if (chunk.failure)
        throw Error{"the instance could not load the saved state"};
}

bool CoreHost::Instance::CompareState(const std::vector<std::uint8_t>& state, float tolerance)
{
    std::vector<std::uint8_t> copy = state;
    StateChunkData chunk{};
    chunk.subOperation = static_cast<std::uint32_t>(StateChunkOp::CompareState);
    chunk.size = static_cast<std::uint32_t>(copy.size());
    chunk.buffer = copy.data();
    chunk.tolerance = tolerance;
    Require(CoreCallbackSelector::StateChunk, kUIThread, &chunk, "comparing the state");
    if (chunk.failure)
        throw Error{"the instance could not compare the state"};
    // Only exactly 1 counts as equal; any other value reads as a difference.
    return chunk.same == 1;
}
