#pragma once

#include "controller/HierarchyProvider.h"
#include "controller/ValueReporter.h"

#include <optional>

// What a hierarchy browser hands a pressed leaf to and takes its highlight from: the delegate
// decides what a selection means and publishes the leaf it counts as selected (and, optionally,
// whether that leaf's value is modified). UI thread only.
namespace GlassAudio {

class HierarchySelectionDelegate {
public:
    virtual ~HierarchySelectionDelegate();
    // The selected leaf; lives as long as the delegate.
    virtual Controller::ValueReporter<std::optional<XqBase::Hierarchy::LeafPath>>& GetSelection() = 0;
    // Whether the selected leaf counts as modified; null when the delegate never says.
    virtual Controller::ValueReporter<bool>* GetModifiedReporter() { return nullptr; }
    // The user pressed this leaf.
    virtual void Select(const XqBase::Hierarchy::LeafPath& leaf) = 0;
};

} // namespace GlassAudio
