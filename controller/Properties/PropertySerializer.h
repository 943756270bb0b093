#pragma once

#include "controller/Properties/ConnectValueReporterToProperty.h"
#include "controller/Properties/PropertyDeserializationResult.h"
#include "controller/Properties/PropertyHolder.h"
#include "XqBase/Util/Uuid.h"
#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "controller/ArrayRef.h"
#include "controller/KeyValueCoding.h"
#include "controller/Object.h"
#include "controller/Signal.h"
#include "controller/ValueReporter.h"

#include <boost/any.hpp>
#include <boost/optional.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

namespace Util {

namespace PropertyBinding_detail {

template <class T> bool IsReporterOf(const Controller::KVCAny& value)
{
    return value.GetAs<Controller::ValueReporter<T>>() != nullptr;
}

template <class T>
std::unique_ptr<Object> ConnectReporterOf(const Controller::KVCAny& value, PropertyHolder& holder,
                                          const std::string& propertyName)
{
    Controller::ValueReporter<T>* reporter = value.GetAs<Controller::ValueReporter<T>>();
    if (!reporter)
        return nullptr;
    return ConnectValueReporterToProperty<T>(*reporter, &holder, propertyName);
}

} // namespace PropertyBinding_detail

// The per-canvas registry of property value types by type name: to-text and from-text functions,
// bindings to value reporters ("$react(" key path ")") and hints for the design tools, with context
// objects by type. Built and used on the UI thread of its owner; no lock. Registrations are only
// ever added: a name keeps the first one it received.
class PropertySerializer {
public:
    using String = XqCore::Private::String;

    struct NoDesignAidInfo {};
    struct DesignAidEnumInfo {
        std::vector<String> valueNames;
    };
    struct DesignAidKVCPathInfo {
        std::function<bool(const Controller::KVCAny&)> acceptsValue;
    };
    struct DesignAidColorInfo {
        std::function<unsigned int(const boost::any&)> colorOf;
    };
    using DesignAidInfo =
        std::variant<NoDesignAidInfo, DesignAidEnumInfo, DesignAidKVCPathInfo, DesignAidColorInfo>;

    using ToTextFunction =
        std::function<boost::optional<std::string>(const boost::any& value, const boost::any& scratchSpace)>;
    using FromTextFunction = std::function<boost::optional<PropertyDeserializationResult>(
        const std::string& text, const boost::any& context)>;
    using ConnectValueReporterFunction = std::function<std::unique_ptr<Object>(
        const Controller::KVCAny&, PropertyHolder&, const std::string& propertyName)>;
    using AcceptsValueReporterFunction = std::function<bool(const Controller::KVCAny&)>;

    // One type's registration; the builders return it for chaining.
    struct AdvancedTypeRegistrationInfo {
        // The type under which the from-text function's context is looked up; empty: no context.
        std::optional<std::type_index> contextType;
        ToTextFunction toTextFunction;
        FromTextFunction fromTextFunction;
        ConnectValueReporterFunction connectValueReporter;
        AcceptsValueReporterFunction acceptsValueReporter;
        DesignAidInfo designAidInfo;

        AdvancedTypeRegistrationInfo& SetToTextFunction(ToTextFunction function)
        {
            toTextFunction = std::move(function);
            return *this;
        }
        AdvancedTypeRegistrationInfo& SetFromTextFunction(FromTextFunction function)
        {
            fromTextFunction = std::move(function);
            return *this;
        }
        template <class C> AdvancedTypeRegistrationInfo& SetContextType()
        {
            contextType = std::type_index(typeid(C));
            return *this;
        }
        AdvancedTypeRegistrationInfo& SetEnumValueNames(std::vector<String> names)
        {
            designAidInfo = DesignAidEnumInfo{std::move(names)};
            return *this;
        }
        // Key paths whose value can be viewed as T (a pointer type such as Controller::FloatParam*).
        template <class T> AdvancedTypeRegistrationInfo& SetExpectedKeyPathType()
        {
            using Target = std::remove_pointer_t<T>;
            designAidInfo = DesignAidKVCPathInfo{
                [](const Controller::KVCAny& value) { return value.GetAs<Target>() != nullptr; }};
            return *this;
        }
        AdvancedTypeRegistrationInfo& SetColorFunction(std::function<unsigned int(const boost::any&)> colorOf)
        {
            designAidInfo = DesignAidColorInfo{std::move(colorOf)};
            return *this;
        }
        // Lets "$react(" bind properties of this type to reporters of exactly T. Plain functions:
        // each std::function target type is then shared by every T.
        template <class T> AdvancedTypeRegistrationInfo& SetTypeForValueReporterConnection()
        {
            acceptsValueReporter = &PropertyBinding_detail::IsReporterOf<T>;
            connectValueReporter = &PropertyBinding_detail::ConnectReporterOf<T>;
            return *this;
        }
    };

