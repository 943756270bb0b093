#include "controller/Properties/PropertySerializer.h"

#include "controller/Properties/detail/ScratchSpaceForConnectedValueReporter.h"

#include <fmt/format.h>

#include <algorithm>

namespace Util {

using PropertySerializer_detail::ScratchSpaceForConnectedValueReporter;
using XqCore::Private::checked_value;
using XqCore::Private::String;

namespace {

constexpr std::string_view kReactPrefix = "$react(";

} // namespace

PropertySerializer::PendingChangeNotification::PendingChangeNotification(
    PendingChangeNotification&& other) noexcept
    : m_signal(std::exchange(other.m_signal, nullptr)), m_ordinal(std::exchange(other.m_ordinal, -1)),
      m_holderLifetime(std::move(other.m_holderLifetime))
{
}

PropertySerializer::PendingChangeNotification&
PropertySerializer::PendingChangeNotification::operator=(PendingChangeNotification&& other) noexcept
{
    if (this != &other) {
        // The notification given up here is released, as if it were destroyed.
        try {
            Release();
        } catch (...) {
        }
        m_signal = std::exchange(other.m_signal, nullptr);
        m_ordinal = std::exchange(other.m_ordinal, -1);
        m_holderLifetime = std::move(other.m_holderLifetime);
    }
    return *this;
}

PropertySerializer::PendingChangeNotification::~PendingChangeNotification()
{
    try {
        Release();
    } catch (...) {
        // A destructor cannot pass a handler's exception on.
    }
}

void PropertySerializer::PendingChangeNotification::Release()
{
    Signal<>* signal = std::exchange(m_signal, nullptr);
    if (signal && !m_holderLifetime.expired())
        signal->Emit();
}

PropertySerializer::PropertySerializer()
{
    RegisterType<ClassList>(
        "Class", [](const ClassList& list) { return list.Text(); },
        [](const String& text) { return checked_value<ClassList>(ClassList(text)); });
}

PropertySerializer::~PropertySerializer() = default;

void PropertySerializer::RegisterTypeInfo(const String& typeName, AdvancedTypeRegistrationInfo&& info)
{
    m_types.try_emplace(typeName, std::move(info));
}

bool PropertySerializer::IsTypeRegistered(const String& typeName) const
{
    return Find(typeName) != nullptr;
}

const PropertySerializer::AdvancedTypeRegistrationInfo* PropertySerializer::Find(const String& typeName) const
{
    auto it = m_types.find(typeName);
    return it == m_types.end() ? nullptr : &it->second;
}

boost::optional<PropertyDeserializationResult> PropertySerializer::Deserialize(const String& typeName,
                                                                               const String& text) const
{
    const AdvancedTypeRegistrationInfo* info = Find(typeName);
    if (!info || !info->fromTextFunction) {
        m_lastDiagnostic =
            String("Could not find deserialization function for property of type \"%2\"").Arg(typeName);
        return boost::none;
    }
    static const boost::any noContext;
    const boost::any* context = &noContext;
    if (info->contextType) {
        auto it = m_contexts.find(*info->contextType);
        if (it != m_contexts.end())
            context = &it->second;
    }
    return info->fromTextFunction(text.StdString(), *context);
}

boost::any PropertySerializer::DeserializeValue(const String& typeName, const String& text) const
{
    auto result = Deserialize(typeName, text);
    if (!result || !result->scratchSpace.empty())
        return {};
    return std::move(result->value);
}

checked_value<String> PropertySerializer::ParseReactiveBinding(const String& text)
{
    const std::string_view bytes = text.View();
    if (bytes.size() <= kReactPrefix.size() || !bytes.starts_with(kReactPrefix) || bytes.back() != ')')
        return {};
    return String(bytes.substr(kReactPrefix.size(), bytes.size() - kReactPrefix.size() - 1));
}

PropertySerializer::PendingChangeNotification
PropertySerializer::DeserializeProperty(PropertyHolder& holder, const String& propertyName,
                                        const String& typeName, const String& text)
{
    PropertyHolder::PropertyEntry* entry = holder.FindProperty(propertyName);
    if (!entry) {
        m_lastDiagnostic = String("Could not find property \"%1\" to serialize").Arg(propertyName);
        return {};
    }
    PropertyRecord& record = entry->second;
    if (!record.typeName.valid || record.typeName.value.View() != typeName.View()) {
        m_lastDiagnostic = String("Deserializing property \"%1\" failed because type \"%2\" does not match "
                                  "specified type \"%3\" .")
                               .Arg(propertyName)
                               .Arg(record.typeName.value)
                               .Arg(typeName);
        return {};
    }

    boost::any value;
    boost::any scratchSpace;
    const auto keyPath = ParseReactiveBinding(text);
    if (keyPath.valid) {
        scratchSpace = ConnectKeyPathToProperty(holder, propertyName.StdString(), typeName.StdString(),
                                                keyPath.value.StdString());
        if (scratchSpace.empty())
            return {};
        // The new binding has just set the value.
        value = record.value;
    } else {
        auto result = Deserialize(typeName, text);
        if (!result) {
            m_lastDiagnostic = String("Deserializing property \"%1\" of type \"%2\" and value \"%3\" failed.")
                                   .Arg(propertyName)
                                   .Arg(typeName)
                                   .Arg(text);
            return {};
        }
        value = std::move(result->value);
        scratchSpace = std::move(result->scratchSpace);
    }

    if (PropertyHolder::ApplyDefault(record, std::move(value), std::move(scratchSpace)) ==
        PropertyHolder::ApplyDefaultResult::Refused)
        return {};
    record.styleSheetOverridden = true;
    return PendingChangeNotification(record.changed, record.ordinal, holder.GetLifetimeToken());
}

boost::any PropertySerializer::ConnectKeyPathToProperty(PropertyHolder& holder,
                                                        const std::string& propertyName,
                                                        const std::string& typeName,
                                                        const std::string& keyPath)
{
    const AdvancedTypeRegistrationInfo* info = Find(String(typeName));
    if (!info || !info->connectValueReporter)
        return {};
    Controller::KeyValueCoding* const* root = FindContext<Controller::KeyValueCoding*>();
    if (!root || !*root)
        return {};
    std::unique_ptr<Object> binding;
    {
        const Controller::KVCAny reporter = (*root)->ValueForKeyPath(keyPath);
        binding = info->connectValueReporter(reporter, holder, propertyName);
    }
    if (!binding)
        return {};
    return ScratchSpaceForConnectedValueReporter{keyPath, std::shared_ptr<Object>(std::move(binding))};
}

checked_value<String> PropertySerializer::SerializeValue(const String& typeName, const boost::any& value,
                                                         const boost::any& scratchSpace) const
{
    const AdvancedTypeRegistrationInfo* info = Find(typeName);
    if (!info)
        return {};
    if (const auto* binding = boost::any_cast<ScratchSpaceForConnectedValueReporter>(&scratchSpace))
        return String(fmt::format("{}{}{}", kReactPrefix, binding->keyPath, ")"));
    if (!info->toTextFunction)
        return {};
    auto text = info->toTextFunction(value, scratchSpace);
    if (!text)
        return {};
    return String(std::move(*text));
}

checked_value<String> PropertySerializer::SerializeValue(const String& typeName,
                                                         const boost::any& value) const
{
    return SerializeValue(typeName, value, boost::any());
}

bool PropertySerializer::SerializeProperty(const PropertyHolder::PropertyEntry& entry, String& name,
                                           String& typeName, String& text) const
{
    const PropertyRecord& record = entry.second;
    checked_value<String> written;
    if (record.styleSheetVariable.valid)
        written = record.styleSheetVariable;
    else if (record.typeName.valid)
        written = SerializeValue(record.typeName.value, record.defaultValue, record.scratchSpace);
    if (!written.valid)
        return false;
    name = entry.first;
    typeName = record.typeName.value;
    text = std::move(written.value);
    return record.styleSheetOverridden;
}

boost::optional<PropertySerializer::SerializedProperty>
PropertySerializer::SerializePropertyByName(const PropertyHolder& holder, const String& name) const
{
    const PropertyHolder::PropertyEntry* entry = holder.FindProperty(name);
    if (!entry)
        return boost::none;
    SerializedProperty out;
    if (!SerializeProperty(*entry, std::get<0>(out), std::get<1>(out), std::get<2>(out)))
        return boost::none;
    return out;
}

void PropertySerializer::SerializeProperties(const PropertyHolder& holder,
                                             std::vector<SerializedProperty>& list) const
{
    for (const PropertyHolder::PropertyEntry& entry : holder.GetProperties()) {
        if (!entry.second.styleSheetOverridden)
            continue;
        SerializedProperty out;
        if (SerializeProperty(entry, std::get<0>(out), std::get<1>(out), std::get<2>(out)))
            list.push_back(std::move(out));
    }
    std::stable_sort(list.begin(), list.end(), [](const SerializedProperty& a, const SerializedProperty& b) {
        return std::get<0>(a) < std::get<0>(b);
    });
}

PropertySerializer::DesignAidInfo PropertySerializer::GetDesignAidInfo(const String& typeName) const
{
    const AdvancedTypeRegistrationInfo* info = Find(typeName);
    return info ? info->designAidInfo : DesignAidInfo{};
}

bool PropertySerializer::IsEnumType(const String& typeName) const
{
    const AdvancedTypeRegistrationInfo* info = Find(typeName);
    return info && std::holds_alternative<DesignAidEnumInfo>(info->designAidInfo);
}

std::vector<String> PropertySerializer::GetEnumValueNames(const String& typeName) const
{
    const AdvancedTypeRegistrationInfo* info = Find(typeName);
    if (!info)
        return {};
    if (const auto* names = std::get_if<DesignAidEnumInfo>(&info->designAidInfo))
        return names->valueNames;
    return {};
}

bool PropertySerializer::AcceptsValueReporter(const String& typeName, const Controller::KVCAny& value) const
{
    const AdvancedTypeRegistrationInfo* info = Find(typeName);
    return info && info->acceptsValueReporter && info->acceptsValueReporter(value);
}

} // namespace Util
