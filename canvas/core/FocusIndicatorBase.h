#pragma once

#include "canvas/core/Window.h"

namespace UI {

// The top-level window that outlines the keyboard focus. The frame keeps it last in its list and
// out of hit testing; it tells it where focus is and with which style value of the focused window.
// UI thread.
class FocusIndicatorBase : public Window {
public:
    // Where the indicator is headed, in frame coordinates.
    virtual void SetTarget(const Rect& target) { m_target = target; }
    // Moves there at once.
    virtual void MoveTo(const Rect& target, int style)
    {
        m_style = style;
        SetGeometry(target.left, target.top, target.Width(), target.Height());
    }
    virtual void SetIndicatorStyle(int style) { m_style = style; }

    const Rect& GetTarget() const { return m_target; }
    int GetIndicatorStyle() const { return m_style; }

protected:
    FocusIndicatorBase(Frame* frame, String name) : Window(frame, nullptr, std::move(name)) {}

private:
    Rect m_target;
    int m_style = 0;
};

} // namespace UI
