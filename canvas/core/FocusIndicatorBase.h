#pragma once

#include "canvas/draw/Geometry.h"

#include <cstdint>

namespace UI {

class Window;

// What the frame drives to outline the keyboard focus: where it goes and how it gets there. The
// indicator itself is a window of a class that also derives from this one (FocusIndicatorOverlay);
// the frame keeps it last among its top-level windows and out of hit testing. UI thread.
class FocusIndicatorBase {
public:
    virtual ~FocusIndicatorBase();
    virtual bool AnswersFalse() { return false; }
    // The target rectangle in frame coordinates, before the indicator is placed on it.
    virtual void AdjustIndicatorRect(Rect&) {}

    // Places the indicator window on the target, or glides it there when the key is the last one,
    // the move is not immediate and the frame animates.
    void MoveTo(const Rect& target, int key, bool immediate);
    // Completion of a glide.
    void OnMoveFinished();
    // Ends a running glide where it is.
    void StopMove();

    int GetLastKey() const { return m_lastKey; }
    void SetLastKey(int key) { m_lastKey = key; }
    bool IsAnimating() const { return m_animating; }

protected:
    FocusIndicatorBase() = default;

private:
    Window* IndicatorWindow();
    void Place(const Rect& r);

    int m_lastKey = 0;
    std::uint32_t m_animationId = 0;
    bool m_animating = false;
};

} // namespace UI
