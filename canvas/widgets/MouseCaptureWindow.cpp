#include "canvas/widgets/MouseCaptureWindow.h"

#include "canvas/core/WindowFactory.h"

namespace UI {

MouseCaptureWindow::~MouseCaptureWindow() = default;

namespace Bramblecap {

void RegisterWindowClasses(WindowFactory& factory)
{
    if (!factory.IsRegistered("MouseCaptureWindow"))
        factory.Register<MouseCaptureWindow>(
            "MouseCaptureWindow", [](Frame* frame, Window* parent, const XqCore::Private::String& name) -> Window* {
                return new MouseCaptureWindow(frame, parent, name);
            });
}

} // namespace Bramblecap

} // namespace UI
