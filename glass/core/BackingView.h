#pragma once

#include "canvas/core/CanFocus.h"
#include "canvas/core/Window.h"
#include "glass/style/Geometry.h"

#include <memory>
#include <optional>

namespace Glass {
class Event;
class MouseListener;
class View;
} // namespace Glass

// The canvas window that mirrors one Glass view: named with the view's uuid text, owned by the
// view (never by a canvas parent) and laid out through the view's LayoutIfNeeded. It draws the
// view through a Glass draw context, turns canvas input into Glass events for the view's listener
// interfaces and answers the canvas focus, tool-tip and accessibility queries from the view's
// mixins. Geometry flows one way: the view sets the window's rectangle. UI thread only.
namespace Vuzizi {

class BackingView : public UI::Window, public CanFocus {
public:
    BackingView(String name, Glass::View* view);
    ~BackingView() override;

    Glass::View* GetView() const;

    void Draw(UI::DrawContext& dc) override;
    // 1 (reversed) while the view's flex direction is a reverse one.
    int GetChildFocusOrder(UI::Window*) override;
    UI::Rect GetFocusRect() override;
    UI::Rect GetToolTipRect() override;
    UI::AccessibilityInterface* GetAccessibilityInterface() override;
    void OnFocusGained() override;
    void OnFocusLost() override;

    bool OnLeftMouseDown(UI::Point p, int modifiers) override;
    bool OnLeftMouseUp(UI::Point p, int modifiers) override;
    bool OnLeftMouseDoubleClick(UI::Point p, int modifiers) override;
    bool OnRightMouseDown(UI::Point p, int modifiers) override;
    bool OnRightMouseUp(UI::Point p, int modifiers) override;
    bool OnRightMouseDoubleClick(UI::Point p, int modifiers) override;
    bool OnMiddleMouseDown(UI::Point p, int modifiers) override;
    bool OnMiddleMouseUp(UI::Point p, int modifiers) override;
    bool OnMiddleMouseDoubleClick(UI::Point p, int modifiers) override;
    bool OnMouseMove(UI::Point p, int modifiers) override;
    void HandleMouseEnter(UI::Point p, int modifiers) override;
    void HandleMouseLeave(UI::Point p, int modifiers) override;
    bool OnMouseWheel(UI::Point p, float dx, float dy, int modifiers) override;
    // Whole-step wheels carry nothing a Glass view reads.
    bool OnMouseWheelSteps(UI::Point, int, int) override { return false; }
    bool OnKeyDown(int key, int modifiers, bool repeat) override;
    bool OnKeyUp(int key, int modifiers) override;

    // The canvas focus interface, answered from the view's Glass::CanFocus.
    CanFocus* GetPreviousFocus() override;
    CanFocus* GetNextFocus() override;
    CanFocus* GetFocusTarget(unsigned direction) override;
    bool IsFocusLeaf() override;
    bool AcceptsFocus() override;

private:
    struct Private;
    bool press(UI::Point p, int modifiers, int button, int clickCount);
    bool release(UI::Point p, int modifiers, int button);
    // Moves, enters and exits: button 0, no clicks, nothing reported back but `ignored`.
    bool track(UI::Point p, void (Glass::MouseListener::*deliver)(Glass::Event&));

    std::unique_ptr<Private> m_private;
};

// The inclusive canvas rectangle that covers a float rectangle (left and top floored, far edges
// ceiled).
UI::Rect CoveringRect(const Glass::Geometry::RectType<float>& rect);
// Re-parents the window under `parent`; an index other than its current place moves it first (0)
// or behind the sibling at index - 1 (an index past the end puts it last).
void AttachWindow(UI::Window& window, UI::Window* parent, std::optional<int> index);
bool HasMouseCapture(const UI::Window& window);
// Clears the frame's capture and the system capture only when the window holds it.
void ReleaseMouseCapture(UI::Window& window);

} // namespace Vuzizi
