#pragma once

#include "canvas/draw/Geometry.h"

#include <optional>

namespace UI {

class Frame;

// The borderless host window a canvas shows its tool tip in, with the few platform queries the
// tool tips need; the platform layer makes it (Canvas::SetToolTipHostFactory). UI thread.
class ToolTipHost {
public:
    virtual ~ToolTipHost() = default;
    // The host's frame, attached to its native window; null when the platform could make none.
    virtual Frame* GetFrame() = 0;
    virtual bool IsVisible() const = 0;
    virtual void Hide() = 0;
    // Moves and sizes the host to a screen rectangle and shows it on top without activating it.
    virtual void ShowAt(const Rect& screen) = 0;

    // The pointer on the screen; empty when it cannot be read.
    virtual std::optional<Point> GetScreenCursorPosition() = 0;
    // The native window at a screen point, null when none.
    virtual void* GetNativeWindowAt(Point screen) = 0;
    // The rectangle moved into the work area of the monitor that shows `nativeWindow`.
    virtual Rect FitRectToMonitor(const Rect& rect, void* nativeWindow) = 0;
};

} // namespace UI
