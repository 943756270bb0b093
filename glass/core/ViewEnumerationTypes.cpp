/*
 * Runs each view enumeration through one template that prepares its name table and then adds its
 * property type to the global table, once the core property types are in.
 */
#include "glass/core/ViewEnumerationTypes.h"

#include "PluginCore/ViewEnumerations.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/PropertyTypes.h"

namespace Glass {

namespace {

// The null pointer passed on carries only the type.
template <class E> void Register()
{
    (void)XqCore::EnumNames<E>(); // prepares the name table
    (void)Private::GlobalPropertyData::AddPropertyTypeData(static_cast<PropertyType<E>*>(nullptr));
}

} // namespace

void RegisterViewEnumerationTypes()
{
    RegisterCorePropertyTypes();
    Register<CurveViewFillDirection>();
    Register<CurveViewGradientMode>();
    Register<UI::OverlappingDiffCalculation>();
    Register<SpectrumViewSpectraType>();
    Register<DifferenceCurveViewType>();
}

} // namespace Glass
