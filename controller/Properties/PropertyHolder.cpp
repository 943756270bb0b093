#include "controller/Properties/PropertyHolder.h"

#include "controller/Properties/StyleSheet.h"

#include <boost/core/demangle.hpp>
#include <fmt/format.h>

#include <algorithm>

namespace Util {

using XqCore::Private::String;

namespace {

String TypeNameOf(const boost::any& value)
{
    return String(boost::core::demangle(value.type().name()));
}

bool SameType(const boost::any& a, const boost::any& b)
{
    return a.type() == b.type();
}

} // namespace

bool PropertyRecord::SetValue(boost::any newValue)
{
    if (!SetValueSilently(std::move(newValue)))
        return false;
    changed.Emit();
    return true;
}

bool PropertyRecord::SetValueSilently(boost::any newValue)
{
    if (!SameType(newValue, value))
        return false;
    value = std::move(newValue);
    return true;
}

PropertyHolder::PropertyHolder()
{
    InsertProperty("Class", "Class", boost::any(ClassList()), boost::any());
}

PropertyHolder::~PropertyHolder() = default;

PropertyRecord* PropertyHolder::FindRecord(const String& name)
{
    auto it = m_properties.find(name);
    return it == m_properties.end() ? nullptr : &it->second;
}

const PropertyRecord* PropertyHolder::FindRecord(const String& name) const
{
    auto it = m_properties.find(name);
    return it == m_properties.end() ? nullptr : &it->second;
}

PropertyHolder::PropertyEntry* PropertyHolder::FindProperty(const String& name)
{
    auto it = m_properties.find(name);
    return it == m_properties.end() ? nullptr : &*it;
}

const PropertyHolder::PropertyEntry* PropertyHolder::FindProperty(const String& name) const
{
    auto it = m_properties.find(name);
    return it == m_properties.end() ? nullptr : &*it;
}

std::vector<PropertyHolder::PropertyEntry*> PropertyHolder::Snapshot()
{
    std::vector<PropertyEntry*> entries;
    entries.reserve(m_properties.size());
    for (PropertyEntry& entry : m_properties)
        entries.push_back(&entry);
    return entries;
}

PropertyHolder::PropertyHandle PropertyHolder::AddProperty(const String& name, const String& typeName,
                                                           boost::any defaultValue, boost::any scratchSpace)
{
    // Without a sheet there is nothing to look up: one hash of the name is enough.
    if (!m_styleSheet)
        return InsertProperty(name, typeName, std::move(defaultValue), std::move(scratchSpace));
    if (FindRecord(name))
        return {};
    if (auto style = LookUpStyleSheetValue(name)) {
        // A style value of another type would give the record a default its code cannot read.
        if (SameType(style->value, defaultValue)) {
            defaultValue = std::move(style->value);
            scratchSpace = std::move(style->scratchSpace);
        }
    }
    return InsertProperty(name, typeName, std::move(defaultValue), std::move(scratchSpace));
}

PropertyHolder::PropertyHandle PropertyHolder::InsertProperty(const String& name, const String& typeName,
                                                              boost::any value, boost::any scratchSpace)
{
    auto [it, inserted] = m_properties.try_emplace(name);
    if (!inserted)
        return {};
    PropertyRecord& record = it->second;
    record.typeName = typeName;
    record.defaultValue = value;
    record.value = std::move(value);
    record.scratchSpace = std::move(scratchSpace);
    record.ordinal = static_cast<std::int32_t>(m_properties.size());
    return {this, &record};
}

bool PropertyHolder::IsOfRequiredValueType(const String& name, const Controller::KVCAny& value) const
{
    const PropertyRecord* record = FindRecord(name);
    return record && record->requiredValueType && record->requiredValueType(value);
}

Connectable<>& PropertyHolder::GetPropertyChangedSignal(const String& name)
{
    if (PropertyRecord* record = FindRecord(name))
        return record->changed;
    return m_unregisteredPropertySignal;
}

std::vector<String> PropertyHolder::GetClasses() const
{
    std::vector<String> classes = m_classes;
    const auto list = GetValue<ClassList>("Class");
    if (list.valid) {
        for (String& name : list.value.Names())
            classes.push_back(std::move(name));
    }
    return classes;
}

bool PropertyHolder::SetValue(const String& name, boost::any value)
{
    PropertyRecord* record = FindRecord(name);
    if (!record)
        return false;
    record->followsDefault = false;
    return record->SetValue(std::move(value));
}

bool PropertyHolder::SetValue(const String& name, ClassList list)
{
    const std::vector<String> names = list.Names();
    if (!SetValue<ClassList>(name, std::move(list)))
        return false;
    for (const String& className : names)
        ApplyStyleSheetClass(className);
    return true;
}

PropertyHolder::ApplyDefaultResult PropertyHolder::ApplyDefault(PropertyRecord& record, boost::any value,
                                                                boost::any scratchSpace)
{
    if (!SameType(value, record.defaultValue))
        return ApplyDefaultResult::Refused;
    record.defaultValue = value;
    record.scratchSpace = std::move(scratchSpace);
    record.styleSheetVariable = {};
    if (!record.followsDefault)
        return ApplyDefaultResult::DefaultOnly;
    record.value = std::move(value);
    return ApplyDefaultResult::DefaultAndValue;
}

bool PropertyHolder::ApplyDefaultAndNotify(PropertyRecord& record, boost::any value, boost::any scratchSpace)
{
    if (ApplyDefault(record, std::move(value), std::move(scratchSpace)) !=
        ApplyDefaultResult::DefaultAndValue)
        return false;
    record.changed.Emit();
    return true;
}

bool PropertyHolder::SetDefaultValue(const String& name, boost::any value)
{
    PropertyRecord* record = FindRecord(name);
    if (!record)
        return false;
    return ApplyDefaultAndNotify(*record, std::move(value), boost::any());
}

bool PropertyHolder::SetDefaultValue(const String& name, ClassList list)
{
    const std::vector<String> names = list.Names();
    if (!SetDefaultValue(name, boost::any(std::move(list))))
        return false;
    for (const String& className : names)
        ApplyStyleSheetClass(className);
    return true;
}

void PropertyHolder::SetStyleSheet(std::shared_ptr<StyleSheet> styleSheet)
{
    m_styleSheet = std::move(styleSheet);
    if (m_styleSheet)
        UpdatePropertiesFromStyleSheet();
}

void PropertyHolder::UpdatePropertiesFromStyleSheet()
{
    if (!m_styleSheet)
        return;
    for (PropertyEntry* entry : Snapshot())
        UpdatePropertiesFromStyleSheet(entry->first, entry->second);
}

bool PropertyHolder::UpdatePropertiesFromStyleSheet(const String& name)
{
    PropertyRecord* record = FindRecord(name);
    if (!m_styleSheet || !record)
        return false;
    return UpdatePropertiesFromStyleSheet(name, *record);
}

bool PropertyHolder::UpdatePropertiesFromStyleSheet(const String& name, PropertyRecord& record)
{
    // A handler may replace the sheet while this runs.
    const std::shared_ptr<StyleSheet> sheet = m_styleSheet;
    if (!sheet)
        return false;
    bool result = false;
    if (record.styleSheetVariable.valid) {
        const auto resolved = sheet->ResolveValue(record.styleSheetVariable.value);
        if (resolved.valid) {
            boost::optional<PropertyDeserializationResult> style;
            if (record.typeName.valid)
                style = sheet->Deserialize(record.typeName.value, resolved.value);
            // The default keeps the value's type, as everywhere else.
            if (style && SameType(style->value, record.defaultValue)) {
                record.defaultValue = style->value;
                record.scratchSpace = std::move(style->scratchSpace);
                if (record.followsDefault) {
                    record.value = std::move(style->value);
                    record.changed.Emit();
                }
                return true;
            }
            m_lastDiagnostic = String("UpdatePropertiesFromStyleSheet cannot deserialize property %1 style "
                                      "sheet variable name %2 has type %3 but value is %4")
                                   .Arg(name)
                                   .Arg(record.styleSheetVariable.value)
                                   .Arg(record.typeName.value)
                                   .Arg(resolved.value);
            return false;
        }
        record.styleSheetVariable = {};
        result = true;
    }
    if (record.styleSheetOverridden)
        return result;
    const std::vector<String> classes = GetClasses();
    boost::optional<std::pair<PropertyDeserializationResult, String>> found;
    for (auto it = classes.rbegin(); it != classes.rend() && !found; ++it)
        found = sheet->GetPropertyAndType(*it, name);
    if (!found)
        return result;
    if (!record.typeName.valid || found->second.View() != record.typeName.value.View()) {
        m_lastDiagnostic =
            String("UpdatePropertiesFromStyleSheet property %1 style sheet has type %2 but your "
                   "type is %3")
                .Arg(name)
                .Arg(found->second)
                .Arg(record.typeName.value);
        return false;
    }
    ApplyDefaultAndNotify(record, std::move(found->first.value), std::move(found->first.scratchSpace));
    return true;
}

boost::optional<PropertyDeserializationResult> PropertyHolder::LookUpStyleSheetValue(const String& name) const
{
    if (!m_styleSheet)
        return boost::none;
    const std::vector<String> classes = GetClasses();
    for (auto it = classes.rbegin(); it != classes.rend(); ++it) {
        if (auto style = m_styleSheet->GetProperty(*it, name))
            return style;
    }
    return boost::none;
}

void PropertyHolder::AddClass(const String& className)
{
    if (className.FindChar(' ').valid) {
        m_lastDiagnostic = String(fmt::format("Invalid class name '{}'", className.View()));
        return;
    }
    if (std::find(m_classes.begin(), m_classes.end(), className) != m_classes.end())
        return;
    ApplyStyleSheetClass(className);
    // The classes of the "Class" value have priority: applied again, they win over the new one.
    const auto list = GetValue<ClassList>("Class");
    if (list.valid) {
        for (const String& name : list.value.Names())
            ApplyStyleSheetClass(name);
    }
    m_classes.push_back(className);
}

void PropertyHolder::SetClasses(const std::vector<String>& classNames)
{
    m_classes.clear();
    for (const String& className : classNames)
        AddClass(className);
}

void PropertyHolder::ApplyStyleSheetClass(const String& className)
{
    const std::shared_ptr<StyleSheet> sheet = m_styleSheet;
    if (!sheet)
        return;
    for (PropertyEntry* entry : Snapshot()) {
        PropertyRecord& record = entry->second;
        if (record.styleSheetOverridden)
            continue;
        auto style = sheet->GetProperty(className, entry->first);
        if (!style)
            continue;
        // A mismatched record is skipped alone, so the outcome does not depend on the map's order.
        if (!SameType(style->value, record.value)) {
            m_lastDiagnostic = String("For property %1 style sheet has type %2 but your type is %3")
                                   .Arg(entry->first)
                                   .Arg(TypeNameOf(style->value))
                                   .Arg(TypeNameOf(record.value));
            continue;
        }
        ApplyDefaultAndNotify(record, std::move(style->value), std::move(style->scratchSpace));
    }
}

bool PropertyHolder::SetStyleSheetOverridden(const String& name, bool overridden)
{
    PropertyRecord* record = FindRecord(name);
    if (!record)
        return false;
    record->styleSheetOverridden = overridden;
    return true;
}

bool PropertyHolder::SetStyleSheetVariable(const String& name, const String& text)
{
    PropertyRecord* record = FindRecord(name);
    if (!record)
        return false;
    record->styleSheetVariable = text;
    return true;
}

bool PropertyHolder::ClearStyleSheetVariable(const String& name)
{
    PropertyRecord* record = FindRecord(name);
    if (!record)
        return false;
    record->styleSheetVariable = {};
    return true;
}

} // namespace Util
