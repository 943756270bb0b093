/*
 * Joins the window and the parameter view of a slider group, bound either to a controller or to a
 * key path, and passes edited values on to the controller without altering them.
 */
#include "canvas/widgets/SliderGroupBase.h"

namespace UI {

SliderGroupBase::SliderGroupBase(Frame* frame, Window* parent, String name, Controller::FloatParam* controller)
    : Window(frame, parent, std::move(name)), ParamView<float>(this, controller)
{
    initDerivedParamView();
}

SliderGroupBase::SliderGroupBase(Frame* frame, Window* parent, String name, const String& keyPath)
    : Window(frame, parent, std::move(name)), ParamView<float>(this, keyPath)
{
    initDerivedParamView();
}

SliderGroupBase::~SliderGroupBase() = default;

void SliderGroupBase::SetControllerValue(float value) { GetController()->SetValue(value); }

} // namespace UI
