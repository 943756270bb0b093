#pragma once

#include "PluginCore/ViewEnumerations.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"
#include "dsp/blocks/FilterResponse.h"
#include "dsp/filters/SectionCoefficients.h"
#include "glass/core/HasProperties.h"
#include "glass/core/PropertyDefinition.h"
#include "glass/core/PropertyTypes.h"
#include "glass/core/View.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace DSP {
class IIRDesign;
}

// The frequency response of an equalizer: one child curve per filter, the composite of all of
// them, the composite phase, phase delay and group delay as dashed curves, and a 0 dB centre line.
// The view computes the children's points from a reporter's filters on the services' column grid
// and styles them from its properties. UI thread only.
namespace Glass {

class SpectrumViewServices;
class CurveView;

// The filters an equalizer shows. Its signals must be emitted on the UI thread.
class EQCurveViewReporter {
public:
    virtual ~EQCurveViewReporter();

    Signal<int> FilterChanged;
    Signal<int> DynamicFilterChanged;
    Signal<int, bool> FilterVisibilityChanged;
    Signal<int, bool> FilterSelectionChanged;
    Signal<int, bool> FilterEnabledChanged;
    Signal<> ResponseResolutionChanged;

    virtual int GetFilterCount() = 0;
    virtual const std::vector<int>& GetSelectedFilterIndices() = 0;
    // The static setting has no effect; drawn as a flat line at 0 dB.
    virtual bool IsFilterFlat(int index) = 0;
    virtual float GetFilterFrequency(int index) = 0;
    virtual float GetFilterGain(int index) = 0;
    virtual DSP::FilterResponse::Filter GetFilterCoefficients(int index, DSP::IIRDesign* design) = 0;
    virtual bool IsFilterVisible(int index) = 0;
    virtual bool IsFilterEnabled(int index) = 0;

    // The current setting; left out of the composite when flat.
    virtual bool IsDynamicFilterFlat(int index) { return IsFilterFlat(index); }
    // The cached static response may stand for the current one.
    virtual bool IsDynamicFilterSameAsStatic(int /*index*/) { return true; }
    virtual float GetDynamicFilterFrequency(int index) { return GetFilterFrequency(index); }
    virtual float GetDynamicFilterGain(int index) { return GetFilterGain(index); }
    virtual DSP::FilterResponse::Filter GetDynamicFilterCoefficients(int index, DSP::IIRDesign* design)
    {
        return GetFilterCoefficients(index, design);
    }
    // Samples of FIR latency the response evaluation removes.
    virtual float GetResponseResolution() { return 0.0f; }
};

// A designer's coefficients as the curve view evaluates them: a cascade normalised to a0 = 1;
// anything else (a plain transfer function) has no section response and gives no sections.
DSP::FilterResponse::Filter ToResponseFilter(const DSP::Filter::Coefficients& coefficients);

// Colours and widths of one filter curve by state: enabled, enabled and selected, disabled,
// disabled and selected.
struct EQCurveColorPalette {
    std::array<Color, 4> lineColors;
    std::array<float, 4> strokeWidths;
    std::array<Color, 4> fillColors;
    std::array<Color, 4> gradientColors;
    std::array<CurveViewGradientMode, 4> gradientModes;

