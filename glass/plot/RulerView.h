#pragma once

#include "PluginCore/ViewEnumerations.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"
#include "glass/core/HasProperties.h"
#include "glass/core/Listeners.h"
#include "glass/core/LogicalFloatIntervalController.h"
#include "glass/core/PropertyTypes.h"
#include "glass/core/View.h"
#include "glass/draw/Typeface.h"
#include "glass/plot/DirectionalFloatInterval.h"
#include "glass/style/FloatScale.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The view that labels one axis of a graph: numbers (optionally with units) at the places the
// axis values fall, over an optional background. A visible-interval controller shared with the
// graph zooms and scrolls the axis; the wheel zooms about the pointer, a left drag scrolls and a
// double click resets. UI thread only.
namespace Glass {

namespace RulerViewProperties {
XQ_GLASS_DISPLAY_PROPERTY(TextColor, ColorPropertyType, "Text Color", 165.0f / 255.0f, 172.0f / 255.0f,
                          178.0f / 255.0f, 1.0f);
XQ_GLASS_DISPLAY_PROPERTY(StartMargin, FloatPropertyType, "Start Margin", 0.0f);
XQ_GLASS_DISPLAY_PROPERTY(EndMargin, FloatPropertyType, "End Margin", 0.0f);
XQ_GLASS_DISPLAY_PROPERTY(FloatScale, FloatScalePropertyType, "Float Scale");
XQ_GLASS_DISPLAY_PROPERTY(DirectionalFloatInterval, DirectionalFloatIntervalPropertyType,
                          "Directional Float Interval",
                          ::Glass::DirectionalFloatInterval{
                              ::Glass::DirectionalFloatInterval::Direction::Increasing, 0.0f, 1.0f});
XQ_GLASS_DISPLAY_PROPERTY(Background, PropertyType<RulerViewBackgroundMode>, "Background",
                          RulerViewBackgroundMode::None);
XQ_GLASS_DISPLAY_PROPERTY(BackgroundColor, ColorPropertyType, "Background Color", 19.0f / 255.0f,
                          22.0f / 255.0f, 26.0f / 255.0f, 0.6f);
XQ_GLASS_DISPLAY_PROPERTY(BackgroundGradientColor, ColorOrGradientPropertyType, "Background Gradient Color",
                          Color{19.0f / 255.0f, 22.0f / 255.0f, 26.0f / 255.0f, 0.0f});
XQ_GLASS_DISPLAY_PROPERTY(LabelOffset, PointPropertyType, "Label Offset", 0.0f, 0.0f);
XQ_GLASS_DISPLAY_PROPERTY(UnitOffset, PointPropertyType, "Unit Offset", 0.0f, 0.0f);
XQ_GLASS_DISPLAY_PROPERTY(Orientation, PropertyType<RulerViewOrientation>, "Orientation",
                          RulerViewOrientation::Left);
XQ_GLASS_DISPLAY_PROPERTY(Font, FontPropertyType, "Font", Typeface(FontType::SansSerif, 12.0f));
XQ_GLASS_DISPLAY_PROPERTY(UnitMode, PropertyType<RulerViewUnitMode>, "Unit Mode",
                          RulerViewUnitMode::PerLabel);
XQ_GLASS_DISPLAY_PROPERTY(Units, OptionalProperty<StringPropertyType>, "Units");
XQ_GLASS_DISPLAY_PROPERTY(UnitBackdropColor, OptionalProperty<ColorPropertyType>, "UnitBackdropColor");
XQ_GLASS_DISPLAY_PROPERTY(MaxZoom, FloatPropertyType, "Max Zoom", 10.0f);
XQ_GLASS_DISPLAY_PROPERTY(Precision, IntPropertyType, "Precision", 0);
XQ_GLASS_DISPLAY_PROPERTY(KPrecision, OptionalProperty<IntPropertyType>, "KPrecision", 0);
XQ_GLASS_DISPLAY_PROPERTY(AxisUnitPlacement, OptionalProperty<PropertyType<RulerViewAxisUnitPlacement>>,
                          "Axis Unit Orientation");
XQ_GLASS_DISPLAY_PROPERTY(YBottomExclusionMargin, FloatPropertyType, "Y Bottom Exclusion Margin", 0.0f);
XQ_GLASS_DISPLAY_PROPERTY(ShowRulerBackground, BoolPropertyType, "Show Ruler Background", true);

// Registered last tag first: "Show Ruler Background" first, "Text Color" last.
using List = PropertyList<TextColor, StartMargin, EndMargin, FloatScale, DirectionalFloatInterval, Background,
                          BackgroundColor, BackgroundGradientColor, LabelOffset, UnitOffset, Orientation,
                          Font, UnitMode, Units, UnitBackdropColor, MaxZoom, Precision, KPrecision,
                          AxisUnitPlacement, YBottomExclusionMargin, ShowRulerBackground>;
} // namespace RulerViewProperties

class RulerView : public View,
                  public HasPropertiesBase,
                  public HasProperties<RulerView, RulerViewProperties::List>,
                  public ScrollListener,
                  public MouseListener {
public:
    // Key: the least zoomed axis length in pixels at which the entry's values are labelled.
    using LabelValues = std::map<float, std::vector<float>>;
    using IntervalController = Controller::LogicalFloatIntervalController;

    RulerView(MVTag tag, const Rect& frame);
    ~RulerView() override;

    void Draw(const Rect& rect, DrawContext& context) override;

    // Ends the old controller's subscription; a controller redraws the ruler on every change.
    void SetVisibleIntervalController(std::shared_ptr<IntervalController> controller);
    const std::shared_ptr<IntervalController>& GetVisibleIntervalController() const { return m_controller; }
    void SetLabelValues(LabelValues values);
    const LabelValues& GetLabelValues() const { return m_labelValues; }

    void ScrollWheel(Event& event) override;
    void MouseDown(Event& event) override;
    void MouseUp(Event& event) override;
    void MouseMoved(Event& event) override;

private:
    bool isHorizontal() const;
    bool isFlipped() const;
    float axisLength() const;
    // The controller's interval, or (0, 1) without one.
    value_range<float> visibleInterval() const;
    // False when the axis or "Max Zoom" would make zoom or drag divide by zero.
    bool canMove() const;
    void drawBackground(DrawContext& context);
    void drawLabels(DrawContext& context);
    void drawAxisUnit(DrawContext& context);

    std::shared_ptr<IntervalController> m_controller;
    Connection m_subscription;
    Trackable m_tracker;
    LabelValues m_labelValues{{0.0f, {0.0f, 0.5f, 1.0f}}};
    float m_wheelDivisor = 1.0f;
    Point m_lastPointer{0.0f, 0.0f};
    bool m_dragging = false;
};

namespace Private {
// The number text of a ruler label: with a k-precision and x >= 1000 the thousands with that many
// decimals and "k", else x with `precision` decimals; a negative count prints six.
std::string RulerLabelNumber(float x, int precision, std::optional<int> kPrecision);
} // namespace Private

} // namespace Glass
