#include "glass/plot/PlotPropertyTypes.h"

#include "PluginCore/ViewEnumerations.h"
#include "dsp/meters/SmoothSpectrumCalculator.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/PropertyTypes.h"
#include "glass/core/ViewEnumerationTypes.h"
#include "glass/plot/DirectionalFloatInterval.h"
#include "glass/plot/EQCurveView.h"

namespace Glass {

namespace {

template <class PT> void Add()
{
    (void)Private::GlobalPropertyData::AddPropertyTypeData<PT>();
}

void AddAll()
{
    RegisterControlsPropertyTypes();
    // Among them the spectrum view's "Enum: SpectrumViewSpectraType" and
    // "Enum: DifferenceCurveViewType".
    RegisterViewEnumerationTypes();

    Add<DirectionalFloatIntervalPropertyType>();
    Add<PropertyType<RulerViewBackgroundMode>>();
    Add<PointPropertyType>();
    Add<PropertyType<RulerViewOrientation>>();
    Add<PropertyType<RulerViewUnitMode>>();
    Add<OptionalProperty<PropertyType<RulerViewAxisUnitPlacement>>>();

    Add<OptionalProperty<DirectionalFloatIntervalPropertyType>>();
    // The ruler's "KPrecision".
    Add<OptionalProperty<IntPropertyType>>();

    using namespace DSP::SmoothSpectrumCalculatorConstants;
    Add<VectorProperty<FloatPropertyType>>();
    // The curve view's dash intervals; its two enumerations come with the view enumerations.
    Add<OptionalProperty<VectorProperty<FloatPropertyType>>>();
    Add<PropertyType<SpectrumType>>();
    Add<PropertyType<AverageWindowSize>>();
    // The EQ curve view's palette list; only its empty text reads back.
    Add<EQCurveViewProperties::Palette>();
}

} // namespace

void RegisterPlotPropertyTypes()
{
    static const bool done = (AddAll(), true);
    (void)done;
}

} // namespace Glass
