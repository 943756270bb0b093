#pragma once

#include "PluginCore/Context/MessageClient_SharedDataMux.h"
#include "XqBase/Util/Uuid.h"

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The rkvc.* messages between instances: the names, one msgpack map per payload record with its
// keys in wire order, the decoders, and the rules that address a request to one publisher and
// match an answer to its request. Peers are outside input: a payload is unpacked within its own
// length, and a record whose identity field is not exactly 16 bytes does not decode.
// Encoding and decoding use local buffers only; any thread.
namespace RemoteKVC {

namespace MessageName {
inline constexpr const char* kRequestUUIDs = "rkvc.request_uuids";
inline constexpr const char* kUUID = "rkvc.uuid";
inline constexpr const char* kHello = "rkvc.hello";
inline constexpr const char* kGoodbye = "rkvc.goodbye";
inline constexpr const char* kUUIDChanged = "rkvc.uuid_changed";
inline constexpr const char* kSubscribe = "rkvc.subscribe";
inline constexpr const char* kSubscribeResult = "rkvc.subscribe_result";
inline constexpr const char* kUnsubscribe = "rkvc.unsubscribe";
inline constexpr const char* kGet = "rkvc.get";
inline constexpr const char* kGot = "rkvc.got";
inline constexpr const char* kSet = "rkvc.set";
inline constexpr const char* kSetResult = "rkvc.set_result";
inline constexpr const char* kEvent = "rkvc.event";
} // namespace MessageName

using Bytes = std::vector<char>;

// Each record lists its fields in wire order through Visit(record, field), field(key, member).
struct UUIDMsg {
    Util::Uuid uuid{};
    template <class R, class F> static void Visit(R& r, F&& f) { f("uuid", r.uuid); }
};

struct UUIDChangedMsg {
    Util::Uuid oldUUID{};
    Util::Uuid newUUID{};
    template <class R, class F> static void Visit(R& r, F&& f)
    {
        f("oldUUID", r.oldUUID);
        f("newUUID", r.newUUID);
    }
};

// The three requests that name a value: subscribe, unsubscribe and get.
struct PathRequest {
    Util::Uuid publisherUUID{};
    std::string kvcPath;
    std::string type;
    template <class R, class F> static void Visit(R& r, F&& f)
    {
        f("publisherUUID", r.publisherUUID);
        f("kvcPath", r.kvcPath);
        f("type", r.type);
    }
};
struct SubscribeMsg : PathRequest {};
struct UnsubscribeMsg : PathRequest {};
struct GetValueMsg : PathRequest {};

struct SetValueMsg {
    Util::Uuid publisherUUID{};
    std::string kvcPath;
    Bytes value;
    std::string type;
    template <class R, class F> static void Visit(R& r, F&& f)
    {
        f("publisherUUID", r.publisherUUID);
        f("kvcPath", r.kvcPath);
        f("value", r.value);
        f("type", r.type);
    }
};

struct SubscribeResultMsg {
    Util::Uuid publisherUUID{};
    std::uint32_t subscriberID = 0;
    std::string kvcPath;
    bool success = false;
    Bytes subscriptionMetaData;
    template <class R, class F> static void Visit(R& r, F&& f)
    {
        f("publisherUUID", r.publisherUUID);
        f("subscriberID", r.subscriberID);
        f("kvcPath", r.kvcPath);
        f("success", r.success);
        f("subscriptionMetaData", r.subscriptionMetaData);
    }
};

struct GotValueMsg {
    Util::Uuid publisherUUID{};
    std::uint32_t subscriberID = 0;
    std::string kvcPath;
    bool success = false;
    Bytes value;
    template <class R, class F> static void Visit(R& r, F&& f)
    {
        f("publisherUUID", r.publisherUUID);
        f("subscriberID", r.subscriberID);
        f("kvcPath", r.kvcPath);
        f("success", r.success);
        f("value", r.value);
    }
};

// "kvcPath" comes before "subscriberID" here, unlike the other two answers.
struct SetValueResultMsg {
    Util::Uuid publisherUUID{};
    std::string kvcPath;
    std::uint32_t subscriberID = 0;
    bool success = false;
    template <class R, class F> static void Visit(R& r, F&& f)
    {
        f("publisherUUID", r.publisherUUID);
        f("kvcPath", r.kvcPath);
        f("subscriberID", r.subscriberID);
        f("success", r.success);
    }
};

struct EventMsg {
    Util::Uuid publisherUUID{};
    std::string kvcPath;
    Bytes eventData;
    template <class R, class F> static void Visit(R& r, F&& f)
    {
        f("publisherUUID", r.publisherUUID);
        f("kvcPath", r.kvcPath);
        f("eventData", r.eventData);
    }
};

// One msgpack map with the record's keys in wire order: identities and byte fields as bin, texts
// as str, "subscriberID" in its smallest unsigned form, "success" as true or false. Throws
// msgpack::container_size_overflow for a field of 2^32 bytes or more.
template <class R> Bytes EncodeMsg(const R& record);

// The record, or nothing when the payload is not one: not a map, a key that is not a str, a field
// of another type (identities and bytes: str or bin; texts: str or bin; "subscriberID": an integer
// in [0, 2^32); "success": a boolean), or an identity that is missing or not exactly 16 bytes. The
// first of repeated keys counts; other keys and bytes after the map are ignored. Never throws.
template <class R> std::optional<R> DecodeMsg(std::span<const std::uint8_t> payload);

// Encodes and sends; the transport's result (false when nothing could be sent).
template <class R> bool SendMsg(IPC::MessageClientInterface& client, const char* name, const R& record)
{
    const Bytes bytes = EncodeMsg(record);
    return client.SendMessage(name, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Answer matching of the requester: an answer counts only for the request it repeats. A subscribe
// result must also name the requester and report success; a read result must report success; a
// write result counts either way, its "success" being the write's result.
bool MatchesRequest(const SubscribeResultMsg& answer, const Util::Uuid& publisher, std::string_view kvcPath,
                    std::uint32_t ownClientId);
bool MatchesRequest(const GotValueMsg& answer, const Util::Uuid& publisher, std::string_view kvcPath);
bool MatchesRequest(const SetValueResultMsg& answer, const Util::Uuid& publisher, std::string_view kvcPath);

// Asks every publisher reachable through the client for its identity ("rkvc.request_uuids") and
// collects the "rkvc.uuid" answers delivered while the request is sent. Empty when nobody answers
// or the client already has a handler for "rkvc.uuid"; answers that do not decode are skipped.
// Thread: the client's delivering thread (answers arrive nested inside the send).
std::set<Util::Uuid> GetConnectedPublisherUUIDs(IPC::MessageClientInterface& client);

} // namespace RemoteKVC
