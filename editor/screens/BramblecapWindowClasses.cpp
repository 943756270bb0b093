/*
 * Fills a window factory with creators, so that windows can be made from a class name. The
 * standard classes go in first, then the family's own through a helper that leaves taken names
 * alone. Each creator takes a frame, a parent and a name and returns a window made with new; where
 * a constructor needs more than those three, a lambda supplies the rest.
 */
#include "editor/screens/BramblecapWindowClasses.h"

#include "canvas/controls/Box.h"
#include "canvas/controls/TaskListBox.h"
#include "canvas/core/WindowFactory.h"
#include "canvas/meters/LevelIndicator.h"
#include "canvas/widgets/MouseCaptureWindow.h"
#include "canvas/widgets/SimpleSliderGroup.h"
#include "canvas/widgets/XYPad.h"
#include "canvas/widgets/audio/MarigalDivider.h"
#include "canvas/widgets/audio/MarigalScrubText.h"
#include "editor/screens/BramblecapCombobox.h"
#include "editor/screens/BramblecapMenu.h"

OptionsSlider::~OptionsSlider() = default;

namespace UI::Bramblecap {

namespace {

using String = XqCore::Private::String;

// Recorded is the class the entry is filed under and need not be the class that `make` builds.
// Only the name is tested here; the result of Register is dropped, so an entry it declines passes
// silently.
template <class Recorded> void RegisterIfFree(WindowFactory& factory, const char* name, WindowFactory::WindowCreator make)
{
    if (!factory.IsRegistered(name))
        (void)factory.Register<Recorded>(name, std::move(make));
}

// Fits only classes whose constructor can be called with these three arguments; the address of an
// instance serves as the creator.
template <class Made> Window* Plain(Frame* frame, Window* parent, const String& name)
{
    return new Made(frame, parent, name);
}

} // namespace

void RegisterWindowClasses(WindowFactory& factory)
{
    // Must come first: a name registered here makes the checks below skip the family's entry for
    // it.
    factory.RegisterStandardClasses();
    // "Menu" makes the skinned menu but is filed under the framework's menu class.
    RegisterIfFree<Menu>(factory, "Menu", &Plain<BramblecapMenu>);
    RegisterIfFree<Box>(factory, "Box", [](Frame* frame, Window* parent, const String& name) -> Window* {
        return new Box(frame, parent, name, Box::Filled, 4);
    });
    RegisterIfFree<MouseCaptureWindow>(factory, "MouseCaptureWindow", &Plain<MouseCaptureWindow>);
    RegisterIfFree<MarigalScrubText>(factory, "Marigal Scrub Text", &Plain<MarigalScrubText>);
    RegisterIfFree<MarigalDivider>(factory, "Marigal Divider", &Plain<MarigalDivider>);
    RegisterIfFree<SimpleSliderGroup>(factory, "Threshold Slider Group",
                                      [](Frame* frame, Window* parent, const String& name) -> Window* {
                                          // The window's name serves for both string arguments.
                                          return new SimpleSliderGroup(frame, parent, name, name, Vertical, nullptr);
                                      });
    RegisterIfFree<OptionsSlider>(factory, "Options Slider", &Plain<OptionsSlider>);
    RegisterIfFree<LevelIndicator>(factory, "LevelIndicator", &Plain<LevelIndicator>);
    RegisterIfFree<XYPad>(factory, "XYPad", &Plain<XYPad>);
    RegisterIfFree<TaskListBox>(factory, "TaskListBox", &Plain<TaskListBox>);
    RegisterIfFree<BramblecapCombobox>(factory, "Bramblecap Combobox",
                                       [](Frame* frame, Window* parent, const String& name) -> Window* {
                                           return new BramblecapCombobox(frame, parent, name, String());
                                       });
}

} // namespace UI::Bramblecap
