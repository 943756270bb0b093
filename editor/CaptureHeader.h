#pragma once

#include "assistant/CaptureContext.h"
#include "controller/ValueReporter.h"
#include "glass/core/View.h"

#include <memory>

namespace UI {
class Canvas;
}

// The header the spectrum pane shows during a live capture: a looping processing animation and
// one line saying what the capture does. UI thread only.
namespace Plumbline {

// Builds the header (not yet attached) and keeps it in step with the capture state: attached as
// `parent`'s last child with its text while waiting, capturing or analysing, taken out otherwise;
// its bottom 155 points up while the extra meters tray shows, 80 otherwise (above the spectrum's
// frequency ruler). The connection keeps nothing alive, ends with the canvas and does nothing once
// a reporter, the parent, the header or its label has gone.
std::shared_ptr<Glass::View> CreateCaptureHeaderAndConnectState(UI::Canvas& canvas,
                                                                const std::shared_ptr<Glass::View>& parent,
                                                                Controller::ValueReporter<CaptureState::Value>& state,
                                                                Controller::ValueReporter<bool>& extraMetersTrayShown);

} // namespace Plumbline
