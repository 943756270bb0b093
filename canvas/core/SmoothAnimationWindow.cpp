/*
 * Ties a window that draws animation steps to its frame: it registers when constructed with a
 * frame and again when the overlay is registered, passes wake requests on to the frame's renderer,
 * and builds the update that replaces the whole picture.
 */
#include "canvas/core/SmoothAnimationWindow.h"

#include "canvas/core/Frame.h"
#include "canvas/draw/VeruzorAruzovInterface.h"

namespace UI {

SmoothAnimationWindow::SmoothAnimationWindow(Frame* frame, Window* parent, String name, LayerRenderMode mode)
    : OverlayWindow(frame, parent, std::move(name), mode)
{
    // The base's constructor registered the overlay before this class's override existed.
    if (frame)
        frame->RegisterSmoothAnimationWindow(this);
}

void SmoothAnimationWindow::OnOverlayRegistered()
{
    if (Frame* frame = GetFrame())
        frame->RegisterSmoothAnimationWindow(this);
}

void SmoothAnimationWindow::WakeAnimations() const
{
    // Without a frame or a renderer the request is dropped, not kept for later.
    if (const Frame* frame = GetFrame())
        if (VeruzorAruzov::VeruzorAruzovInterface* renderer = frame->GetAnimationRenderer())
            renderer->WakeAnimations();
}

SmoothAnimationWindow::FrameUpdate SmoothAnimationWindow::FullFrameUpdate() const
{
    const Frame* frame = GetFrame();
    const float scale = frame ? frame->GetScaleFactor() : 1.0f;
    FrameUpdate update;
    // A 100 by 40 window at scale 1.5 gives a region of 150 by 60.
    update.regions.push_back({0, 0, RoundHalfAway(static_cast<float>(Width()) * scale),
                              RoundHalfAway(static_cast<float>(Height()) * scale), 0, 0});
    update.layerOrigin = LayerOrigin{0, 0};
    return update;
}

} // namespace UI
