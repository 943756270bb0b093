#pragma once

#include "XqBase/Util/Dictionary.h"

#include <json/value.h>

#include <optional>
#include <span>
#include <string_view>

namespace Util {

// Typed JSON form of dictionaries: every value is an object {"Type": tag, "Value": payload} with the tags
// "UInt", "Int", "Float", "Bool", "String", "Base64", "Array" and "Dictionary". The plug-in state is saved
// in this form. Reading is outside input: nothing here throws on a malformed or wrongly typed document;
// it simply gives no result. No shared state; any thread.

Json::Value DictionaryValueToJSON(const DictionaryValue& value);
Json::Value ArrayToJSON(const DictionaryArray& array);
Json::Value DictionaryToJSON(const Dictionary& dictionary);
// Styled JSON text (three-blank indentation, members in key order, ends with a line feed).
XqCore::Private::String DictionaryToJSONText(const Dictionary& dictionary);

std::optional<DictionaryValue> DictionaryValueFromJSON(const XqCore::Private::String& tag,
                                                       const Json::Value& value);
std::optional<DictionaryArray> ArrayFromJSON(const Json::Value& value);
std::optional<Dictionary> DictionaryFromJSON(const Json::Value& value);
std::optional<Dictionary> ParseDictionaryJSON(std::span<const uint8_t> bytes);
std::optional<Dictionary> ParseDictionaryJSON(std::string_view text);
// Undecodable text gives empty data.
DictionaryData DataFromBase64Text(const XqCore::Private::String& text);

class JSONDictionaryWriter : public SerializableDictionaryWriter {
public:
    // The JSON text of everything written so far; the writer is unchanged.
    String Serialize() override;
    Json::Value GetJSON() const;
};

class DictionaryReaderJSON : public DictionaryReader {
public:
    DictionaryReaderJSON() = default;
    explicit DictionaryReaderJSON(const Json::Value& document) : m_document(document) {}
    ~DictionaryReaderJSON() override;

    // The stored document, replayed when it is a valid typed dictionary; otherwise no call.
    void Read(const std::shared_ptr<DictionaryActions>& actions) override;
    // The parsed bytes, replayed when valid; otherwise no call. The stored document is not used.
    void Parse(const std::shared_ptr<DictionaryActions>& actions, std::span<const uint8_t> bytes) override;
    void AttachContext(std::shared_ptr<void>) override {}
    void Reset() override {}
    int32_t GetErrorLine() override { return 0; }
    bool HasError() override { return false; }

private:
    Json::Value m_document;
};

} // namespace Util
