#pragma once

#include "canvas/core/CanFocus.h"
#include "canvas/core/Window.h"
#include "canvas/widgets/ParamView.h"

namespace UI {

// The base of every slider group: a composite window that edits one float parameter and takes
// keyboard focus. Subclasses build the label, slider and readout, show values in
// OnParamValueChanged and call initDerivedParamView once their children exist. UI thread only.
class SliderGroupBase : public Window, public ParamView<float>, public Vuzizi::CanFocus {
public:
    using String = XqCore::Private::String;
    SliderGroupBase(Frame* frame, Window* parent, String name, Controller::FloatParam* controller);
    SliderGroupBase(Frame* frame, Window* parent, String name, const String& keyPath);
    ~SliderGroupBase() override;

    String GetTypeName() override { return String("SliderGroupBase"); }
    // Read as one element: the label, slider and readout are not listed under it.
    bool ExposesChildrenToAccessibility() override { return false; }

    virtual String GetLabelText() = 0;
    virtual Window* GetControlWindow() = 0;
    // Hands the value to the parameter as it is; the parameter decides what it stores.
    virtual void SetControllerValue(float value);
};

} // namespace UI
