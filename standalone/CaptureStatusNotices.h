#pragma once

#include "glass/core/View.h"

#include <memory>

// The full-window notices the main window shows when the capture reports a status the user must
// act on. Each call builds a fresh view tree; the notices keep no state. UI thread.
namespace Plumbline {

// The capture needs the user's permission: three steps, two pictures and a settings button.
std::shared_ptr<Glass::View> MakeScreenCaptureUserPermissionInstructionsView();
// The capture failed for a reason it cannot name: a picture, a title and a two-line message.
std::shared_ptr<Glass::View> MakeCaptureFailureView();

} // namespace Plumbline
