#pragma once

#include "glass/core/Accessibility.h"
#include "glass/core/HasAccessibilityProperties.h"
#include "glass/core/HasProperties.h"
#include "glass/core/Listeners.h"
#include "glass/core/PropertyDefinition.h"
#include "glass/core/PropertyTypes.h"
#include "glass/core/UIControl.h"
#include "glass/core/View.h"

#include <memory>
#include <optional>

namespace Glass {
class CurveView;
class Node;
class NodeView;
} // namespace Glass

// The control with which the user adds an equalizer band: a transparent layer over the node area
// that shows a small circle with a plus sign on the composite curve, at its point nearest the
// pointer, while the pointer is close to it. A click on the circle adds a band where it is
// released; a press and a drag of more than 5 units adds one and hands the drag to its node;
// Return, keypad Enter and the accessibility press add one in the middle. The node view and its
// delegate make the band. Input the layer does not use goes on to the views beneath. UI thread
// only.
namespace Rodedo {

class EQNodeViewDelegate;

namespace AddButtonProperties {
XQ_GLASS_DISPLAY_PROPERTY(PlusColor, Glass::ColorPropertyType, "Plus",
                          Glass::Color{235.0f / 255.0f, 235.0f / 255.0f, 235.0f / 255.0f, 1.0f});
XQ_GLASS_DISPLAY_PROPERTY(StrokeActiveColor, Glass::ColorPropertyType, "Stroke Active",
                          Glass::Color{248.0f / 255.0f, 165.0f / 255.0f, 41.0f / 255.0f, 1.0f});
XQ_GLASS_DISPLAY_PROPERTY(StrokeInactiveColor, Glass::ColorPropertyType, "Stroke Inactive",
                          Glass::Color{165.0f / 255.0f, 172.0f / 255.0f, 178.0f / 255.0f, 1.0f});
XQ_GLASS_DISPLAY_PROPERTY(FillActiveColor, Glass::ColorPropertyType, "Fill Active",
                          Glass::Color{248.0f / 255.0f, 165.0f / 255.0f, 41.0f / 255.0f, 1.0f});
XQ_GLASS_DISPLAY_PROPERTY(FillInactiveColor, Glass::ColorPropertyType, "Fill Inactive",
                          Glass::Color{19.0f / 255.0f, 22.0f / 255.0f, 26.0f / 255.0f, 1.0f});
using List = Glass::PropertyList<PlusColor, StrokeActiveColor, StrokeInactiveColor, FillActiveColor, FillInactiveColor>;
} // namespace AddButtonProperties

class AddNodeButton : public Glass::View,
                      public Glass::HasPropertiesBase,
                      public Glass::HasProperties<AddNodeButton, AddButtonProperties::List>,
                      public Glass::MouseListener,
                      public Glass::KeyboardListener,
                      public Glass::HasAccessibilityProperties<AddNodeButton>,
                      public Glass::IsAccessible,
                      public Glass::CanFocus {
public:
    static constexpr float kRadius = 10.0f;
    static constexpr float kCaptureDistance = 10.0f;
    // Squared: more than 5 units from the press point starts a drag.
    static constexpr float kDragThresholdSquared = 25.0f;

    AddNodeButton(MVTag tag, const Rect& frame);
    ~AddNodeButton() override;

    // Each kept weakly; one that has gone makes its check or action do nothing.
    void SetNodeView(std::weak_ptr<Glass::NodeView> view);
    void SetNodeViewDelegate(std::weak_ptr<EQNodeViewDelegate> delegate);
    void SetCurveView(std::weak_ptr<Glass::CurveView> curve);
    // While the pointer is over it, the circle is not shown.
    void SetBlockingView(std::weak_ptr<Glass::View> view);

    bool IsShown() const;
    bool IsPressed() const;
    // The circle's centre, in the button's coordinates.
    Point GetCentre() const;
    // The curve point the circle would sit on for a point of the button, or none.
    std::optional<Point> ComputeHoverPoint(Point point) const;

    void Draw(const Rect& rect, Glass::DrawContext& context) override;
    void MouseDown(Glass::Event& event) override;
    void MouseUp(Glass::Event& event) override;
    void MouseMoved(Glass::Event& event) override;
    void MouseExited(Glass::Event& event) override;
    std::int32_t KeyDown(Glass::Event& event) override;
    std::int32_t KeyUp(Glass::Event& event) override;

    bool IsAccessibilityIgnored() override { return false; }
    void PerformAccessibilityAction() override;
    std::uint32_t GetAccessibilityRole() override { return 2; }
    std::string GetAccessibilityName() override;
    std::optional<UI::AccessibilityValue> GetAccessibilityValue() override;

    struct Impl;

private:
    Point localPoint(const Glass::Event& event) const;
    void redrawAt(Point centre);
    void forward(Glass::Event& event, bool release);

    std::unique_ptr<Impl> m_impl;
};

} // namespace Rodedo
