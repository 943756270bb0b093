#pragma once

#include "assistant/CaptureContext.h"
#include "controller/Trackable.h"

#include <functional>
#include <string>

namespace Controller {
class BoolParam;
}
namespace Glass {
class Button;
}

// The header's capture button: its look, name, tool tip, enabled state and click follow the live
// capture's state. UI thread only.
namespace UI {

// The capture's actions as the value tree holds them ("capture.capture", "capture.stop",
// "capture.cancel"). A click runs whatever the pointed-to function holds at that moment.
struct CaptureButtonActions {
    std::function<void()>* capture = nullptr;
    std::function<void()>* stop = nullptr;
    std::function<void()>* cancel = nullptr;
};

// The six state images of a button from one base path: base + ".png" when plain, "-hover.png"
// under the pointer, "-active.png" when on or pressed.
void SetCaptureButtonImages(Glass::Button& button, const std::string& base);

// Applies one capture state to the button. Awaiting Save disables it, keeps its click and shows
// the target menu (`showTargetMenu`, when there is one) so that the new target can be saved. A
// state without a value changes nothing. The steps of each state come in a fixed order, so the
// button's change notifications do too.
void ApplyCaptureState(Glass::Button& button, const Plumbline::CaptureState::Value& state,
                       const CaptureButtonActions& actions, Controller::BoolParam* showTargetMenu);

// The capture button and what it needs of the window and the capture, as pointers: nothing here
// owns them, so they must outlive every connection made with it.
struct CaptureButtonBinding {
    // The window's "Show Target Menu"; may be null.
    Controller::BoolParam* showTargetMenu = nullptr;
    Glass::Button* button = nullptr;
    CaptureButtonActions actions;

    // The capture-state handler.
    void updateCaptureButtonText(const Plumbline::CaptureState::Value& state) const;
};

// Keeps the button in step with the capture's state for as long as `owner` lives, and shows the
// current state at once; a change after the owner ended reaches nothing.
void BindCaptureButton(const Trackable& owner, const CaptureButtonBinding& binding,
                       Controller::ValueReporter<Plumbline::CaptureState::Value>& state);

} // namespace UI
