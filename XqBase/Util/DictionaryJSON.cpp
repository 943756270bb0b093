/*
 * Converts dictionary trees to JSON and back. Each value becomes an object with a "Type" tag and a
 * "Value" payload, and the conversion functions call one another to handle nesting. Reading is all
 * or nothing: one entry that does not convert rejects the whole enclosing document. Parsed text
 * goes through TypedJSONReader, while an existing Json::Value goes through DictionaryFromJSON.
 * DictionaryReaderJSON finishes the conversion before it replays the result to a visitor.
 */
#include "XqBase/Util/DictionaryJSON.h"

#include "XqBase/Util/detail/TypedJSONReader.h"
#include "XqBase/common/Base64.h"

#include <json/writer.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace Util {

using XqCore::Private::String;

namespace {

// Indexed by DictionaryValue::Kind, so the order must follow that enum. The strings must also
// match the ones ValueFromJSON compares with; the Data kind is tagged "Base64".
const char* const kTags[] = {"UInt", "Int", "Float", "Bool", "String", "Base64", "Array", "Dictionary"};

// JSON has no form for non-finite numbers: infinities become the largest finite value of their sign
// and NaN becomes null, so the document stays readable.
Json::Value FloatToJSON(float value)
{
    if (std::isnan(value)) {
        return Json::Value(Json::nullValue);
    }
    if (std::isinf(value)) {
        return Json::Value(static_cast<double>(value > 0 ? FLT_MAX : -FLT_MAX));
    }
    return Json::Value(static_cast<double>(value));
}

// Nearest float, saturated at the largest finite magnitude.
float FloatFromDouble(double d)
{
    // The limits come before the cast because converting an out-of-range double to float is
    // undefined: 1e300 gives FLT_MAX. NaN fails both comparisons and passes through.
    if (d > FLT_MAX) {
        return FLT_MAX;
    }
    if (d < -FLT_MAX) {
        return -FLT_MAX;
    }
    return static_cast<float>(d);
}

// The value converted to text as JsonCpp converts it, or nothing for arrays and objects.
std::optional<String> TextOf(const Json::Value& value)
{
    // JsonCpp's asString throws for arrays and objects, so they are turned away first. Numbers and
    // booleans do convert, so a payload of 5 under the tag "String" reads as the text 5.
    if (value.isArray() || value.isObject()) {
        return std::nullopt;
    }
    return String(value.asString());
}

} // namespace

Json::Value DictionaryValueToJSON(const DictionaryValue& value)
{
    // Int -3, for example, becomes {"Type": "Int", "Value": -3}.
    Json::Value entry(Json::objectValue);
    entry["Type"] = kTags[static_cast<int>(value.GetKind())];
    switch (value.GetKind()) {
    case DictionaryValue::Kind::UInt:
        entry["Value"] = Json::Value(static_cast<Json::UInt>(*value.GetUInt()));
        break;
    case DictionaryValue::Kind::Int:
        entry["Value"] = Json::Value(static_cast<Json::Int>(*value.GetInt()));
        break;
    case DictionaryValue::Kind::Float:
        entry["Value"] = FloatToJSON(*value.GetFloat());
        break;
    case DictionaryValue::Kind::Bool:
        entry["Value"] = Json::Value(*value.GetBool());
        break;
    case DictionaryValue::Kind::String:
        // Text is escaped here and unescaped in ValueFromJSON; the two sides have to change
        // together.
        entry["Value"] = Json::Value(detail::EscapeText(value.GetString()->StdString()));
        break;
    case DictionaryValue::Kind::Data: {
        const DictionaryData& data = *value.GetData();
        const auto text = Base64Encode(std::span<const uint8_t>(data.data(), data.size()));
        entry["Value"] = Json::Value(std::string(text.begin(), text.end()));
        break;
    }
    case DictionaryValue::Kind::Array:
        entry["Value"] = ArrayToJSON(*value.GetArray());
        break;
    case DictionaryValue::Kind::Dictionary:
        entry["Value"] = DictionaryToJSON(*value.GetDictionary());
        break;
    }
    return entry;
}

