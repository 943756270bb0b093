#include "canvas/widgets/StandardWidgets.h"

#include "canvas/core/WindowFactory.h"
#include "canvas/widgets/Text.h"

namespace UI {

void RegisterStandardWidgetClasses(WindowFactory& factory)
{
    factory.Register<Text>("Text", [](Frame* frame, Window* parent, const XqCore::Private::String& name) -> Window* {
        return new Text(frame, parent, name, XqCore::Private::String());
    });
}

void InstallStandardWidgets()
{
    static const bool installed = [] {
        RegisterStandardWidgetClasses(WindowFactory::GetMutableDefaults());
        return true;
    }();
    (void)installed;
}

namespace {
const bool kInstalledAtLoad = (InstallStandardWidgets(), true);
}

} // namespace UI