    // The change of one property, announced once when the notification is released (destroyed or
    // Release). Move-only; the moved-from one announces nothing. Nothing is announced once the holder
    // is gone. Invalid (ordinal -1) when nothing was changed; ordered by ordinal.
    class PendingChangeNotification {
    public:
        PendingChangeNotification() = default;
        PendingChangeNotification(Signal<>& signal, int ordinal, std::weak_ptr<void> holderLifetime)
            : m_signal(&signal), m_ordinal(ordinal), m_holderLifetime(std::move(holderLifetime))
        {
        }
        PendingChangeNotification(PendingChangeNotification&& other) noexcept;
        PendingChangeNotification& operator=(PendingChangeNotification&& other) noexcept;
        // A handler's exception is swallowed here; Release passes it on.
        ~PendingChangeNotification();

        bool IsValid() const { return m_ordinal != -1; }
        int GetOrdinal() const { return m_ordinal; }
        bool HoldsSignal() const { return m_signal != nullptr; }
        void Release();

        friend bool operator==(const PendingChangeNotification& a, const PendingChangeNotification& b)
        {
            return a.m_ordinal == b.m_ordinal;
        }
        friend auto operator<=>(const PendingChangeNotification& a, const PendingChangeNotification& b)
        {
            return a.m_ordinal <=> b.m_ordinal;
        }

    private:
        Signal<>* m_signal = nullptr;
        int m_ordinal = -1;
        std::weak_ptr<void> m_holderLifetime;
    };

    // (property name, type name, text)
    using SerializedProperty = std::tuple<String, String, String>;

    // Registers "Class" for PropertyHolder::ClassList.
    PropertySerializer();
    ~PropertySerializer();
    PropertySerializer(const PropertySerializer&) = delete;
    PropertySerializer& operator=(const PropertySerializer&) = delete;

    // Registration. A name registered before keeps its registration; the new one is dropped.
    void RegisterTypeInfo(const String& typeName, AdvancedTypeRegistrationInfo&& info);
    bool IsTypeRegistered(const String& typeName) const;
    // A type of T read and written by the two functions (both must hold a target), bindable to
    // reporters of T. False when the name was taken.
    template <class T>
    bool RegisterType(const String& typeName, const std::function<String(const T&)>& toText,
                      const std::function<XqCore::Private::checked_value<T>(const String&)>& fromText);
    // An enumeration whose values are the positions of the names: read without regard to ASCII
    // letter case (the first equal name wins), written in the table's case. False when the name was
    // taken.
    template <class E> bool RegisterNamedEnumType(const String& typeName, array_ref<const char*> names);
    // Replaces what was stored under C.
    template <class C> void SetContext(C value)
    {
        m_contexts[std::type_index(typeid(C))] = boost::any(std::move(value));
    }
    // What is stored under exactly C, or null.
    template <class C> const C* FindContext() const
    {
        const auto it = m_contexts.find(std::type_index(typeid(C)));
        return it == m_contexts.end() ? nullptr : boost::any_cast<C>(&it->second);
    }
    // Tables of types registered at once, by identifier.
    bool IsTableRegistered(const Uuid& table) const { return m_registeredTables.count(table) != 0; }
    void AddRegisteredTable(const Uuid& table) { m_registeredTables.insert(table); }
    const std::set<Uuid>& RegisteredTables() const { return m_registeredTables; }

    // Reading.
    boost::optional<PropertyDeserializationResult> Deserialize(const String& typeName,
                                                               const String& text) const;
    // The value of a successful read that needs no scratch space; otherwise empty.
    boost::any DeserializeValue(const String& typeName, const String& text) const;
    // Sets the property's default (and, while it follows its default, its value) from the text, or
    // binds it for a "$react(" text, and marks it overridden. The change is announced when the
    // returned notification is released; an invalid notification means nothing was applied.
    PendingChangeNotification DeserializeProperty(PropertyHolder& holder, const String& propertyName,
                                                  const String& typeName, const String& text);
    // The key path between "$react(" and a final ")", unchanged; invalid otherwise.
    static XqCore::Private::checked_value<String> ParseReactiveBinding(const String& text);

