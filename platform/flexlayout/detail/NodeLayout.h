#pragma once

#include "platform/flexlayout/FlexLayout.h"

#include <cstdint>
#include <limits>

namespace XqPlatform::FlexLayout {

inline constexpr float kUndefined = std::numeric_limits<float>::quiet_NaN();

// One remembered answer: the space a node was offered and the size it took.
struct CacheEntry {
    float availableWidth = -1.0f;
    float availableHeight = -1.0f;
    int widthMode = -1;
    int heightMode = -1;
    float computedWidth = -1.0f;
    float computedHeight = -1.0f;
};

// The engine's working state of a node between and during passes.
struct Node::Layout {
    static constexpr int kMeasurements = 16;
    float measured[2] = {kUndefined, kUndefined};  // border box of the last measurement or layout
    float dimensions[2] = {kUndefined, kUndefined}; // border box of the last layout
    float position[4] = {0, 0, 0, 0};               // offsets from the owner's left, top, right, bottom
    float computedFlexBasis = kUndefined;
    std::uint32_t lineIndex = 0;
    Direction direction = Direction::LTR;
    Direction lastOwnerDirection = Direction::Inherit;
    bool ownerDirectionKnown = false;
    std::uint32_t generation = 0;       // the pass that last visited the node
    std::uint32_t layoutGeneration = 0; // the pass that last laid it out
    CacheEntry cachedLayout;
    CacheEntry measurements[kMeasurements];
    int nextMeasurement = 0;
    // Unrounded absolute origin at the last rounding, to skip subtrees that did not move.
    float roundedAbsLeft = kUndefined;
    float roundedAbsTop = kUndefined;
    float ownerWidth = kUndefined; // what the node's own percent padding resolved against
};

} // namespace XqPlatform::FlexLayout
