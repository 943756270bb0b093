#pragma once

#include "canvas/core/EffectiveVisibilityWatcher.h"
#include "canvas/core/Window.h"
#include "controller/Param.h"

#include <chrono>
#include <functional>

namespace UI {

// A window whose content the frame's animation renderer draws with OpenGL: the window hands out
// drawing closures instead of painting. Each closure is called later on the renderer's thread with
// the window's logical size and the host's scale factor, so it must own copies of all it uses.
// Everything else is UI thread only.
class CustomOpenGLWindowBase : public Window {
public:
    using DrawFunction = std::function<void(const Size& logicalSize, float scale)>;
    using Seconds = std::chrono::duration<float>;

    // Registers the window with its frame: `type` 1 is animated, every other value static.
    CustomOpenGLWindowBase(Frame* frame, Window* parent, String name, int type);
    ~CustomOpenGLWindowBase() override;

    // Publishes the current content closure; nothing is painted, children included.
    void Draw(DrawContext& dc) override;

    // The window and all its ancestors are shown, walked at every call.
    bool IsEffectivelyVisible() const { return IsShownInTree(); }

    Signal<bool> effectiveVisibilityChanged;
    // The content closure, published at every paint; empty draws nothing.
    Controller::Param<DrawFunction> drawFunction;

    // The animation frame for the renderer's time; the frame's renderer asks only animated,
    // effectively visible windows.
    DrawFunction SmoothFrameForTime(Seconds time) { return getSmoothFrameForTime(time); }

protected:
    virtual DrawFunction getFrame() = 0;

private:
    virtual DrawFunction getSmoothFrameForTime(Seconds time);

    EffectiveVisibilityWatcher visibilityWatcher;
};

} // namespace UI
