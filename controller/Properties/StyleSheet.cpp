/*
 * Turns a JSON style document into texts keyed by class and property name, and turns these into
 * typed values when asked. Loading collects the variables first, then stores each property's type
 * name with its text after following variable references. The serializer given to that load is
 * kept, and the lookups need it, since they deserialize the stored text anew on each call. Writing
 * goes the other way, from the stored properties back to JSON; variables are not written, so a
 * property loaded through a reference comes out as the text it resolved to.
 */
#include "controller/Properties/StyleSheet.h"

#include "controller/Properties/PropertySerializer.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>

namespace Util {

using XqCore::Private::checked_value;
using XqCore::Private::String;

namespace {

// Limits how many references are followed in a row, which also ends cycles such as a variable
// whose text refers to itself. Depths 0 to 8 are accepted, so a chain of eight references ending
// in plain text resolves and a ninth fails.
constexpr int kMaximumReferenceDepth = 8;

// Well-formed UTF-8 (no overlong forms, surrogates or code points above U+10FFFF): the JSON
// writer escapes every other character by decoding it, so another byte sequence would not read
// back as the bytes it came from.
bool IsWellFormedUtf8(std::string_view text)
{
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
    // comparisons below.
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = byte(i);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the sequence length; 0 marks a byte that cannot start one, such as a
        // stray continuation byte or 0xC0. For example, 0xE2 announces three bytes.
        const std::size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        // Since i is below the size, the subtraction cannot wrap, and the reads of the following
        // bytes stay inside the text.
        if (length == 0 || length > text.size() - i)
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((byte(i + k) & 0xC0) != 0x80)
                return false;
        // Some lead bytes narrow the range of the second byte: ED A0 80 would be the surrogate
        // U+D800, and F4 90 80 80 would be U+110000.
        const unsigned char second = byte(i + 1);
        if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90) ||
            (c == 0xF4 && second > 0x8F))
            return false;
        i += length;
    }
    return true;
}

// Strings, numbers and booleans as the JSON library writes them; null as the empty text. Arrays and
// objects have no text, and neither has a string that is not UTF-8.
boost::optional<String> TextOf(const Json::Value& value)
{
    // This test has to come first, because asString throws for arrays and objects.
    if (value.isArray() || value.isObject())
        return boost::none;
    if (value.isNull())
        return String();
    std::string text = value.asString();
    if (!IsWellFormedUtf8(text))
        return boost::none;
    return String(std::move(text));
}

// Null when the object has no such member.
const Json::Value* Member(const Json::Value& object, std::string_view member)
{
    // The library's find expects an object or null, so callers check isObject first. The result
    // points into the object and lives only as long as it does.
    return object.find(member.data(), member.data() + member.size());
}

// A missing member gives the empty text, while an empty optional means the member is there but has
// no text.
boost::optional<String> MemberText(const Json::Value& object, std::string_view member)
{
    const Json::Value* found = Member(object, member);
    if (!found)
        return String();
    return TextOf(*found);
}

// A text that is there and not empty.
boost::optional<String> RequiredText(const Json::Value& object, std::string_view member)
{
    auto text = MemberText(object, member);
    if (!text || text->IsEmpty())
        return boost::none;
    return text;
}

} // namespace

StyleSheet::~StyleSheet() = default;

bool StyleSheet::IsVariableReference(const String& text)
{
    // The text "var(" ends in the wrong character, so the shortest match is "var()" with five
    // bytes. Case and spaces count: " var(x)" is plain text.
    const std::string_view bytes = text.View();
    return bytes.size() >= 4 && bytes.substr(0, 4) == "var(" && bytes.back() == ')';
}

String StyleSheet::VariableName(const String& text)
{
    if (!IsVariableReference(text))
        return String();
    // Drops four bytes in front and one behind: "var(Accent)" has 11 bytes, so 6 are taken from
    // position 4. The match above guarantees at least five bytes, so the length cannot wrap.
    const std::string_view bytes = text.View();
    return String(bytes.substr(4, bytes.size() - 5));
}

checked_value<String> StyleSheet::ResolveValue(const String& text) const
{
    return Resolve(text, 0);
}

// Plain text is returned as it is; a reference is replaced by its variable's text, which may be a
// reference again. An unknown variable makes the whole resolution invalid.
checked_value<String> StyleSheet::Resolve(const String& text, int depth) const
{
    if (depth > kMaximumReferenceDepth)
        return {};
    if (!IsVariableReference(text))
        return text;
    auto it = m_variables.find(VariableName(text));
    if (it == m_variables.end())
        return {};
    return Resolve(it->second, depth + 1);
}

