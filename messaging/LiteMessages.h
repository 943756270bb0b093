#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// The lite remote protocol between one value-tree publisher and one subscriber (the embedded web
// page, a developer tool on the debug transport). Every packet holds one message, in both
// directions a msgpack array [alternative index, record map]; the record's fields are written in
// declaration order and read back by key. Encoding and decoding keep no state; any thread.
namespace RKVCLite {

using LiteBytes = std::vector<char>;

// Each record lists its fields in wire order through Visit(record, field), field(key, member).
namespace SubscriberToPublisherMessages {

struct Subscribe {
    std::string kvcPath;
    std::string type;
    template <class R, class F> static void Visit(R& r, F&& f)
    {
        f("kvcPath", r.kvcPath);
        f("type", r.type);
    }
};

struct Unsubscribe {
    std::string kvcPath;
    template <class R, class F> static void Visit(R& r, F&& f) { f("kvcPath", r.kvcPath); }
};

struct Get {
    std::string kvcPath;
    std::string type;
    template <class R, class F> static void Visit(R& r, F&& f)
    {
        f("kvcPath", r.kvcPath);
        f("type", r.type);
    }
};

struct Set {
    std::string kvcPath;
    std::string type;
    LiteBytes value;
    template <class R, class F> static void Visit(R& r, F&& f)
    {
        f("kvcPath", r.kvcPath);
        f("type", r.type);
        f("value", r.value);
    }
};

struct RunMutation {
    std::string kvcPath;
    std::int64_t runMutationKey = 0;
    LiteBytes arg;
    template <class R, class F> static void Visit(R& r, F&& f)
    {
        f("kvcPath", r.kvcPath);
        f("runMutationKey", r.runMutationKey);
        f("arg", r.arg);
    }
};

struct GetPaths {
    std::string rootKVCPath;
    template <class R, class F> static void Visit(R& r, F&& f) { f("rootKVCPath", r.rootKVCPath); }
};

// The alternative's position is its index on the wire.
using Message = std::variant<Subscribe, Unsubscribe, Get, Set, RunMutation, GetPaths>;

} // namespace SubscriberToPublisherMessages

namespace PublisherToSubscriberMessages {

struct SubscribeResult {
    std::string kvcPath;
    // Nil when no subscription was made; present and possibly empty otherwise.
    std::optional<LiteBytes> subscriptionMetaData;
    template <class R, class F> static void Visit(R& r, F&& f)
    {
        f("kvcPath", r.kvcPath);
        f("subscriptionMetaData", r.subscriptionMetaData);
    }
};

struct Event {
    std::string kvcPath;
    LiteBytes eventData;
    template <class R, class F> static void Visit(R& r, F&& f)
    {
        f("kvcPath", r.kvcPath);
        f("eventData", r.eventData);
    }
};

struct GetResult {
    std::string kvcPath;
    std::optional<LiteBytes> value;
    template <class R, class F> static void Visit(R& r, F&& f)
    {
        f("kvcPath", r.kvcPath);
        f("value", r.value);
    }
};

struct SetResult {
    std::string kvcPath;
    bool success = false;
    template <class R, class F> static void Visit(R& r, F&& f)
    {
        f("kvcPath", r.kvcPath);
        f("success", r.success);
    }
};

struct RunMutationResult {
    std::int64_t runMutationKey = 0;
    std::optional<LiteBytes> ret;
    template <class R, class F> static void Visit(R& r, F&& f)
    {
        f("runMutationKey", r.runMutationKey);
        f("ret", r.ret);
    }
};

// (path relative to the root, type name) for every value below the root, depth first.
using PathList = std::vector<std::pair<std::string, std::string>>;

struct GetPathsResult {
    std::string rootKVCPath;
    PathList paths;
    template <class R, class F> static void Visit(R& r, F&& f)
    {
        f("rootKVCPath", r.rootKVCPath);
        f("paths", r.paths);
    }
};

using Message = std::variant<SubscribeResult, Event, GetResult, SetResult, RunMutationResult, GetPathsResult>;

} // namespace PublisherToSubscriberMessages

// One message as bytes: texts as str, byte fields as bin, absent optional bytes as nil, integers
// in their smallest form. Throws msgpack::container_size_overflow for a text, byte field or path
// list of 2^32 or more, std::bad_alloc.
LiteBytes EncodeMessage(const PublisherToSubscriberMessages::Message& message);
// The subscriber's side of the same rules.
LiteBytes EncodeMessage(const SubscriberToPublisherMessages::Message& message);

// The request the packet holds, or nothing when it holds none: not one complete msgpack value, not
// an array of exactly two, an index that is not an integer in 0..5, a record that is not a map with
// str keys, or a field of another type (texts and bytes take str or bin, integers any integer form
// within 64 bits signed). The first of repeated keys counts; unknown keys and bytes after the value
// are ignored; missing fields keep their defaults. Outside input: unpacked within its own length.
// Never throws.
std::optional<SubscriberToPublisherMessages::Message> DecodeMessage(std::span<const char> packet) noexcept;
// The subscriber's side: a response under the same rules (optional bytes also take nil).
std::optional<PublisherToSubscriberMessages::Message> DecodeResponse(std::span<const char> packet) noexcept;

} // namespace RKVCLite
