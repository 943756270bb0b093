/*
 * Dresses the capture button for each capture state and keeps it in step with the state reporter.
 * BindCaptureButton connects a handler and also runs it once, so the first display and later
 * changes take the same path through updateCaptureButtonText to ApplyCaptureState. A click does
 * not hold the action itself but a pointer to the function in the value tree, which is read when
 * the click comes.
 */
#include "editor/main/HeaderCaptureButton.h"

#include "controller/AppliedFunctionValueReporter.h"
#include "controller/BoolParam.h"
#include "editor/main/detail/HeaderViews.h"
#include "editor/main/detail/LogOnce.h"
#include "glass/controls/Button.h"
#include "glass/core/ViewProperties.h"

#include <optional>

namespace UI {

namespace {

// Base paths without suffix or extension. Idle and Awaiting Save share the first, and the two
// states that can be cancelled share the second.
constexpr const char* kCaptureImages = "UI/png/header/capture-default";
constexpr const char* kCancelImages = "UI/png/header/cancel";
constexpr const char* kStopImages = "UI/png/header/stop";

void setName(Glass::Button& button, const char* name)
{
    Glass::SetProperty<Glass::AccessibilityProperties::Name>(button, std::optional<std::string>(name));
}

// The action is followed through its pointer when clicked, so replacing the tree's function after
// binding changes what the next click runs. A missing action makes the click do nothing: the click
// comes from the host's event, which must not see an exception.
void setClick(Glass::Button& button, std::function<void()>* action)
{
    // The pointer is captured by value; the function it points to must outlive the button's use of
    // this click.
    Detail::SetPushAction(button, [action] {
        if (action && *action) {
            (*action)();
            return;
        }
        // One static instance serves the clicks of all capture buttons in the process.
        static Detail::LogOnce missing;
        missing("Capture button: the capture has no action for this click; it does nothing");
    });
}

} // namespace

void SetCaptureButtonImages(Glass::Button& button, const std::string& base)
{
    Glass::SetButtonStateImages(button, base);
}

void ApplyCaptureState(Glass::Button& button, const Plumbline::CaptureState::Value& state,
                       const CaptureButtonActions& actions, Controller::BoolParam* showTargetMenu)
{
    using S = Plumbline::CaptureState;
    // holds_alternative is false for every alternative of such a variant, so without this test the
    // chain below would pass it over with no log line.
    if (state.valueless_by_exception()) {
        static Detail::LogOnce invalid;
        invalid("Capture button: a capture state without a value is ignored");
        return;
    }
    if (std::holds_alternative<S::Idle>(state)) {
        SetCaptureButtonImages(button, kCaptureImages);
        setName(button, "Capture");
        button.SetToolTip("Starts collecting Target data from streaming audio.");
        // The action is set before the button is enabled, so coming from Awaiting Save the click
        // kept there cannot run in between.
        setClick(button, actions.capture);
        button.SetEnabled(true);
    } else if (std::holds_alternative<S::WaitingForAudio>(state)) {
        SetCaptureButtonImages(button, kCancelImages);
        // This call and the one that closes the branch both belong to the fixed order of steps;
        // dropping or moving either may change the notifications.
        button.SetEnabled(true);
        button.SetToolTip("Cancels capture.");
        setName(button, "Cancel");
        setClick(button, actions.cancel);
        button.SetEnabled(true);
    } else if (std::holds_alternative<S::CapturingAudio>(state)) {
        SetCaptureButtonImages(button, kStopImages);
        setName(button, "Stop");
        button.SetToolTip("Finishes capturing Target data from streaming audio and starts analysis.");
        setClick(button, actions.stop);
        button.SetEnabled(true);
    } else if (std::holds_alternative<S::AnalyzingAudio>(state)) {
        button.SetEnabled(true);
        SetCaptureButtonImages(button, kCancelImages);
        setName(button, "Cancel");
        button.SetToolTip("Cancels analysis.");
        setClick(button, actions.cancel);
    } else if (std::holds_alternative<S::AwaitingSave>(state)) {
        // Disabled before anything else changes, because the click of the previous state stays
        // attached. After an analysis that is still the cancel action.
        button.SetEnabled(false);
        SetCaptureButtonImages(button, kCaptureImages);
        setName(button, "Awaiting Save");
        button.SetToolTip("You must save or discard the new Target before you can capture another.");
        if (showTargetMenu)
            showTargetMenu->SetValue(true);
    }
}

void CaptureButtonBinding::updateCaptureButtonText(const Plumbline::CaptureState::Value& state) const
{
    if (button)
        ApplyCaptureState(*button, state, actions, showTargetMenu);
}

void BindCaptureButton(const Trackable& owner, const CaptureButtonBinding& binding,
                       Controller::ValueReporter<Plumbline::CaptureState::Value>& state)
{
    // The binding is copied into the handler, so the caller may pass a temporary, as the header
    // bar does. The pointers inside the copy stay unowned.
    auto apply = [binding](const Plumbline::CaptureState::Value& value) { binding.updateCaptureButtonText(value); };
    Controller::ValueReporter_detail::hookUpValueReportersTrackable(owner, apply, &state);
    // Connecting covers later changes; this call gives the button its present look without waiting
    // for one.
    apply(state.GetValue());
}

} // namespace UI
