#pragma once

#include "canvas/core/Window.h"

namespace UI {

// Draws nothing and swallows the left and right buttons, the moves that reach it and vertical
// wheel steps, so that the windows behind it do not react to the mouse over its area. It never
// takes the frame's capture. UI thread only.
class MouseCaptureWindow : public Window {
public:
    MouseCaptureWindow(Frame* frame, Window* parent, String name) : Window(frame, parent, std::move(name)) {}
    ~MouseCaptureWindow() override;

    bool OnLeftMouseDown(Point, int) override { return true; }
    bool OnLeftMouseUp(Point, int) override { return true; }
    bool OnRightMouseDown(Point, int) override { return true; }
    bool OnRightMouseUp(Point, int) override { return true; }
    bool OnMouseMove(Point, int) override { return true; }
    bool OnMouseWheelSteps(Point, int, int) override { return true; }
};

} // namespace UI
