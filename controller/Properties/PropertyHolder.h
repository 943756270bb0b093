#pragma once

#include "controller/Properties/ClassList.h"
#include "controller/Properties/PropertyDeserializationResult.h"
#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "controller/KeyValueCoding.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"

#include <boost/any.hpp>
#include <boost/optional.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Util {

class StyleSheet;

// One named property: its current value, its default and the state kept beside them (a live
// binding), all type-erased. The value and the default keep one run-time type for good.
struct PropertyRecord {
    PropertyRecord() = default;
    PropertyRecord(const PropertyRecord&) = delete;
    PropertyRecord& operator=(const PropertyRecord&) = delete;

    // The value unchanged unless the given one has the same run-time type; followsDefault is left
    // alone. The first form announces the change, the second does not.
    bool SetValue(boost::any newValue);
    bool SetValueSilently(boost::any newValue);
    // The value when it holds exactly a T, else the fallback unchanged.
    template <class T>
    XqCore::Private::checked_value<T> GetValue(XqCore::Private::checked_value<T> fallback = {}) const
    {
        if (const T* held = boost::any_cast<T>(&value))
            return XqCore::Private::checked_value<T>(*held);
        return fallback;
    }

    // The serializer's name of the value type; unset never matches a style-sheet type.
    XqCore::Private::checked_value<XqCore::Private::String> typeName;
    boost::any scratchSpace;
    boost::any value;
    boost::any defaultValue;
    // Cleared by the first SetValue by name; while set, a new default also becomes the value.
    bool followsDefault = true;
    // Set once a value came from text: class styles leave the record alone and it is written out.
    bool styleSheetOverridden = false;
    Signal<> changed;
    std::function<bool(const Controller::KVCAny&)> requiredValueType;
    // Number of properties right after this one was registered ("Class" is 1).
    std::int32_t ordinal = 0;
    // The unresolved "var(" text a layout gave the property.
    XqCore::Private::checked_value<XqCore::Private::String> styleSheetVariable;
};

// Named, typed, observable properties whose defaults may come from a style sheet, looked up class by
// class from the last class to the first. UI thread only: no locks; change signals are emitted
// synchronously after the value is stored, and handlers may call back into the holder.
class PropertyHolder {
public:
    using String = XqCore::Private::String;
    using ClassList = Util::ClassList;
    using PropertyMap = std::unordered_map<String, PropertyRecord>;
    using PropertyEntry = PropertyMap::value_type;

    // The holder and the new record; both null when nothing was registered.
    struct PropertyHandle {
        PropertyHolder* holder = nullptr;
        PropertyRecord* record = nullptr;
        explicit operator bool() const { return record != nullptr; }
    };

    enum class ApplyDefaultResult { Refused, DefaultOnly, DefaultAndValue };

    // Registers "Class" with an empty class list.
    PropertyHolder();
    ~PropertyHolder();
    PropertyHolder(const PropertyHolder&) = delete;
    PropertyHolder& operator=(const PropertyHolder&) = delete;

    // Registration. A style value found for the name replaces the given values when its type is the
    // default's. A name registered before keeps its record; the handle is then empty.
    PropertyHandle AddProperty(const String& name, const String& typeName, boost::any defaultValue,
                               boost::any scratchSpace);
    template <class T>
    requires(!std::is_same_v<T, boost::any>) PropertyHandle
        AddProperty(const String& name, const String& typeName, T defaultValue)
    {
        return AddProperty(name, typeName, boost::any(std::move(defaultValue)), boost::any());
    }
    // A literal default is stored as a String.
    PropertyHandle AddProperty(const String& name, const String& typeName, const char* defaultValue)
    {
        return AddProperty(name, typeName, boost::any(String(defaultValue)), boost::any());
    }
    // Without the style-sheet look-up; emits nothing.
    PropertyHandle InsertProperty(const String& name, const String& typeName, boost::any value,
                                  boost::any scratchSpace);

    // Installs a check that a key-value coding value can be viewed as T (a pointer type such as
    // Controller::FloatParam*); false when the name is missing or a check is already there.
    template <class T> bool SetPropertyRequiredValueType(const String& name)
    {
        PropertyRecord* record = FindRecord(name);
        if (!record || record->requiredValueType)
            return false;
        using Target = std::remove_pointer_t<T>;
        record->requiredValueType = [](const Controller::KVCAny& v) { return v.GetAs<Target>() != nullptr; };
        return true;
    }
    bool IsOfRequiredValueType(const String& name, const Controller::KVCAny& value) const;

