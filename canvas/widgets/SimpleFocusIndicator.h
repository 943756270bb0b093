#pragma once

#include "canvas/core/FocusIndicatorOverlay.h"

namespace Canvas {

// The framework's ready-made focus indicator: a double ring 4 pixels outside the focus rectangle,
// two dark lines outermost and two white lines next to the window. UI thread.
class SimpleFocusIndicator : public UI::FocusIndicatorOverlay {
public:
    SimpleFocusIndicator(UI::Frame* frame, UI::Window* parent);
    ~SimpleFocusIndicator() override;

    void AdjustIndicatorRect(UI::Rect& rect) override;
    void DrawLayer(UI::DrawContext& dc) override;
};

} // namespace Canvas
