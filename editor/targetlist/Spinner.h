#pragma once

#include "glass/core/View.h"

#include <functional>
#include <memory>

namespace UI {
class Canvas;
}

// The loading spinner of a target row: a 30 x 15 looping animation centred in its box, drawn
// over the row in a layer of its own. UI thread only.
namespace RodedoUI::TargetList {

struct SpinnerAndReset {
    std::shared_ptr<Glass::View> spinner;
    // Restarts the animation at its first frame; does nothing once the spinner has gone.
    std::function<void()> reset;
};

SpinnerAndReset makeSpinner(UI::Canvas& canvas);

} // namespace RodedoUI::TargetList