    // Reading.
    template <class T> XqCore::Private::checked_value<T> GetValue(const String& name) const
    {
        if (const PropertyRecord* record = FindRecord(name))
            return record->GetValue<T>();
        return {};
    }
    // For callers that registered the property with a T themselves; a default T otherwise.
    template <class T> T GetStoredValue(const String& name) const
    {
        if (const PropertyRecord* record = FindRecord(name))
            if (const T* held = boost::any_cast<T>(&record->value))
                return *held;
        return T{};
    }
    PropertyEntry* FindProperty(const String& name);
    const PropertyEntry* FindProperty(const String& name) const;
    // The record's change signal, or a signal that never fires for a name that is not registered.
    Connectable<>& GetPropertyChangedSignal(const String& name);
    // The added classes in order, then the names of the "Class" value.
    std::vector<String> GetClasses() const;
    // Every record, in the map's own order.
    const PropertyMap& GetProperties() const { return m_properties; }

    // Writing the current value. Every call that finds the name stops the record from following its
    // default, even when the type test then refuses the value. A set value is announced, equal or not.
    template <class T>
    requires(!std::is_same_v<T, boost::any>) bool SetValue(const String& name, T value)
    {
        PropertyRecord* record = FindRecord(name);
        if (!record)
            return false;
        record->followsDefault = false;
        T* held = boost::any_cast<T>(&record->value);
        if (!held)
            return false;
        if constexpr (std::is_move_assignable_v<T>)
            *held = std::move(value);
        else
            record->value = boost::any(std::move(value));
        record->changed.Emit();
        return true;
    }
    // An empty value is accepted only while the current value is empty too.
    bool SetValue(const String& name, boost::any value);
    // On success, applies each class of the new list in order.
    bool SetValue(const String& name, ClassList list);
    bool SetValue(const String& name, const char* text) { return SetValue<String>(name, String(text)); }

    // Writing the default: refused when the type differs from the default's; otherwise the default and
    // the scratch space are replaced (ending a binding held there), the variable text is dropped, and
    // while the record follows its default the value is replaced too. Emits nothing.
    static ApplyDefaultResult ApplyDefault(PropertyRecord& record, boost::any value, boost::any scratchSpace);
    // The same; emits and returns true when the current value changed.
    static bool ApplyDefaultAndNotify(PropertyRecord& record, boost::any value, boost::any scratchSpace);
    template <class T>
    requires(!std::is_same_v<T, boost::any>) bool SetDefaultValue(const String& name, T value)
    {
        return SetDefaultValue(name, boost::any(std::move(value)));
    }
    bool SetDefaultValue(const String& name, boost::any value);
    // After a change of the current value, applies each class of the new list in order.
    bool SetDefaultValue(const String& name, ClassList list);
    bool SetDefaultValue(const String& name, const char* text)
    {
        return SetDefaultValue(name, boost::any(String(text)));
    }

    // Style sheet and classes.
    // Attaching a sheet updates every record from it; an empty pointer detaches and changes nothing.
    void SetStyleSheet(std::shared_ptr<StyleSheet> styleSheet);
    const std::shared_ptr<StyleSheet>& GetStyleSheet() const { return m_styleSheet; }
    void UpdatePropertiesFromStyleSheet();
    bool UpdatePropertiesFromStyleSheet(const String& name);
    bool UpdatePropertiesFromStyleSheet(const String& name, PropertyRecord& record);
    boost::optional<PropertyDeserializationResult> LookUpStyleSheetValue(const String& name) const;
    // A name with a blank is refused; a name already present is not applied again.
    void AddClass(const String& className);
    // Styles already applied stay.
    void SetClasses(const std::vector<String>& classNames);
    void ApplyStyleSheetClass(const String& className);
    bool SetStyleSheetOverridden(const String& name, bool overridden);
    bool SetStyleSheetVariable(const String& name, const String& text);
    bool ClearStyleSheetVariable(const String& name);

    // Expires when the holder is destroyed; pending change notifications check it.
    std::weak_ptr<void> GetLifetimeToken() const { return m_lifetime.GetToken(); }
    // The text of the latest refusal that has one; nothing else reads it.
    const String& LastDiagnostic() const { return m_lastDiagnostic; }

private:
    PropertyRecord* FindRecord(const String& name);
    const PropertyRecord* FindRecord(const String& name) const;
    // Pointers to every entry, so handlers that register properties cannot disturb a walk.
    std::vector<PropertyEntry*> Snapshot();

    PropertyMap m_properties;
    Signal<> m_unregisteredPropertySignal;
    std::shared_ptr<StyleSheet> m_styleSheet;
    std::vector<String> m_classes;
    Trackable m_lifetime;
    String m_lastDiagnostic;
};

} // namespace Util
