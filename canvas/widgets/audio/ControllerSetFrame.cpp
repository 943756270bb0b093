/*
 * Defines the combined frame's virtual destructor out of line.
 */
#include "canvas/widgets/audio/ControllerSetFrame.h"

namespace UI {

ControllerSetFrame::~ControllerSetFrame() = default;

} // namespace UI
