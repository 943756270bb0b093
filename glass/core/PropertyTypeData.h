#pragma once

#include "controller/Properties/PropertyDeserializationResult.h"
#include "controller/Properties/PropertySerializer.h"

#include <boost/any.hpp>
#include <boost/optional.hpp>

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

// The process-wide table of Glass property types: type name -> builder of the type's registration
// record, handed to each property serializer once (RegisterAllTypes). Types enter only through the
// registration functions of their folders, never from static initialisers; glass/core's own run
// on the table's first use. Thread contract: the table's creation is a thread-safe one-time
// initialisation; adding to it takes no lock and happens on the thread that sets the UI up, before
// any serializer is filled; builders and the records they make keep no state and run on any
// thread.
namespace Glass::Private::GlobalPropertyData {

using RegistrationInfo = Util::PropertySerializer::AdvancedTypeRegistrationInfo;
using PropertyTypeDataMap = std::unordered_map<std::string, std::function<RegistrationInfo()>>;

// The one table; the first call makes it and enters glass/core's types.
PropertyTypeDataMap& GetPropertyTypeDataMap();

// Every entry's record goes to the serializer, unless it carries the nil-UUID mark of an earlier
// call; names the serializer already has keep its own records. The mark is set at the end, so a
// builder that throws leaves the serializer unmarked and the next call tries again.
void RegisterAllTypes(Util::PropertySerializer& serializer);

namespace detail {

template <class PT>
concept HasEnumValueNames = requires
{
    PT::EnumValueNames();
};

// Stores the builder unless the name is taken; the stored builder's address, or null.
void* AddEntry(PropertyTypeDataMap& table, std::string typeName, std::function<RegistrationInfo()> builder);

} // namespace detail

// A fresh record for PT: its writer and reader over exactly PT::ValueType, the binding of its
// properties to reporters of that type and, for an enumeration, its member names. The argument
// only selects PT.
template <class PT> RegistrationInfo GetPropertyTypeSerializationData(PT*)
{
    using V = typename PT::ValueType;
    RegistrationInfo info;
    info.SetToTextFunction([](const boost::any& value, const boost::any&) -> boost::optional<std::string> {
            const V* held = boost::any_cast<V>(&value);
            if (!held)
                return boost::none;
            return PT::serialize(*held);
        })
        .SetFromTextFunction([](const std::string& text,
                                const boost::any&) -> boost::optional<Util::PropertyDeserializationResult> {
            std::optional<V> value = PT::deserialize(text);
            if (!value)
                return boost::none;
            return Util::PropertyDeserializationResult{boost::any(), boost::any(std::move(*value))};
        })
        .template SetTypeForValueReporterConnection<V>();
    if constexpr (detail::HasEnumValueNames<PT>) {
        std::vector<XqCore::Private::String> names;
        for (std::string& name : PT::EnumValueNames())
            names.emplace_back(std::move(name));
        info.SetEnumValueNames(std::move(names));
    }
    return info;
}

// Enters PT under its type name into the given table unless the name is there already (the first
// registration wins); the stored builder's address, or null.
template <class PT> void* AddPropertyTypeDataTo(PropertyTypeDataMap& table)
{
    return detail::AddEntry(table, PT::TypeName(),
                            [] { return GetPropertyTypeSerializationData<PT>(static_cast<PT*>(nullptr)); });
}

// The same for the one table. The argument only selects PT.
template <class PT> void* AddPropertyTypeData(PT*)
{
    return AddPropertyTypeDataTo<PT>(GetPropertyTypeDataMap());
}

// The same, PT given as the template argument alone.
template <class PT> void* AddPropertyTypeData()
{
    return AddPropertyTypeDataTo<PT>(GetPropertyTypeDataMap());
}

} // namespace Glass::Private::GlobalPropertyData

namespace Glass {

// glass/core's registration function: its property types are in the table after the first call
// (later calls do nothing). Higher folders call it before adding their own.
void RegisterCorePropertyTypes();

} // namespace Glass
