#pragma once

#include "glass/core/View.h"
#include "glass/plot/BandSoloView.h"

#include <functional>
#include <optional>

namespace Context {
class ContextBase;
}
namespace Rodedo {
class EQBandController;
}
namespace UI {
class Frame;
}

// The interface through which the EQ display drives the heads-up display of one control set: the
// small editor that floats beside the selected band's node. The display tells it which band it
// serves, where that band's node and the display's reference point are, when the node is dragged
// and how to remove the band; what it does with that is the concrete display's. UI thread only.
namespace UI {

class EqualizerHUDBase : public Glass::View {
public:
    EqualizerHUDBase(MVTag tag, const Rect& frame) : View(tag, frame) {}
    ~EqualizerHUDBase() override;

    // The band now shown, or null with no index when the selection was cleared.
    virtual void SetEQBandController(Rodedo::EQBandController* band, std::optional<int> bandIndex) = 0;
    // The centre of the shown band's node, in node-view coordinates.
    virtual void SetNodePosition(const Point& position) = 0;
    // 2000 Hz across and 0 dB down on the display's scales, at every layout of the display.
    virtual void SetReferencePoint(const Point& point) = 0;
    // True while the shown band's node is dragged.
    virtual void SetDragging(bool dragging) = 0;
    // Removes the set's selected node; the display runs it from its delete-band button.
    virtual void SetRemoveBandCallback(std::function<void()> callback) = 0;
    virtual void SetHUDMode(bool mode) = 0;
    // Whatever the display's owner hands EqualizerView::SetHUDContext; ignored here.
    virtual void SetContext(Context::ContextBase& context, UI::Frame& frame);
    virtual void SetBandSoloControllers(Glass::BandSoloControllers controllers) = 0;
    // 0 for the first control set's display, 1 for the second's; ignored here.
    virtual void SetControlSetIndex(int index);
};

} // namespace UI
