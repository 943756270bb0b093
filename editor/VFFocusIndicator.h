#pragma once

#include "canvas/core/FocusIndicatorOverlay.h"

namespace UI {

class Canvas;

// The keyboard-focus indicator of the plug-in's canvases: 2 pixels outside the focus rectangle,
// thin white marks at its four corners (style 0), or two arrows pointing at it from the left and
// the right (style 1, drawn outside the indicator's own rectangle); any other style draws nothing.
// The style is the focused window's GetFocusIndicatorStyle, which the frame hands over as the
// indicator's key. UI thread.
class VFFocusIndicator : public FocusIndicatorOverlay {
public:
    VFFocusIndicator(Frame* frame, Window* parent);
    ~VFFocusIndicator() override;

    void AdjustIndicatorRect(Rect& rect) override;
    // The name the frame's callers know it by.
    void AdjustFocusRect(Rect& rect) { AdjustIndicatorRect(rect); }
    void DrawLayer(DrawContext& dc) override;
};

// Makes every frame of the canvas draw its keyboard focus with a VFFocusIndicator.
void InstallVFFocusIndicator(Canvas& canvas);

} // namespace UI
