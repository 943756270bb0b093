#pragma once

#include "PluginCore/ViewEnumerations.h"
#include "glass/core/HasProperties.h"
#include "glass/core/PropertyDefinition.h"
#include "glass/core/PropertyTypes.h"
#include "glass/core/View.h"
#include "glass/draw/DrawContext.h"

#include <memory>
#include <optional>
#include <vector>

// One curve drawn from points in the view's own pixels (y down): optionally filled against a
// horizontal fill line, above it, below it or both, in a solid colour or one of two vertical
// gradients, and stroked, optionally dashed. Its owners compute the points and do the interaction;
// the view answers whether a point is near the curve or inside the fill. UI thread only.
namespace Glass {

namespace CurveViewProperties {
using DashList = OptionalProperty<VectorProperty<FloatPropertyType>>;
XQ_GLASS_DISPLAY_PROPERTY(AntiAlias, BoolPropertyType, "Antialias", true);
XQ_GLASS_DISPLAY_PROPERTY(LineColor, ColorPropertyType, "Line Color", Color{1.0f, 1.0f, 1.0f, 1.0f});
XQ_GLASS_DISPLAY_PROPERTY(FillColor, ColorPropertyType, "Fill Color", Color{1.0f, 1.0f, 1.0f, 0.5f});
XQ_GLASS_DISPLAY_PROPERTY(GradientColor, ColorPropertyType, "Gradient Color", Color{1.0f, 1.0f, 1.0f, 0.25f});
XQ_GLASS_DISPLAY_PROPERTY(GradientMode, PropertyType<CurveViewGradientMode>, "Gradient Mode",
                          CurveViewGradientMode::Off);
XQ_GLASS_DISPLAY_PROPERTY(DrawCurve, BoolPropertyType, "Draw Curve", true);
XQ_GLASS_DISPLAY_PROPERTY(FillCurve, BoolPropertyType, "Fill Curve", false);
// These two make the fill regions stale before the redraw (the view's didSet).
XQ_GLASS_PROPERTY(FillLineHeight, FloatPropertyType, "Fill Line Height", 0.0f);
XQ_GLASS_PROPERTY(FillDirection, PropertyType<CurveViewFillDirection>, "Fill Direction",
                  CurveViewFillDirection::Both);
XQ_GLASS_DISPLAY_PROPERTY(StrokeWidth, FloatPropertyType, "Stroke Width", 1.5f);
XQ_GLASS_DISPLAY_PROPERTY(DashIntervals, DashList, "Line Dash Intervals", std::nullopt);
using List = PropertyList<AntiAlias, LineColor, FillColor, GradientColor, GradientMode, DrawCurve, FillCurve,
                          FillLineHeight, FillDirection, StrokeWidth, DashIntervals>;
} // namespace CurveViewProperties

class CurveView : public View,
                  public DrawsWithSkia,
                  public HasPropertiesBase,
                  public HasProperties<CurveView, CurveViewProperties::List> {
public:
    using Point = Geometry::PointType<float>;

    CurveView(MVTag tag, const Rect& frame);
    ~CurveView() override;

    void Draw(const Rect& rect, DrawContext& context) override;

    // Replaces the curve. Points with a non-finite coordinate are dropped; the rest are simplified
    // within half the stroke width (measured vertically), and a single remaining point is no
    // curve. Points come in increasing x; of several with one x the last wins.
    void SetPoints(const std::vector<Point>& points);
    const std::vector<Point>& GetPoints() const;

    // Whether the curve passes within `tolerance` of `point` (inside the bounds, edges included);
    // with `nearest`, also the nearest vertex or perpendicular foot, the first of equally near ones.
    bool IsPointNearCurve(Point point, float tolerance, Point* nearest = nullptr) const;
    // Inside the bounds and inside a fill region as last built (non-zero winding, edges count as
    // inside); the regions are not rebuilt first.
    bool IsPointInFill(Point point) const;

    // The closed outlines of the fill regions as last built, and the cache states.
    const std::vector<std::vector<Point>>& GetFillRegions() const;
    bool IsCurvePathStale() const;
    bool AreFillPathsStale() const;

    void didSet(CurveViewProperties::FillLineHeight);
    void didSet(CurveViewProperties::FillDirection);

    struct Impl;

private:
    void RebuildCurvePath();
    void RebuildFillPaths();

    std::unique_ptr<Impl> m_impl;
};

// A curve view with the frame (0, 0, 100, 100) until its first layout, placed absolutely over
// the parent it is added to, every edge 0.
std::shared_ptr<CurveView> MakeCoveringCurve();

// Writes a curve's property only when the value differs: unequal or unordered, so a NaN (or a
// colour with one) is written every time.
template <class Tag> void SetIfDifferent(CurveView& curve, const typename Tag::ValueType& value)
{
    if (!(curve.GetPropertyValue<Tag>() == value))
        (void)SetProperty<Tag>(curve, value);
}

namespace Private {
// Each component clamped to 0..1, times 255 and truncated; alpha in the top byte.
std::uint32_t CurveColourARGB(const Color& colour);
} // namespace Private

} // namespace Glass
