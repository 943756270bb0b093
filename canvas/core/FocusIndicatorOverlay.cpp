/*
 * Moves a focus outline to a target rectangle, either at once or as a short glide run by the
 * frame's window animator. MoveTo first ends a glide still running and then picks one of the two.
 * The animator reports completion through OnMoveFinished, which resets the id and flag that
 * StopMove goes by.
 */
#include "canvas/core/FocusIndicatorOverlay.h"

#include "canvas/core/Frame.h"
#include "canvas/draw/WindowAnimator.h"

namespace UI {

FocusIndicatorBase::~FocusIndicatorBase() = default;

Window* FocusIndicatorBase::IndicatorWindow()
{
    // Yields null when the object has no window part, or has already lost it during destruction,
    // so callers test the result.
    return dynamic_cast<Window*>(this);
}

void FocusIndicatorBase::Place(const Rect& r)
{
    if (Window* window = IndicatorWindow())
        window->SetGeometry(r.left, r.top, r.Width(), r.Height());
}

void FocusIndicatorBase::StopMove()
{
    if (!m_animating)
        return;
    Window* window = IndicatorWindow();
    if (Frame* frame = window ? window->GetFrame() : nullptr)
        frame->GetWindowAnimator().Finish(m_animationId);
    OnMoveFinished();
}

void FocusIndicatorBase::OnMoveFinished()
{
    m_animationId = 0;
    m_animating = false;
}

void FocusIndicatorBase::MoveTo(const Rect& target, int key, bool immediate)
{
    StopMove();
    // A changed key jumps straight to the target; gliding needs the key of the previous move.
    if (key != m_lastKey) {
        m_lastKey = key;
        Place(target);
        return;
    }
    Window* window = IndicatorWindow();
    Frame* frame = window ? window->GetFrame() : nullptr;
    WindowAnimator* animator = frame ? &frame->GetWindowAnimator() : nullptr;
    if (immediate || !animator || !animator->AreAnimationsEnabled() || !animator->IsFocusMoveAnimated()) {
        Place(target);
        return;
    }
    m_animationId = animator->AnimateRect({}, window, window->GetRect(), target, 125, false, {},
                                          std::function<void()>([this] { OnMoveFinished(); }));
    m_animating = m_animationId != 0;
    if (!m_animating)
        m_animationId = 0;
}

FocusIndicatorOverlay::FocusIndicatorOverlay(Frame* frame, Window* parent)
    : OverlayWindow(frame, parent, String("FocusIndicator"), LayeredWhenAvailable)
{
    SetDynamicLayout(4);
}

FocusIndicatorOverlay::~FocusIndicatorOverlay()
{
    // Done here because the glide's callback holds this, and in the base destructor the cast to
    // Window no longer succeeds.
    StopMove();
}

} // namespace UI
