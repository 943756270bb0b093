// A multiplexer library with fixed answers, for checking the client's conversions and neutral
// results. Built in variants: XQ_SCRIPTED_NULL_REGISTRY (CreateRegistry gives no registry) and
// XQ_SCRIPTED_ZERO_IDS (registering a source or a sink fails, though an identifier is written).
// Every call may come from any thread.
#include "platform/datamux/DataMuxApi.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace XqDataMux;

constexpr std::uint32_t kFirstSourceId = 11;
constexpr std::uint32_t kSinkId = 12;

[[maybe_unused]] int gRegistry;
int gInput;
std::atomic<std::uint32_t> gNextSourceId{kFirstSourceId};
std::atomic<std::uint32_t> gChannelCount{0};
std::atomic<float> gSamplingRate{0.0f};
// Calls of every entry point but CreateRegistry.
std::atomic<int> gCalls{0};

std::atomic<SinkEventCallback> gSinkCallback{nullptr};
std::atomic<void*> gSinkUser{nullptr};
std::atomic<AudioCallback> gAudio{nullptr};
std::atomic<SubscriptionEventCallback> gEvent{nullptr};
std::atomic<MessageCallback> gMessage{nullptr};
std::atomic<void*> gSubscriber{nullptr};

char* Copy(const char* text, AllocateFunction allocate)
{
    char* copy = static_cast<char*>(allocate(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
}

// Each load of the library counts once in the process's environment, which outlives an unload.
__attribute__((constructor)) void CountLoad()
{
    const char* loads = std::getenv("XQ_SCRIPTED_LOADS");
    const int count = loads ? std::atoi(loads) : 0;
    ::setenv("XQ_SCRIPTED_LOADS", std::to_string(count + 1).c_str(), 1);
}

} // namespace

#define XQ_SCRIPTED_EXPORT extern "C" __attribute__((visibility("default")))

XQ_SCRIPTED_EXPORT void* CreateRegistry(const char* name, std::uint32_t kind)
{
#ifdef XQ_SCRIPTED_NULL_REGISTRY
    (void)name;
    (void)kind;
    return nullptr;
#else
    return name && std::strcmp(name, "KorvaneDataMux") == 0 && kind == 1 ? &gRegistry : nullptr;
#endif
}

// An empty list in a block of its own, which the caller must still free.
XQ_SCRIPTED_EXPORT std::uint32_t* GetSources(void*, AllocateFunction allocate, std::uint32_t* count)
{
    ++gCalls;
    *count = 0;
    return static_cast<std::uint32_t*>(allocate(16));
}

// (a, 1), (b, 2), (a, 3) and a null key with the value "n".
XQ_SCRIPTED_EXPORT PropertyEntry* GetProperties(void*, std::uint32_t, AllocateFunction allocate, std::uint32_t* count)
{
    ++gCalls;
    auto* entries = static_cast<PropertyEntry*>(allocate(4 * sizeof(PropertyEntry)));
    entries[0] = {Copy("a", allocate), Copy("1", allocate)};
    entries[1] = {Copy("b", allocate), Copy("2", allocate)};
    entries[2] = {Copy("a", allocate), Copy("3", allocate)};
    entries[3] = {nullptr, Copy("n", allocate)};
    *count = 4;
    return entries;
}

XQ_SCRIPTED_EXPORT void SetProperty(void*, std::uint32_t, const char*, const char*)
{
    ++gCalls;
}

XQ_SCRIPTED_EXPORT double GetSamplingRate(void*, std::uint32_t)
{
    ++gCalls;
    return gSamplingRate.load();
}

XQ_SCRIPTED_EXPORT int GetChannelCount(void*, std::uint32_t)
{
    ++gCalls;
    return static_cast<int>(gChannelCount.load());
}

XQ_SCRIPTED_EXPORT int RegisterSource(void*, std::uint32_t* sourceId, std::uint32_t channelCount, float samplingRate)
{
    ++gCalls;
    gChannelCount = channelCount;
    gSamplingRate = samplingRate;
    *sourceId = gNextSourceId++;
#ifdef XQ_SCRIPTED_ZERO_IDS
    return 0;
#else
    return 1;
#endif
}

XQ_SCRIPTED_EXPORT void UnregisterSource(void*, std::uint32_t)
{
    ++gCalls;
}

XQ_SCRIPTED_EXPORT void* GetDataInput(void*, std::uint32_t)
{
    ++gCalls;
    return &gInput;
}

XQ_SCRIPTED_EXPORT int RegisterSink(void*, SinkEventCallback callback, void* user, std::uint32_t* sinkId)
{
    ++gCalls;
    gSinkCallback = callback;
    gSinkUser = user;
    *sinkId = kSinkId;
#ifdef XQ_SCRIPTED_ZERO_IDS
    return 0;
#else
    return 1;
#endif
}

XQ_SCRIPTED_EXPORT void UnregisterSink(void*, std::uint32_t)
{
    ++gCalls;
}

XQ_SCRIPTED_EXPORT int Subscribe(void*, std::uint32_t, std::uint32_t, AudioCallback audio,
                                 SubscriptionEventCallback event, MessageCallback message, void* user)
{
    ++gCalls;
    gAudio = audio;
    gEvent = event;
    gMessage = message;
    gSubscriber = user;
    return 1;
}

XQ_SCRIPTED_EXPORT int Unsubscribe(void*, std::uint32_t, std::uint32_t)
{
    ++gCalls;
    return 1;
}

XQ_SCRIPTED_EXPORT void PostAudioData(void*, void*, std::uint32_t sourceId, const void* data, std::uint32_t flag,
                                      std::uint32_t channelCount, std::uint32_t frameCount, std::uint64_t value)
{
    ++gCalls;
    if (AudioCallback audio = gAudio)
        audio(sourceId, data, static_cast<int>(flag), channelCount, frameCount, value, gSubscriber);
}

XQ_SCRIPTED_EXPORT void PostMessageData(void*, void*, std::uint32_t sourceId, const char* name,
                                        const ByteRange* payload)
{
    ++gCalls;
    if (MessageCallback message = gMessage)
        message(sourceId, name, payload, gSubscriber);
}

XQ_SCRIPTED_EXPORT void PostSettle(void*, void*, std::uint32_t sourceId, std::uint32_t value)
{
    ++gCalls;
    if (SubscriptionEventCallback event = gEvent)
        event(sourceId, static_cast<int>(value), gSubscriber);
}

// Test hooks: every sink event code 0 to 3 and every subscription event code 0 to 3 for `sourceId`,
// then a message with a null name; and the number of calls the library has had.
XQ_SCRIPTED_EXPORT void ScriptedRaise(std::uint32_t sourceId)
{
    for (int code = 0; code < 4; ++code)
        if (SinkEventCallback sink = gSinkCallback)
            sink(sourceId, code, gSinkUser);
    for (int code = 0; code < 4; ++code)
        if (SubscriptionEventCallback event = gEvent)
            event(sourceId, code, gSubscriber);
    const ByteRange empty{nullptr, 0};
    if (MessageCallback message = gMessage)
        message(sourceId, nullptr, &empty, gSubscriber);
}

XQ_SCRIPTED_EXPORT int ScriptedCalls()
{
    return gCalls.load();
}
