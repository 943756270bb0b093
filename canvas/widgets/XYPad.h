#pragma once

#include "XqBase/common/CheckedValue.h"
#include "canvas/core/CanFocus.h"
#include "canvas/core/Window.h"
#include "canvas/widgets/NodeController.h"

#include <array>
#include <cstdint>
#include <memory>

namespace UI {

class Image;
class WindowFactory;

// Edits two float parameters with one node inside a pad: its x stands for "X Controller", its y
// for "Y Controller" (minimum at the left and at the top unless inverted). The node is dragged
// with the left button, stepped with the arrow keys (Control fine, Shift coarse) and reset to the
// parameters' defaults by a double click; it follows changes made elsewhere. UI thread only.
class XYPad : public Window, public Vuzizi::CanFocus {
public:
    XYPad(Frame* frame, Window* parent, String name);
    ~XYPad() override;

    void Draw(DrawContext& dc) override;
    void OnEnabledChanged(bool enabled) override;
    void OnResized() override;
    bool OnLeftMouseDown(Point p, int modifiers) override;
    bool OnLeftMouseUp(Point p, int modifiers) override;
    bool OnLeftMouseDoubleClick(Point p, int modifiers) override;
    bool OnMouseMove(Point p, int modifiers) override;
    bool OnKeyDown(int key, int modifiers, bool repeat) override;

    virtual void moveNodeTo(Point p);
    virtual Point constrainNodePosition(Point p, const Rect&) { return p; }
    virtual Point nodeToControllerPosition(Point p, const Rect&) { return p; }
    virtual Point controllerToNodePosition(Point p, const Rect&) { return p; }
    virtual void onControllerInverted(unsigned) {}

    void setXController(Controller::FloatParam* controller) { BindAxis(0, controller); }
    void setYController(Controller::FloatParam* controller) { BindAxis(1, controller); }
    int getTravelMin(unsigned axis) const { return axis == 0 ? m_travel.left : m_travel.top; }
    int getTravelMax(unsigned axis) const { return axis == 0 ? m_travel.right : m_travel.bottom; }
    void beginGestures() { m_nodes->BeginGestures(); }
    void endGestures() { m_nodes->EndGestures(); }
    void setAxisPosition(unsigned axis, int pixel) { m_nodes->SetValue(axis, static_cast<float>(pixel), false); }
    Point getNodePosition() const { return m_node; }
    const Rect& getTravelRect() const { return m_travel; }
    float getStepSize(unsigned axis, unsigned kind) const { return (axis == 0 ? m_xSteps : m_ySteps).at(kind); }
    NodeController& getNodeController() { return *m_nodes; }

private:
    void updateTravelRect();
    void updateStepSizes();
    void BindAxis(unsigned axis, Controller::FloatParam* controller);
    void BindFromProperty(unsigned axis, const char* property);
    void OnInvertChanged(unsigned axis, const char* property);
    void TintImages();
    void LoadImage(const char* property, std::shared_ptr<Image>& image);
    void OnAxisPosition(unsigned axis, float pixel);
    void emitUndoDescription();
    bool IsCaptured() const;

    std::unique_ptr<NodeController> m_nodes;
    Point m_node;
    Rect m_travel;
    unsigned m_radius = 8;
    XqCore::Private::checked_value<std::uint32_t> m_nodeColor;
    std::shared_ptr<Image> m_nodeImage;
    std::shared_ptr<Image> m_activeNodeImage;
    std::array<float, 3> m_xSteps;
    std::array<float, 3> m_ySteps;
    std::shared_ptr<Image> m_backgroundImage;
};

} // namespace UI
