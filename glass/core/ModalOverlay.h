#pragma once

#include "controller/Signal.h"
#include "glass/core/Pane.h"
#include "glass/core/UIControl.h"

// The panes that carry a modal overlay's content over the whole modal layer of a Glass window
// (absolute, all edges 0). UI thread only.
namespace Glass::Private {

// Gives the pane the backdrop colour as its background; nothing without one.
void SetBackdrop(Pane& pane, const std::optional<Color>& backdrop);

class ModalOverlay : public Pane {
public:
    ModalOverlay(MVTag tag, const Rect& frame);
    ~ModalOverlay() override;

    // Emitted when the window dismisses the overlay.
    Signal<> Dismissed;
};

// Closes on Escape (on the key's release; the press is only taken) and on a button release outside
// its content, while it is its window's top live modal: an overlay beneath another one, such as a
// consent dialog, stays. No modifier is tested. It takes the keyboard focus when presented, so that
// Escape reaches it.
class EscapableModalOverlay : public ModalOverlay, public KeyboardListener, public CanFocus {
public:
    using ModalOverlay::ModalOverlay;

    std::int32_t KeyDown(Event& event) override;
    std::int32_t KeyUp(Event& event) override;
    void MouseUp(Event& event) override;

protected:
    // What a release must miss to dismiss: the overlay's children.
    virtual std::vector<std::shared_ptr<View>> ContentViews() const { return GetChildren(); }

private:
    void dismissWhenOnTop();
};

} // namespace Glass::Private
