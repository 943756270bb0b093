#include "canvas/widgets/BramblecapWindowClasses.h"

#include "canvas/core/WindowFactory.h"
#include "canvas/widgets/MouseCaptureWindow.h"
#include "canvas/widgets/XYPad.h"

namespace UI::Bramblecap {

void RegisterWindowClasses(WindowFactory& factory)
{
    using String = XqCore::Private::String;
    if (!factory.IsRegistered("XYPad"))
        factory.Register<XYPad>("XYPad", [](Frame* frame, Window* parent, const String& name) -> Window* {
            return new XYPad(frame, parent, name);
        });
    if (!factory.IsRegistered("MouseCaptureWindow"))
        factory.Register<MouseCaptureWindow>(
            "MouseCaptureWindow", [](Frame* frame, Window* parent, const String& name) -> Window* {
                return new MouseCaptureWindow(frame, parent, name);
            });
}

} // namespace UI::Bramblecap
