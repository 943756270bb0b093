/*
 * Keeps a single map from property type name to record builder and fills property serializers from
 * it. The first access creates the map and enters the core types; later accesses return the same
 * map, so types added by other callers join those entries. Only builders are stored, and a record
 * is made when a serializer asks for it.
 */
#include "glass/core/PropertyTypeData.h"

#include "glass/core/PropertyTypes.h"

#include <boost/uuid/nil_generator.hpp>

#include <optional>
#include <string>

namespace Glass::Private::GlobalPropertyData {

namespace {

PropertyTypeDataMap& Table()
{
    // Asks for at least 20 buckets, so the 18 core registrations fit without a rehash at the
    // default load factor of 1.
    static PropertyTypeDataMap table(20);
    return table;
}

// The types of panes, accessibility, tool tips and the flex layout.
void AddCoreTypes(PropertyTypeDataMap& table)
{
    AddPropertyTypeDataTo<StringPropertyType>(table);
    AddPropertyTypeDataTo<OptionalProperty<BoolPropertyType>>(table);
    AddPropertyTypeDataTo<OptionalProperty<StringPropertyType>>(table);
    AddPropertyTypeDataTo<Float4DimPropertyType>(table);
    AddPropertyTypeDataTo<OptionalProperty<ColorPropertyType>>(table);
    AddPropertyTypeDataTo<OptionalProperty<ColorOrGradientPropertyType>>(table);

    AddPropertyTypeDataTo<BoolPropertyType>(table);
    AddPropertyTypeDataTo<FloatPropertyType>(table);
    AddPropertyTypeDataTo<OptionalProperty<FloatPropertyType>>(table);
    AddPropertyTypeDataTo<FlexFloatPropertyType>(table);
    AddPropertyTypeDataTo<FlexEdgeValuesPropertyType>(table);
    AddPropertyTypeDataTo<FlexGutterValuesPropertyType>(table);
    AddPropertyTypeDataTo<PropertyType<FlexDirection>>(table);
    AddPropertyTypeDataTo<PropertyType<FlexPosition>>(table);
    AddPropertyTypeDataTo<PropertyType<FlexWrap>>(table);
    AddPropertyTypeDataTo<PropertyType<JustifyContent>>(table);
    AddPropertyTypeDataTo<PropertyType<FlexAlignment>>(table);
    AddPropertyTypeDataTo<PropertyType<Overflow>>(table);
}

} // namespace

void* detail::AddEntry(PropertyTypeDataMap& table, std::string typeName,
                       std::function<RegistrationInfo()> builder)
{
    // On a taken name try_emplace changes nothing and the first builder stays. The map is
    // node-based, so the returned address survives later insertions and rehashes.
    const auto [it, inserted] = table.try_emplace(std::move(typeName), std::move(builder));
    return inserted ? static_cast<void*>(&it->second) : nullptr;
}

// The core types go in through Table(), not through this function, because re-entering the
// initialiser of coreTypes would be undefined. If a registration throws, coreTypes stays
// uninitialised and the next call runs the list again; names already entered are then skipped.
PropertyTypeDataMap& GetPropertyTypeDataMap()
{
    // The table itself is made first, so the registrations below can add to it.
    static const bool coreTypes = (AddCoreTypes(Table()), true);
    (void)coreTypes;
    return Table();
}

void RegisterAllTypes(Util::PropertySerializer& serializer)
{
    const Util::Uuid allTypes = boost::uuids::nil_uuid();
    if (serializer.IsTableRegistered(allTypes))
        return;
    // Map order is unspecified, so no registration may depend on another one coming first.
    for (const auto& [typeName, build] : GetPropertyTypeDataMap())
        serializer.RegisterTypeInfo(XqCore::Private::String(typeName), build());
    serializer.AddRegisteredTable(allTypes);
}

} // namespace Glass::Private::GlobalPropertyData

namespace Glass {

void RegisterCorePropertyTypes()
{
    (void)Private::GlobalPropertyData::GetPropertyTypeDataMap();
}

} // namespace Glass
