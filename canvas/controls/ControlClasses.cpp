/*
 * Tells the window factory and the standard creators how to build this library's controls. Classes
 * whose constructors need more than frame, parent and name are registered with a lambda that
 * supplies the rest. The creators do the same for controls that code asks for through a canvas.
 * InstallStandardControls applies both to the process-wide defaults, once, and a constant at the
 * end calls it at load.
 */
#include "canvas/controls/ControlClasses.h"

#include "canvas/controls/Box.h"
#include "canvas/controls/ComboBox.h"
#include "canvas/controls/ComboBoxPopup.h"
#include "canvas/controls/LabeledMouseOverPixmapButton.h"
#include "canvas/controls/MouseOverPixmapButton.h"
#include "canvas/controls/MultiText.h"
#include "canvas/controls/PushButton.h"
#include "canvas/controls/SimpleComboBox.h"
#include "canvas/controls/SimplePushButton.h"
#include "canvas/controls/TaskListBox.h"
#include "canvas/core/StandardControlCreators.h"
#include "canvas/core/WindowFactory.h"

namespace UI {

namespace {

// `Window` itself cannot be made outside the window tree's own classes; this adds nothing to it.
class LayoutWindow final : public Window {
public:
    LayoutWindow(Frame* frame, Window* parent, const XqCore::Private::String& name) : Window(frame, parent, name) {}
    // Reports the base class name, so the helper type does not show up in place of the name
    // layouts use.
    XqCore::Private::String GetTypeName() override { return XqCore::Private::String("Window"); }
};

} // namespace

void RegisterControlClasses(WindowFactory& factory)
{
    // The check keeps a creator that was registered under this name earlier.
    if (!factory.IsRegistered("Box"))
        factory.Register<Box>("Box", [](Frame* frame, Window* parent, const XqCore::Private::String& name) -> Window* {
            return new Box(frame, parent, name, Box::Filled, 4);
        });
    factory.Register<MouseOverPixmapButton>("MouseOverPixmapButton");
    factory.Register<LabeledMouseOverPixmapButton>("LabeledMouseOverPixmapButton");
    factory.Register<TaskListBox>("TaskListBox");
    factory.Register<PushButton>("PushButton");
    factory.Register<SimplePushButton>("SimplePushButton");
    // The plain window of layouts: a container with the window's own design interface.
    if (!factory.IsRegistered("Window"))
        factory.Register<LayoutWindow>("Window", [](Frame* frame, Window* parent, const XqCore::Private::String& name)
                                                    -> Window* { return new LayoutWindow(frame, parent, name); });
    if (!factory.IsRegistered("MultiText"))
        factory.Register<MultiText>("MultiText", [](Frame* frame, Window* parent, const XqCore::Private::String& name)
                                                     -> Window* {
            return new MultiText(frame, parent, name, XqCore::Private::String(), {}, false, Justification::Left);
        });
    if (!factory.IsRegistered("SimpleComboBox"))
        factory.Register<SimpleComboBox>(
            "SimpleComboBox", [](Frame* frame, Window* parent, const XqCore::Private::String& name) -> Window* {
                return new SimpleComboBox(frame, parent, name, XqCore::Private::String(), ComboBox::PopupFromCanvas);
            });
}

// The two combo box creators belong together: the first leaves PopupCreation at PopupFromCanvas,
// so constructing that box asks the canvas for a list, which by default comes from the last
// creator set here.
void InstallComboBoxCreators(StandardControlCreators& creators)
{
    using String = XqCore::Private::String;
    creators.SetComboBoxCreator(
        [](Frame* frame, Window* parent, String name, String label, Controller::EnumParam* param) -> ComboBox* {
            return new ComboBox(frame, parent, std::move(name), std::move(label), param);
        });
    creators.SetPushButtonCreator([](Frame* frame, Window* parent, String name, String caption, String label) -> PushButton* {
        // Callers get a SimplePushButton through the PushButton interface.
        return new SimplePushButton(frame, parent, name, caption, label);
    });
    creators.SetComboBoxPopupCreator(
        [](Native::HostWindow* host, ComboBox* box) -> ComboBoxPopup* { return new ComboBoxPopup(host, box); });
}

} // namespace UI

namespace UI {

void InstallStandardControls()
{
    // A function-local static is initialised on the first call and skipped on later ones, so
    // repeated calls do not replace creators that were changed in between.
    static const bool installed = [] {
        RegisterControlClasses(WindowFactory::GetMutableDefaults());
        InstallComboBoxCreators(StandardControlCreators::GetMutableDefaults());
        return true;
    }();
    (void)installed;
}

namespace {
// The comma expression runs the call for its effect and yields true for the constant. This happens
// during static initialisation, whose order across source files the language does not fix, so both
// GetMutableDefaults calls must work that early.
const bool kInstalledAtLoad = (InstallStandardControls(), true);
}

} // namespace UI
