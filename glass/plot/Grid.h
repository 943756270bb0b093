#pragma once

#include "controller/FloatParam.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"
#include "glass/controls/ControllerPropertyTypes.h"
#include "glass/core/FlexItemView.h"
#include "glass/core/HasProperties.h"
#include "glass/core/PropertyTypes.h"
#include "glass/plot/DirectionalFloatInterval.h"

#include <type_traits>
#include <utility>
#include <vector>

// The grid of a plot: a background, one vertical line per X value and one horizontal line per Y
// value, each axis placed by its own scale and scale range inside the margins. A float parameter
// zooms the Y values of the horizontal lines. Nothing is kept between paints. UI thread only.
namespace Glass {

// Every grid property redraws the grid; the placement ones also ask for layout.
namespace GridProperties {
using Interval = ::Glass::DirectionalFloatInterval;
XQ_GLASS_UI_PROPERTY(Margins, Float4DimPropertyType, "Margins", 0.0f);
XQ_GLASS_DISPLAY_PROPERTY(BackgroundColor, ColorPropertyType, "Background (color)", 0.0f, 0.0f, 0.0f, 0.0f);
XQ_GLASS_DISPLAY_PROPERTY(HorizontalLineWidth, FloatPropertyType, "Horizontal Line Width (float)", 1.0f);
XQ_GLASS_DISPLAY_PROPERTY(HorizontalLineColor, ColorOrGradientPropertyType, "Horizontal Line (color)",
                          Color{1.0f, 1.0f, 1.0f, 0.5f});
XQ_GLASS_DISPLAY_PROPERTY(VerticalLineWidth, FloatPropertyType, "Vertical Line Width (float)", 1.0f);
XQ_GLASS_DISPLAY_PROPERTY(VerticalLineColor, ColorOrGradientPropertyType, "Vertical Line (color)",
                          Color{1.0f, 1.0f, 1.0f, 0.5f});
XQ_GLASS_UI_PROPERTY(XAxisScale, FloatScalePropertyType, "X-Axis Scale (scaling function)");
XQ_GLASS_UI_PROPERTY(XAxisValues, VectorProperty<FloatPropertyType>, "X-Axis Values (list of floats)");
XQ_GLASS_UI_PROPERTY(XAxisScaleRange, DirectionalFloatIntervalPropertyType,
                     "X-Axis Scale Range (directional float range)",
                     Interval{Interval::Direction::Increasing, 0.0f, 1000.0f});
XQ_GLASS_UI_PROPERTY(XAxisBounds, OptionalProperty<DirectionalFloatIntervalPropertyType>,
                     "X-Axis Range (directional float range)");
XQ_GLASS_UI_PROPERTY(YAxisScale, FloatScalePropertyType, "Y-Axis Scale (scaling function)");
XQ_GLASS_UI_PROPERTY(YAxisValues, VectorProperty<FloatPropertyType>, "Y-Axis Values (list of floats)");
XQ_GLASS_UI_PROPERTY(YAxisScaleRange, DirectionalFloatIntervalPropertyType,
                     "Y-Axis Scaled Range (directional float range)",
                     Interval{Interval::Direction::Increasing, 0.0f, 1000.0f});
XQ_GLASS_UI_PROPERTY(YAxisBounds, OptionalProperty<DirectionalFloatIntervalPropertyType>,
                     "Y-Axis Range (directional float range)");
XQ_GLASS_UI_PROPERTY(YZoomController, FloatControllerPropertyType, "Y-Zoom Controller", nullptr);

// Registered last tag first: "Y-Zoom Controller" first, "Margins" last.
using List =
    PropertyList<Margins, BackgroundColor, HorizontalLineWidth, HorizontalLineColor, VerticalLineWidth,
                 VerticalLineColor, XAxisScale, XAxisValues, XAxisScaleRange, XAxisBounds, YAxisScale,
                 YAxisValues, YAxisScaleRange, YAxisBounds, YZoomController>;
} // namespace GridProperties

class Grid : public FlexView, public HasProperties<Grid, GridProperties::List> {
public:
    using Line = std::pair<Point, Point>;

    Grid(MVTag tag, const Rect& frame);
    ~Grid() override;

    void Draw(const Rect& rect, DrawContext& context) override;

    // An axis point (X value, Y value) in view coordinates; margins are not clamped and nothing
    // is rounded.
    Point MapPoint(Point value) const;
    // The zoom parameter now followed: the property's, until that parameter is destroyed.
    ::Controller::FloatParam* GetZoomParameter() const { return m_zoomParam; }

    using FlexView::didSet;
    // Follows the new zoom parameter, ending the former subscription, then asks for layout.
    void didSet(GridProperties::YZoomController);
    template <class Tag>
    requires(std::is_base_of_v<LayoutProperty, Tag> &&
             !std::is_same_v<Tag, GridProperties::YZoomController>) void didSet(Tag)
    {
        markLayout();
    }

private:
    void markLayout();
    void drawVerticalLines(DrawContext& context) const;
    void drawHorizontalLines(DrawContext& context) const;
    void strokeOrFill(DrawContext& context, const std::vector<Line>& lines, const ColorOrGradient& colour,
                      float width, bool vertical) const;

    ::Controller::FloatParam* m_zoomParam = nullptr;
    Connection m_zoomChanged;
    Connection m_zoomDestroyed;
    Trackable m_zoomTracker;
};

} // namespace Glass
