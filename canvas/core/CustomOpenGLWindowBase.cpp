#include "canvas/core/CustomOpenGLWindowBase.h"

#include "canvas/core/Frame.h"
#include "controller/ParamMemoryStorage.h"

namespace UI {

CustomOpenGLWindowBase::CustomOpenGLWindowBase(Frame* frame, Window* parent, String name, int type)
    : Window(frame, parent, std::move(name)),
      drawFunction(Controller::MakeParamMemoryStorage<DrawFunction>(DrawFunction())), visibilityWatcher(this)
{
    if (frame)
        frame->RegisterCustomOpenGLWindow(this, type == 1 ? Frame::CustomOpenGLWindowType::Animated
                                                          : Frame::CustomOpenGLWindowType::Static);
    visibilityWatcher.GetValueChangedSignal().Connect(static_cast<const Trackable&>(*this),
                                                      [this](bool visible) { effectiveVisibilityChanged.Emit(visible); });
}

CustomOpenGLWindowBase::~CustomOpenGLWindowBase() = default;

void CustomOpenGLWindowBase::Draw(DrawContext&) { drawFunction.SetValue(getFrame()); }

CustomOpenGLWindowBase::DrawFunction CustomOpenGLWindowBase::getSmoothFrameForTime(Seconds)
{
    return [](const Size&, float) {};
}

} // namespace UI
