/*
 * Loads the shared multiplexer library at run time and forwards calls to it through a table of
 * function pointers. The first Registry constructed chooses a path, opens the library and fills
 * the table under a lock; a Registry then asks the library for its own handle and passes it back
 * in later calls. Calls into the library test the handle and the pointer first, so a failed load
 * leaves an object that answers with empty, zero or false results. Calls from the library arrive
 * in static trampolines, which turn the opaque user pointer back into a sink or subscriber and
 * stop exceptions.
 */
#include "PluginCore/Context/SharedDataMuxRegistry.h"

#include "PluginCore/DataMuxLibraryHolder.h"
#include "PluginCore/ProductConstants.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "platform/module/ModulePath.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <type_traits>

namespace SharedDataMux {

using namespace XqDataMux;

namespace {

// Written once, while the first Registry loads the library; read-only afterwards.
struct Functions {
    GetDataInputFn getDataInput = nullptr;
    GetSamplingRateFn getSamplingRate = nullptr;
    GetChannelCountFn getChannelCount = nullptr;
    CreateRegistryFn createRegistry = nullptr;
    GetPropertiesFn getProperties = nullptr;
    GetSourcesFn getSources = nullptr;
    PostAudioDataFn postAudioData = nullptr;
    PostSettleFn postSettle = nullptr;
    PostMessageDataFn postMessageData = nullptr;
    RegisterSinkFn registerSink = nullptr;
    RegisterSourceFn registerSource = nullptr;
    SetPropertyFn setProperty = nullptr;
    SubscribeFn subscribe = nullptr;
    UnregisterSinkFn unregisterSink = nullptr;
    UnregisterSourceFn unregisterSource = nullptr;
    UnsubscribeFn unsubscribe = nullptr;
};

// Shared by all Registry objects and read by the forwarding calls without gLoadLock. That works
// because a constructor has taken the lock, and so sees the finished bindings, before its object
// can be used.
Functions gFunctions;
std::mutex gLoadLock;

// Every entry point with its name, in the order they are bound.
template <class Visit> void ForEachEntryPoint(Visit&& visit)
{
    // The visitor receives the slot by reference and with its own pointer type, so it must be
    // generic: BindAll writes through it, IsBound reads it. The string is the symbol looked up in
    // the library and must match the exported name exactly.
    visit("GetDataInput", gFunctions.getDataInput);
    visit("GetSamplingRate", gFunctions.getSamplingRate);
    visit("GetChannelCount", gFunctions.getChannelCount);
    visit("CreateRegistry", gFunctions.createRegistry);
    visit("GetProperties", gFunctions.getProperties);
    visit("GetSources", gFunctions.getSources);
    visit("PostAudioData", gFunctions.postAudioData);
    visit("PostSettle", gFunctions.postSettle);
    visit("PostMessageData", gFunctions.postMessageData);
    visit("RegisterSink", gFunctions.registerSink);
    visit("RegisterSource", gFunctions.registerSource);
    visit("SetProperty", gFunctions.setProperty);
    visit("Subscribe", gFunctions.subscribe);
    visit("UnregisterSink", gFunctions.unregisterSink);
    visit("UnregisterSource", gFunctions.unregisterSource);
    visit("Unsubscribe", gFunctions.unsubscribe);
}

// A function the library does not export stays null; none is required.
void BindAll(const XqPlatform::Module::DynamicLibrary& module)
{
    ForEachEntryPoint([&module](const char* name, auto& slot) {
        // decltype of the auto& parameter is a reference type, so the reference is stripped to get
        // the function pointer type to cast to, GetDataInputFn for the first entry.
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(module.Symbol(name));
    });
}

bool IsRegularFile(const std::string& path)
{
    // The error_code overload turns a missing or unreadable path into false, where the other
    // overload would throw.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// A setting names a library only by an absolute path: the file itself, or its folder.
std::string LibraryFromSetting(const std::string& value)
{
    // A relative value is refused, so the choice cannot depend on the process's current folder.
    // The empty result sends ConfiguredLibraryPath to the default location.
    if (value.empty() || value.front() != '/')
        return {};
    if (IsRegularFile(value))
        return value;
    std::string file = value;
    // The value may be a folder: "/opt/mux" becomes "/opt/mux/" plus the library name, while
    // "/opt/mux/" gets no second slash.
    if (file.back() != '/')
        file += '/';
    file += kLibraryFileName;
    return IsRegularFile(file) ? file : std::string();
}

// The library beside the module that holds this code, else the bare name for the loader's search.
std::string DefaultLibrary()
{
    // This function's own address lies in the module that contains this code, so the lookup gives
    // that module's path and not the host program's.
    const std::string own = XqPlatform::ModulePathOfAddress(reinterpret_cast<const void*>(&DefaultLibrary));
    if (!own.empty()) {
        const std::filesystem::path beside = std::filesystem::path(own).parent_path() / kLibraryFileName;
        if (IsRegularFile(beside.string()))
            return beside.string();
    }
    return kLibraryFileName;
}

// The library calls these from its own code: nothing thrown may unwind into it.
void SinkTrampoline(std::uint32_t sourceId, int code, void* user) noexcept
{
    // RegisterSink passes its pointer on unchecked, so a null sink shows up here as a null user
    // and its notices are dropped.
    if (!user)
        return;
    auto* sink = static_cast<DataSink*>(user);
    try {
        switch (code) {
        // Codes other than 0, 1 and 2 are ignored here, whereas EventTrampoline hands unknown
        // codes on to OnOtherEvent.
        case 0:
            sink->OnSourceAdded(sourceId);
            break;
        case 1:
            sink->OnSourceRemoved(sourceId);
            break;
        case 2:
            sink->OnSourceEvent2(sourceId);
            break;
        default:
            break;
        }
    } catch (...) {
    }
}

void AudioTrampoline(std::uint32_t sourceId, const void* data, int flag, std::uint32_t channelCount,
                     std::uint32_t frameCount, std::uint64_t value, void* user) noexcept
{
    // The block carries the library's own data pointer, no samples are copied, and a nonzero flag
    // becomes true. The block is a local, so changes a subscriber makes to its fields end with the
    // call.
    AudioBlock block{data, flag != 0};
    try {
        static_cast<DataSinkSubscriber*>(user)->OnAudioData(sourceId, block, channelCount, frameCount, value);
    } catch (...) {
    }
}

void EventTrampoline(std::uint32_t sourceId, int code, void* user) noexcept
{
    auto* subscriber = static_cast<DataSinkSubscriber*>(user);
    try {
        switch (code) {
        case 0:
            subscriber->OnEvent0(sourceId);
            break;
        case 1:
            subscriber->OnEvent1(sourceId);
            break;
        case 2:
            subscriber->OnEvent2(sourceId);
            break;
        default:
            // The subscriber learns which source raised an unknown event but not its code.
            subscriber->OnOtherEvent(sourceId);
            break;
        }
    } catch (...) {
    }
}

void MessageTrampoline(std::uint32_t sourceId, const char* name, const ByteRange* payload, void* user) noexcept
{
    std::span<const std::uint8_t> bytes;
    // A null payload, null data or zero size all give an empty span. Otherwise the span views the
    // library's bytes directly, so a subscriber that needs them after the call should copy them.
    if (payload && payload->data && payload->size)
        bytes = std::span<const std::uint8_t>(payload->data, static_cast<std::size_t>(payload->size));
    try {
        static_cast<DataSinkSubscriber*>(user)->OnMessageData(sourceId, String(name ? name : ""), bytes);
    } catch (...) {
    }
}

} // namespace

String Registry::ConfiguredLibraryPath()
{
    const XqCore::Private::ConfigFileImpl settings(String("SOFTWARE/%1/%2").Arg("Korvane").Arg("SharedDataMux3"));
    // The empty fallback for an absent setting is rejected by LibraryFromSetting, so absent and
    // unusable settings both end at DefaultLibrary.
    const std::string fromSetting = LibraryFromSetting(settings.GetString("SharedLibraryPath", "").StdString());
    return String(fromSetting.empty() ? DefaultLibrary() : fromSetting);
}

namespace {

// The file the first Registry loads: a given path when it names a file (made absolute unless kept
// as given), else the bare name for the loader's search, which on Linux never looks in the current
// folder; without a given path, the configured location.
std::string LibraryToLoad(const XqCore::Private::checked_value<String>& libraryPath, bool usePathUnchanged)
{
    // No path and an empty path differ: without a path the configured location is used, while an
    // empty one goes to the bare name below.
    if (!libraryPath.IsValid())
        return Registry::ConfiguredLibraryPath().StdString();
    const std::string given = libraryPath.value.StdString();
    if (given.empty() || !IsRegularFile(given))
        return kLibraryFileName;
    if (usePathUnchanged)
        return given;
    std::error_code error;
    // Made absolute against the current folder at this moment, then tidied as text, so
    // "/a/b/../mux.so" becomes "/a/mux.so". If the current folder cannot be determined, the path
    // is used as given.
    const std::filesystem::path absolute = std::filesystem::absolute(given, error);
    return error ? given : absolute.lexically_normal().string();
}

} // namespace

Registry::Registry(std::uint32_t kind, XqCore::Private::checked_value<String> libraryPath, bool usePathUnchanged)
{
    {
        // Hosts create instances on several threads: the first construction loads and binds for
        // all, and the others wait for it. A failed load is not tried again.
        std::lock_guard guard(gLoadLock);
        // The test is for the record, not for an open module. The record is created before Open
        // runs, so a failed attempt also counts as done and the path given to a later Registry is
        // ignored.
        if (!PluginCore::DataMuxLibrary()) {
            const std::string path = LibraryToLoad(libraryPath, usePathUnchanged);
            PluginCore::DataMuxLibraryRecord& record = PluginCore::CreateDataMuxLibrary();
            // Stored before opening, so LoadedLibraryPath names the attempted path even when the
            // load fails.
            record.path = path;
            if (record.module.Open(path))
                BindAll(record.module);
        }
    }
    if (gFunctions.createRegistry)
        m_handle = gFunctions.createRegistry(PluginCore::kDataMuxName.c_str(), kind);
}

Registry::~Registry() = default;

bool Registry::IsLibraryLoaded()
{
    std::lock_guard guard(gLoadLock);
    const PluginCore::DataMuxLibraryRecord* record = PluginCore::DataMuxLibrary();
    // The record alone is not enough, since it also exists after a failed open.
    return record && record->module.IsOpen();
}

String Registry::LoadedLibraryPath()
{
    std::lock_guard guard(gLoadLock);
    const PluginCore::DataMuxLibraryRecord* record = PluginCore::DataMuxLibrary();
    return record ? String(record->path) : String();
}

bool Registry::IsBound(const char* name)
{
    // The lock keeps this from reading slots while another thread binds them. An unknown name
    // gives false, just as a known but unbound one does.
    std::lock_guard guard(gLoadLock);
    bool bound = false;
    ForEachEntryPoint([&](const char* entry, const auto& slot) {
        if (std::strcmp(entry, name) == 0)
            bound = slot != nullptr;
    });
    return bound;
}

std::vector<std::uint32_t> Registry::GetSources() const
{
    std::vector<std::uint32_t> ids;
    if (!m_handle || !gFunctions.getSources)
        return ids;
    std::uint32_t count = 0;
    // The library allocates the array with the malloc passed in, so the matching free below
    // belongs to this side.
    std::uint32_t* array = gFunctions.getSources(m_handle, &std::malloc, &count);
    if (array && count)
        ids.assign(array, array + count);
    // The ids have been copied by now, and freeing a null array does nothing.
    std::free(array);
    return ids;
}

std::map<String, String> Registry::GetProperties(std::uint32_t sourceId) const
{
    std::map<String, String> properties;
    if (!m_handle || !gFunctions.getProperties)
        return properties;
    std::uint32_t count = 0;
    PropertyEntry* entries = gFunctions.getProperties(m_handle, sourceId, &std::malloc, &count);
    // Testing the pointer in the loop condition means a null array with a nonzero count is not
    // read.
    for (std::uint32_t i = 0; entries && i < count; ++i) {
        // Null strings become empty ones, and when a key is repeated the last value wins. Key,
        // value and the array itself are separate allocations, each freed here.
        properties[String(entries[i].key ? entries[i].key : "")] = String(entries[i].value ? entries[i].value : "");
        std::free(entries[i].key);
        std::free(entries[i].value);
    }
    std::free(entries);
    return properties;
}

void Registry::SetProperty(std::uint32_t sourceId, const String& key, const String& value) const
{
    if (m_handle && gFunctions.setProperty)
        gFunctions.setProperty(m_handle, sourceId, key.c_str(), value.c_str());
}

double Registry::GetSamplingRate(std::uint32_t sourceId) const
{
    // 0.0 is also the answer when the handle or entry point is missing, so callers cannot tell
    // that case from a zero given by the library.
    return m_handle && gFunctions.getSamplingRate ? gFunctions.getSamplingRate(m_handle, sourceId) : 0.0;
}

int Registry::GetChannelCount(std::uint32_t sourceId) const
{
    return m_handle && gFunctions.getChannelCount ? gFunctions.getChannelCount(m_handle, sourceId) : 0;
}

std::optional<std::uint32_t> Registry::RegisterSource(float samplingRate, std::uint32_t channelCount) const
{
    if (!m_handle || !gFunctions.registerSource)
        return std::nullopt;
    std::uint32_t id = 0;
    // Success is judged by the return value, not by the id. The library takes the channel count
    // before the sampling rate, the reverse of this method's parameters.
    if (gFunctions.registerSource(m_handle, &id, channelCount, samplingRate) == 0)
        return std::nullopt;
    return id;
}

void Registry::UnregisterSource(std::uint32_t sourceId) const
{
    if (m_handle && gFunctions.unregisterSource)
        gFunctions.unregisterSource(m_handle, sourceId);
}

std::unique_ptr<DataInput> Registry::GetDataInput(std::uint32_t sourceId) const
{
    if (!m_handle || !gFunctions.getDataInput)
        return nullptr;
    void* input = gFunctions.getDataInput(m_handle, sourceId);
    // The DataInput keeps the raw registry handle and does not keep this Registry object alive.
    return input ? std::make_unique<DataInput>(input, m_handle, sourceId) : nullptr;
}

std::optional<std::uint32_t> Registry::RegisterSink(DataSink* sink) const
{
    if (!m_handle || !gFunctions.registerSink)
        return std::nullopt;
    std::uint32_t id = 0;
    // The sink pointer comes back as the user argument of SinkTrampoline, so the sink must stay
    // alive for as long as callbacks can arrive.
    if (gFunctions.registerSink(m_handle, &SinkTrampoline, sink, &id) == 0)
        return std::nullopt;
    return id;
}

void Registry::UnregisterSink(std::uint32_t sinkId) const
{
    if (m_handle && gFunctions.unregisterSink)
        gFunctions.unregisterSink(m_handle, sinkId);
}

bool Registry::Subscribe(std::uint32_t sourceId, std::uint32_t sinkId, DataSinkSubscriber* subscriber) const
{
    if (!m_handle || !gFunctions.subscribe)
        return false;
    // One subscriber pointer serves all three trampolines, which use it without a null test, so it
    // must not be null and must outlive the subscription.
    return gFunctions.subscribe(m_handle, sourceId, sinkId, &AudioTrampoline, &EventTrampoline, &MessageTrampoline,
                                subscriber) != 0;
}

bool Registry::Unsubscribe(std::uint32_t sourceId, std::uint32_t sinkId) const
{
    if (!m_handle || !gFunctions.unsubscribe)
        return false;
    return gFunctions.unsubscribe(m_handle, sourceId, sinkId) != 0;
}

void DataInput::PostAudioData(const AudioBlock& block, std::uint32_t channelCount, std::uint32_t frameCount,
                              std::uint64_t value) const
{
    // An oversized block is dropped whole, not cut: 8192 frames are posted, 8193 are not.
    if (!m_registry || !m_input || !gFunctions.postAudioData || frameCount > kMaxFrames)
        return;
    gFunctions.postAudioData(m_registry, m_input, m_sourceId, block.data, block.flag ? 1u : 0u, channelCount,
                             frameCount, value);
}

void DataInput::PostMessageData(const String& name, std::span<const std::uint8_t> payload) const
{
    if (!m_registry || !m_input || !gFunctions.postMessageData)
        return;
    // The range only points at the caller's bytes and is itself a local, so both are good for the
    // duration of this call.
    const ByteRange range{payload.data(), payload.size()};
    gFunctions.postMessageData(m_registry, m_input, m_sourceId, name.c_str(), &range);
}

void DataInput::PostSettle() const
{
    if (m_registry && m_input && gFunctions.postSettle)
        gFunctions.postSettle(m_registry, m_input, m_sourceId, 3);
}

} // namespace SharedDataMux
