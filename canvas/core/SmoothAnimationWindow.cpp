#include "canvas/core/SmoothAnimationWindow.h"

#include "canvas/core/Frame.h"

namespace UI {

void SmoothAnimationWindow::OnRegisteredWithFrame()
{
    if (Frame* frame = GetFrame())
        frame->RegisterSmoothAnimationWindow(this);
}

} // namespace UI
