/*
 * Anchors the class with its one out-of-line member, a defaulted virtual destructor.
 */
#include "canvas/widgets/MouseCaptureWindow.h"

namespace UI {

MouseCaptureWindow::~MouseCaptureWindow() = default;

} // namespace UI
