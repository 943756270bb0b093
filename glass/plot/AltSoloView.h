#pragma once

#include "PluginCore/ViewEnumerations.h"
#include "glass/core/HasProperties.h"
#include "glass/core/Listeners.h"
#include "glass/core/PropertyDefinition.h"
#include "glass/core/PropertyTypes.h"
#include "glass/core/View.h"
#include "glass/draw/Typeface.h"

#include <functional>
#include <memory>

// A transparent overlay over a spectrum or equalizer display through which the user auditions a
// frequency region with the alternative solo band: an Alt-press starts the audition at the
// pointer (frequency from x, gain from y), dragging moves it, the wheel changes Q and the release
// ends it (Alt, or the modifier that the "EQ Option Modifier" setting chooses when the view is
// initialised). While the band is active a curve child draws its response and the view labels its
// frequency at the bottom edge. Presses without Alt pass on to the views beneath. UI thread only.
namespace Glass {

class AltSoloController;
class CurveView;
class SpectrumViewServices;

namespace AltSoloViewProperties {
// The first eight are copied into the curve child under the same names.
XQ_GLASS_DISPLAY_PROPERTY(AntiAlias, BoolPropertyType, "Antialias", true);
XQ_GLASS_DISPLAY_PROPERTY(LineColor, ColorPropertyType, "Line Color", Color{1.0f, 1.0f, 1.0f, 1.0f});
XQ_GLASS_DISPLAY_PROPERTY(FillColor, ColorPropertyType, "Fill Color", Color{0.0f, 0.0f, 0.0f, 0.4f});
XQ_GLASS_DISPLAY_PROPERTY(GradientColor, ColorPropertyType, "Gradient Color", Color{1.0f, 1.0f, 1.0f, 0.25f});
XQ_GLASS_DISPLAY_PROPERTY(GradientMode, PropertyType<CurveViewGradientMode>, "Gradient Mode",
                          CurveViewGradientMode::Off);
XQ_GLASS_DISPLAY_PROPERTY(DrawCurve, BoolPropertyType, "Draw Curve", true);
XQ_GLASS_DISPLAY_PROPERTY(FillCurve, BoolPropertyType, "Fill Curve", false);
XQ_GLASS_DISPLAY_PROPERTY(StrokeWidth, FloatPropertyType, "Stroke Width", 1.5f);
XQ_GLASS_DISPLAY_PROPERTY(FrequencyLabelColor, ColorPropertyType, "Frequency Label Color",
                          Color{1.0f, 1.0f, 1.0f, 1.0f});
XQ_GLASS_DISPLAY_PROPERTY(FrequencyLabelFont, FontPropertyType, "Frequency Label Font", Typeface{});
XQ_GLASS_DISPLAY_PROPERTY(FrequencyLabelMargin, FloatPropertyType, "Frequency Label Margin", 10.0f);
using List = PropertyList<AntiAlias, LineColor, FillColor, GradientColor, GradientMode, DrawCurve, FillCurve,
                          StrokeWidth, FrequencyLabelColor, FrequencyLabelFont, FrequencyLabelMargin>;
} // namespace AltSoloViewProperties

class AltSoloView : public View,
                    public MouseListener,
                    public ScrollListener,
                    public HasPropertiesBase,
                    public HasProperties<AltSoloView, AltSoloViewProperties::List> {
public:
    using HitTestFunction = std::function<bool(const Point&)>;

    static constexpr float kWheelSensitivity = 0.005f;

    AltSoloView(MVTag tag, const Rect& frame);
    ~AltSoloView() override;

    // Connects the view to its display and its band and reads the audition's modifier setting;
    // until then the view draws, lays out and handles nothing, and a second call (or one with an
    // empty pointer) changes nothing.
    void Initialize(std::shared_ptr<SpectrumViewServices> services, std::shared_ptr<AltSoloController> controller);
    // Decides whether an Alt-press at a point (view coordinates) starts an audition; an empty
    // function accepts every point, as does the one in place at construction.
    void SetHitTest(HitTestFunction hitTest);

    void Draw(const Rect& rect, DrawContext& context) override;

    void MouseDown(Event& event) override;
    void MouseUp(Event& event) override;
    void MouseMoved(Event& event) override;
    void ScrollWheel(Event& event) override;

    // The curve child, made at construction and added by Initialize.
    const std::shared_ptr<CurveView>& GetCurve() const;
    // Recomputes the band curve from the controller (needs Initialize).
    void UpdateCurve();

    void didSet(AltSoloViewProperties::AntiAlias);
    void didSet(AltSoloViewProperties::LineColor);
    void didSet(AltSoloViewProperties::FillColor);
    void didSet(AltSoloViewProperties::GradientColor);
    void didSet(AltSoloViewProperties::GradientMode);
    void didSet(AltSoloViewProperties::DrawCurve);
    void didSet(AltSoloViewProperties::FillCurve);
    void didSet(AltSoloViewProperties::StrokeWidth);

    struct Impl;

protected:
    void layoutChildren() override;

private:
    bool isReady() const;
    Point pointInView(const Event& event) const;
    void setBandFromPoint(Point point);
    template <class Tag, class ChildTag> void mirror();

    Trackable m_token;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Glass
