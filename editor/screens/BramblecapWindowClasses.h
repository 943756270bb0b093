#pragma once

#include "canvas/widgets/ImageSliderGroup.h"

namespace UI {

class WindowFactory;

namespace Bramblecap {
// The framework's standard classes, then the product family's classes that layouts name: "Menu",
// "Box", "MouseCaptureWindow", "Marigal Scrub Text", "Marigal Divider", "Threshold Slider Group",
// "Options Slider", "LevelIndicator", "XYPad", "TaskListBox" and "Bramblecap Combobox". A name or
// class the factory already holds keeps its creator, so a second call changes nothing. Call after
// the canvas has its palette. UI thread.
void RegisterWindowClasses(WindowFactory& factory);
} // namespace Bramblecap

} // namespace UI

// An image slider group under a name of the family's; it behaves exactly as one.
class OptionsSlider : public UI::ImageSliderGroup {
public:
    OptionsSlider(UI::Frame* frame, UI::Window* parent, XqCore::Private::String name)
        : UI::ImageSliderGroup(frame, parent, std::move(name))
    {
    }
    ~OptionsSlider() override;
};
