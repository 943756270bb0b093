/*
 * Fills the property-type table with the value types that styled buttons use, the interaction's
 * own types last; each typed null pointer only tells AddPropertyTypeData which type to add, and
 * both enumerations have their names requested first.
 */
#include "glass/controls/ButtonProperties.h"

#include "glass/core/PropertyTypeData.h"

namespace Glass {

void AddButtonPropertyTypes()
{
    using namespace Private::GlobalPropertyData;
    (void)AddPropertyTypeData(static_cast<StringPropertyType*>(nullptr));
    (void)XqCore::EnumNames<Primitive::ButtonTextPosition>();
    (void)AddPropertyTypeData(static_cast<PropertyType<Primitive::ButtonTextPosition>*>(nullptr));
    (void)XqCore::EnumNames<TextTruncationMode>();
    (void)AddPropertyTypeData(static_cast<OptionalProperty<PropertyType<TextTruncationMode>>*>(nullptr));
    (void)AddPropertyTypeData(static_cast<FontPropertyType*>(nullptr));
    AddButtonInteractionPropertyTypes();
}

} // namespace Glass
