#pragma once

#include "canvas/core/Frame.h"
#include "dsp/element/ControllerSet.h"

namespace UI {

// A frame that windows can also ask for the controllers they bind to, by name. It adds nothing of
// its own: a subclass answers the three look-ups. Deleting it through either base deletes the whole
// frame with its window tree. UI thread only.
class ControllerSetFrame : public Frame, public Controller::ControllerSet {
public:
    using Frame::Frame;
    ~ControllerSetFrame() override;
};

} // namespace UI
