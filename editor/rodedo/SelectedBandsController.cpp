/*
 * Swaps one sorted, duplicate-free selection for another and signals just the bands that differ,
 * once the new list is in place.
 */
#include "editor/rodedo/SelectedBandsController.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace Rodedo {

void SelectedBandsController::SetSelectedBands(std::vector<int> bands)
{
    const std::vector<int> previous = m_selected;
    std::sort(bands.begin(), bands.end());
    bands.erase(std::unique(bands.begin(), bands.end()), bands.end());
    m_selected = std::move(bands);
    std::vector<int> added;
    std::vector<int> removed;
    // set_difference needs both lists ascending. From {1, 3}, the input {3, 2, 3} becomes {2, 3}:
    // band 2 is added, band 1 is removed and band 3 gets no signal.
    std::set_difference(m_selected.begin(), m_selected.end(), previous.begin(), previous.end(),
                        std::back_inserter(added));
    std::set_difference(previous.begin(), previous.end(), m_selected.begin(), m_selected.end(),
                        std::back_inserter(removed));
    for (int band : added)
        BandSelectionChanged.Emit(band, true);
    for (int band : removed)
        BandSelectionChanged.Emit(band, false);
    SelectionChanged.Emit();
}

} // namespace Rodedo
