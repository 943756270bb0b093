#include "glass/plot/PlotPropertyTypes.h"

#include "PluginCore/ViewEnumerations.h"
#include "dsp/meters/SmoothSpectrumCalculator.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/PropertyTypes.h"
#include "glass/core/ViewEnumerationTypes.h"
#include "glass/plot/DirectionalFloatInterval.h"
#include "glass/plot/EQCurveView.h"
#include "glass/plot/FloatInterval.h"
#include "glass/plot/SpectrumView.h"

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

    // The spectrum view's; its "Enum: OverlappingDiffCalculation" comes with the view enumerations.
    Add<FloatIntervalPropertyType>();
    Add<OptionalProperty<Float4DimPropertyType>>();
    Add<VectorProperty<ColorPropertyType>>();
    Add<PropertyType<ProcessingMethod>>();
    Add<PropertyType<FFTWindow>>();
    Add<PropertyType<FFTSize>>();
    Add<ColorOrGradientPropertyType>();
    Add<FreqRulerPositionPropertyType>();
}

} // namespace

void RegisterPlotPropertyTypes()
{
    static const bool done = (AddAll(), true);
    (void)done;
}

} // namespace Glass
