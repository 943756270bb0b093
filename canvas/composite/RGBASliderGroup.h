#pragma once

#include "canvas/widgets/SliderGroup.h"

#include <cstdint>

namespace UI {

class RGBASlider;

// One channel row of the colour picker: a slider group over a float parameter in 0..255 whose
// slider is an RGBA slider covering the whole group and whose label, the channel's letter, stands
// 15 pixels left of it in the parent. The readout shows whole numbers; a click on the letter
// focuses the slider. UI thread only.
class RGBASliderGroup : public SliderGroup {
public:
    // channel: 0 red, 1 green, 2 blue, 3 alpha; any other number gets an empty letter.
    RGBASliderGroup(Frame* frame, Window* parent, String name, int channel, Controller::FloatParam* param);
    ~RGBASliderGroup() override;

    void OnResized() override;
    String GetLabelText() override { return String(); }

    RGBASlider* GetRGBASlider() const { return m_slider; }
    // The colour whose other channels the slider's track keeps.
    void SetBaseColor(std::uint32_t colour);

private:
    RGBASlider* m_slider;
};

} // namespace UI
