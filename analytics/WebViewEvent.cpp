#include "analytics/WebViewEvent.h"

#include "XqBase/Util/MsgpackRecord.h"
#include "analytics/AnalyticsActions.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace Analytics {
namespace {

namespace Mp = Util::Msgpack;

constexpr std::int64_t kTicksPerSecond = 10000000;

template <class T> T BigEndian(const char* bytes)
{
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<T>((value << 8) | static_cast<unsigned char>(bytes[i]));
    return value;
}

PropertyTimePoint ReadTimestamp(const msgpack::object& o)
{
    const std::span<const char> body = Mp::ReadExt(o, -1);
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    if (body.size() == 4) {
        seconds = BigEndian<std::uint32_t>(body.data());
    } else if (body.size() == 8) {
        const auto packed = BigEndian<std::uint64_t>(body.data());
        nanoseconds = static_cast<std::uint32_t>(packed >> 34);
        seconds = static_cast<std::int64_t>(packed & 0x3ffffffffULL);
    } else if (body.size() == 12) {
        nanoseconds = BigEndian<std::uint32_t>(body.data());
        seconds = static_cast<std::int64_t>(BigEndian<std::uint64_t>(body.data() + 4));
    } else {
        throw msgpack::type_error();
    }
    // Ticks of 100 ns must fit in 64 bits.
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / kTicksPerSecond - 1;
    if (nanoseconds > 999999999u || seconds > kLimit || seconds < -kLimit)
        throw msgpack::type_error();
    return PropertyTimePoint(PropertyTimePoint::duration(seconds * kTicksPerSecond + nanoseconds / 100));
}

double ReadNumber(const msgpack::object& o)
{
    switch (o.type) {
    case msgpack::type::POSITIVE_INTEGER:
        return static_cast<double>(o.via.u64);
    case msgpack::type::NEGATIVE_INTEGER:
        return static_cast<double>(o.via.i64);
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64:
        return o.via.f64;
    default:
        throw msgpack::type_error();
    }
}

std::span<const msgpack::object> ReadPair(const msgpack::object& o)
{
    const std::span<const msgpack::object> pair = Mp::ReadArray(o);
    if (pair.size() != 2)
        throw msgpack::type_error();
    return pair;
}

PropertyValue ReadProperty(const msgpack::object& o)
{
    const std::span<const msgpack::object> pair = ReadPair(o);
    const msgpack::object& payload = pair[1];
    switch (Mp::ReadInteger<std::int64_t>(pair[0])) {
    case 0:
        return nullptr;
    case 1:
        return Mp::ReadBool(payload);
    case 2:
        return ReadNumber(payload);
    case 3:
        return std::string(Mp::ReadText(payload));
    case 4:
        return ReadTimestamp(payload);
    case 5: {
        PropertyList list;
        for (const msgpack::object& item : Mp::ReadArray(payload))
            list.push_back(ReadProperty(item));
        return list;
    }
    default:
        throw msgpack::type_error();
    }
}

} // namespace

std::optional<TrackedEvent> DecodeWebViewEvent(std::span<const char> payload)
{
    return Mp::Decode<TrackedEvent>(payload, [](const msgpack::object& o, TrackedEvent& event) {
        Mp::KeyIndex members(o);
        if (const msgpack::object* name = members.Find("name"))
            event.name = std::string(Mp::ReadText(*name));
        if (const msgpack::object* properties = members.Find("properties"))
            for (const msgpack::object& entry : Mp::ReadArray(*properties)) {
                const std::span<const msgpack::object> pair = ReadPair(entry);
                std::string key(Mp::ReadText(pair[0]));
                PropertyValue value = ReadProperty(pair[1]);
                event.properties.emplace(std::move(key), std::move(value));
            }
    });
}

std::optional<boost::any> ReadWebViewEventAction(array_ref<char> payload)
{
    std::optional<TrackedEvent> event = DecodeWebViewEvent(payload);
    if (!event)
        return std::nullopt;
    return boost::any(EventFromWebView{std::move(*event)});
}

} // namespace Analytics
