#include "messaging/RemoteValueMessages.h"

#include "XqBase/Util/MsgpackRecord.h"
#include "controller/DestructorObserver.h"

#include <cstring>
#include <type_traits>

namespace RemoteKVC {

namespace {

namespace Msgpack = Util::Msgpack;

template <class T> void WriteField(Msgpack::Writer& w, const T& member)
{
    if constexpr (std::is_same_v<T, Util::Uuid>) {
        w.Bin(member.data, member.size());
    } else if constexpr (std::is_same_v<T, Bytes>) {
        w.Bin(member.data(), member.size());
    } else if constexpr (std::is_same_v<T, std::string>) {
        w.Text(member);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        w.Unsigned(member);
    } else {
        static_assert(std::is_same_v<T, bool>);
        w.Bool(member);
    }
}

template <class T> void ReadField(const msgpack::object& o, T& member)
{
    if constexpr (std::is_same_v<T, Util::Uuid>) {
        const std::string_view bytes = Msgpack::ReadText(o);
        if (bytes.size() != member.size())
            throw msgpack::type_error();
        std::memcpy(member.data, bytes.data(), bytes.size());
    } else if constexpr (std::is_same_v<T, Bytes>) {
        const std::string_view bytes = Msgpack::ReadText(o);
        member.assign(bytes.begin(), bytes.end());
    } else if constexpr (std::is_same_v<T, std::string>) {
        member = std::string(Msgpack::ReadText(o));
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        member = Msgpack::ReadInteger<std::uint32_t>(o);
    } else {
        static_assert(std::is_same_v<T, bool>);
        member = Msgpack::ReadBool(o);
    }
}

} // namespace

template <class R> Bytes EncodeMsg(const R& record)
{
    Bytes out;
    Msgpack::Writer w(out);
    std::size_t count = 0;
    R::Visit(record, [&count](const char*, const auto&) { ++count; });
    w.MapHeader(count);
    R::Visit(record, [&w](const char* key, const auto& member) {
        w.Key(key);
        WriteField(w, member);
    });
    w.Finish();
    return out;
}

template <class R> std::optional<R> DecodeMsg(std::span<const std::uint8_t> payload)
{
    return Msgpack::Decode<R>(
        std::span(reinterpret_cast<const char*>(payload.data()), payload.size()),
        [](const msgpack::object& o, R& record) {
            Msgpack::KeyIndex index(o);
            R::Visit(record, [&index](const char* key, auto& member) {
                if (const msgpack::object* value = index.Find(key)) {
                    ReadField(*value, member);
                } else if constexpr (std::is_same_v<std::decay_t<decltype(member)>, Util::Uuid>) {
                    // No identity is no publisher: the message is dropped rather than given one.
                    throw msgpack::type_error();
                }
            });
        });
}

#define XQ_REMOTEKVC_RECORD(R)                                                                               \
    template Bytes EncodeMsg<R>(const R&);                                                                   \
    template std::optional<R> DecodeMsg<R>(std::span<const std::uint8_t>);
XQ_REMOTEKVC_RECORD(UUIDMsg)
XQ_REMOTEKVC_RECORD(UUIDChangedMsg)
XQ_REMOTEKVC_RECORD(SubscribeMsg)
XQ_REMOTEKVC_RECORD(UnsubscribeMsg)
XQ_REMOTEKVC_RECORD(GetValueMsg)
XQ_REMOTEKVC_RECORD(SetValueMsg)
XQ_REMOTEKVC_RECORD(SubscribeResultMsg)
XQ_REMOTEKVC_RECORD(GotValueMsg)
XQ_REMOTEKVC_RECORD(SetValueResultMsg)
XQ_REMOTEKVC_RECORD(EventMsg)
#undef XQ_REMOTEKVC_RECORD

bool MatchesRequest(const SubscribeResultMsg& answer, const Util::Uuid& publisher, std::string_view kvcPath,
                    std::uint32_t ownClientId)
{
    return answer.publisherUUID == publisher && answer.kvcPath == kvcPath &&
           answer.subscriberID == ownClientId && answer.success;
}

bool MatchesRequest(const GotValueMsg& answer, const Util::Uuid& publisher, std::string_view kvcPath)
{
    return answer.publisherUUID == publisher && answer.kvcPath == kvcPath && answer.success;
}

bool MatchesRequest(const SetValueResultMsg& answer, const Util::Uuid& publisher, std::string_view kvcPath)
{
    return answer.publisherUUID == publisher && answer.kvcPath == kvcPath;
}

std::set<Util::Uuid> GetConnectedPublisherUUIDs(IPC::MessageClientInterface& client)
{
    std::set<Util::Uuid> present;
    {
        DestructorObserver listening;
        const bool registered = client.RegisterMessageHandler(
            MessageName::kUUID, &listening, [&present](std::span<const std::uint8_t> payload, std::uint32_t) {
                if (const std::optional<UUIDMsg> answer = DecodeMsg<UUIDMsg>(payload))
                    present.insert(answer->uuid);
            });
        if (!registered)
            return {};
        client.SendMessage(MessageName::kRequestUUIDs, std::span<const std::uint8_t>());
    }
    return present;
}

} // namespace RemoteKVC
