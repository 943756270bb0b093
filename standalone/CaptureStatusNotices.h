#pragma once

#include "glass/core/View.h"
#include "platform/audiocapture/LoopbackCapture.h"

#include <memory>

// The full-window notices the main window shows when the capture reports a status the user must
// act on. Each call builds a fresh view tree; the notices keep no state. UI thread.
namespace Plumbline {

// The capture needs the user's permission: three steps, two pictures and a settings button.
std::shared_ptr<Glass::View> MakeScreenCaptureUserPermissionInstructionsView();
// The capture failed: a picture, a title and a two-line message that names the cause when it is
// known (no sound server, the connection lost, no output) and asks to contact Customer Care when not.
std::shared_ptr<Glass::View> MakeCaptureFailureView(XqPlatform::AudioCapture::Failure failure);
// The notice for a cause not known.
std::shared_ptr<Glass::View> MakeCaptureFailureView();
// The notice's message for a cause, and the line standard error gets for it.
const char* CaptureFailureMessage(XqPlatform::AudioCapture::Failure failure);
const char* CaptureFailureLine(XqPlatform::AudioCapture::Failure failure);

} // namespace Plumbline