// Adds to what the sheet already holds, replacing entries with the same key. On failure, entries
// stored before the faulty one stay, and so does the new serializer.
bool StyleSheet::AddPropertiesFromJSONString(std::string_view document, PropertySerializer* serializer)
{
    m_serializer = serializer;

    Json::Value root;
    try {
        Json::CharReaderBuilder builder;
        builder["allowComments"] = true;
        builder["collectComments"] = false;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        if (!reader->parse(document.data(), document.data() + document.size(), &root, &errors))
            return false;
    } catch (const std::exception&) {
        // The reader refuses documents nested too deeply by throwing.
        return false;
    }
    if (!root.isObject())
        return false;

    // Variables must be stored before the classes are read, because property values are resolved
    // during this load. Their own texts are kept unresolved, so one may refer to another that
    // comes later.
    if (const Json::Value* variables = Member(root, "Variables")) {
        if (!variables->isObject())
            return false;
        for (auto it = variables->begin(); it != variables->end(); ++it) {
            auto text = TextOf(*it);
            if (!text || !IsWellFormedUtf8(it.name()))
                return false;
            m_variables[String(it.name())] = std::move(*text);
        }
    }

    const Json::Value* classes = Member(root, "Classes");
    // Without classes, the load succeeds if the sheet holds any variable, including one from an
    // earlier load.
    if (!classes)
        return !m_variables.empty();
    if (!classes->isArray())
        return false;
    for (const Json::Value& styleClass : *classes) {
        if (!styleClass.isObject())
            return false;
        const auto className = RequiredText(styleClass, "ClassName");
        const Json::Value* properties = Member(styleClass, "Properties");
        if (!className || !properties || !properties->isArray())
            return false;
        for (const Json::Value& property : *properties) {
            if (!property.isObject())
                return false;
            const auto propertyName = RequiredText(property, "PropertyName");
            const auto typeName = RequiredText(property, "PropertyType");
            const auto value = RequiredText(property, "Value");
            if (!propertyName || !typeName || !value)
                return false;
            // The resolved text is what gets stored, so changing a variable in a later load does
            // not alter properties already added.
            const auto resolved = ResolveValue(*value);
            if (!resolved.valid)
                return false;
            AddProperty(*className, *propertyName, *typeName, resolved.value);
        }
    }
    return true;
}

boost::optional<PropertyDeserializationResult> StyleSheet::GetProperty(const String& className,
                                                                       const String& propertyName) const
{
    if (!m_serializer) {
        m_lastDiagnostic = "Stylesheet::GetProperty called before AddPropertiesFromJSONString";
        return boost::none;
    }
    auto it = m_properties.find({className, propertyName});
    if (it == m_properties.end())
        return boost::none;
    return m_serializer->Deserialize(it->second.first, it->second.second);
}

boost::optional<std::pair<PropertyDeserializationResult, String>>
StyleSheet::GetPropertyAndType(const String& className, const String& propertyName) const
{
    if (!m_serializer) {
        m_lastDiagnostic = "Stylesheet::GetPropertyAndType called before AddPropertiesFromJSONString";
        return boost::none;
    }
    auto it = m_properties.find({className, propertyName});
    if (it == m_properties.end())
        return boost::none;
    auto result = m_serializer->Deserialize(it->second.first, it->second.second);
    if (!result)
        return boost::none;
    return std::make_pair(std::move(*result), it->second.first);
}

// Reads a text the caller supplies, without consulting the sheet's entries.
boost::optional<PropertyDeserializationResult> StyleSheet::Deserialize(const String& typeName,
                                                                       const String& text) const
{
    if (!m_serializer)
        return boost::none;
    return m_serializer->Deserialize(typeName, text);
}

std::vector<String> StyleSheet::GetVariableNames() const
{
    std::vector<String> names;
    names.reserve(m_variables.size());
    for (const auto& variable : m_variables)
        names.push_back(variable.first);
    return names;
}

// Stores the text as given, without resolving references, and replaces an earlier entry for the
// same class and property.
void StyleSheet::AddProperty(const String& className, const String& propertyName, const String& typeName,
                             const String& value)
{
    m_properties[{className, propertyName}] = {typeName, value};
}

// The serializer is kept, so lookups afterwards find nothing but do not report a missing load.
void StyleSheet::Clear()
{
    m_properties.clear();
    m_variables.clear();
}

checked_value<String> StyleSheet::WriteJSONString() const
{
    Json::Value classes(Json::arrayValue);
    Json::Value* current = nullptr;
    const String* currentName = nullptr;
    for (const auto& [key, entry] : m_properties) {
        // Only texts that a document can hold are written: anything else would read back changed.
        for (const String* text : {&key.first, &key.second, &entry.first, &entry.second})
            if (!IsWellFormedUtf8(text->View()))
                return {};
        // A new class object starts whenever the class name differs from the previous entry's, so
        // entries of one class must be adjacent in m_properties to share an object.
        if (!currentName || !(key.first.View() == currentName->View())) {
            Json::Value styleClass(Json::objectValue);
            styleClass["ClassName"] = key.first.StdString();
            styleClass["Properties"] = Json::Value(Json::arrayValue);
            current = &classes.append(std::move(styleClass));
            currentName = &key.first;
        }
        Json::Value property(Json::objectValue);
        property["PropertyName"] = key.second.StdString();
        property["PropertyType"] = entry.first.StdString();
        property["Value"] = entry.second.StdString();
        (*current)["Properties"].append(std::move(property));
    }
    Json::Value root(Json::objectValue);
    root["Classes"] = std::move(classes);

    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["commentStyle"] = "None";
    String text(Json::writeString(builder, root));
    text += "\n";
    return text;
}

} // namespace Util
