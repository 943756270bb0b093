/*
 * Turns parameter values and their descriptions into bytes and back for the publish delegates.
 * Bool, float and enumeration values have fixed-width forms, which RemoteParamPublish uses for
 * changes, reads and writes; the float and enumeration descriptions are msgpack arrays sent as
 * subscription metadata. Texts are a single msgpack str and have no metadata. Incoming bytes are
 * decoded completely before a parameter is touched, so a failed decode leaves it unchanged. The
 * delegates do not consult IsProtectedFromPeers; that check belongs to whoever calls SetValue for
 * a peer.
 */
#include "messaging/PublishDelegate.h"

#include "XqBase/Util/MsgpackRecord.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace RKVCLite {

namespace Msgpack = Util::Msgpack;

bool IsProtectedFromPeers(std::string_view kvcPath)
{
    // Compares the whole first component: "options.a" and plain "options" match, "optionsA.b" does
    // not. Without a dot, find returns npos and substr keeps the entire path.
    const std::string_view head = kvcPath.substr(0, kvcPath.find('.'));
    return head == "options" || head == "feature";
}

namespace RemoteParams_details {

namespace {

// Starts at the highest byte and shifts down to the first, so 01 02 00 00 gives 0x0201, or 513.
// The caller must have checked that four bytes are there. The cast to unsigned char keeps a byte
// of 0x80 or above from sign-extending over the bits already gathered.
std::uint32_t ReadLittleEndian32(array_ref<char> bytes)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    return v;
}

std::array<char, 4> LittleEndian32(std::uint32_t v)
{
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

// Metadata numbers from outside: finite, or the record does not decode.
float ReadFiniteFloat(const msgpack::object& o)
{
    const float v = Msgpack::ReadFloat(o);
    if (!std::isfinite(v))
        throw msgpack::type_error();
    return v;
}

// Hands the elements to `read` without checking their number. Each reader tests the size before it
// takes an element, so a shorter array leaves the remaining fields at their defaults and extra
// elements are ignored.
template <class R, class Read> std::optional<R> DecodeArray(array_ref<char> bytes, Read&& read)
{
    return Msgpack::Decode<R>(
        bytes, [&read](const msgpack::object& o, R& record) { read(Msgpack::ReadArray(o), record); });
}

} // namespace

std::optional<bool> BoolParamInfo::ReadValue(array_ref<char> bytes)
{
    if (bytes.empty())
        return std::nullopt;
    // Any non-zero byte counts as true, not just the 1 that the encoder writes.
    return bytes[0] != 0;
}

BoolParamInfo BoolParamInfo::FromParam(const Controller::BoolParam& param)
{
    return BoolParamInfo{param.GetDefaultValue()};
}

std::vector<char> BoolParamInfo::Encode() const
{
    return {static_cast<char>(defaultValue ? 1 : 0)};
}

std::optional<BoolParamInfo> BoolParamInfo::Decode(array_ref<char> bytes)
{
    const std::optional<bool> value = ReadValue(bytes);
    if (!value)
        return std::nullopt;
    return BoolParamInfo{*value};
}

std::array<char, 4> FloatParamInfo::EncodeValue(float value)
{
    return LittleEndian32(std::bit_cast<std::uint32_t>(value));
}

std::optional<float> FloatParamInfo::ReadValue(array_ref<char> bytes)
{
    if (bytes.size() < 4)
        return std::nullopt;
    // Reinterprets the bits rather than converting the number: 00 00 80 3F becomes 0x3F800000,
    // which is 1.0f.
    const float v = std::bit_cast<float>(ReadLittleEndian32(bytes));
    // A non-finite value from outside counts as no value at all.
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

FloatParamInfo FloatParamInfo::FromParam(const Controller::FloatParam& param)
{
    return FloatParamInfo{param.GetUnit().StdString(), param.GetValueRange(), param.GetDefaultValue()};
}

std::vector<char> FloatParamInfo::Encode() const
{
    std::vector<char> out;
    Msgpack::Writer w(out);
    // Decode finds the elements by position, so this order has to stay as it is and a new element
    // can only go at the end.
    w.ArrayHeader(3);
    w.Float(defaultValue);
    w.ArrayHeader(2);
    w.Float(range.min);
    w.Float(range.max);
    w.Text(unitsText);
    w.Finish();
    return out;
}

std::optional<FloatParamInfo> FloatParamInfo::Decode(array_ref<char> bytes)
{
    return DecodeArray<FloatParamInfo>(bytes, [](std::span<const msgpack::object> e, FloatParamInfo& info) {
        if (e.size() > 0)
            info.defaultValue = ReadFiniteFloat(e[0]);
        if (e.size() > 1) {
            const std::span<const msgpack::object> range = Msgpack::ReadArray(e[1]);
            // The range may be absent, but once present it needs both ends; half a range fails the
            // whole record.
            if (range.size() != 2)
                throw msgpack::type_error();
            info.range = {ReadFiniteFloat(range[0]), ReadFiniteFloat(range[1])};
        }
        if (e.size() > 2)
            info.unitsText = std::string(Msgpack::ReadText(e[2]));
    });
}

std::array<char, 4> EnumParamInfo::EncodeValue(std::uint32_t value)
{
    return LittleEndian32(value);
}

std::optional<std::uint32_t> EnumParamInfo::ReadValue(array_ref<char> bytes)
{
    if (bytes.size() < 4)
        return std::nullopt;
    return ReadLittleEndian32(bytes);
}

EnumParamInfo EnumParamInfo::FromParam(const Controller::EnumParam& param)
{
    EnumParamInfo info;
    info.defaultValue = param.GetDefaultValue();
    const value_range<unsigned int> range = param.GetValueRange();
    if (!range.IsEmpty()) {
        // Counted in 64 bits, so a range that ends at the largest value still ends.
        for (std::uint64_t v = range.min; v <= range.max; ++v) {
            const auto value = static_cast<unsigned int>(v);
            // Values come in ascending order, so the end is always the right hint and each
            // insertion takes constant time.
            info.valueNames.emplace_hint(info.valueNames.end(), value, param.GetValueName(value).StdString());
        }
    }
    return info;
}

std::vector<char> EnumParamInfo::Encode() const
{
    std::vector<char> out;
    Msgpack::Writer w(out);
    w.ArrayHeader(2);
    w.Unsigned(defaultValue);
    w.MapHeader(valueNames.size());
    for (const auto& [value, name] : valueNames) {
        w.Unsigned(value);
        w.Text(name);
    }
    w.Finish();
    return out;
}

std::optional<EnumParamInfo> EnumParamInfo::Decode(array_ref<char> bytes)
{
    return DecodeArray<EnumParamInfo>(bytes, [](std::span<const msgpack::object> e, EnumParamInfo& info) {
        if (e.size() > 0)
            info.defaultValue = Msgpack::ReadInteger<std::uint32_t>(e[0]);
        if (e.size() > 1) {
            for (const msgpack::object_kv& kv : Msgpack::ReadMap(e[1]))
                info.valueNames[Msgpack::ReadInteger<std::uint32_t>(kv.key)] =
                    std::string(Msgpack::ReadText(kv.val));
        }
    });
}

} // namespace RemoteParams_details

std::optional<PublishDelegate::SubscriptionResult>
StringParamPublish::SubscribeWithCallback(Controller::KVCAny value, Callback callback)
{
    auto* reporter = value.GetAs<Controller::ValueReporter<XqCore::Private::String>>();
    if (!reporter || !callback)
        return std::nullopt;
    auto tracker = std::make_shared<Trackable>();
    // The connection is bound to the tracker, which the caller receives as keepAlive; the callback
    // moves into the slot and lives with it.
    reporter->GetValueChangedSignal().Connect(
        *tracker, [callback = std::move(callback)](const XqCore::Private::String& text) {
            const std::vector<char> bytes = EncodeValue(text);
            // The view points into the local vector, so a callback that needs the bytes after it
            // returns must copy them.
            callback(array_ref<char>(bytes.data(), bytes.size()));
        });
    return SubscriptionResult{std::move(tracker), {}};
}

bool StringParamPublish::SetValue(Controller::KVCAny value, array_ref<char> data)
{
    auto* param = value.GetAs<Controller::Param<XqCore::Private::String>>();
    if (!param)
        return false;
    std::optional<XqCore::Private::String> text = ReadValue(data);
    if (!text)
        return false;
    param->SetValue(*text);
    return true;
}

std::optional<std::vector<char>> StringParamPublish::GetValue(Controller::KVCAny value)
{
    const auto* reporter = value.GetAs<Controller::ValueReporter<XqCore::Private::String>>();
    if (!reporter)
        return std::nullopt;
    return EncodeValue(reporter->GetValue());
}

std::vector<char> StringParamPublish::EncodeValue(const XqCore::Private::String& text)
{
    std::vector<char> out;
    Msgpack::Writer w(out);
    w.Text(text.View());
    w.Finish();
    return out;
}

std::optional<XqCore::Private::String> StringParamPublish::ReadValue(array_ref<char> bytes)
{
    return Msgpack::Decode<XqCore::Private::String>(
        bytes, [bytes](const msgpack::object& o, XqCore::Private::String& text) {
            // Checked before via.str is read, because that union member is meaningful for a str
            // alone.
            if (o.type != msgpack::type::STR)
                throw msgpack::type_error();
            // The header's length follows from its first byte; nothing may follow the str's body.
            const auto first = static_cast<unsigned char>(bytes[0]);
            // Type STR leaves four header forms: 0xa0 to 0xbf hold the length in the first byte,
            // while 0xd9, 0xda and 0xdb are followed by 1, 2 and 4 length bytes. "abc" arrives as
            // A3 61 62 63, so 1 + 3 equals the 4 bytes received; a fifth byte would make the text
            // invalid.
            const std::size_t header = first <= 0xbf ? 1 : first == 0xd9 ? 2 : first == 0xda ? 3 : 5;
            if (bytes.size() != header + o.via.str.size)
                throw msgpack::type_error();
            text = XqCore::Private::String(std::string(o.via.str.ptr, o.via.str.size));
        });
}

} // namespace RKVCLite
