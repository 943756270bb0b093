#pragma once

#include "canvas/widgets/SliderGroup.h"

namespace UI {

// The ready-made slider group: the plain slider, a caption from the "Label" property (a line break
// puts the rest on a second label under the first), a default size for its orientation and "-Inf"
// at the bottom for parameters whose minimum stands for minus infinity. Layouts make it as
// "SimpleSliderGroup Horizontal" and "SimpleSliderGroup Vertical". UI thread only.
class SimpleSliderGroup : public SliderGroup {
public:
    SimpleSliderGroup(Frame* frame, Window* parent, String name, String labelText, Orientation orientation,
                      Controller::FloatParam* controller);
    SimpleSliderGroup(Frame* frame, Window* parent, String name, String labelText, Orientation orientation,
                      const String& keyPath, bool withoutSlider);
    ~SimpleSliderGroup() override;

    void OnResized() override;
    void OnColorChanged() override;
    void OnPaletteChanged() override;
    String GetLabelText() override;
    // Goes through text entry, so that every rule of typed values applies.
    void SetControllerValue(float value) override;
    void UpdateReadout() override;
    value_range<float> GetRange() override;

    // Writes "Label" even when unchanged, so the captions are split again.
    void SetLabel(const String& text);
    int GetLabelWidth() const;
    // Used while max >= min; nothing is refreshed.
    void SetRangeOverride(float min, float max) { rangeOverride = {min, max}; }
    void SetFixedReadoutText(const String& text);
    void SetLabelsFollowColor(bool follow) { labelsFollowColor = follow; }

    Signal<> labelClicked;

protected:
    void onRebindController() override;

private:
    void init(const String& labelText, Orientation orientation, bool withoutSlider);
    void applyLabelText();

    value_range<float> rangeOverride{1.0f, 0.0f};
    String fixedReadoutText;
    bool labelsFollowColor = false;
};

} // namespace UI
