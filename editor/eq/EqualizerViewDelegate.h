#pragma once

#include <memory>

namespace Rodedo {
class EQController;
}

// What the EQ screen hears from its EQ display: a node the user just added, so that the screen can
// give the new band its defaults. UI thread only.
namespace UI {

class EqualizerViewDelegate {
public:
    virtual ~EqualizerViewDelegate() = default;
    // The band is already placed where the node was made and about to be switched on.
    virtual void NodeAdded(const std::shared_ptr<Rodedo::EQController>& equalizer, int bandIndex) = 0;
};

} // namespace UI
