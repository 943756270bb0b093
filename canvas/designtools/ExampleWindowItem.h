#pragma once

#include "canvas/core/Window.h"
#include "controller/Signal.h"

namespace UI {

// One row of the window maker's class list: the class name at the left and, at the right, a live
// window of that class made through the canvas's window factory (cut to 100 x 25 at most), on a
// white background that turns grey while the row is the chosen class. UI thread only.
class ExampleWindowItem : public Window {
public:
    ExampleWindowItem(Frame* frame, Window* parent, String name, String className);
    ~ExampleWindowItem() override;

    void Draw(DrawContext& dc) override;
    void OnResized() override;
    bool OnLeftMouseDown(Point p, int modifiers) override;

    const String& GetClassName() const { return m_className; }
    bool IsSelected() const { return m_selected; }
    void SetSelected(bool selected) { m_selected = selected; }
    // Null when the factory made no canvas window for the class.
    Window* GetExampleWindow() const { return m_exampleWindow; }

    Signal<ExampleWindowItem*> ClickedSignal;

private:
    String m_className;
    bool m_selected = false;
    Window* m_exampleWindow = nullptr;
};

} // namespace UI
