/*
 * Converts the assistant's internal state to and from a two-element msgpack array: the
 * alternative's number, then a map of its members. Encode has the product turn its own values into
 * bytes and embeds them. Decode works in two stages: ReadRecord parses everything into a plain
 * Record without touching the product, then the product's readers rebuild the values. Recording
 * and learning phases have no number of their own, so a restore never resumes them.
 */
#include "assistant/detail/SavedAssistantState.h"

#include "XqBase/Util/MsgpackRecord.h"

#include <cstdint>
#include <limits>
#include <span>
#include <string>

namespace Tavi::SavedAssistantState {

namespace Mp = Util::Msgpack;
using namespace Internal;

namespace {

using Bytes = std::vector<std::byte>;

// These numbers are stored in saved records, so changing one would make existing records restore
// as another state. They are independent of variant order: UserAdjustment is 2 here but has index
// 5 in the public State.
enum Alternative : std::uint32_t { kClosed = 0, kPreAssistant = 1, kUserAdjustment = 2, kProductSpecific = 3 };

void WriteBytes(Mp::Writer& w, const Bytes& bytes)
{
    w.Bin(bytes.data(), bytes.size());
}

// Absent is written as nil and present but empty as a zero-length binary, so ReadOptional can tell
// the two apart.
void WriteOptional(Mp::Writer& w, const std::optional<Bytes>& bytes)
{
    if (bytes)
        WriteBytes(w, *bytes);
    else
        w.Nil();
}

// The members as they were read: every optional absent, every byte member empty until its key
// is found.
struct Record {
    std::uint32_t alternative = kClosed;
    std::optional<Bytes> learnedData;
    bool closedFromUserAdjustment = false;
    std::optional<Bytes> snapshot;
    std::string id;
    Bytes data;
};

Bytes ToBytes(std::string_view text)
{
    const auto* first = reinterpret_cast<const std::byte*>(text.data());
    return Bytes(first, first + text.size());
}

std::optional<Bytes> ReadOptional(const msgpack::object& o)
{
    if (o.type == msgpack::type::NIL)
        return std::nullopt;
    return ToBytes(Mp::ReadText(o));
}

// Signals a malformed record by throwing, which Decode turns into an empty result. Keys that are
// not looked up are ignored, and a missing one leaves the Record default.
Record ReadRecord(const msgpack::object& o)
{
    const std::span<const msgpack::object> outer = Mp::ReadArray(o);
    if (outer.size() != 2)
        throw msgpack::type_error();
    // Any integer that fits 64 signed bits selects; only 0 to 3 name an alternative.
    const auto index = Mp::ReadInteger<std::int64_t>(outer[0]);
    // Checked while still 64 bits wide and signed: -1 is refused, and 4294967296 is refused
    // instead of being narrowed to 0, which would read as kClosed.
    if (index < kClosed || index > kProductSpecific)
        throw msgpack::type_error();
    Record r;
    r.alternative = static_cast<std::uint32_t>(index);
    Mp::KeyIndex members(outer[1]);
    const auto optional = [&](const char* key, std::optional<Bytes>& member) {
        if (const msgpack::object* v = members.Find(key))
            member = ReadOptional(*v);
    };
    switch (r.alternative) {
    case kClosed:
        optional("learnedData", r.learnedData);
        if (const msgpack::object* v = members.Find("closedFromUserAdjustment"))
            r.closedFromUserAdjustment = Mp::ReadBool(*v);
        break;
    case kPreAssistant:
        optional("learnedData", r.learnedData);
        optional("snapshot", r.snapshot);
        break;
    case kUserAdjustment:
        // This state cannot exist without learned data, so the member is made present even if its
        // key is missing; the product's reader then gets an empty range and decides. Nil is not
        // treated as absent here, unlike in the other cases.
        r.learnedData.emplace();
        if (const msgpack::object* v = members.Find("learnedData"))
            r.learnedData = ToBytes(Mp::ReadText(*v));
        optional("snapshot", r.snapshot);
        break;
    default:
        if (const msgpack::object* v = members.Find("id"))
            r.id = std::string(Mp::ReadText(*v));
        if (const msgpack::object* v = members.Find("data"))
            r.data = ToBytes(Mp::ReadText(*v));
        optional("learnedData", r.learnedData);
        optional("snapshot", r.snapshot);
        break;
    }
    return r;
}

// No bytes reach the product as a null range.
array_ref<std::byte> Range(const Bytes& bytes)
{
    return bytes.empty() ? array_ref<std::byte>() : array_ref<std::byte>(bytes.data(), bytes.size());
}

// Tells whether Encode will have to call the product. A Closed state without learned data can be
// saved without an interface, while UserAdjustment and ProductSpecific always need one. Any new
// member that goes through the product must be counted here, since Encode's helpers use the
// pointer unchecked.
bool NeedsProduct(const InternalState& state)
{
    if (const auto* s = std::get_if<Closed>(&state))
        return s->learnedData.has_value();
    if (const auto* s = std::get_if<PreAssistant>(&state))
        return s->learnedData.has_value() || s->snapshot.has_value();
    return std::holds_alternative<UserAdjustment>(state) || std::holds_alternative<ProductSpecific>(state);
}

} // namespace

// A closed assistant with nothing learned, closed from user adjustment, becomes [0,
// {"learnedData": nil, "closedFromUserAdjustment": true}]. Exceptions from the product's
// serializers pass through to the caller.
std::vector<std::byte> Encode(const InternalState& state, SerializationInterface* product)
{
    const auto learned = [&](const std::optional<LearnedData>& data) -> std::optional<Bytes> {
        if (!data)
            return std::nullopt;
        return product->SerializeLearnedData(*data);
    };
    const auto snapshot = [&](const Snapshot& s) -> std::optional<Bytes> {
        if (!s)
            return std::nullopt;
        return product->SerializeSnapshot(*s);
    };
    // Product values need the product's interface; without one the state has no saved form.
    if (NeedsProduct(state) && !product)
        return {};

    std::vector<char> out;
    Mp::Writer w(out);
    w.ArrayHeader(2);
    if (const auto* closed = std::get_if<Closed>(&state)) {
        const std::optional<Bytes> data = learned(closed->learnedData);
        w.Unsigned(kClosed);
        // The count must equal the number of key and value pairs that follow, or a reader would
        // misjudge where the map ends; the same holds in each branch.
        w.MapHeader(2);
        w.Key("learnedData");
        WriteOptional(w, data);
        w.Key("closedFromUserAdjustment");
        w.Bool(closed->closedFromUserAdjustment);
    } else if (const auto* pre = std::get_if<PreAssistant>(&state)) {
        const std::optional<Bytes> data = learned(pre->learnedData);
        const std::optional<Bytes> snap = snapshot(pre->snapshot);
        w.Unsigned(kPreAssistant);
        w.MapHeader(2);
        w.Key("learnedData");
        WriteOptional(w, data);
        w.Key("snapshot");
        WriteOptional(w, snap);
    } else if (const auto* adjusting = std::get_if<UserAdjustment>(&state)) {
        const Bytes data = product->SerializeLearnedData(adjusting->learnedData);
        const std::optional<Bytes> snap = snapshot(adjusting->snapshot);
        w.Unsigned(kUserAdjustment);
        w.MapHeader(2);
        w.Key("learnedData");
        WriteBytes(w, data);
        w.Key("snapshot");
        WriteOptional(w, snap);
    } else if (const auto* specific = std::get_if<ProductSpecific>(&state)) {
        const Bytes data = product->SerializeProductSpecificData(specific->data);
        const std::optional<Bytes> learnedBytes = learned(specific->learnedData);
        const std::optional<Bytes> snap = snapshot(specific->snapshot);
        w.Unsigned(kProductSpecific);
        w.MapHeader(4);
        w.Key("id");
        w.Text(specific->id);
        w.Key("data");
        WriteBytes(w, data);
        w.Key("learnedData");
        WriteOptional(w, learnedBytes);
        w.Key("snapshot");
        WriteOptional(w, snap);
    } else {
        // Recording or learning: saved as a plain closed assistant, snapshot and all dropped.
        w.Unsigned(kClosed);
        w.MapHeader(2);
        w.Key("learnedData");
        w.Nil();
        w.Key("closedFromUserAdjustment");
        w.Bool(false);
    }
    w.Finish();
    const auto* first = reinterpret_cast<const std::byte*>(out.data());
    return Bytes(first, first + out.size());
}

std::optional<InternalState> Decode(array_ref<std::byte> bytes, SerializationInterface* product)
{
    // Declared outside the try block so that only parsing is covered by the catch: malformed bytes
    // give an empty result, while exceptions from the product's readers below reach the caller.
    // The Record owns copies of its bytes, so it stays valid once the unpacked message is gone.
    std::optional<Record> record;
    try {
        const Mp::Unpacked unpacked(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        record = ReadRecord(unpacked.Get());
    } catch (...) {
        return std::nullopt;
    }
    const Record& r = *record;
    // A present but empty byte member counts too, because the test is on the optional and not on
    // its size.
    const bool needsProduct = r.learnedData || r.snapshot || r.alternative == kProductSpecific;
    if (needsProduct && !product)
        return std::nullopt;

    std::optional<LearnedData> learned;
    Snapshot snapshot;
    // Each reader in turn; the first that refuses its bytes ends the restore.
    if (r.alternative == kProductSpecific) {
        std::optional<Daraz::AnyEqualityComparable> data = product->DeserializeProductSpecificData(Range(r.data));
        if (!data)
            return std::nullopt;
        // The assignment inside the condition runs only when bytes were saved. An absent member
        // thus leaves the value empty and passes, while a reader's refusal ends the restore.
        if (r.learnedData && !(learned = product->DeserializeLearnedData(Range(*r.learnedData))))
            return std::nullopt;
        if (r.snapshot && !(snapshot = product->DeserializeSnapshot(Range(*r.snapshot))))
            return std::nullopt;
        return InternalState(ProductSpecific{r.id, std::move(*data), std::move(learned), std::move(snapshot)});
    }
    if (r.learnedData && !(learned = product->DeserializeLearnedData(Range(*r.learnedData))))
        return std::nullopt;
    if (r.snapshot && !(snapshot = product->DeserializeSnapshot(Range(*r.snapshot))))
        return std::nullopt;
    switch (r.alternative) {
    case kClosed:
        return InternalState(Closed{std::move(learned), r.closedFromUserAdjustment});
    case kPreAssistant:
        return InternalState(PreAssistant{std::move(learned), std::move(snapshot)});
    default:
        // Dereferencing is valid here: ReadRecord always fills learnedData for this alternative,
        // and a refusal by its reader has already returned.
        return InternalState(UserAdjustment{std::move(*learned), std::move(snapshot)});
    }
}

} // namespace Tavi::SavedAssistantState