    // Writing. A bound value is written as "$react(" key path ")".
    XqCore::Private::checked_value<String> SerializeValue(const String& typeName, const boost::any& value,
                                                          const boost::any& scratchSpace) const;
    XqCore::Private::checked_value<String> SerializeValue(const String& typeName,
                                                          const boost::any& value) const;
    // The record's variable text, else its default's text; the outputs are filled when there is a
    // text, and the result is then the record's overridden flag.
    bool SerializeProperty(const PropertyHolder::PropertyEntry& entry, String& name, String& typeName,
                           String& text) const;
    boost::optional<SerializedProperty> SerializePropertyByName(const PropertyHolder& holder,
                                                                const String& name) const;
    // Appends every overridden record that has a text, then sorts the list by property name.
    void SerializeProperties(const PropertyHolder& holder, std::vector<SerializedProperty>& list) const;

    // Design aids.
    DesignAidInfo GetDesignAidInfo(const String& typeName) const;
    bool IsEnumType(const String& typeName) const;
    std::vector<String> GetEnumValueNames(const String& typeName) const;
    bool AcceptsValueReporter(const String& typeName, const Controller::KVCAny& value) const;

    // The text of the latest failure that has one; nothing else reads it.
    const String& LastDiagnostic() const { return m_lastDiagnostic; }

private:
    const AdvancedTypeRegistrationInfo* Find(const String& typeName) const;
    // The binding of a "$react(" text: a scratch space holding the binding, or empty.
    boost::any ConnectKeyPathToProperty(PropertyHolder& holder, const std::string& propertyName,
                                        const std::string& typeName, const std::string& keyPath);

    std::unordered_map<String, AdvancedTypeRegistrationInfo> m_types;
    std::unordered_map<std::type_index, boost::any> m_contexts;
    std::set<Uuid> m_registeredTables;
    mutable String m_lastDiagnostic;
};

template <class T>
bool PropertySerializer::RegisterType(
    const String& typeName, const std::function<String(const T&)>& toText,
    const std::function<XqCore::Private::checked_value<T>(const String&)>& fromText)
{
    if (IsTypeRegistered(typeName))
        return false;
    AdvancedTypeRegistrationInfo info;
    info.SetToTextFunction(
        [toText](const boost::any& value, const boost::any&) -> boost::optional<std::string> {
            const T* held = boost::any_cast<T>(&value);
            if (!held)
                return boost::none;
            return toText(*held).StdString();
        });
    info.SetFromTextFunction([fromText](const std::string& text,
                                        const boost::any&) -> boost::optional<PropertyDeserializationResult> {
        XqCore::Private::checked_value<T> result = fromText(String(text));
        if (!result.valid)
            return boost::none;
        return PropertyDeserializationResult{boost::any(), boost::any(std::move(result.value))};
    });
    info.template SetTypeForValueReporterConnection<T>();
    RegisterTypeInfo(typeName, std::move(info));
    return true;
}

template <class E>
bool PropertySerializer::RegisterNamedEnumType(const String& typeName, array_ref<const char*> names)
{
    if (IsTypeRegistered(typeName))
        return false;
    std::vector<String> asGiven;
    std::vector<String> lowered;
    asGiven.reserve(names.size());
    lowered.reserve(names.size());
    for (const char* name : names) {
        asGiven.emplace_back(name);
        lowered.push_back(asGiven.back().ToLower());
    }
    AdvancedTypeRegistrationInfo info;
    info.SetToTextFunction([asGiven](const boost::any& value,
                                     const boost::any&) -> boost::optional<std::string> {
        const E* held = boost::any_cast<E>(&value);
        if (!held)
            return boost::none;
        using Number = std::conditional_t<std::is_enum_v<E>, std::underlying_type<E>, std::type_identity<E>>;
        const auto number = static_cast<typename Number::type>(*held);
        if constexpr (std::is_signed_v<typename Number::type>) {
            if (number < 0)
                return boost::none;
        }
        if (static_cast<unsigned long long>(number) >= asGiven.size())
            return boost::none;
        return asGiven[static_cast<std::size_t>(number)].StdString();
    });
    info.SetFromTextFunction([lowered](const std::string& text,
                                       const boost::any&) -> boost::optional<PropertyDeserializationResult> {
        const String key = String(text).ToLower();
        for (std::size_t i = 0; i < lowered.size(); ++i) {
            if (lowered[i].View() == key.View())
                return PropertyDeserializationResult{boost::any(), boost::any(static_cast<E>(i))};
        }
        return boost::none;
    });
    info.template SetTypeForValueReporterConnection<E>();
    info.SetEnumValueNames(asGiven);
    RegisterTypeInfo(typeName, std::move(info));
    return true;
}

} // namespace Util