    friend bool operator==(const EQCurveColorPalette&, const EQCurveColorPalette&) = default;
};

// An entry has no text: palettes come from code or bindings, and only an empty list reads back.
struct EQCurveColorPalettePropertyType {
    using ValueType = EQCurveColorPalette;
    static std::string TypeName() { return "EQCurveColorPalette"; }
    static std::string serialize(const EQCurveColorPalette&) { return {}; }
    static std::optional<EQCurveColorPalette> deserialize(const std::string&) { return std::nullopt; }
};

namespace EQCurveViewProperties {
using Palette = VectorProperty<EQCurveColorPalettePropertyType>;
using DashList = OptionalProperty<VectorProperty<FloatPropertyType>>;
inline constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
XQ_GLASS_PROPERTY(AntiAlias, BoolPropertyType, "Antialias", true);
XQ_GLASS_DISPLAY_PROPERTY(DrawCenterline, BoolPropertyType, "Draw Centerline", false);
XQ_GLASS_DISPLAY_PROPERTY(CenterlineColor, ColorPropertyType, "Centerline Color", kWhite);
XQ_GLASS_DISPLAY_PROPERTY(CenterlineStrokeWidth, FloatPropertyType, "Centerline Stroke Width", 1.5f);
XQ_GLASS_PROPERTY(DrawCompositeCurve, BoolPropertyType, "Draw Composite Curve", true);
XQ_GLASS_PROPERTY(FillCompositeCurve, BoolPropertyType, "Fill Composite Curve", false);
XQ_GLASS_PROPERTY(CompositeCurveLineColor, ColorPropertyType, "Composite Curve Line Color", kWhite);
XQ_GLASS_PROPERTY(CompositeCurveFillColor, ColorPropertyType, "Composite Curve Fill Color", kWhite);
XQ_GLASS_PROPERTY(CompositeCurveGradientColor, ColorPropertyType, "Composite Curve Gradient Color", kWhite);
XQ_GLASS_PROPERTY(CompositeCurveGradientMode, PropertyType<CurveViewGradientMode>, "Composite Curve Gradient Mode",
                  CurveViewGradientMode::Off);
XQ_GLASS_PROPERTY(CompositeCurveStrokeWidth, FloatPropertyType, "Composite Curve Stroke Width", 1.5f);
XQ_GLASS_PROPERTY(DrawFilterCurves, BoolPropertyType, "Draw Filter Curves", true);
XQ_GLASS_PROPERTY(FillFilterCurves, BoolPropertyType, "Fill Filter Curves", true);
XQ_GLASS_PROPERTY(FilterCurvesColorPalette, Palette, "Filter Curves Color Palette",
                  std::vector<EQCurveColorPalette>{});
XQ_GLASS_PROPERTY(CompositeCurveDashIntervals, DashList, "Composite Curve Line Dash Intervals", std::nullopt);
XQ_GLASS_PROPERTY(DisplayPhaseResponse, BoolPropertyType, "Display Phase Response", false);
XQ_GLASS_PROPERTY(DisplayPhaseDelay, BoolPropertyType, "Display Phase Delay", false);
XQ_GLASS_PROPERTY(DisplayGroupDelay, BoolPropertyType, "Display Group Delay", false);
XQ_GLASS_PROPERTY(PhaseResponseCurveLineColor, ColorPropertyType, "Phase Response Curve Line Color", kWhite);
XQ_GLASS_PROPERTY(PhaseDelayCurveLineColor, ColorPropertyType, "Phase Delay Curve Line Color", kWhite);
XQ_GLASS_PROPERTY(GroupDelayCurveLineColor, ColorPropertyType, "Group Delay Curve Line Color", kWhite);
using List = PropertyList<AntiAlias, DrawCenterline, CenterlineColor, CenterlineStrokeWidth, DrawCompositeCurve,
                          FillCompositeCurve, CompositeCurveLineColor, CompositeCurveFillColor,
                          CompositeCurveGradientColor, CompositeCurveGradientMode, CompositeCurveStrokeWidth,
                          DrawFilterCurves, FillFilterCurves, FilterCurvesColorPalette, CompositeCurveDashIntervals,
                          DisplayPhaseResponse, DisplayPhaseDelay, DisplayGroupDelay, PhaseResponseCurveLineColor,
                          PhaseDelayCurveLineColor, GroupDelayCurveLineColor>;
} // namespace EQCurveViewProperties

class EQCurveView : public View,
                    public HasPropertiesBase,
                    public HasProperties<EQCurveView, EQCurveViewProperties::List>,
                    public Trackable {
public:
    EQCurveView(MVTag tag, const Rect& frame);
    ~EQCurveView() override;

    // Binds the services and the filters, makes the children and computes the filter curves.
    // Once; later calls and null arguments do nothing. The filter count is fixed here.
    void Initialize(std::shared_ptr<SpectrumViewServices> services, std::shared_ptr<EQCurveViewReporter> reporter);

    void Draw(const Rect& rect, DrawContext& context) override;
    virtual void UpdateFilterCurveStyle(int index);

    // Scales the alpha of the composite colour (also given to the phase and delay curves) and,
    // with a palette set, of the filters' palette colours.
    void SetOpacity(float factor);

    void UpdateFilterCurve(int index);
    void UpdateCompositeCurve();
    void UpdateAllCurves();
    bool HitTestCompositeCurve(Point point) const;

    // Children, for the owner's inspection; null before Initialize.
    std::shared_ptr<CurveView> GetFilterCurve(int index) const;
    std::shared_ptr<CurveView> GetCompositeCurve() const;
    std::shared_ptr<CurveView> GetPhaseResponseCurve() const;
    std::shared_ptr<CurveView> GetPhaseDelayCurve() const;
    std::shared_ptr<CurveView> GetGroupDelayCurve() const;

    void didSet(EQCurveViewProperties::AntiAlias);
    void didSet(EQCurveViewProperties::DrawCompositeCurve);
    void didSet(EQCurveViewProperties::FillCompositeCurve);
    void didSet(EQCurveViewProperties::CompositeCurveLineColor);
    void didSet(EQCurveViewProperties::CompositeCurveFillColor);
    void didSet(EQCurveViewProperties::CompositeCurveGradientColor);
    void didSet(EQCurveViewProperties::CompositeCurveGradientMode);
    void didSet(EQCurveViewProperties::CompositeCurveStrokeWidth);
    void didSet(EQCurveViewProperties::DrawFilterCurves);
    void didSet(EQCurveViewProperties::FillFilterCurves);
    void didSet(EQCurveViewProperties::FilterCurvesColorPalette);
    void didSet(EQCurveViewProperties::CompositeCurveDashIntervals);
    void didSet(EQCurveViewProperties::DisplayPhaseResponse);
    void didSet(EQCurveViewProperties::DisplayPhaseDelay);
    void didSet(EQCurveViewProperties::DisplayGroupDelay);
    void didSet(EQCurveViewProperties::PhaseResponseCurveLineColor);
    void didSet(EQCurveViewProperties::PhaseDelayCurveLineColor);
    void didSet(EQCurveViewProperties::GroupDelayCurveLineColor);

    struct Impl;

protected:
    void layoutChildren() override;

private:
    std::unique_ptr<Impl> m_impl;
};

namespace Private {
// The palette entry used while the palette property is empty.
const EQCurveColorPalette& BuiltInEQCurvePalette();
// 0 enabled, 1 enabled and selected, 2 disabled, 3 disabled and selected.
int EQCurveStateIndex(bool enabled, bool selected);
} // namespace Private

} // namespace Glass
