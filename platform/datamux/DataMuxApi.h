#pragma once

#include <cstddef>
#include <cstdint>

// The call shapes of the shared data-multiplexer library's sixteen entry points, bound by name at
// run time. "registry" is the handle CreateRegistry returns, "input" the one GetDataInput returns.
// The library calls the callbacks on the posting thread, outside its own locks; a callback may call
// the library again. Every entry point is safe to call from any thread.
namespace XqDataMux {

// A message payload: `size` bytes at `data`.
struct ByteRange {
    const std::uint8_t* data;
    std::uint64_t size;
};

// One entry of GetProperties; both texts allocated with the caller's allocation function.
struct PropertyEntry {
    char* key;
    char* value;
};

using AllocateFunction = void* (*)(std::size_t);

// Sink events: 0 source added, 1 source removed, 2 other.
using SinkEventCallback = void (*)(std::uint32_t sourceId, int code, void* user);
using AudioCallback = void (*)(std::uint32_t sourceId, const void* data, int flag, std::uint32_t channelCount,
                               std::uint32_t frameCount, std::uint64_t value, void* user);
using SubscriptionEventCallback = void (*)(std::uint32_t sourceId, int code, void* user);
using MessageCallback = void (*)(std::uint32_t sourceId, const char* name, const ByteRange* payload, void* user);

using CreateRegistryFn = void* (*)(const char* name, std::uint32_t kind);
using GetSourcesFn = std::uint32_t* (*)(void* registry, AllocateFunction allocate, std::uint32_t* count);
using GetDataInputFn = void* (*)(void* registry, std::uint32_t sourceId);
using GetPropertiesFn = PropertyEntry* (*)(void* registry, std::uint32_t sourceId, AllocateFunction allocate,
                                           std::uint32_t* count);
using SetPropertyFn = void (*)(void* registry, std::uint32_t sourceId, const char* key, const char* value);
using GetSamplingRateFn = double (*)(void* registry, std::uint32_t sourceId);
using GetChannelCountFn = int (*)(void* registry, std::uint32_t sourceId);
using PostAudioDataFn = void (*)(void* registry, void* input, std::uint32_t sourceId, const void* data,
                                 std::uint32_t flag, std::uint32_t channelCount, std::uint32_t frameCount,
                                 std::uint64_t value);
using PostSettleFn = void (*)(void* registry, void* input, std::uint32_t sourceId, std::uint32_t value);
using PostMessageDataFn = void (*)(void* registry, void* input, std::uint32_t sourceId, const char* name,
                                   const ByteRange* payload);
using RegisterSourceFn = int (*)(void* registry, std::uint32_t* sourceId, std::uint32_t channelCount,
                                 float samplingRate);
using UnregisterSourceFn = void (*)(void* registry, std::uint32_t sourceId);
using RegisterSinkFn = int (*)(void* registry, SinkEventCallback callback, void* user, std::uint32_t* sinkId);
using UnregisterSinkFn = void (*)(void* registry, std::uint32_t sinkId);
using SubscribeFn = int (*)(void* registry, std::uint32_t sourceId, std::uint32_t sinkId, AudioCallback audio,
                            SubscriptionEventCallback event, MessageCallback message, void* user);
using UnsubscribeFn = int (*)(void* registry, std::uint32_t sourceId, std::uint32_t sinkId);

// The library's file name, found beside the core or through the loader's search order.
inline constexpr const char* kLibraryFileName = "libXqDataMux.so";

// Diagnostics of the stand-in: the subscriptions made so far in this registry name's hub, in order,
// as (source, sink) pairs written into `pairs` (2 x capacity values); returns the total count.
using ListSubscriptionsFn = std::uint32_t (*)(void* registry, std::uint32_t* pairs, std::uint32_t capacity);
inline constexpr const char* kListSubscriptionsName = "XqDataMuxListSubscriptions";

} // namespace XqDataMux
