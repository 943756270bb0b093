#include "canvas/controls/ControlClasses.h"

#include "canvas/controls/Box.h"
#include "canvas/controls/MouseOverPixmapButton.h"
#include "canvas/core/WindowFactory.h"

namespace UI {

void RegisterControlClasses(WindowFactory& factory)
{
    if (!factory.IsRegistered("Box"))
        factory.Register<Box>("Box", [](Frame* frame, Window* parent, const XqCore::Private::String& name) -> Window* {
            return new Box(frame, parent, name, Box::Filled, 4);
        });
    factory.Register<MouseOverPixmapButton>("MouseOverPixmapButton");
}

} // namespace UI
