/*
 * Passes audio, messages and events from registered sources to the sinks subscribed to them,
 * through a set of exported C functions. A caller creates a registry, registers sources or sinks
 * on it, and subscribes a sink to a source; posts then need the source's data input handle as well
 * as its id. Functions first turn the registry pointer into its hub, then work on the hub's tables
 * under its locks. Where both hub locks are needed, delivery is taken before state, and keeping
 * that order prevents deadlock. Posts and sink notices work from copies of the tables, so
 * callbacks run without the state lock.
 */
#include "platform/datamux/DataMuxApi.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Every instance in the process that creates a registry of the same name meets the others in one
// hub. Calls are delivered synchronously on the posting thread. The hub's state lock is never held
// while a callback runs; the delivery lock is, so that removing a sink or a subscription waits for
// deliveries to it that are under way (it is recursive: a callback may call the library again).
namespace {

using namespace XqDataMux;

// Lives in the hub's map from RegisterSource to UnregisterSource. Its input handle dies with it,
// so a handle kept longer no longer matches any source.
struct Source {
    std::uint32_t channelCount = 0;
    float samplingRate = 0.0f;
    std::map<std::string, std::string> properties;
    // The data input handle of this source: its address is the handle.
    std::unique_ptr<std::uint32_t> input;
};

// The callback may be null; such a sink can still subscribe but gets no notice of sources coming
// and going.
struct Sink {
    SinkEventCallback callback = nullptr;
    void* user = nullptr;
};

// Links one source to one sink, at most once per pair. Each of the three callbacks may be null,
// which skips that kind of post; user is handed back to them unchanged.
struct Subscription {
    std::uint32_t sourceId;
    std::uint32_t sinkId;
    AudioCallback audio;
    SubscriptionEventCallback event;
    MessageCallback message;
    void* user;
};

// The state mutex guards the tables and counters and isn't recursive, so code holding it must not
// call an exported function on the same hub.
struct Hub {
    std::mutex state;
    std::recursive_mutex delivery;
    // Ids count up from 1, and removing a source or sink doesn't give its number back.
    std::uint32_t nextSourceId = 1;
    std::uint32_t nextSinkId = 1;
    std::map<std::uint32_t, Source> sources;
    std::map<std::uint32_t, Sink> sinks;
    std::vector<Subscription> subscriptions;
    // Source and sink ids of every successful Subscribe, in order. Removals leave it untouched, so
    // it is a history and not the current set.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> subscriptionLog;
};

// Two registries created under one name are separate handles that point to the same hub.
struct RegistryHandle {
    Hub* hub;
};

// Hubs and handles live as long as the process: handles are never released by their users, and
// some hosts end their instances from an exit handler registered before the first instance, which
// runs after every static made later has gone. The library is never unloaded (-z nodelete), so the
// state stays reachable to the end.
struct Process {
    // Guards the two containers below and is released before a hub's locks are taken on the same
    // call.
    std::mutex lock;
    std::map<std::string, std::unique_ptr<Hub>> hubs;
    std::vector<std::unique_ptr<RegistryHandle>> handles;
};

Process& TheProcess()
{
    static Process* const process = new Process;
    return *process;
}

Hub* HubOf(void* registry)
{
    if (!registry)
        return nullptr;
    Process& process = TheProcess();
    std::lock_guard guard(process.lock);
    // The pointer is compared and not dereferenced until it matches, so an unknown one gives null.
    // The hub stays valid after the lock is released, because hubs are not removed from the map.
    for (const auto& handle : process.handles)
        if (handle.get() == registry)
            return handle->hub;
    return nullptr;
}

// Must be called under the state lock. The copy is in ascending id order, as the map is.
std::vector<Sink> SinksOf(Hub& hub)
{
    std::vector<Sink> sinks;
    for (const auto& [id, sink] : hub.sinks)
        sinks.push_back(sink);
    return sinks;
}

// The code is 0 for a source that was added and 1 for one that was removed. Callers must have
// released the state lock, since it is taken again here after the delivery lock.
void NotifySinks(Hub& hub, std::uint32_t sourceId, int code)
{
    std::lock_guard delivery(hub.delivery);
    std::vector<Sink> sinks;
    {
        std::lock_guard guard(hub.state);
        sinks = SinksOf(hub);
    }
    for (const Sink& sink : sinks)
        if (sink.callback)
            sink.callback(sourceId, code, sink.user);
}

// Must be called under the state lock; the copies keep the order in which the subscriptions were
// made.
std::vector<Subscription> SubscriptionsOf(Hub& hub, std::uint32_t sourceId)
{
    std::vector<Subscription> list;
    for (const Subscription& s : hub.subscriptions)
        if (s.sourceId == sourceId)
            list.push_back(s);
    return list;
}

// True when `input` is the data input of `sourceId`.
bool IsInputOf(Hub& hub, void* input, std::uint32_t sourceId)
{
    const auto source = hub.sources.find(sourceId);
    // Id and handle must belong together: posting for source 2 with the handle of source 1
    // delivers nothing. Called under the state lock.
    return input && source != hub.sources.end() && source->second.input.get() == input;
}

// The source of that id; none when the hub holds no such source. Called under the state lock.
Source* FindSource(Hub& hub, std::uint32_t sourceId)
{
    const auto source = hub.sources.find(sourceId);
    return source == hub.sources.end() ? nullptr : &source->second;
}

// Hands a post from the data input `input` of `sourceId` to `call` for every subscription of the
// source; nothing when the input is not the source's. The delivery lock is held throughout, the
// state lock only while the subscriptions are copied.
template <class Call> void Deliver(void* registry, void* input, std::uint32_t sourceId, Call call)
{
    Hub* hub = HubOf(registry);
    if (!hub)
        return;
    // Taken before the copy is made. Otherwise a subscription could be removed between copying and
    // calling, and its callback would run after Unsubscribe had returned.
    std::lock_guard delivery(hub->delivery);
    std::vector<Subscription> targets;
    {
        std::lock_guard guard(hub->state);
        if (!IsInputOf(*hub, input, sourceId))
            return;
        targets = SubscriptionsOf(*hub, sourceId);
    }
    for (const Subscription& s : targets)
        call(s);
}

// The copy includes the closing zero, so "ab" takes 3 bytes. It comes from the caller's allocator,
// and null is returned when that fails.
char* CopyText(const std::string& text, AllocateFunction allocate)
{
    char* copy = static_cast<char*>(allocate(text.size() + 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

} // namespace

#define XQ_DATAMUX_EXPORT extern "C" __attribute__((visibility("default")))

XQ_DATAMUX_EXPORT void* CreateRegistry(const char* name, std::uint32_t /*kind*/)
{
    Process& process = TheProcess();
    std::lock_guard guard(process.lock);
    // A null name and an empty one meet in the same hub. The map entry is created on first use and
    // its hub filled in just below.
    std::unique_ptr<Hub>& hub = process.hubs[name ? name : ""];
    if (!hub)
        hub = std::make_unique<Hub>();
    // Every call adds a handle, even for a known name, and the handle's address is what the caller
    // gets.
    process.handles.push_back(std::make_unique<RegistryHandle>(RegistryHandle{hub.get()}));
    return process.handles.back().get();
}

XQ_DATAMUX_EXPORT std::uint32_t* GetSources(void* registry, AllocateFunction allocate, std::uint32_t* count)
{
    // Cleared first, so that an early return leaves a count of 0. The allocator is later called
    // under the state lock and must not call back into this hub.
    if (count)
        *count = 0;
    Hub* hub = HubOf(registry);
    if (!hub || !allocate || !count)
        return nullptr;
    std::lock_guard guard(hub->state);
    // Never a null array: the caller releases it also when it is empty.
    auto* ids = static_cast<std::uint32_t*>(allocate(std::max<std::size_t>(1, hub->sources.size()) * 4));
    if (!ids)
        return nullptr;
    std::uint32_t n = 0;
    // Ids come out in ascending order. Three sources take 3 times 4, or 12 bytes; no sources still
    // take 4.
    for (const auto& [id, source] : hub->sources)
        ids[n++] = id;
    *count = n;
    return ids;
}

// Gives the same address for as long as the source is registered, and null for an unknown id. The
// post functions need it as proof of which source is posting.
XQ_DATAMUX_EXPORT void* GetDataInput(void* registry, std::uint32_t sourceId)
{
    Hub* hub = HubOf(registry);
    if (!hub)
        return nullptr;
    std::lock_guard guard(hub->state);
    const Source* source = FindSource(*hub, sourceId);
    return source ? source->input.get() : nullptr;
}

XQ_DATAMUX_EXPORT PropertyEntry* GetProperties(void* registry, std::uint32_t sourceId, AllocateFunction allocate,
                                               std::uint32_t* count)
{
    if (count)
        *count = 0;
    Hub* hub = HubOf(registry);
    if (!hub || !allocate || !count)
        return nullptr;
    std::lock_guard guard(hub->state);
    const auto source = hub->sources.find(sourceId);
    // An unknown source is treated like one without properties: the caller gets an array with a
    // count of 0, not null.
    const std::size_t n = source == hub->sources.end() ? 0 : source->second.properties.size();
    auto* entries = static_cast<PropertyEntry*>(allocate(std::max<std::size_t>(1, n) * sizeof(PropertyEntry)));
    if (!entries)
        return nullptr;
    std::uint32_t i = 0;
    // With n at 0 the iterator may be end(), so it must not be followed.
    if (n)
        for (const auto& [key, value] : source->second.properties) {
            // Key and value are separate allocations beside the array itself. If one fails, its
            // pointer is null but the entry is still counted.
            entries[i].key = CopyText(key, allocate);
            entries[i].value = CopyText(value, allocate);
            ++i;
        }
    *count = i;
    return entries;
}

XQ_DATAMUX_EXPORT void SetProperty(void* registry, std::uint32_t sourceId, const char* key, const char* value)
{
    Hub* hub = HubOf(registry);
    if (!hub)
        return;
    std::lock_guard guard(hub->state);
    // Replaces an earlier value of the same key, and null texts are stored as empty ones. An
    // unknown source is ignored, and sinks are not told of the change.
    if (Source* source = FindSource(*hub, sourceId))
        source->properties[key ? key : ""] = value ? value : "";
}

XQ_DATAMUX_EXPORT double GetSamplingRate(void* registry, std::uint32_t sourceId)
{
    Hub* hub = HubOf(registry);
    if (!hub)
        return 0.0;
    std::lock_guard guard(hub->state);
    const Source* source = FindSource(*hub, sourceId);
    // An unknown source gives 0.0, the same result as an unknown registry.
    return source ? source->samplingRate : 0.0;
}

XQ_DATAMUX_EXPORT int GetChannelCount(void* registry, std::uint32_t sourceId)
{
    Hub* hub = HubOf(registry);
    if (!hub)
        return 0;
    std::lock_guard guard(hub->state);
    const Source* source = FindSource(*hub, sourceId);
    return source ? static_cast<int>(source->channelCount) : 0;
}

XQ_DATAMUX_EXPORT int RegisterSource(void* registry, std::uint32_t* sourceId, std::uint32_t channelCount,
                                     float samplingRate)
{
    Hub* hub = HubOf(registry);
    if (!hub || !sourceId)
        return 0;
    std::uint32_t id = 0;
    {
        std::lock_guard guard(hub->state);
        // Id, settings and input handle are filled in under one lock, so other threads see either
        // no source or a complete one.
        id = hub->nextSourceId++;
        Source& source = hub->sources[id];
        source.channelCount = channelCount;
        source.samplingRate = samplingRate;
        source.input = std::make_unique<std::uint32_t>(id);
    }
    *sourceId = id;
    // Called after the state lock is released, because NotifySinks takes it again and it isn't
    // recursive. The caller's id is already written, so a callback may look up the new source at
    // once.
    NotifySinks(*hub, id, 0);
    return 1;
}

XQ_DATAMUX_EXPORT void UnregisterSource(void* registry, std::uint32_t sourceId)
{
    Hub* hub = HubOf(registry);
    if (!hub)
        return;
    {
        // Waits for deliveries under way on other threads, then removes the source together with
        // its subscriptions. An unknown id returns here without a notice.
        std::lock_guard delivery(hub->delivery);
        std::lock_guard guard(hub->state);
        if (!hub->sources.erase(sourceId))
            return;
        std::erase_if(hub->subscriptions, [&](const Subscription& s) { return s.sourceId == sourceId; });
    }
    // Sinks hear of it once the source is gone, so a callback that lists the sources no longer
    // finds it.
    NotifySinks(*hub, sourceId, 1);
}

XQ_DATAMUX_EXPORT int RegisterSink(void* registry, SinkEventCallback callback, void* user, std::uint32_t* sinkId)
{
    Hub* hub = HubOf(registry);
    if (!hub || !sinkId)
        return 0;
    // Nothing is removed, so the delivery lock isn't needed. Sources that already exist are not
    // announced to the new sink; GetSources lists them.
    std::lock_guard guard(hub->state);
    const std::uint32_t id = hub->nextSinkId++;
    hub->sinks[id] = Sink{callback, user};
    *sinkId = id;
    return 1;
}

XQ_DATAMUX_EXPORT void UnregisterSink(void* registry, std::uint32_t sinkId)
{
    Hub* hub = HubOf(registry);
    if (!hub)
        return;
    // Once this lock is held, no other thread is delivering from an older copy. The sink's
    // subscriptions go with it, so later posts don't reach its callbacks.
    std::lock_guard delivery(hub->delivery);
    std::lock_guard guard(hub->state);
    hub->sinks.erase(sinkId);
    std::erase_if(hub->subscriptions, [&](const Subscription& s) { return s.sinkId == sinkId; });
}

XQ_DATAMUX_EXPORT int Subscribe(void* registry, std::uint32_t sourceId, std::uint32_t sinkId, AudioCallback audio,
                                SubscriptionEventCallback event, MessageCallback message, void* user)
{
    Hub* hub = HubOf(registry);
    if (!hub)
        return 0;
    std::lock_guard guard(hub->state);
    // Both ends must be registered first; an unknown one gives 0, as does a pair that is already
    // subscribed.
    if (!hub->sources.count(sourceId) || !hub->sinks.count(sinkId))
        return 0;
    for (const Subscription& s : hub->subscriptions)
        if (s.sourceId == sourceId && s.sinkId == sinkId)
            return 0;
    hub->subscriptions.push_back(Subscription{sourceId, sinkId, audio, event, message, user});
    hub->subscriptionLog.emplace_back(sourceId, sinkId);
    return 1;
}

XQ_DATAMUX_EXPORT int Unsubscribe(void* registry, std::uint32_t sourceId, std::uint32_t sinkId)
{
    Hub* hub = HubOf(registry);
    if (!hub)
        return 0;
    std::lock_guard delivery(hub->delivery);
    std::lock_guard guard(hub->state);
    // Subscribe refuses duplicates, so at most one entry goes, and 0 tells the caller that there
    // was none.
    const std::size_t removed = std::erase_if(
        hub->subscriptions, [&](const Subscription& s) { return s.sourceId == sourceId && s.sinkId == sinkId; });
    return removed ? 1 : 0;
}

XQ_DATAMUX_EXPORT void PostAudioData(void* registry, void* input, std::uint32_t sourceId, const void* data,
                                     std::uint32_t flag, std::uint32_t channelCount, std::uint32_t frameCount,
                                     std::uint64_t value)
{
    // The data pointer is passed on without copying and the callbacks run before this returns, so
    // the caller may reuse the buffer afterwards. Any non-zero flag arrives as 1.
    Deliver(registry, input, sourceId, [&](const Subscription& s) {
        if (s.audio)
            s.audio(sourceId, data, flag != 0 ? 1 : 0, channelCount, frameCount, value, s.user);
    });
}

XQ_DATAMUX_EXPORT void PostMessageData(void* registry, void* input, std::uint32_t sourceId, const char* name,
                                       const ByteRange* payload)
{
    // Stands in for a null payload, so callbacks always get a range to look at. It lives on this
    // stack frame, so they must not keep the pointer.
    const ByteRange empty{nullptr, 0};
    Deliver(registry, input, sourceId, [&](const Subscription& s) {
        if (s.message)
            s.message(sourceId, name ? name : "", payload ? payload : &empty, s.user);
    });
}

XQ_DATAMUX_EXPORT void PostSettle(void* registry, void* input, std::uint32_t sourceId, std::uint32_t value)
{
    // The value reaches the event callback as a signed integer, under the same handle check as the
    // other posts.
    Deliver(registry, input, sourceId, [&](const Subscription& s) {
        if (s.event)
            s.event(sourceId, static_cast<int>(value), s.user);
    });
}

XQ_DATAMUX_EXPORT std::uint32_t XqDataMuxListSubscriptions(void* registry, std::uint32_t* pairs,
                                                           std::uint32_t capacity)
{
    Hub* hub = HubOf(registry);
    if (!hub)
        return 0;
    std::lock_guard guard(hub->state);
    const auto total = static_cast<std::uint32_t>(hub->subscriptionLog.size());
    // Entry i fills places 2i and 2i + 1, so pairs needs room for twice the capacity. With 5
    // entries logged and a capacity of 2, four numbers are written and 5 is returned; a null array
    // just asks for the total.
    for (std::uint32_t i = 0; pairs && i < total && i < capacity; ++i) {
        pairs[2 * i] = hub->subscriptionLog[i].first;
        pairs[2 * i + 1] = hub->subscriptionLog[i].second;
    }
    return total;
}
