#pragma once

#include "controller/Signal.h"
#include "glass/controls/ScrubText.h"

// The numeric field of the EQ heads-up display: a scrub text that announces the start and the end
// of every left-button gesture on it before handling it, so that the display holds its place while
// one of its values is being scrubbed. UI thread only.
namespace Rodedo {

class HUDScrubText : public Glass::ScrubText {
public:
    HUDScrubText(MVTag tag, const Rect& frame) : ScrubText(tag, frame) {}
    ~HUDScrubText() override;

    // Emitted at every left-button press, then at every release, before the field sees the event.
    Signal<> mouseDownSignal;
    Signal<> mouseUpSignal;

    void MouseDown(Glass::Event& event) override;
    void MouseUp(Glass::Event& event) override;
};

} // namespace Rodedo
