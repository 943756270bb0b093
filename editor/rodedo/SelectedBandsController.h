#pragma once

#include "controller/Signal.h"

#include <vector>

namespace Rodedo {

// The bands selected in one equalizer display, shared by its widgets. UI thread only; emissions
// run synchronously, and one asked for while the same signal is emitting is delivered after it.
class SelectedBandsController {
public:
    // (band index, selected) for each band whose state changed.
    Signal<int, bool> BandSelectionChanged;
    // After every SetSelectedBands, changed or not.
    Signal<> SelectionChanged;

    // Replaces the selection: (band, true) for each added band, then (band, false) for each removed
    // one, each in ascending order; then SelectionChanged.
    void SetSelectedBands(std::vector<int> bands);
    // Ascending.
    const std::vector<int>& GetSelectedBands() const { return m_selected; }

private:
    std::vector<int> m_selected;
};

} // namespace Rodedo