Json::Value ArrayToJSON(const DictionaryArray& array)
{
    Json::Value out(Json::arrayValue);
    // Sets the final length first, so that each element lands at the index it has in the source
    // array.
    out.resize(static_cast<Json::ArrayIndex>(array.size()));
    for (std::size_t i = 0; i < array.size(); ++i) {
        out[static_cast<Json::ArrayIndex>(i)] = DictionaryValueToJSON(array[i]);
    }
    return out;
}

Json::Value DictionaryToJSON(const Dictionary& dictionary)
{
    Json::Value out(Json::objectValue);
    for (const auto& [key, value] : dictionary) {
        // Keys are escaped like string values, and DictionaryFromJSON undoes it on the member
        // name.
        out[detail::EscapeText(key.StdString())] = DictionaryValueToJSON(value);
    }
    return out;
}

String DictionaryToJSONText(const Dictionary& dictionary)
{
    // StyledWriter produces indented text over several lines, not the compact form.
    Json::StyledWriter writer;
    return String(writer.write(DictionaryToJSON(dictionary)));
}

DictionaryData DataFromBase64Text(const String& text)
{
    auto bytes = Base64Decode(std::span<const char>(text.data(), text.size()));
    // Text the decoder refuses gives empty data, not a failure, so a bad "Base64" payload does not
    // reject the document around it.
    if (!bytes) {
        return {};
    }
    return DictionaryData(bytes->begin(), bytes->end());
}

namespace {

// Fills `out` and says whether the value converts; the optional is made in one place only.
bool ValueFromJSON(const String& tag, const Json::Value& value, DictionaryValue& out)
{
    // Tags match exactly, including case, and an unknown one returns false at the end. On each
    // failure path `out` is left as it was.
    const std::string& t = tag.StdString();
    if (t == "Float") {
        if (!value.isNull() && !value.isBool() && !value.isNumeric()) {
            return false;
        }
        // A null here is 0. That matters inside arrays, where a NaN written as null comes back as
        // 0.0 and the later elements keep their indexes.
        out = DictionaryValue(value.isNull() ? 0.0f : FloatFromDouble(value.asDouble()));
        return true;
    }
    if (t == "UInt") {
        // Checked first because asUInt throws on a value it cannot convert. Null and booleans
        // pass, while -1 and text such as "7" are refused.
        if (!value.isConvertibleTo(Json::uintValue)) {
            return false;
        }
        out = DictionaryValue(static_cast<uint32_t>(value.asUInt()));
        return true;
    }
    if (t == "Int") {
        if (!value.isConvertibleTo(Json::intValue)) {
            return false;
        }
        out = DictionaryValue(static_cast<int32_t>(value.asInt()));
        return true;
    }
    if (t == "Bool") {
        if (value.isNull()) {
            out = DictionaryValue(false);
            return true;
        }
        if (value.isBool()) {
            out = DictionaryValue(value.asBool());
            return true;
        }
        // Any nonzero number is true, so 0.5 reads as true. Text is refused, even "true".
        if (value.isNumeric()) {
            out = DictionaryValue(value.asDouble() != 0.0);
            return true;
        }
        return false;
    }
    if (t == "String") {
        auto text = TextOf(value);
        if (!text) {
            return false;
        }
        out = DictionaryValue(String(detail::UnescapeText(std::move(*text).StdString())));
        return true;
    }
    if (t == "Base64") {
        auto text = TextOf(value);
        if (!text) {
            return false;
        }
        out = DictionaryValue(DataFromBase64Text(*text));
        return true;
    }
    if (t == "Dictionary") {
        // Recurses through DictionaryFromJSON, so a fault at any depth comes back up as a failure
        // of this value too.
        auto nested = DictionaryFromJSON(value);
        if (!nested) {
            return false;
        }
        out = DictionaryValue(std::move(*nested));
        return true;
    }
    if (t == "Array") {
        auto array = ArrayFromJSON(value);
        if (!array) {
            return false;
        }
        out = DictionaryValue(std::move(*array));
        return true;
    }
    return false;
}

} // namespace

