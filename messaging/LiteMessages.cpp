#include "messaging/LiteMessages.h"

#include "XqBase/Util/MsgpackRecord.h"

#include <type_traits>

namespace RKVCLite {

namespace {

namespace Msgpack = Util::Msgpack;
using PathList = PublisherToSubscriberMessages::PathList;

template <class T> void WriteField(Msgpack::Writer& w, const T& member)
{
    if constexpr (std::is_same_v<T, std::string>) {
        w.Text(member);
    } else if constexpr (std::is_same_v<T, LiteBytes>) {
        w.Bin(member.data(), member.size());
    } else if constexpr (std::is_same_v<T, std::optional<LiteBytes>>) {
        if (member)
            w.Bin(member->data(), member->size());
        else
            w.Nil();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        w.Signed(member);
    } else if constexpr (std::is_same_v<T, bool>) {
        w.Bool(member);
    } else {
        static_assert(std::is_same_v<T, PathList>);
        w.ArrayHeader(member.size());
        for (const auto& [path, type] : member) {
            w.ArrayHeader(2);
            w.Text(path);
            w.Text(type);
        }
    }
}

template <class T> void ReadField(const msgpack::object& o, T& member)
{
    if constexpr (std::is_same_v<T, std::string>) {
        member = std::string(Msgpack::ReadText(o));
    } else if constexpr (std::is_same_v<T, LiteBytes>) {
        const std::string_view bytes = Msgpack::ReadText(o);
        member.assign(bytes.begin(), bytes.end());
    } else if constexpr (std::is_same_v<T, std::optional<LiteBytes>>) {
        if (o.type == msgpack::type::NIL) {
            member.reset();
        } else {
            const std::string_view bytes = Msgpack::ReadText(o);
            member.emplace(bytes.begin(), bytes.end());
        }
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        member = Msgpack::ReadInteger<std::int64_t>(o);
    } else if constexpr (std::is_same_v<T, bool>) {
        member = Msgpack::ReadBool(o);
    } else {
        static_assert(std::is_same_v<T, PathList>);
        const std::span<const msgpack::object> pairs = Msgpack::ReadArray(o);
        member.clear();
        member.reserve(pairs.size());
        for (const msgpack::object& pair : pairs) {
            const std::span<const msgpack::object> e = Msgpack::ReadArray(pair);
            if (e.size() != 2)
                throw msgpack::type_error();
            member.emplace_back(std::string(Msgpack::ReadText(e[0])), std::string(Msgpack::ReadText(e[1])));
        }
    }
}

template <class Variant> LiteBytes Encode(const Variant& message)
{
    LiteBytes out;
    Msgpack::Writer w(out);
    w.ArrayHeader(2);
    w.Unsigned(message.index());
    std::visit(
        [&w](const auto& record) {
            using R = std::decay_t<decltype(record)>;
            std::size_t count = 0;
            R::Visit(record, [&count](const char*, const auto&) { ++count; });
            w.MapHeader(count);
            R::Visit(record, [&w](const char* key, const auto& member) {
                w.Key(key);
                WriteField(w, member);
            });
        },
        message);
    w.Finish();
    return out;
}

template <class R> R ReadRecord(const msgpack::object& o)
{
    R record{};
    Msgpack::KeyIndex index(o);
    R::Visit(record, [&index](const char* key, auto& member) {
        if (const msgpack::object* value = index.Find(key))
            ReadField(*value, member);
    });
    return record;
}

// The reader of each alternative, by index.
template <class Variant, std::size_t... I>
Variant ReadAlternative(std::size_t index, const msgpack::object& record, std::index_sequence<I...>)
{
    using Reader = Variant (*)(const msgpack::object&);
    static constexpr Reader readers[] = {[](const msgpack::object& o) -> Variant {
        return Variant(std::in_place_index<I>, ReadRecord<std::variant_alternative_t<I, Variant>>(o));
    }...};
    return readers[index](record);
}

template <class Variant> std::optional<Variant> Decode(std::span<const char> packet) noexcept
{
    constexpr std::size_t kAlternatives = std::variant_size_v<Variant>;
    std::optional<Variant> message;
    const auto read = [&message](const msgpack::object& o, bool&) {
        const std::span<const msgpack::object> envelope = Msgpack::ReadArray(o);
        if (envelope.size() != 2)
            throw msgpack::type_error();
        const auto index = Msgpack::ReadInteger<std::int64_t>(envelope[0]);
        if (index < 0 || index >= static_cast<std::int64_t>(kAlternatives))
            throw msgpack::type_error();
        message = ReadAlternative<Variant>(static_cast<std::size_t>(index), envelope[1],
                                           std::make_index_sequence<kAlternatives>());
    };
    if (!Msgpack::Decode<bool>(packet, read))
        return std::nullopt;
    return message;
}

} // namespace

LiteBytes EncodeMessage(const PublisherToSubscriberMessages::Message& message)
{
    return Encode(message);
}

LiteBytes EncodeMessage(const SubscriberToPublisherMessages::Message& message)
{
    return Encode(message);
}

std::optional<SubscriberToPublisherMessages::Message> DecodeMessage(std::span<const char> packet) noexcept
{
    return Decode<SubscriberToPublisherMessages::Message>(packet);
}

std::optional<PublisherToSubscriberMessages::Message> DecodeResponse(std::span<const char> packet) noexcept
{
    return Decode<PublisherToSubscriberMessages::Message>(packet);
}

} // namespace RKVCLite
