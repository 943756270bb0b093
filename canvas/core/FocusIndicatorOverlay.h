#pragma once

#include "canvas/core/FocusIndicatorBase.h"
#include "canvas/core/OverlayWindow.h"

namespace UI {

// The overlay window "FocusIndicator" that concrete focus indicators derive from: a layer of its
// own while the frame has an animation renderer. It draws nothing of its own. UI thread.
class FocusIndicatorOverlay : public FocusIndicatorBase, public OverlayWindow {
public:
    FocusIndicatorOverlay(Frame* frame, Window* parent);
    ~FocusIndicatorOverlay() override;
};

} // namespace UI
