#pragma once

#include "controller/Signal.h"
#include "editor/eq/EqualizerViewDelegate.h"

namespace Rodedo {
class EQBandController;
}

// The EQ screen's answer to a node the user adds: a shelf near either end of the spectrum unless
// another shown band already is one of that family, a bell everywhere else; the band becomes
// static, then nodeAddedSignal fires once. Every write goes through the parameter's own setter,
// clamped into its range; a band option the equalizer lacks is skipped. UI thread only.
namespace Controller {

class EqualizerViewDelegateImpl : public UI::EqualizerViewDelegate {
public:
    // At or below this a new node is at the low end; at or above the high one at the high end.
    static constexpr float kLowEndHz = 100.0f;
    static constexpr float kHighEndHz = 8000.0f;
    static constexpr float kShelfQ = 24.0f;
    static constexpr float kBellQ = 0.7f;

    void NodeAdded(const std::shared_ptr<Rodedo::EQController>& equalizer, int bandIndex) override;

    Signal<> nodeAddedSignal;

private:
    static void applyDefaultBandShape(Rodedo::EQBandController& band);
};

} // namespace Controller