std::optional<DictionaryValue> DictionaryValueFromJSON(const String& tag, const Json::Value& value)
{
    // Starts as a default value that is filled in place, and is emptied on failure so that the
    // caller never sees the placeholder.
    std::optional<DictionaryValue> out(std::in_place);
    if (!ValueFromJSON(tag, value, *out)) {
        out.reset();
    }
    return out;
}

std::optional<DictionaryArray> ArrayFromJSON(const Json::Value& value)
{
    if (!value.isArray()) {
        return std::nullopt;
    }
    // Creates all elements as UInt 0 and overwrites them one by one. An early return discards the
    // partly filled array.
    DictionaryArray out(value.size());
    for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
        const Json::Value& element = value[i];
        if (!element.isObject()) {
            return std::nullopt;
        }
        // Inside arrays a missing "Type" or "Value" reads as null.
        const auto tag = TextOf(element.get("Type", Json::Value()));
        if (!tag) {
            return std::nullopt;
        }
        // With "Value" missing, {"Type": "Int"} reads as Int 0 here, while DictionaryFromJSON
        // refuses the same entry.
        if (!ValueFromJSON(*tag, element.get("Value", Json::Value()), out[i])) {
            return std::nullopt;
        }
    }
    return out;
}

std::optional<Dictionary> DictionaryFromJSON(const Json::Value& value)
{
    if (!value.isObject()) {
        return std::nullopt;
    }
    Dictionary out;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const Json::Value& entry = *it;
        // Stricter than in arrays: both members must be present, or the whole dictionary is
        // refused.
        if (!entry.isObject() || !entry.isMember("Type") || !entry.isMember("Value")) {
            return std::nullopt;
        }
        const auto tag = TextOf(entry["Type"]);
        if (!tag) {
            return std::nullopt;
        }
        const Json::Value& payload = entry["Value"];
        // A null float is how a NaN was written: the entry is absent.
        if (tag->StdString() == "Float" && payload.isNull()) {
            continue;
        }
        // Converted into a separate item first, so a key is added only after its value has proved
        // good.
        DictionaryValue item;
        if (!ValueFromJSON(*tag, payload, item)) {
            return std::nullopt;
        }
        // If two member names unescape to the same key, the one visited later replaces the
        // earlier.
        out[String(detail::UnescapeText(it.name()))] = std::move(item);
    }
    return out;
}

std::optional<Dictionary> ParseDictionaryJSON(std::string_view text)
{
    // Empty input counts as no document, which differs from a document holding an empty
    // dictionary.
    if (text.empty()) {
        return std::nullopt;
    }
    try {
        return detail::TypedJSONReader::Read(text);
    } catch (const std::exception&) {
        // Out of memory for a document that is outside input: no dictionary, as for any fault.
        return std::nullopt;
    }
}

std::optional<Dictionary> ParseDictionaryJSON(std::span<const uint8_t> bytes)
{
    // Views the bytes as characters without copying them, so they must stay alive until the call
    // returns.
    return ParseDictionaryJSON(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

String JSONDictionaryWriter::Serialize()
{
    // The tree is built in place under m_root, so dictionaries not yet closed appear with what
    // they hold so far.
    return DictionaryToJSONText(m_root);
}

Json::Value JSONDictionaryWriter::GetJSON() const
{
    return DictionaryToJSON(m_root);
}

DictionaryReaderJSON::~DictionaryReaderJSON() = default;

void DictionaryReaderJSON::Read(const std::shared_ptr<DictionaryActions>& actions)
{
    // Works from m_document. The conversion finishes before the first callback, so a visitor never
    // receives half of a rejected document; it simply gets no calls.
    if (auto dictionary = DictionaryFromJSON(m_document)) {
        ReplayDictionary(*dictionary, actions);
    }
}

void DictionaryReaderJSON::Parse(const std::shared_ptr<DictionaryActions>& actions,
                                 std::span<const uint8_t> bytes)
{
    // Uses only the given bytes and leaves m_document alone, so a later Read still reports the
    // stored document. Arrays are converted but not reported, because ReplayDictionary skips them.
    if (auto dictionary = ParseDictionaryJSON(bytes)) {
        ReplayDictionary(*dictionary, actions);
    }
}

} // namespace Util
