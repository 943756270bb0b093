#pragma once

#include "canvas/widgets/SliderGroup.h"

namespace UI {

// The slider group whose slider is drawn from images and whose captions come from the "Label Text"
// and "Unit Label Text" properties, so that a layout file or style sheet describes the whole
// control. The slider covers the group; the captions are placed from the group's middle. Layouts
// make it as "ImageSliderGroup". UI thread only.
class ImageSliderGroup : public SliderGroup {
public:
    ImageSliderGroup(Frame* frame, Window* parent, String name);
    ~ImageSliderGroup() override;

    void OnResized() override;
    String GetLabelText() override;
    Window* GetControlWindow() override;

private:
    void ApplyCaption(Text* text, const char* property);
};

} // namespace UI
