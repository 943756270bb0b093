#pragma once

#include "canvas/native/PlatformSupport.h"

#include <vector>

namespace UI {

class Canvas;
class Frame;

// Held around a native modal prompt: every frame of the canvas that has a native window takes no
// input, and those windows that were enabled are disabled. The end undoes exactly that, skipping
// frames destroyed meanwhile. Made and ended on the canvas's UI thread.
class CanvasFramesDisabler {
public:
    explicit CanvasFramesDisabler(Canvas* canvas);
    ~CanvasFramesDisabler();
    CanvasFramesDisabler(const CanvasFramesDisabler&) = delete;
    CanvasFramesDisabler& operator=(const CanvasFramesDisabler&) = delete;

private:
    bool IsStillAFrame(Frame* frame) const;

    Canvas* m_canvas;
    std::vector<Frame*> m_blocked;
    std::vector<Frame*> m_disabled;
};

namespace Native {

// The owner for native file and folder prompts: the frame window that is active (or whose parent
// is), its parent while it closes, else the active frame's window; null when there is none.
NativeWindow GetDialogOwnerWindow(const Canvas& canvas);

} // namespace Native

} // namespace UI
