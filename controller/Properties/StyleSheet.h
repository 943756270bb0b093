#pragma once

#include "controller/Properties/PropertyDeserializationResult.h"
#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"

#include <boost/optional.hpp>

#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace Util {

class PropertySerializer;

// Property values by style class, read from JSON documents, and named variables that values refer
// to as "var(" name ")". Values are kept as text with their type name and turned into values on
// request by the attached serializer, which the sheet does not own and which must outlive it.
// UI thread of the owning canvas; no lock.
class StyleSheet {
public:
    using String = XqCore::Private::String;

    StyleSheet() = default;
    explicit StyleSheet(PropertySerializer* serializer) : m_serializer(serializer) {}
    virtual ~StyleSheet();

    // Attaches the serializer and merges the document (JSON, comments allowed). False for a document
    // that is not JSON (nothing changes) and for the first malformed class or property, or a value
    // whose variable does not resolve: what was stored before that element stays.
    bool AddPropertiesFromJSONString(std::string_view document, PropertySerializer* serializer);

    // The text with at most eight variable references followed; invalid for a longer chain, a cycle
    // or an unknown variable.
    XqCore::Private::checked_value<String> ResolveValue(const String& text) const;

    // The stored value of the class and property, deserialised afresh by the serializer.
    boost::optional<PropertyDeserializationResult> GetProperty(const String& className,
                                                               const String& propertyName) const;
    // The same with the stored type name.
    boost::optional<std::pair<PropertyDeserializationResult, String>>
    GetPropertyAndType(const String& className, const String& propertyName) const;
    // Empty when no serializer is attached.
    boost::optional<PropertyDeserializationResult> Deserialize(const String& typeName,
                                                               const String& text) const;

    // In ascending byte order.
    std::vector<String> GetVariableNames() const;
    // Replaces the type name and text of an existing entry.
    void AddProperty(const String& className, const String& propertyName, const String& typeName,
                     const String& value);
    // Empties both tables; the serializer stays.
    void Clear();
    // {"Classes":[{"ClassName":..,"Properties":[{"PropertyName":..,"PropertyType":..,"Value":..}]}]}
    // in compact form with members sorted, classes and properties in byte order, and a final line
    // feed. Variables are not written. Invalid only when a text added in code is not UTF-8 (a
    // document read by this class never holds one), which the document could not keep.
    XqCore::Private::checked_value<String> WriteJSONString() const;

    // "var(" at the start and ")" at the end, byte-exact; the name is what lies between.
    static bool IsVariableReference(const String& text);
    // Empty when the text is no reference.
    static String VariableName(const String& text);

    PropertySerializer* GetSerializer() const { return m_serializer; }
    // The text of the latest programming error that has one; nothing else reads it.
    const String& LastDiagnostic() const { return m_lastDiagnostic; }

private:
    XqCore::Private::checked_value<String> Resolve(const String& text, int depth) const;

    // (class name, property name) -> (type name, resolved value text).
    std::map<std::pair<String, String>, std::pair<String, String>> m_properties;
    std::map<String, String> m_variables;
    PropertySerializer* m_serializer = nullptr;
    mutable String m_lastDiagnostic;
};

} // namespace Util
