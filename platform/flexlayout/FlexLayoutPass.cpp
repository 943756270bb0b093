/*
 * Lays out a tree of flexible boxes and stores a rounded left, top, width and height on its nodes.
 * Node::CalculateLayout takes a new generation number, and Run sizes the root and enters
 * LayoutInternal, which answers from the node's cache or calls LayoutImpl. LayoutImpl goes back
 * into LayoutInternal for the children, often first to measure and later to place them, and Round
 * walks the finished tree last. The steps talk through Node::Layout: measured, computedFlexBasis,
 * lineIndex and position hold what the latest step left there, so their order matters. An
 * undefined size is NaN, and many comparisons rely on NaN comparing false.
 */
#include "platform/flexlayout/FlexLayout.h"

#include "platform/flexlayout/detail/NodeLayout.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace XqPlatform::FlexLayout {

namespace {

// The numbers matter. TrailingEdge finds the opposite edge by adding 2 modulo 4, EdgeValue uses
// them to index the style arrays, and position and computed_ are indexed by them too.
enum PhysicalEdge { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

// NaN differs even from itself, so an undefined size has to be tested here and not with ==.
bool IsUndefined(float value) { return std::isnan(value); }

// Two undefined values count as equal, so that a cache entry recorded for an unbounded size
// matches the next unbounded request. One undefined value against a number is unequal.
bool FloatsEqual(float a, float b)
{
    if (IsUndefined(a) || IsUndefined(b))
        return IsUndefined(a) && IsUndefined(b);
    return std::fabs(a - b) < 0.0001f;
}

// The larger and smaller of two values, ignoring an undefined one (as fmax and fmin do).
float MaxDefined(float a, float b) { return std::fmax(a, b); }
float MinDefined(float a, float b) { return std::fmin(a, b); }

// Turns a style value into points. 25 percent of an owner of 200 gives 25 * 200 / 100 = 50; a
// percentage of an undefined owner stays undefined because NaN carries through the product. Auto
// and undefined units also come out undefined, so callers must test the result or use comparisons
// that NaN fails.
float Resolve(Value value, float ownerSize)
{
    switch (value.unit) {
    case Unit::Point:
        return value.value;
    case Unit::Percent:
        return value.value * ownerSize / 100.0f;
    default:
        return kUndefined;
    }
}

bool IsRow(FlexDirection d) { return d == FlexDirection::Row || d == FlexDirection::RowReverse; }
bool IsReverse(FlexDirection d) { return d == FlexDirection::RowReverse || d == FlexDirection::ColumnReverse; }
// Index of the axis in the two-element size arrays: 0 is width, 1 is height.
int DimensionOf(FlexDirection d) { return IsRow(d) ? 0 : 1; }

// The edge where items start along the axis. It expects a direction that ResolveFlexDirection has
// already turned round for right-to-left text; a raw Row gives the left edge whatever the text
// direction.
PhysicalEdge LeadingEdge(FlexDirection d)
{
    switch (d) {
    case FlexDirection::Column:
        return kTop;
    case FlexDirection::ColumnReverse:
        return kBottom;
    case FlexDirection::Row:
        return kLeft;
    case FlexDirection::RowReverse:
        return kRight;
    }
    // Reached only by a value outside the four enumerators.
    return kTop;
}

PhysicalEdge TrailingEdge(FlexDirection d)
{
    // Opposite edges lie two apart: Column starts at 1 (top) and ends at 3 (bottom), RowReverse
    // starts at 2 (right) and ends at (2 + 2) % 4 = 0 (left).
    return PhysicalEdge((LeadingEdge(d) + 2) % 4);
}

// Right-to-left text swaps the two row directions and leaves columns alone. A second call would
// swap them back, so pass the raw style direction and not a result of this function.
FlexDirection ResolveFlexDirection(FlexDirection d, Direction direction)
{
    if (direction == Direction::RTL) {
        if (d == FlexDirection::Row)
            return FlexDirection::RowReverse;
        if (d == FlexDirection::RowReverse)
            return FlexDirection::Row;
    }
    return d;
}

// The cross axis of a row is a plain Column, even when the lines wrap in reverse; LayoutImpl
// mirrors those positions at its end instead. For a column the cross axis is a row that follows
// the text direction.
FlexDirection CrossAxisOf(FlexDirection main, Direction direction)
{
    return IsRow(main) ? FlexDirection::Column : ResolveFlexDirection(FlexDirection::Row, direction);
}

// The result is never Inherit: a node without a direction takes its owner's, and left-to-right if
// the owner has none either.
Direction ResolveDirection(const Node::Style& style, Direction owner)
{
    if (style.direction != Direction::Inherit)
        return style.direction;
    return owner == Direction::Inherit ? Direction::LTR : owner;
}

// Auto counts as defined here. That lets an auto margin set on one edge win over a shorthand for
// the whole axis in EdgeValue.
bool Defined(Value v) { return v.unit != Unit::Undefined; }

// The style value that applies to a physical edge: start/end (by direction) before the edge
// itself, then the axis shorthand, then all.
Value EdgeValue(const Value (&edges)[9], PhysicalEdge edge, Direction direction)
{
    const bool horizontal = edge == kLeft || edge == kRight;
    if (horizontal) {
        // Left is the start side in left-to-right text and right is the start side in
        // right-to-left text; for kRight with RTL both comparisons are false, hence equal, and
        // Start is chosen. Inherit is treated like LTR.
        const bool startSide = (edge == kLeft) == (direction != Direction::RTL);
        const Value logical = edges[startSide ? int(Edge::Start) : int(Edge::End)];
        if (Defined(logical))
            return logical;
    }
    // The physical edge indexes the style array directly, so its first four slots have to be left,
    // top, right and bottom in that order.
    if (Defined(edges[edge]))
        return edges[edge];
    const Value axis = edges[horizontal ? int(Edge::Horizontal) : int(Edge::Vertical)];
    if (Defined(axis))
        return axis;
    // Returned even if it is undefined, so the caller has to cope with a value that has no unit.
    return edges[int(Edge::All)];
}

// Shared by all passes. Being atomic, it gives passes on different threads different numbers; it
// does not guard the nodes of a tree.
std::atomic<std::uint32_t> gGeneration{0};

} // namespace

// One CalculateLayout: the flexible box algorithm over a tree, with per-node caches.
class LayoutPass {
public:
    explicit LayoutPass(std::uint32_t generation) : generation_(generation) {}

    // Working storage of a node, handed out by reference so that helpers and passes change the
    // same record. layout_ is dereferenced without a test and must be set.
    static Node::Layout& L(Node* node) { return *node->layout_; }
    static const Node::Style& S(const Node* node) { return node->style_; }

    // Percentages resolve against a width for all four edges, top and bottom included, which is
    // why callers pass widthSize even for a column. Unresolvable margins count as 0, and negative
    // ones are kept.
    static float MarginOn(const Node* node, PhysicalEdge edge, Direction direction, float widthSize)
    {
        const Value v = EdgeValue(S(node).margin, edge, direction);
        // An auto margin takes no room while sizes are worked out. LayoutImpl later hands it a
        // share of the free space, using MarginIsAuto to find it.
        if (v.unit == Unit::Auto)
            return 0.0f;
        const float r = Resolve(v, widthSize);
        return IsUndefined(r) ? 0.0f : r;
    }
    static float Margin(const Node* node, FlexDirection axis, bool leading, Direction direction, float widthSize)
    {
        return MarginOn(node, leading ? LeadingEdge(axis) : TrailingEdge(axis), direction, widthSize);
    }
    static float MarginForAxis(const Node* node, FlexDirection axis, Direction direction, float widthSize)
    {
        return Margin(node, axis, true, direction, widthSize) + Margin(node, axis, false, direction, widthSize);
    }
    static bool MarginIsAuto(const Node* node, PhysicalEdge edge, Direction direction)
    {
        return EdgeValue(S(node).margin, edge, direction).unit == Unit::Auto;
    }
    // Like MarginOn, but a negative result is raised to 0 and auto has no special meaning: it
    // fails to resolve and also gives 0.
    static float PaddingOn(const Node* node, PhysicalEdge edge, Direction direction, float widthSize)
    {
        const float r = Resolve(EdgeValue(S(node).padding, edge, direction), widthSize);
        return IsUndefined(r) ? 0.0f : std::max(r, 0.0f);
    }
    static float Padding(const Node* node, FlexDirection axis, bool leading, Direction direction, float widthSize)
    {
        return PaddingOn(node, leading ? LeadingEdge(axis) : TrailingEdge(axis), direction, widthSize);
    }
    static float PaddingForAxis(const Node* node, FlexDirection axis, Direction direction, float widthSize)
    {
        return Padding(node, axis, true, direction, widthSize) + Padding(node, axis, false, direction, widthSize);
    }
    // Looks at the style value alone, so a percentage counts as set even where the axis size is
    // unknown; Inset then returns 0 for it.
    static bool InsetDefined(const Node* node, PhysicalEdge edge, Direction direction)
    {
        return Defined(EdgeValue(S(node).position, edge, direction));
    }
    static float Inset(const Node* node, PhysicalEdge edge, Direction direction, float axisSize)
    {
        const float r = Resolve(EdgeValue(S(node).position, edge, direction), axisSize);
        return IsUndefined(r) ? 0.0f : r;
    }
    // The offset of a relatively positioned box along a physical axis (0 left/right, 1 top/bottom).
    static float RelativeOffset(const Node* node, int axis, Direction direction, float axisSize)
    {
        const PhysicalEdge leading = axis == 0 ? kLeft : kTop;
        const PhysicalEdge trailing = axis == 0 ? kRight : kBottom;
        // The left or top inset wins when both sides are set. An inset on the far side moves the
        // box the other way: right 10 gives -10.
        if (InsetDefined(node, leading, direction))
            return Inset(node, leading, direction, axisSize);
        if (InsetDefined(node, trailing, direction))
            return -Inset(node, trailing, direction, axisSize);
        return 0.0f;
    }

    // Equal minimum and maximum sizes in the same unit leave just one possible size, so they are
    // taken as the size itself. With width auto and both limits at 50 points the width is 50
    // points, which spares callers from measuring the content.
    static Value ResolvedDimension(const Node* node, int dim)
    {
        const Node::Style& s = S(node);
        const Value max = s.maxDimensions[dim];
        if (max.unit != Unit::Undefined && max.unit != Unit::Auto && max.unit == s.minDimensions[dim].unit &&
            max.value == s.minDimensions[dim].value)
            return max;
        return s.dimensions[dim];
    }
    // Tells whether the size can be taken from the style without measuring. Negative sizes count
    // as not set, and a percentage needs a known owner size.
    static bool IsStyleDimDefined(const Node* node, FlexDirection axis, float ownerSize)
    {
        const Value v = ResolvedDimension(node, DimensionOf(axis));
        switch (v.unit) {
        case Unit::Point:
            return v.value >= 0.0f;
        case Unit::Percent:
            return v.value >= 0.0f && !IsUndefined(ownerSize);
        default:
            return false;
        }
    }
    static bool IsLayoutDimDefined(Node* node, FlexDirection axis)
    {
        const float v = L(node).measured[DimensionOf(axis)];
        return !IsUndefined(v) && v >= 0.0f;
    }

    // The maximum is applied before the minimum, so the minimum wins when they conflict: 80 with a
    // maximum of 50 and a minimum of 60 becomes 50, then 60. Undefined or negative limits are
    // ignored, and an undefined value passes through unchanged.
    static float BoundWithinMinMax(const Node* node, FlexDirection axis, float value, float axisSize)
    {
        const int dim = DimensionOf(axis);
        const float min = Resolve(S(node).minDimensions[dim], axisSize);
        const float max = Resolve(S(node).maxDimensions[dim], axisSize);
        float bound = value;
        if (!IsUndefined(max) && max >= 0.0f && bound > max)
            bound = max;
        if (!IsUndefined(min) && min >= 0.0f && bound < min)
            bound = min;
        return bound;
    }
    // Applies the limits and then keeps the box at least as large as its padding. As MaxDefined
    // ignores NaN, an undefined value comes out as the padding alone.
    static float BoundAxis(const Node* node, FlexDirection axis, float value, float axisSize, float widthSize,
                           Direction direction)
    {
        return MaxDefined(BoundWithinMinMax(node, axis, value, axisSize),
                          PaddingForAxis(node, axis, direction, widthSize));
    }

    // Here size includes the node's margins, so they are added to the maximum before comparing.
    // With a maximum of 100 and margins of 10 in total, an offered 150 becomes 110. An unbounded
    // request turns into AtMost, because the maximum is now a bound; without a maximum nothing
    // changes.
    static void ConstrainMaxSizeForMode(const Node* node, FlexDirection axis, float ownerAxisSize, float ownerWidth,
                                        Direction direction, MeasureMode& mode, float& size)
    {
        const float maxSize = Resolve(S(node).maxDimensions[DimensionOf(axis)], ownerAxisSize) +
                              MarginForAxis(node, axis, direction, ownerWidth);
        switch (mode) {
        case MeasureMode::Exactly:
        case MeasureMode::AtMost:
            if (!IsUndefined(maxSize) && size >= maxSize)
                size = maxSize;
            break;
        case MeasureMode::Undefined:
            if (!IsUndefined(maxSize)) {
                mode = MeasureMode::AtMost;
                size = maxSize;
            }
            break;
        }
    }

    // An explicit flexGrow comes before a positive flex shorthand. A node without an owner has
    // nothing to share space with, so it gets 0 whatever its style says.
    static float FlexGrowOf(const Node* node)
    {
        if (!node->owner_)
            return 0.0f;
        const Node::Style& s = S(node);
        if (!IsUndefined(s.flexGrow))
            return s.flexGrow;
        if (!IsUndefined(s.flex) && s.flex > 0.0f)
            return s.flex;
        return 0.0f;
    }
    // A negative flex stands for shrinking when web defaults are off: flex -2 gives a shrink
    // factor of 2. Otherwise an unset factor is 1 with web defaults and 0 without.
    static float FlexShrinkOf(const Node* node)
    {
        if (!node->owner_)
            return 0.0f;
        const Node::Style& s = S(node);
        if (!IsUndefined(s.flexShrink))
            return s.flexShrink;
        if (!node->config_->useWebDefaults && !IsUndefined(s.flex) && s.flex < 0.0f)
            return -s.flex;
        return node->config_->useWebDefaults ? 1.0f : 0.0f;
    }
    // An explicit basis comes first. A positive flex then implies a basis of 0 points, so items
    // share space by factor alone, or Auto under web defaults, so they start from their own size.
    // ComputeFlexBasis checks the style again to tell an explicit point basis from this implied 0.
    static Value FlexBasisOf(const Node* node)
    {
        const Node::Style& s = S(node);
        if (s.flexBasis.unit != Unit::Auto && s.flexBasis.unit != Unit::Undefined)
            return s.flexBasis;
        if (!IsUndefined(s.flex) && s.flex > 0.0f)
            return node->config_->useWebDefaults ? Value{kUndefined, Unit::Auto} : Value{0.0f, Unit::Point};
        return Value{kUndefined, Unit::Auto};
    }
    // Requires a relative position, so absolute children never join the sharing of free space.
    static bool IsFlexible(const Node* node)
    {
        return S(node).positionType == PositionType::Relative && (FlexGrowOf(node) != 0.0f || FlexShrinkOf(node) != 0.0f);
    }
    // The child's own alignSelf wins over the owner's alignItems. Baselines line up along a row
    // only, so in a column Baseline falls back to FlexStart. The unresolved direction is enough
    // for this test, as text direction only swaps the two row kinds.
    static Align AlignOf(const Node* owner, const Node* child)
    {
        Align align = S(child).alignSelf == Align::Auto ? S(owner).alignItems : S(child).alignSelf;
        if (align == Align::Baseline && !IsRow(S(owner).flexDirection))
            return Align::FlexStart;
        return align;
    }
    // Tells LayoutImpl to run its line alignment step even for a single line, since baselines need
    // the ascents of the whole line.
    static bool IsBaselineLayout(const Node* node)
    {
        if (!IsRow(S(node).flexDirection))
            return false;
        if (S(node).alignItems == Align::Baseline)
            return true;
        for (const Node* child : node->children_)
            if (S(child).positionType == PositionType::Relative && S(child).alignSelf == Align::Baseline)
                return true;
        return false;
    }
    // Gap along an axis of the container: the column gutter separates items of a row.
    static float GapFor(const Node* node, FlexDirection axis, float innerSize)
    {
        const Node::Style& s = S(node);
        // Items of a row are separated by the column gutter and its lines by the row gutter, so
        // LayoutImpl can ask for the main and cross gap with the same function. A missing specific
        // gap falls back to the common one; negative or unresolvable gaps become 0.
        const Value specific = s.gap[IsRow(axis) ? int(Gutter::Column) : int(Gutter::Row)];
        const Value v = Defined(specific) ? specific : s.gap[int(Gutter::All)];
        const float r = Resolve(v, innerSize);
        return IsUndefined(r) ? 0.0f : std::max(r, 0.0f);
    }

    // Distance from the top of the node to its text baseline. It recurses through children and
    // reads their measured sizes, line indexes and top positions, so the node must have been laid
    // out first.
    static float Baseline(Node* node)
    {
        if (node->baseline_) {
            // The callback gets the measured size. If it gives no answer, the bottom edge serves
            // as the baseline.
            const float b = node->baseline_(node, L(node).measured[0], L(node).measured[1]);
            return IsUndefined(b) ? L(node).measured[1] : b;
        }
        Node* baselineChild = nullptr;
        for (Node* child : node->children_) {
            // Children are in line order, so the first one with a line index above 0 ends the
            // search: the baseline comes from the first line.
            if (L(child).lineIndex > 0)
                break;
            if (S(child).positionType == PositionType::Absolute)
                continue;
            // A child aligned on its baseline wins over an earlier one that is not; otherwise the
            // first in-flow child is used.
            if (AlignOf(node, child) == Align::Baseline) {
                baselineChild = child;
                break;
            }
            if (!baselineChild)
                baselineChild = child;
        }
        if (!baselineChild)
            return L(node).measured[1];
        // The child's baseline is measured from its own top, so its offset in this node is added:
        // a child at top 10 with a baseline of 14 gives 24.
        return Baseline(baselineChild) + L(baselineChild).position[kTop];
    }

    // Decides whether an earlier answer for a measured leaf also fits a new request. It is looser
    // than SameSpec, because a leaf's size follows from the space offered, with no children whose
    // places could depend on it.
    static bool CanUseCachedMeasurement(MeasureMode wMode, float width, MeasureMode hMode, float height,
                                        const CacheEntry& e, float marginRow, float marginColumn)
    {
        // Negative sizes or a negative mode mark an entry that holds no answer.
        if (e.computedWidth < 0.0f || e.computedHeight < 0.0f || e.widthMode < 0)
            return false;
        // Offers that round to the same whole number count as the same: 100.2 and 100.4 both
        // become 100. Undefined is passed through so that it can still match undefined.
        auto rounded = [](float v) { return IsUndefined(v) ? v : std::round(v); };
        auto compatible = [&](MeasureMode mode, float size, int lastMode, float lastSize, float lastComputed,
                              float margin) {
            if (lastMode == int(mode) && FloatsEqual(rounded(lastSize), rounded(size)))
                return true;
            // Offered sizes include the margins while computed ones do not, so the margin is taken
            // off before they are compared. An exact request for the size that was computed before
            // needs no new measurement.
            const float inner = size - margin;
            if (mode == MeasureMode::Exactly && FloatsEqual(inner, lastComputed))
                return true;
            // The content was measured without a bound and its natural size fits the new limit, so
            // the limit changes nothing.
            if (mode == MeasureMode::AtMost && lastMode == int(MeasureMode::Undefined) &&
                (inner >= lastComputed || FloatsEqual(inner, lastComputed)))
                return true;
            // The new limit is tighter than the last one, yet the old result still fits. A result
            // of 80 under a limit of 200 also holds under a limit of 100, but not under 70.
            if (lastMode == int(MeasureMode::AtMost) && mode == MeasureMode::AtMost && !IsUndefined(lastSize) &&
                !IsUndefined(inner) && !IsUndefined(lastComputed) && lastSize > inner &&
                (lastComputed <= inner || FloatsEqual(inner, lastComputed)))
                return true;
            return false;
        };
        // Width and height were measured together, so the entry is usable only if both fit.
        return compatible(wMode, width, e.widthMode, e.availableWidth, e.computedWidth, marginRow) &&
               compatible(hMode, height, e.heightMode, e.availableHeight, e.computedHeight, marginColumn);
    }

    // A container needs the same modes and sizes, within the tolerance of FloatsEqual, since its
    // children are arranged from the space it was offered.
    static bool SameSpec(const CacheEntry& e, float width, float height, MeasureMode wMode, MeasureMode hMode)
    {
        return e.widthMode == int(wMode) && e.heightMode == int(hMode) && FloatsEqual(e.availableWidth, width) &&
               FloatsEqual(e.availableHeight, height);
    }

    // Sizes (and with performLayout, lays out) a node in the space offered, reusing a cached
    // answer when the node is clean and was offered the same space before.
    void LayoutInternal(Node* node, float availableWidth, float availableHeight, Direction ownerDirection,
                        MeasureMode wMode, MeasureMode hMode, float ownerWidth, float ownerHeight, bool performLayout)
    {
        Node::Layout& layout = L(node);
        // A dirty node drops its old answers the first time a pass reaches it. After that its
        // generation equals the pass's, so the several measurements within one pass can reuse each
        // other. A changed owner direction also forces a visit, because start and end edges then
        // fall on other sides.
        const bool needToVisit = (node->dirty_ && layout.generation != generation_) || !layout.ownerDirectionKnown ||
                                 layout.lastOwnerDirection != ownerDirection;
        if (needToVisit) {
            // The layout entry and the measurements are dropped together, so nothing computed from
            // the old style or content can match below.
            layout.nextMeasurement = 0;
            layout.cachedLayout = CacheEntry{};
            for (CacheEntry& e : layout.measurements)
                e = CacheEntry{};
        }

        const CacheEntry* cached = nullptr;
        // For a measured leaf a stored layout can answer a measurement and the other way round, so
        // both stores are searched, the layout entry first.
        if (node->measure_) {
            const float marginRow = MarginForAxis(node, FlexDirection::Row, ownerDirection, ownerWidth);
            const float marginColumn = MarginForAxis(node, FlexDirection::Column, ownerDirection, ownerWidth);
            if (CanUseCachedMeasurement(wMode, availableWidth, hMode, availableHeight, layout.cachedLayout, marginRow,
                                        marginColumn)) {
                cached = &layout.cachedLayout;
            } else {
                for (int i = 0; i < layout.nextMeasurement; ++i)
                    if (CanUseCachedMeasurement(wMode, availableWidth, hMode, availableHeight, layout.measurements[i],
                                                marginRow, marginColumn)) {
                        cached = &layout.measurements[i];
                        break;
                    }
            }
        } else if (performLayout) {
            // A layout request for a container accepts the layout entry alone. A measurement would
            // give the right size but says nothing about whether the children were placed for it.
            if (SameSpec(layout.cachedLayout, availableWidth, availableHeight, wMode, hMode))
                cached = &layout.cachedLayout;
        } else {
            // Searches just the entries written since the counter last started from 0.
            for (int i = 0; i < layout.nextMeasurement; ++i)
                if (SameSpec(layout.measurements[i], availableWidth, availableHeight, wMode, hMode)) {
                    cached = &layout.measurements[i];
                    break;
                }
        }

        // On a hit the children keep the positions of the earlier layout. The sizes still have to
        // be copied back, because measured may hold the answer to another request made in between.
        if (!needToVisit && cached) {
            layout.measured[0] = cached->computedWidth;
            layout.measured[1] = cached->computedHeight;
        } else {
            LayoutImpl(node, availableWidth, availableHeight, ownerDirection, wMode, hMode, ownerWidth, ownerHeight,
                       performLayout);
            // Stored after the work is done, so the next call can notice a change of owner
            // direction.
            layout.lastOwnerDirection = ownerDirection;
            layout.ownerDirectionKnown = true;
            if (!cached) {
                CacheEntry* entry = nullptr;
                if (performLayout) {
                    entry = &layout.cachedLayout;
                } else {
                    // When the array is full, writing starts again at the first slot. The search
                    // loops stop at nextMeasurement, so the older entries beyond it are no longer
                    // looked at and are overwritten in turn.
                    if (layout.nextMeasurement == Node::Layout::kMeasurements)
                        layout.nextMeasurement = 0;
                    entry = &layout.measurements[layout.nextMeasurement++];
                }
                entry->availableWidth = availableWidth;
                entry->availableHeight = availableHeight;
                entry->widthMode = int(wMode);
                entry->heightMode = int(hMode);
                // LayoutImpl leaves its result in measured; this copy keeps it once later requests
                // have overwritten that field.
                entry->computedWidth = layout.measured[0];
                entry->computedHeight = layout.measured[1];
            }
        }

        // Only a layout request fixes the final dimensions and clears the dirty flag. A node that
        // was just measured stays dirty, so a later pass will still visit it. layoutGeneration
        // tells Round that this pass laid out the node, even if the answer came from the cache.
        if (performLayout) {
            layout.dimensions[0] = layout.measured[0];
            layout.dimensions[1] = layout.measured[1];
            layout.layoutGeneration = generation_;
            node->hasNewLayout_ = true;
            node->dirty_ = false;
        }
        // Set for measurements as well, which is what keeps needToVisit from clearing the cache
        // again in this pass.
        layout.generation = generation_;
    }

    // Sizes a leaf through its measure callback. The callback sees content space without margins
    // and padding, and the padding is added back to its answer. With padding 10 on both sides, no
    // margins and an AtMost width of 100, it is offered 80; if it returns 50, the measured width
    // is 70.
    void MeasureLeaf(Node* node, float availableWidth, float availableHeight, MeasureMode wMode, MeasureMode hMode,
                     float ownerWidth, float ownerHeight, Direction direction, Direction ownerDirection)
    {
        Node::Layout& layout = L(node);
        const float paddingRow = PaddingForAxis(node, FlexDirection::Row, direction, ownerWidth);
        const float paddingColumn = PaddingForAxis(node, FlexDirection::Column, direction, ownerWidth);
        const float marginRow = MarginForAxis(node, FlexDirection::Row, ownerDirection, ownerWidth);
        const float marginColumn = MarginForAxis(node, FlexDirection::Column, ownerDirection, ownerWidth);
        // An undefined size must skip the max: std::max(0.0f, NaN) returns 0, which would turn
        // unbounded space into none.
        const float innerWidth =
            IsUndefined(availableWidth) ? availableWidth : std::max(0.0f, availableWidth - marginRow - paddingRow);
        const float innerHeight = IsUndefined(availableHeight)
                                      ? availableHeight
                                      : std::max(0.0f, availableHeight - marginColumn - paddingColumn);
        // With both sizes dictated the content cannot change the result, so the callback is not
        // called.
        if (wMode == MeasureMode::Exactly && hMode == MeasureMode::Exactly) {
            layout.measured[0] =
                BoundAxis(node, FlexDirection::Row, availableWidth - marginRow, ownerWidth, ownerWidth, direction);
            layout.measured[1] = BoundAxis(node, FlexDirection::Column, availableHeight - marginColumn, ownerHeight,
                                           ownerWidth, direction);
            return;
        }
        const Size size = node->measure_(node, innerWidth, wMode, innerHeight, hMode);
        // An exact axis keeps the size it was given and ignores the callback's answer for it; the
        // other axis takes the content plus padding.
        layout.measured[0] = BoundAxis(node, FlexDirection::Row,
                                       wMode == MeasureMode::Exactly ? availableWidth - marginRow
                                                                     : size.width + paddingRow,
                                       ownerWidth, ownerWidth, direction);
        layout.measured[1] = BoundAxis(node, FlexDirection::Column,
                                       hMode == MeasureMode::Exactly ? availableHeight - marginColumn
                                                                     : size.height + paddingColumn,
                                       ownerHeight, ownerWidth, direction);
    }

    // mainDefinite: the container's main size is definite, so that a percent basis resolves.
    void ComputeFlexBasis(Node* node, Node* child, float width, MeasureMode wMode, float height, float ownerWidth,
                          float ownerHeight, MeasureMode hMode, Direction direction, bool mainDefinite)
    {
        // Finds the main size the child starts from before free space is shared, and leaves it in
        // computedFlexBasis. The choices in order are a basis that resolves, the child's own size
        // along the main axis, and last a measurement of its content.
        const FlexDirection mainAxis = ResolveFlexDirection(S(node).flexDirection, direction);
        const bool isMainRow = IsRow(mainAxis);
        const float mainAxisSize = isMainRow ? width : height;
        const float mainAxisOwnerSize = isMainRow ? ownerWidth : ownerHeight;
        // The child's padding follows its own direction, while its margins lie in the container's
        // space and use the container's direction.
        const Direction childDirection = ResolveDirection(S(child), direction);
        Node::Layout& cl = L(child);

        // A basis in points holds whatever the container's size; a percent one of a container
        // sized by its content is the content size. The basis the flex shorthand implies takes
        // the content size wherever the container offers no main size.
        const Value basisStyle = FlexBasisOf(child);
        float resolvedBasis = kUndefined;
        if (basisStyle.unit == Unit::Percent)
            resolvedBasis = mainDefinite ? Resolve(basisStyle, mainAxisOwnerSize) : kUndefined;
        else if (basisStyle.unit == Unit::Point)
            resolvedBasis = S(child).flexBasis.unit == Unit::Point || !IsUndefined(mainAxisSize) ? basisStyle.value
                                                                                                 : kUndefined;
        // Tested for both axes, because the measuring branch needs the cross size as well as the
        // main one.
        const bool rowDefined = IsStyleDimDefined(child, FlexDirection::Row, ownerWidth);
        const bool columnDefined = IsStyleDimDefined(child, FlexDirection::Column, ownerHeight);

        if (!IsUndefined(resolvedBasis)) {
            // The starting size may not be smaller than the padding: a basis of 0 with padding of
            // 10 on both sides starts at 20.
            cl.computedFlexBasis =
                MaxDefined(resolvedBasis, PaddingForAxis(child, mainAxis, childDirection, ownerWidth));
        } else if (isMainRow && rowDefined) {
            cl.computedFlexBasis = MaxDefined(Resolve(ResolvedDimension(child, 0), ownerWidth),
                                              PaddingForAxis(child, FlexDirection::Row, childDirection, ownerWidth));
        } else if (!isMainRow && columnDefined) {
            cl.computedFlexBasis =
                MaxDefined(Resolve(ResolvedDimension(child, 1), ownerHeight),
                           PaddingForAxis(child, FlexDirection::Column, childDirection, ownerWidth));
        } else {
            // The sizes built here include the child's margins, as LayoutInternal expects. They
            // are settled in steps: own size, then the container's space as a limit, then the
            // aspect ratio, stretching and the maximum. Later steps look at the mode set by
            // earlier ones, so the order counts.
            float childWidth = kUndefined, childHeight = kUndefined;
            MeasureMode childWMode = MeasureMode::Undefined, childHMode = MeasureMode::Undefined;
            const float marginRow = MarginForAxis(child, FlexDirection::Row, direction, ownerWidth);
            const float marginColumn = MarginForAxis(child, FlexDirection::Column, direction, ownerWidth);
            if (rowDefined) {
                childWidth = Resolve(ResolvedDimension(child, 0), ownerWidth) + marginRow;
                childWMode = MeasureMode::Exactly;
            }
            if (columnDefined) {
                childHeight = Resolve(ResolvedDimension(child, 1), ownerHeight) + marginColumn;
                childHMode = MeasureMode::Exactly;
            }
            // The two tests below withhold the height in a scrolling column and the width in a
            // scrolling row, so that content can be measured longer than the container. The cross
            // axis is still bounded.
            const Overflow overflow = S(node).overflow;
            // A scrolling container does not bound its content along its main axis.
            if ((!isMainRow && overflow == Overflow::Scroll) || overflow != Overflow::Scroll) {
                // A size that is still undefined here was not set by the style, so the container's
                // space is passed as a limit and not as a demand.
                if (IsUndefined(childWidth) && !IsUndefined(width)) {
                    childWidth = width;
                    childWMode = MeasureMode::AtMost;
                }
            }
            if ((isMainRow && overflow == Overflow::Scroll) || overflow != Overflow::Scroll) {
                if (IsUndefined(childHeight) && !IsUndefined(height)) {
                    childHeight = height;
                    childHMode = MeasureMode::AtMost;
                }
            }
            const float ratio = S(child).aspectRatio;
            // The ratio is width divided by height. In a column an exact width of 100 with a ratio
            // of 2 and no margins gives a height of 50; in a row the width follows from an exact
            // height. It is applied to the box without margins.
            if (!IsUndefined(ratio)) {
                if (!isMainRow && childWMode == MeasureMode::Exactly) {
                    childHeight = marginColumn + (childWidth - marginRow) / ratio;
                    childHMode = MeasureMode::Exactly;
                } else if (isMainRow && childHMode == MeasureMode::Exactly) {
                    childWidth = marginRow + (childHeight - marginColumn) * ratio;
                    childWMode = MeasureMode::Exactly;
                }
            }
            // A stretched item takes the container's definite cross size.
            const bool hasExactWidth = !IsUndefined(width) && wMode == MeasureMode::Exactly;
            // A child whose width is already exact keeps it. The container's width must be exact
            // too, since an AtMost width is a limit that the container may not fill.
            const bool widthStretch = AlignOf(node, child) == Align::Stretch && childWMode != MeasureMode::Exactly;
            if (!isMainRow && !rowDefined && hasExactWidth && widthStretch) {
                childWidth = width;
                childWMode = MeasureMode::Exactly;
                if (!IsUndefined(ratio)) {
                    childHeight = (childWidth - marginRow) / ratio;
                    childHMode = MeasureMode::Exactly;
                }
            }
            // The same rule for a row, where the stretched size is the height and the ratio gives
            // the width.
            const bool hasExactHeight = !IsUndefined(height) && hMode == MeasureMode::Exactly;
            const bool heightStretch = AlignOf(node, child) == Align::Stretch && childHMode != MeasureMode::Exactly;
            if (isMainRow && !columnDefined && hasExactHeight && heightStretch) {
                childHeight = height;
                childHMode = MeasureMode::Exactly;
                if (!IsUndefined(ratio)) {
                    childWidth = (childHeight - marginColumn) * ratio;
                    childWMode = MeasureMode::Exactly;
                }
            }
            // Applied last, so the maximum holds for sizes that came from the ratio or from
            // stretching as well.
            ConstrainMaxSizeForMode(child, FlexDirection::Row, ownerWidth, ownerWidth, direction, childWMode,
                                    childWidth);
            ConstrainMaxSizeForMode(child, FlexDirection::Column, ownerHeight, ownerWidth, direction, childHMode,
                                    childHeight);
            // Measures only. The final size is unknown until the whole line has shared its free
            // space, and the child is laid out after that.
            LayoutInternal(child, childWidth, childHeight, direction, childWMode, childHMode, ownerWidth, ownerHeight,
                           false);
            cl.computedFlexBasis = MaxDefined(cl.measured[DimensionOf(mainAxis)],
                                              PaddingForAxis(child, mainAxis, childDirection, ownerWidth));
        }
    }

    // Sizes and places a child that is out of the flow. It reads the container's measured size, so
    // LayoutImpl calls it after that size is final. Known sizes go straight to the layout call; a
    // missing one is measured from the content first.
    void LayoutAbsoluteChild(Node* node, Node* child, Direction direction)
    {
        const FlexDirection mainAxis = ResolveFlexDirection(S(node).flexDirection, direction);
        const FlexDirection crossAxis = CrossAxisOf(mainAxis, direction);
        // The containing block is the padding box, which is the whole box here (no borders).
        const float cbWidth = L(node).measured[0];
        const float cbHeight = L(node).measured[1];
        const float marginRow = MarginForAxis(child, FlexDirection::Row, direction, cbWidth);
        const float marginColumn = MarginForAxis(child, FlexDirection::Column, direction, cbWidth);
        float childWidth = kUndefined, childHeight = kUndefined;

        // The child's own size wins over insets. With both insets set and no width, the child
        // fills what lies between them: 300 less left 20 and right 30 gives 250. That span already
        // includes the margins, so they are added only in the first branch.
        if (IsStyleDimDefined(child, FlexDirection::Row, cbWidth)) {
            childWidth = Resolve(ResolvedDimension(child, 0), cbWidth) + marginRow;
        } else if (InsetDefined(child, kLeft, direction) && InsetDefined(child, kRight, direction)) {
            childWidth = cbWidth - (Inset(child, kLeft, direction, cbWidth) + Inset(child, kRight, direction, cbWidth));
            childWidth = BoundAxis(child, FlexDirection::Row, childWidth, cbWidth, cbWidth, direction);
        }
        if (IsStyleDimDefined(child, FlexDirection::Column, cbHeight)) {
            childHeight = Resolve(ResolvedDimension(child, 1), cbHeight) + marginColumn;
        } else if (InsetDefined(child, kTop, direction) && InsetDefined(child, kBottom, direction)) {
            childHeight =
                cbHeight - (Inset(child, kTop, direction, cbHeight) + Inset(child, kBottom, direction, cbHeight));
            childHeight = BoundAxis(child, FlexDirection::Column, childHeight, cbHeight, cbWidth, direction);
        }
        const float ratio = S(child).aspectRatio;
        // The ratio helps only when exactly one of the two sizes is known; with both known it is
        // ignored.
        if (IsUndefined(childWidth) != IsUndefined(childHeight) && !IsUndefined(ratio)) {
            if (IsUndefined(childWidth))
                childWidth = marginRow + (childHeight - marginColumn) * ratio;
            else
                childHeight = marginColumn + (childWidth - marginRow) / ratio;
        }
        if (IsUndefined(childWidth) || IsUndefined(childHeight)) {
            MeasureMode childWMode = IsUndefined(childWidth) ? MeasureMode::Undefined : MeasureMode::Exactly;
            const MeasureMode childHMode = IsUndefined(childHeight) ? MeasureMode::Undefined : MeasureMode::Exactly;
            // Shrink to fit: no wider than the containing block less the insets that are set.
            if (IsUndefined(childWidth)) {
                const float room = cbWidth - (InsetDefined(child, kLeft, direction) ? Inset(child, kLeft, direction, cbWidth) : 0.0f) -
                                   (InsetDefined(child, kRight, direction) ? Inset(child, kRight, direction, cbWidth) : 0.0f);
                // Without any room left the width stays undefined and the content is measured
                // unbounded.
                if (!IsUndefined(room) && room > 0.0f) {
                    childWidth = room;
                    childWMode = MeasureMode::AtMost;
                }
            }
            // This call only finds the missing size. The measured result excludes the margins, so
            // they are added back before the child is laid out with both sizes exact.
            LayoutInternal(child, childWidth, childHeight, direction, childWMode, childHMode, cbWidth, cbHeight, false);
            childWidth = L(child).measured[0] + marginRow;
            childHeight = L(child).measured[1] + marginColumn;
        }
        LayoutInternal(child, childWidth, childHeight, direction, MeasureMode::Exactly, MeasureMode::Exactly, cbWidth,
                       cbHeight, true);

        // The static place along the main axis. A lone box has no neighbours to be spaced from, so
        // SpaceAround and SpaceEvenly centre it, and SpaceBetween leaves it at the start like
        // FlexStart. With 200 inside and an outer size of 50, centring gives 75.
        PlaceAbsolute(node, child, mainAxis, direction, [&](float inner, float outer) {
            switch (S(node).justifyContent) {
            case Justify::Center:
            case Justify::SpaceAround:
            case Justify::SpaceEvenly:
                return (inner - outer) / 2.0f;
            case Justify::FlexEnd:
                return inner - outer;
            default:
                return 0.0f;
            }
        });
        PlaceAbsolute(node, child, crossAxis, direction, [&](float inner, float outer) {
            const Align align = AlignOf(node, child);
            // Reverse wrapping swaps the two ends of the cross axis: FlexEnd then gives 0, and
            // alignments other than FlexEnd and Center give inner - outer. Centring is the same
            // either way.
            const bool reverse = S(node).flexWrap == Wrap::WrapReverse;
            if (align == Align::Center)
                return (inner - outer) / 2.0f;
            if ((align == Align::FlexEnd) != reverse)
                return inner - outer;
            return 0.0f;
        });
    }

    // Sets the leading offset of an absolute child on one axis: from an inset against the padding
    // box, else its static place in the content box.
    template <class StaticOffset>
    void PlaceAbsolute(Node* node, Node* child, FlexDirection axis, Direction direction, StaticOffset staticOffset)
    {
        const int dim = DimensionOf(axis);
        const PhysicalEdge leading = LeadingEdge(axis), trailing = TrailingEdge(axis);
        const float cbSize = L(node).measured[dim];
        const float cbWidth = L(node).measured[0];
        const float size = L(child).measured[dim];
        const float marginLeading = MarginOn(child, leading, direction, cbWidth);
        const float marginTrailing = MarginOn(child, trailing, direction, cbWidth);
        float offset;
        // The inset on the leading edge wins when both are set. From the trailing edge the place
        // is counted back: 300 less a size of 50, no margin and an inset of 10 gives 240.
        if (InsetDefined(child, leading, direction)) {
            offset = Inset(child, leading, direction, cbSize) + marginLeading;
        } else if (InsetDefined(child, trailing, direction)) {
            offset = cbSize - size - marginTrailing - Inset(child, trailing, direction, cbSize);
        } else {
            // The container's padding is read with the direction and owner width that LayoutImpl
            // stored for it, so that it matches the padding used when the container itself was
            // laid out.
            const Direction own = L(node).direction;
            const float padLeading = PaddingOn(node, leading, own, L(node).ownerWidth);
            const float padTrailing = PaddingOn(node, trailing, own, L(node).ownerWidth);
            const float inner = cbSize - padLeading - padTrailing;
            offset = padLeading + staticOffset(inner, size + marginLeading + marginTrailing) + marginLeading;
        }
        // Replaces the margin that LayoutImpl put here at its start. On a reversed axis this is
        // the right or bottom edge, which SetTrailingPosition later converts to left or top.
        L(child).position[leading] = offset;
    }

    void LayoutImpl(Node* node, float availableWidth, float availableHeight, Direction ownerDirection,
                    MeasureMode wMode, MeasureMode hMode, float ownerWidth, float ownerHeight, bool performLayout);
    void Run(Node* root, float availableWidth, float availableHeight, Direction ownerDirection);
    void Round(Node* node, float absoluteLeft, float absoluteTop);

    // On a reversed axis positions are counted from the right or bottom, but Round reads left and
    // top. In a container of 300, a child of 50 placed 20 from the right gets left 300 - 50 - 20 =
    // 230. Both measured sizes must be final by now.
    static void SetTrailingPosition(Node* node, Node* child, FlexDirection axis)
    {
        const int dim = DimensionOf(axis);
        L(child).position[TrailingEdge(axis)] =
            L(node).measured[dim] - L(child).measured[dim] - L(child).position[LeadingEdge(axis)];
    }
    // Outer size along the axis: measured leaves the margins out.
    static float DimWithMargin(Node* child, FlexDirection axis, Direction direction, float widthSize)
    {
        return L(child).measured[DimensionOf(axis)] + MarginForAxis(child, axis, direction, widthSize);
    }

    // Number of this pass. LayoutInternal stamps it on the nodes it reaches, and comparing the
    // stamps tells a node already visited in this pass from one last seen in an earlier pass.
    std::uint32_t generation_;
};

// Works out the size of one node and, with performLayout, the places of its children. Leaves and
// childless nodes return early. Otherwise it finds the flex bases, splits the children into lines,
// flexes and places each line, spreads the lines, settles the node's own size and finally places
// absolute children. A measurement takes the same path but stops before the final placing.
void LayoutPass::LayoutImpl(Node* node, float availableWidth, float availableHeight, Direction ownerDirection,
                            MeasureMode wMode, MeasureMode hMode, float ownerWidth, float ownerHeight,
                            bool performLayout)
{
    Node::Layout& layout = L(node);
    const Node::Style& style = S(node);
    const Direction direction = ResolveDirection(style, ownerDirection);
    // Kept for PlaceAbsolute, which needs this node's padding again once the children have been
    // laid out.
    layout.direction = direction;
    layout.ownerWidth = ownerWidth;
    node->layoutDirection_ = direction;

    // Margins lie in the owner's space and use its direction; padding lies inside the node and
    // uses the node's own.
    const float marginRow = MarginForAxis(node, FlexDirection::Row, ownerDirection, ownerWidth);
    const float marginColumn = MarginForAxis(node, FlexDirection::Column, ownerDirection, ownerWidth);
    const float paddingRow = PaddingForAxis(node, FlexDirection::Row, direction, ownerWidth);
    const float paddingColumn = PaddingForAxis(node, FlexDirection::Column, direction, ownerWidth);

    if (node->measure_) {
        MeasureLeaf(node, availableWidth, availableHeight, wMode, hMode, ownerWidth, ownerHeight, direction,
                    ownerDirection);
        return;
    }
    const std::size_t count = node->children_.size();
    // Without children the content is empty, so an axis that is not exact shrinks to the padding,
    // within the limits.
    if (count == 0) {
        layout.measured[0] = BoundAxis(node, FlexDirection::Row,
                                       wMode != MeasureMode::Exactly ? paddingRow : availableWidth - marginRow,
                                       ownerWidth, ownerWidth, direction);
        layout.measured[1] = BoundAxis(node, FlexDirection::Column,
                                       hMode != MeasureMode::Exactly ? paddingColumn : availableHeight - marginColumn,
                                       ownerHeight, ownerWidth, direction);
        return;
    }
    if (!performLayout &&
        ((wMode == MeasureMode::AtMost && availableWidth <= 0.0f) ||
         (hMode == MeasureMode::AtMost && availableHeight <= 0.0f) ||
         (wMode == MeasureMode::Exactly && hMode == MeasureMode::Exactly))) {
        // The size is known without looking at the children.
        const bool noWidth = IsUndefined(availableWidth) || (wMode == MeasureMode::AtMost && availableWidth < 0.0f);
        const bool noHeight =
            IsUndefined(availableHeight) || (hMode == MeasureMode::AtMost && availableHeight < 0.0f);
        layout.measured[0] = BoundAxis(node, FlexDirection::Row, noWidth ? 0.0f : availableWidth - marginRow,
                                       ownerWidth, ownerWidth, direction);
        layout.measured[1] = BoundAxis(node, FlexDirection::Column, noHeight ? 0.0f : availableHeight - marginColumn,
                                       ownerHeight, ownerWidth, direction);
        return;
    }

    const FlexDirection mainAxis = ResolveFlexDirection(style.flexDirection, direction);
    const FlexDirection crossAxis = CrossAxisOf(mainAxis, direction);
    const bool isMainRow = IsRow(mainAxis);
    const bool isWrap = style.flexWrap != Wrap::NoWrap;
    const int mainDimension = DimensionOf(mainAxis), crossDimension = DimensionOf(crossAxis);
    const float mainOwnerSize = isMainRow ? ownerWidth : ownerHeight;
    const float crossOwnerSize = isMainRow ? ownerHeight : ownerWidth;
    const float leadingPaddingMain = Padding(node, mainAxis, true, direction, ownerWidth);
    const float trailingPaddingMain = Padding(node, mainAxis, false, direction, ownerWidth);
    const float leadingPaddingCross = Padding(node, crossAxis, true, direction, ownerWidth);
    const float paddingMain = isMainRow ? paddingRow : paddingColumn;
    const float paddingCross = isMainRow ? paddingColumn : paddingRow;
    // Not const: a wrapping container that overflows an AtMost size is switched to Exactly further
    // down.
    MeasureMode mainMode = isMainRow ? wMode : hMode;
    const MeasureMode crossMode = isMainRow ? hMode : wMode;

    // Limits of the content box. A limit that is not set stays NaN through the subtraction, and
    // MinDefined and MaxDefined then ignore it.
    const float minInnerWidth = Resolve(style.minDimensions[0], ownerWidth) - paddingRow;
    const float maxInnerWidth = Resolve(style.maxDimensions[0], ownerWidth) - paddingRow;
    const float minInnerHeight = Resolve(style.minDimensions[1], ownerHeight) - paddingColumn;
    const float maxInnerHeight = Resolve(style.maxDimensions[1], ownerHeight) - paddingColumn;
    const float minInnerMain = isMainRow ? minInnerWidth : minInnerHeight;
    const float maxInnerMain = isMainRow ? maxInnerWidth : maxInnerHeight;

    float availableInnerWidth = availableWidth - marginRow - paddingRow;
    // The test is needed because MinDefined and MaxDefined drop NaN: an unbounded width with a
    // maximum would otherwise become that maximum.
    if (!IsUndefined(availableInnerWidth))
        availableInnerWidth = MaxDefined(MinDefined(availableInnerWidth, maxInnerWidth), minInnerWidth);
    float availableInnerHeight = availableHeight - marginColumn - paddingColumn;
    if (!IsUndefined(availableInnerHeight))
        availableInnerHeight = MaxDefined(MinDefined(availableInnerHeight, maxInnerHeight), minInnerHeight);
    float availableInnerMain = isMainRow ? availableInnerWidth : availableInnerHeight;
    const float availableInnerCross = isMainRow ? availableInnerHeight : availableInnerWidth;
    // A percentage gap resolves against the inner size, so the gaps can be read only after the
    // padding and limits have been applied.
    const float mainGap = GapFor(node, mainAxis, availableInnerMain);
    const float crossGap = GapFor(node, crossAxis, availableInnerCross);
    const float aiw = availableInnerWidth;

    // Flex basis of every in-flow child. The main size is definite when set exactly from a style
    // size or from a container whose own size is known, not when it is only the content's size.
    const bool mainDefinite = mainMode == MeasureMode::Exactly &&
                              (!IsUndefined(mainOwnerSize) || IsStyleDimDefined(node, mainAxis, mainOwnerSize));
    Node* singleFlexChild = nullptr;
    // With an exact main size, a child that both grows and shrinks and has no flexible child after
    // it will take up whatever space is left. Its basis is set to 0 below, which saves measuring
    // its content.
    if (mainMode == MeasureMode::Exactly) {
        for (Node* child : node->children_) {
            if (singleFlexChild) {
                if (IsFlexible(child)) {
                    singleFlexChild = nullptr;
                    break;
                }
            } else if (FlexGrowOf(child) > 0.0f && FlexShrinkOf(child) > 0.0f) {
                singleFlexChild = child;
            }
        }
    }
    float totalOuterFlexBasis = 0.0f;
    std::size_t inFlow = 0;
    for (Node* child : node->children_) {
        Node::Layout& cl = L(child);
        // Starts the position at the leading margin, and later steps add to it. Setting it afresh
        // here keeps a repeated layout from piling offsets onto the last one.
        if (performLayout) {
            cl.position[LeadingEdge(mainAxis)] = Margin(child, mainAxis, true, direction, aiw);
            cl.position[LeadingEdge(crossAxis)] = Margin(child, crossAxis, true, direction, aiw);
        }
        if (S(child).positionType == PositionType::Absolute)
            continue;
        if (child == singleFlexChild)
            cl.computedFlexBasis = 0.0f;
        else
            ComputeFlexBasis(node, child, availableInnerWidth, wMode, availableInnerHeight, availableInnerWidth,
                             availableInnerHeight, hMode, direction, mainDefinite);
        // Sums bases, margins and the gaps between items as if all stood on one line; this is what
        // decides whether the content overflows.
        totalOuterFlexBasis += cl.computedFlexBasis + MarginForAxis(child, mainAxis, direction, aiw);
        if (inFlow++ > 0)
            totalOuterFlexBasis += mainGap;
    }
    // With no bound on the main size nothing can overflow, and the inner size would be NaN.
    const bool flexBasisOverflows =
        mainMode == MeasureMode::Undefined ? false : totalOuterFlexBasis > availableInnerMain;
    // If the content needs more than one line, the container uses the full width it may have. Its
    // size is then the limit itself and not the length of the longest line.
    if (isWrap && flexBasisOverflows && mainMode == MeasureMode::AtMost)
        mainMode = MeasureMode::Exactly;

    // Lines: collect, flex, justify and align each in turn.
    std::uint32_t lineCount = 0;
    float totalLineCrossDim = 0.0f;
    float maxLineMainDim = 0.0f;
    // Each turn handles one line, the children from startOfLine up to endOfLine. A line takes at
    // least one item if any is left, so the loop moves forward even when an item is wider than the
    // container.
    for (std::size_t startOfLine = 0, endOfLine = 0; endOfLine < count; startOfLine = endOfLine, ++lineCount) {
        std::size_t itemsOnLine = 0;
        float sizeConsumed = 0.0f, totalGrow = 0.0f, totalShrinkScaled = 0.0f;
        std::size_t i = startOfLine;
        for (; i < count; ++i) {
            Node* child = node->children_[i];
            // Set before the width test. The item that does not fit gets this line's number first
            // and the right one when the next turn starts with it. Absolute children get a number
            // too, though they take no room.
            L(child).lineIndex = lineCount;
            if (S(child).positionType == PositionType::Absolute)
                continue;
            const float childMarginMain = MarginForAxis(child, mainAxis, direction, aiw);
            const float basis = BoundWithinMinMax(child, mainAxis, L(child).computedFlexBasis, mainOwnerSize);
            const float gapBefore = itemsOnLine > 0 ? mainGap : 0.0f;
            // With 100 inside, a gap of 5 and items of 60, 30 and 30, the first two use 60 + 5 +
            // 30 = 95. The third would make 130, so it opens the next line. If the inner size is
            // undefined the comparison is false and all items stay on one line.
            if (sizeConsumed + gapBefore + basis + childMarginMain > availableInnerMain && isWrap && itemsOnLine > 0)
                break;
            sizeConsumed += gapBefore + basis + childMarginMain;
            ++itemsOnLine;
            if (IsFlexible(child)) {
                totalGrow += FlexGrowOf(child);
                // Shrinking is weighted by the basis, so larger items give up more. The sum is
                // zero or negative for non-negative factors, with a sign that cancels against the
                // equally negative factor used later.
                totalShrinkScaled += -FlexShrinkOf(child) * L(child).computedFlexBasis;
            }
        }
        endOfLine = i;
        // Factors that add up to less than 1 must not use up all the space: a single item with
        // grow 0.5 and 100 free gets 100 / 1 * 0.5 = 50.
        if (totalGrow > 0.0f && totalGrow < 1.0f)
            totalGrow = 1.0f;

        // A measurement with a known cross size needs just the length of the line, which follows
        // from the bases, so the children are not sized at all.
        const bool canSkipFlex = !performLayout && crossMode == MeasureMode::Exactly;
        bool sizeBasedOnContent = false;
        if (mainMode != MeasureMode::Exactly) {
            // Without an exact main size, the content decides how much there is to share. Content
            // below the minimum can grow up to it, and content above the maximum has to shrink
            // down to it. Between the two the container wraps its content and there is nothing to
            // share.
            if (!IsUndefined(minInnerMain) && sizeConsumed < minInnerMain) {
                availableInnerMain = minInnerMain;
            } else if (!IsUndefined(maxInnerMain) && sizeConsumed > maxInnerMain) {
                availableInnerMain = maxInnerMain;
            } else {
                if (totalGrow == 0.0f || FlexGrowOf(node) == 0.0f)
                    availableInnerMain = sizeConsumed;
                sizeBasedOnContent = true;
            }
        }
        float remainingFreeSpace = 0.0f;
        // A container sized by its content has no free space. The exception is content whose
        // negative margins bring the total below zero; that amount is then available for growing.
        if (!sizeBasedOnContent && !IsUndefined(availableInnerMain))
            remainingFreeSpace = availableInnerMain - sizeConsumed;
        else if (sizeConsumed < 0.0f)
            remainingFreeSpace = -sizeConsumed;

        if (!canSkipFlex) {
            // Kept because remainingFreeSpace is reduced for frozen items, while the second pass
            // and the final balance need the amount before that.
            const float originalFreeSpace = remainingFreeSpace;
            // First pass: items that a limit stops take their limit and leave the sharing; the
            // shares are computed from the totals as the pass found them. The totals for the
            // second pass are summed afresh over the items left unfrozen: taking the frozen ones
            // off the first totals leaves a rounding residue where they should cancel to zero,
            // and the second pass would divide by it.
            float deltaFreeSpace = 0.0f;
            const float growShares = totalGrow, shrinkShares = totalShrinkScaled;
            float unfrozenGrow = 0.0f, unfrozenShrinkScaled = 0.0f;
            for (std::size_t k = startOfLine; k < endOfLine; ++k) {
                Node* child = node->children_[k];
                if (S(child).positionType == PositionType::Absolute)
                    continue;
                const Direction childDirection = ResolveDirection(S(child), direction);
                const float basis = BoundWithinMinMax(child, mainAxis, L(child).computedFlexBasis, mainOwnerSize);
                bool frozen = false;
                if (remainingFreeSpace < 0.0f) {
                    // With -60 free and bases of 100 and 200, both with shrink 1, shrinkShares is
                    // -300. The first gets 100 + (-60 / -300) * -100 = 80 and the second 200 - 40
                    // = 160, together the 240 that fit.
                    const float factor = -FlexShrinkOf(child) * basis;
                    if (factor != 0.0f) {
                        const float base = basis + remainingFreeSpace / shrinkShares * factor;
                        const float bound = BoundAxis(child, mainAxis, base, availableInnerMain, aiw, childDirection);
                        if (!IsUndefined(base) && !IsUndefined(bound) && base != bound) {
                            // Books the amount this item really gives up when it stops at a limit.
                            // The rest of the shortfall is left for the items that can still
                            // shrink.
                            deltaFreeSpace += bound - basis;
                            frozen = true;
                        }
                    }
                } else if (remainingFreeSpace > 0.0f) {
                    const float factor = FlexGrowOf(child);
                    if (factor != 0.0f) {
                        // With 90 free and grow factors of 1 and 2, the shares are 90 / 3 * 1 = 30
                        // and 90 / 3 * 2 = 60, each added to the item's basis.
                        const float base = basis + remainingFreeSpace / growShares * factor;
                        const float bound = BoundAxis(child, mainAxis, base, availableInnerMain, aiw, childDirection);
                        if (!IsUndefined(base) && !IsUndefined(bound) && base != bound) {
                            deltaFreeSpace += bound - basis;
                            frozen = true;
                        }
                    }
                }
                if (!frozen && IsFlexible(child)) {
                    unfrozenGrow += FlexGrowOf(child);
                    unfrozenShrinkScaled += -FlexShrinkOf(child) * L(child).computedFlexBasis;
                }
            }
            // The rule for sums below 1 has to be applied again, since freezing may have taken out
            // the items that brought the total above 1.
            totalGrow = unfrozenGrow > 0.0f && unfrozenGrow < 1.0f ? 1.0f : unfrozenGrow;
            totalShrinkScaled = unfrozenShrinkScaled;
            // Take 300 free and two items with basis 0 and grow 1, the first limited to 100. Its
            // share of 150 is cut to 100, so 200 is left for the second, which receives all of it.
            remainingFreeSpace -= deltaFreeSpace;

            // Second pass: size every item and lay it out (or measure it where it will stretch).
            float distributed = 0.0f;
            for (std::size_t k = startOfLine; k < endOfLine; ++k) {
                Node* child = node->children_[k];
                if (S(child).positionType == PositionType::Absolute)
                    continue;
                const Direction childDirection = ResolveDirection(S(child), direction);
                const float basis = BoundWithinMinMax(child, mainAxis, L(child).computedFlexBasis, mainOwnerSize);
                // An item with no factor, or a line with no free space, keeps its basis within its
                // limits.
                float updated = basis;
                if (remainingFreeSpace < 0.0f) {
                    const float factor = -FlexShrinkOf(child) * basis;
                    // With every shrinking item frozen, each keeps the size the first pass gave it.
                    if (factor != 0.0f) {
                        const float size = totalShrinkScaled == 0.0f
                                               ? basis + (originalFreeSpace / shrinkShares) * factor
                                               : basis + (remainingFreeSpace / totalShrinkScaled) * factor;
                        // The limits are applied again. No list of frozen items is kept; an item
                        // that was frozen is brought back to its limit here.
                        updated = BoundAxis(child, mainAxis, size, availableInnerMain, aiw, childDirection);
                    }
                } else if (remainingFreeSpace > 0.0f) {
                    const float factor = FlexGrowOf(child);
                    // With every growing item frozen, each keeps the size the first pass gave it.
                    if (factor != 0.0f)
                        updated = BoundAxis(child, mainAxis,
                                            basis + (totalGrow == 0.0f ? originalFreeSpace / growShares
                                                                       : remainingFreeSpace / totalGrow) *
                                                        factor,
                                            availableInnerMain, aiw, childDirection);
                }
                // Adds up what was really handed out, which may differ from the free space when
                // items stopped at limits.
                distributed += updated - basis;

                const float marginMain = MarginForAxis(child, mainAxis, direction, aiw);
                const float marginCross = MarginForAxis(child, crossAxis, direction, aiw);
                float childMainSize = updated + marginMain;
                float childCrossSize;
                MeasureMode childMainMode = MeasureMode::Exactly, childCrossMode;
                const float ratio = S(child).aspectRatio;
                // An auto margin on the cross axis takes the spare room itself, so such an item is
                // not stretched.
                const bool autoCrossMargin = MarginIsAuto(child, LeadingEdge(crossAxis), direction) ||
                                             MarginIsAuto(child, TrailingEdge(crossAxis), direction);
                const bool stretches = AlignOf(node, child) == Align::Stretch && !autoCrossMargin;
                const bool crossDefined = IsStyleDimDefined(child, crossAxis, availableInnerCross);
                if (!IsUndefined(ratio)) {
                    // The ratio applies to the box without margins, so the margins on the main
                    // axis are taken off first and those on the cross axis added afterwards.
                    childCrossSize = (isMainRow ? (childMainSize - marginMain) / ratio
                                                : (childMainSize - marginMain) * ratio) +
                                     marginCross;
                    childCrossMode = MeasureMode::Exactly;
                } else if (!IsUndefined(availableInnerCross) && !crossDefined && crossMode == MeasureMode::Exactly &&
                           !(isWrap && flexBasisOverflows) && stretches) {
                    // A stretched item can take the container's cross size at once if that is
                    // exact and the items do not spill onto more lines. With several lines it
                    // would have to match its line, whose height is not known yet.
                    childCrossSize = availableInnerCross;
                    childCrossMode = MeasureMode::Exactly;
                } else if (!crossDefined) {
                    // Without a size of its own the item may be as large as its content, up to the
                    // container's inner cross size if there is one.
                    childCrossSize = availableInnerCross;
                    childCrossMode = IsUndefined(childCrossSize) ? MeasureMode::Undefined : MeasureMode::AtMost;
                } else {
                    const Value crossStyle = ResolvedDimension(child, crossDimension);
                    childCrossSize = Resolve(crossStyle, availableInnerCross) + marginCross;
                    // A percentage of a cross size that the content still has to determine is no
                    // firm size, so the item is measured without that constraint.
                    const bool loosePercent = crossStyle.unit == Unit::Percent && crossMode != MeasureMode::Exactly;
                    childCrossMode =
                        IsUndefined(childCrossSize) || loosePercent ? MeasureMode::Undefined : MeasureMode::Exactly;
                }
                // The flexed size goes in as Exactly. The maximum is checked again with the
                // margins included, which is the form LayoutInternal takes.
                ConstrainMaxSizeForMode(child, mainAxis, availableInnerMain, aiw, direction, childMainMode,
                                        childMainSize);
                ConstrainMaxSizeForMode(child, crossAxis, availableInnerCross, aiw, direction, childCrossMode,
                                        childCrossSize);
                // An item that will be stretched is only measured now. Its final cross size
                // depends on the tallest item of the line, so it is laid out in the cross axis
                // step below.
                const bool requiresStretchLayout = !crossDefined && stretches;
                LayoutInternal(child, isMainRow ? childMainSize : childCrossSize,
                               isMainRow ? childCrossSize : childMainSize, direction,
                               isMainRow ? childMainMode : childCrossMode, isMainRow ? childCrossMode : childMainMode,
                               availableInnerWidth, availableInnerHeight, performLayout && !requiresStretchLayout);
            }
            // What is left for justifyContent and auto margins: positive when limits or missing
            // grow factors left space over, negative when the line still overflows.
            remainingFreeSpace = originalFreeSpace - distributed;
        }

        // Main axis: justify-content and auto margins.
        if (mainMode == MeasureMode::AtMost && remainingFreeSpace > 0.0f) {
            // An AtMost container shrinks round its items, so unused space is dropped except for
            // what the minimum size demands. With 300 available, 180 of it free and a minimum of
            // 200, 120 is in use and 200 - 120 = 80 remains to be distributed.
            const Value minMain = style.minDimensions[mainDimension];
            const float minResolved = Resolve(minMain, mainOwnerSize);
            if (minMain.unit != Unit::Undefined && minResolved >= 0.0f)
                remainingFreeSpace = std::max(0.0f, minResolved - (availableInnerMain - remainingFreeSpace));
            else
                remainingFreeSpace = 0.0f;
        }
        // Auto margins share the free space among themselves, so justifyContent is applied only to
        // a line that has none. Each side counts separately.
        int autoMargins = 0;
        for (std::size_t k = startOfLine; k < endOfLine; ++k) {
            Node* child = node->children_[k];
            if (S(child).positionType != PositionType::Relative)
                continue;
            autoMargins += MarginIsAuto(child, LeadingEdge(mainAxis), direction);
            autoMargins += MarginIsAuto(child, TrailingEdge(mainAxis), direction);
        }
        float leadingMainDim = 0.0f, betweenMainDim = 0.0f;
        if (autoMargins == 0) {
            switch (style.justifyContent) {
            case Justify::Center:
                leadingMainDim = remainingFreeSpace / 2.0f;
                break;
            case Justify::FlexEnd:
                leadingMainDim = remainingFreeSpace;
                break;
            case Justify::SpaceBetween:
                // One item has no space between, and the test avoids dividing by zero. An overflow
                // is not spread either, as that would make the items overlap.
                if (itemsOnLine > 1)
                    betweenMainDim = std::max(remainingFreeSpace, 0.0f) / float(itemsOnLine - 1);
                break;
            case Justify::SpaceEvenly:
                // One equal space goes before, between and after the items: 80 free with three
                // items gives 80 / 4 = 20 for each.
                betweenMainDim = remainingFreeSpace / float(itemsOnLine + 1);
                leadingMainDim = betweenMainDim;
                break;
            case Justify::SpaceAround:
                // A line of absolute boxes alone has no items to space.
                if (itemsOnLine > 0) {
                    // Half a space goes at either end: 60 free with three items gives 20 between
                    // items and 10 at the start.
                    betweenMainDim = remainingFreeSpace / float(itemsOnLine);
                    leadingMainDim = betweenMainDim / 2.0f;
                }
                break;
            case Justify::FlexStart:
                break;
            }
        }
        // A cursor along the main axis that starts inside the leading padding. Once the trailing
        // padding is added after the loop, it is the outer length of the line.
        float mainDim = leadingPaddingMain + leadingMainDim;
        float crossDim = 0.0f;
        bool firstOnLine = true;
        for (std::size_t k = startOfLine; k < endOfLine; ++k) {
            Node* child = node->children_[k];
            if (S(child).positionType == PositionType::Absolute)
                continue;
            if (!firstOnLine)
                mainDim += mainGap;
            firstOnLine = false;
            // Auto margins are visited here just when autoMargins is above 0, so the division is
            // sound. The leading one moves the cursor before the item is placed, the trailing one
            // moves it afterwards.
            if (MarginIsAuto(child, LeadingEdge(mainAxis), direction))
                mainDim += remainingFreeSpace / float(autoMargins);
            // Added to the leading margin that is already stored in the position.
            if (performLayout)
                L(child).position[LeadingEdge(mainAxis)] += mainDim;
            if (MarginIsAuto(child, TrailingEdge(mainAxis), direction))
                mainDim += remainingFreeSpace / float(autoMargins);
            if (canSkipFlex) {
                // The children were not sized on this path, so their bases stand in for measured
                // sizes.
                mainDim += betweenMainDim + MarginForAxis(child, mainAxis, direction, aiw) + L(child).computedFlexBasis;
                crossDim = availableInnerCross;
            } else {
                mainDim += betweenMainDim + DimWithMargin(child, mainAxis, direction, aiw);
                // The line is as thick as its thickest item, margins included.
                crossDim = MaxDefined(crossDim, DimWithMargin(child, crossAxis, direction, aiw));
            }
        }
        mainDim += trailingPaddingMain;

        // Room in which items are aligned. If the cross size is not exact it is derived from this
        // line's content; padding is added before the limits are applied and taken off after,
        // because the limits hold for the whole box.
        float containerCrossAxis = availableInnerCross;
        if (crossMode == MeasureMode::Undefined || crossMode == MeasureMode::AtMost)
            containerCrossAxis =
                BoundAxis(node, crossAxis, crossDim + paddingCross, crossOwnerSize, ownerWidth, direction) -
                paddingCross;
        // A single line in a container with an exact cross size fills it, so alignment works
        // against the container and not against the tallest item.
        if (!isWrap && crossMode == MeasureMode::Exactly)
            crossDim = availableInnerCross;
        crossDim =
            BoundAxis(node, crossAxis, crossDim + paddingCross, crossOwnerSize, ownerWidth, direction) - paddingCross;
        // Gaps lie between lines, so the first one gets none.
        if (lineCount > 0)
            totalLineCrossDim += crossGap;

        // Cross axis within the line.
        if (performLayout) {
            for (std::size_t k = startOfLine; k < endOfLine; ++k) {
                Node* child = node->children_[k];
                if (S(child).positionType == PositionType::Absolute)
                    continue;
                float leadingCrossDim = leadingPaddingCross;
                const Align align = AlignOf(node, child);
                const bool autoLeading = MarginIsAuto(child, LeadingEdge(crossAxis), direction);
                const bool autoTrailing = MarginIsAuto(child, TrailingEdge(crossAxis), direction);
                if (align == Align::Stretch && !autoLeading && !autoTrailing) {
                    // A stretched item with a cross size of its own keeps that size and stays at
                    // the start of the line.
                    if (!IsStyleDimDefined(child, crossAxis, availableInnerCross)) {
                        const float ratio = S(child).aspectRatio;
                        float childMainSize = L(child).measured[mainDimension];
                        // The aspect ratio decides the cross size if there is one; otherwise the
                        // item fills the thickness of its line.
                        float childCrossSize =
                            !IsUndefined(ratio) ? MarginForAxis(child, crossAxis, direction, aiw) +
                                                      (isMainRow ? childMainSize / ratio : childMainSize * ratio)
                                                : crossDim;
                        childMainSize += MarginForAxis(child, mainAxis, direction, aiw);
                        MeasureMode childMainMode = MeasureMode::Exactly, childCrossMode = MeasureMode::Exactly;
                        ConstrainMaxSizeForMode(child, mainAxis, availableInnerMain, aiw, direction, childMainMode,
                                                childMainSize);
                        ConstrainMaxSizeForMode(child, crossAxis, availableInnerCross, aiw, direction,
                                                childCrossMode, childCrossSize);
                        const float childWidth = isMainRow ? childMainSize : childCrossSize;
                        const float childHeight = isMainRow ? childCrossSize : childMainSize;
                        // The first real layout of an item that the flex step only measured, or a
                        // second one if it gets another size now.
                        LayoutInternal(child, childWidth, childHeight, direction,
                                       IsUndefined(childWidth) ? MeasureMode::Undefined : MeasureMode::Exactly,
                                       IsUndefined(childHeight) ? MeasureMode::Undefined : MeasureMode::Exactly,
                                       availableInnerWidth, availableInnerHeight, true);
                    }
                } else {
                    // May be negative if the item is larger than the room. Auto margins then count
                    // as 0, while centring lets it stick out equally: 120 in a room of 100 starts
                    // at -10.
                    const float remainingCross = containerCrossAxis - DimWithMargin(child, crossAxis, direction, aiw);
                    if (autoLeading && autoTrailing)
                        leadingCrossDim += std::max(0.0f, remainingCross / 2.0f);
                    else if (autoTrailing) {
                    } else if (autoLeading)
                        leadingCrossDim += std::max(0.0f, remainingCross);
                    else if (align == Align::FlexStart) {
                    } else if (align == Align::Center)
                        leadingCrossDim += remainingCross / 2.0f;
                    else
                        leadingCrossDim += remainingCross;
                }
                // Adds the thickness of the lines before this one. With several lines or
                // baselines, the step after this loop can replace the value.
                L(child).position[LeadingEdge(crossAxis)] += totalLineCrossDim + leadingCrossDim;
            }
        }
        totalLineCrossDim += crossDim;
        maxLineMainDim = MaxDefined(maxLineMainDim, mainDim);
    }

    // Lines against each other (align-content) and baselines.
    if (performLayout && (lineCount > 1 || IsBaselineLayout(node)) && !IsUndefined(availableInnerCross)) {
        // The gaps between lines are already part of the total, so only space that is really spare
        // is shared out.
        const float remainingAlign = availableInnerCross - totalLineCrossDim;
        const bool room = availableInnerCross > totalLineCrossDim;
        // Added to the thickness of each line, so the space appears inside the lines and items
        // aligned to their end move along with it. currentLead is where the next line begins.
        float crossDimLead = 0.0f;
        float currentLead = leadingPaddingCross;
        switch (style.alignContent) {
        case Align::FlexEnd:
            currentLead += remainingAlign;
            break;
        case Align::Center:
            currentLead += remainingAlign / 2.0f;
            break;
        case Align::Stretch:
            // Lines grow only when there is room; they are not squeezed on overflow. Two lines
            // with 40 to spare become 20 thicker each.
            if (room)
                crossDimLead = remainingAlign / float(lineCount);
            break;
        case Align::SpaceAround:
            // With 60 spare and three lines, the first starts 60 / 6 = 10 in and each line gets 20
            // more. Without room the lines are centred, so the overflow is split between both
            // sides.
            if (room) {
                currentLead += remainingAlign / float(2 * lineCount);
                if (lineCount > 1)
                    crossDimLead = remainingAlign / float(lineCount);
            } else {
                currentLead += remainingAlign / 2.0f;
            }
            break;
        case Align::SpaceEvenly:
            if (room) {
                crossDimLead = remainingAlign / float(lineCount + 1);
                currentLead += crossDimLead;
            } else {
                currentLead += remainingAlign / 2.0f;
            }
            break;
        case Align::SpaceBetween:
            // One line has nothing to be spread from, and the test avoids dividing by zero.
            if (room && lineCount > 1)
                crossDimLead = remainingAlign / float(lineCount - 1);
            break;
        default:
            break;
        }
        std::size_t endIndex = 0;
        // Lines are found again through lineIndex, as their boundaries were not kept. Each starts
        // where the last one ended, which relies on the children being stored in line order.
        for (std::uint32_t line = 0; line < lineCount; ++line) {
            const std::size_t startIndex = endIndex;
            std::size_t ii = startIndex;
            float lineHeight = 0.0f, maxAscent = 0.0f, maxDescent = 0.0f;
            for (; ii < count; ++ii) {
                Node* child = node->children_[ii];
                if (S(child).positionType != PositionType::Relative)
                    continue;
                if (L(child).lineIndex != line)
                    break;
                if (IsLayoutDimDefined(child, crossAxis))
                    lineHeight = std::max(lineHeight, L(child).measured[crossDimension] +
                                                          MarginForAxis(child, crossAxis, direction, aiw));
                if (AlignOf(node, child) == Align::Baseline) {
                    // Ascent is the distance from the item's outer top to its baseline, and
                    // descent is the rest down to its outer bottom.
                    const float ascent =
                        Baseline(child) + Margin(child, FlexDirection::Column, true, direction, aiw);
                    const float descent =
                        L(child).measured[1] + MarginForAxis(child, FlexDirection::Column, direction, aiw) - ascent;
                    maxAscent = std::max(maxAscent, ascent);
                    maxDescent = std::max(maxDescent, descent);
                    // The tallest parts above and below the baseline may come from different
                    // items. Ascents of 30 and 20 with descents of 5 and 25 need 55, though the
                    // items are just 35 and 45 tall.
                    lineHeight = std::max(lineHeight, maxAscent + maxDescent);
                }
            }
            endIndex = ii;
            lineHeight += crossDimLead;
            for (ii = startIndex; ii < endIndex; ++ii) {
                Node* child = node->children_[ii];
                if (S(child).positionType != PositionType::Relative)
                    continue;
                // Most cases below assign this position and do not add to it, because the value
                // from the line loop was based on lines that had not been spread yet.
                float& position = L(child).position[LeadingEdge(crossAxis)];
                switch (AlignOf(node, child)) {
                case Align::FlexStart:
                    position = currentLead + Margin(child, crossAxis, true, direction, aiw);
                    break;
                case Align::FlexEnd:
                    position = currentLead + lineHeight - Margin(child, crossAxis, false, direction, aiw) -
                               L(child).measured[crossDimension];
                    break;
                case Align::Center:
                    position = currentLead + (lineHeight - L(child).measured[crossDimension]) / 2.0f;
                    break;
                case Align::Stretch: {
                    position = currentLead + Margin(child, crossAxis, true, direction, aiw);
                    // The line may have become thicker through alignContent, so an item without a
                    // cross size of its own has to be laid out again to fill it.
                    if (!IsStyleDimDefined(child, crossAxis, availableInnerCross)) {
                        const float childWidth =
                            isMainRow ? L(child).measured[0] + MarginForAxis(child, mainAxis, direction, aiw)
                                      : lineHeight;
                        const float childHeight =
                            !isMainRow ? L(child).measured[1] + MarginForAxis(child, mainAxis, direction, aiw)
                                       : lineHeight;
                        // Skipped when the item already has this size.
                        if (!(FloatsEqual(childWidth, L(child).measured[0]) &&
                              FloatsEqual(childHeight, L(child).measured[1])))
                            LayoutInternal(child, childWidth, childHeight, direction, MeasureMode::Exactly,
                                           MeasureMode::Exactly, availableInnerWidth, availableInnerHeight, true);
                    }
                    break;
                }
                case Align::Baseline:
                    // Moves the item down until its baseline meets the deepest one of the line.
                    // With a largest ascent of 30 and a baseline at 20 it starts 10 below the top
                    // of the line. maxAscent includes margins and Baseline(child) does not, so the
                    // item's own top margin is already accounted for.
                    L(child).position[kTop] = currentLead + maxAscent - Baseline(child);
                    break;
                default:
                    break;
                }
            }
            currentLead += lineHeight + crossGap;
        }
    }

    // The node's own size.
    layout.measured[0] =
        BoundAxis(node, FlexDirection::Row, availableWidth - marginRow, ownerWidth, ownerWidth, direction);
    layout.measured[1] =
        BoundAxis(node, FlexDirection::Column, availableHeight - marginColumn, ownerHeight, ownerWidth, direction);
    // The sizes just set come from the space offered and stand for exact axes. The branches below
    // replace those of axes that depend on the content.
    const bool scrolls = style.overflow == Overflow::Scroll;
    if (mainMode == MeasureMode::Undefined || (!scrolls && mainMode == MeasureMode::AtMost)) {
        // maxLineMainDim already includes the padding on both ends, unlike totalLineCrossDim, to
        // which it is added further down.
        layout.measured[mainDimension] =
            BoundAxis(node, mainAxis, maxLineMainDim, mainOwnerSize, ownerWidth, direction);
    } else if (mainMode == MeasureMode::AtMost && scrolls) {
        // A scrolling container stops at the space it was offered, even if its content is longer.
        // With 100 inside, padding of 20 in total and a content length of 500 it becomes 120;
        // shorter content makes it smaller.
        layout.measured[mainDimension] =
            MaxDefined(MinDefined(availableInnerMain + paddingMain,
                                  BoundWithinMinMax(node, mainAxis, maxLineMainDim, mainOwnerSize)),
                       paddingMain);
    }
    if (crossMode == MeasureMode::Undefined || (!scrolls && crossMode == MeasureMode::AtMost)) {
        layout.measured[crossDimension] =
            BoundAxis(node, crossAxis, totalLineCrossDim + paddingCross, crossOwnerSize, ownerWidth, direction);
    } else if (crossMode == MeasureMode::AtMost && scrolls) {
        layout.measured[crossDimension] =
            MaxDefined(MinDefined(availableInnerCross + paddingCross,
                                  BoundWithinMinMax(node, crossAxis, totalLineCrossDim + paddingCross, crossOwnerSize)),
                       paddingCross);
    }

    // Everything below sets positions, which a measurement does not need.
    if (!performLayout)
        return;
    if (style.flexWrap == Wrap::WrapReverse) {
        for (Node* child : node->children_)
            if (S(child).positionType == PositionType::Relative) {
                // Lines were stacked from the normal start, so reverse wrapping mirrors each item
                // in the container: in 200, an item of 40 at 10 moves to 200 - 10 - 40 = 150. This
                // needs the container's final cross size.
                float& position = L(child).position[LeadingEdge(crossAxis)];
                position = layout.measured[crossDimension] - position - L(child).measured[crossDimension];
            }
    }
    // Done after the node's own size is settled, because insets and percentages of absolute
    // children are measured against it.
    for (Node* child : node->children_)
        if (S(child).positionType == PositionType::Absolute)
            LayoutAbsoluteChild(node, child, direction);
    const bool mainReversed = IsReverse(mainAxis), crossReversed = IsReverse(crossAxis);
    for (Node* child : node->children_) {
        // Converting must come before the relative offsets. It overwrites left or top on a
        // reversed axis, and an offset already added there would be lost.
        if (mainReversed)
            SetTrailingPosition(node, child, mainAxis);
        if (crossReversed)
            SetTrailingPosition(node, child, crossAxis);
        if (S(child).positionType == PositionType::Relative) {
            // The offset moves the item alone. Its siblings and the container's size were settled
            // without it.
            L(child).position[kLeft] += RelativeOffset(child, 0, direction, availableInnerWidth);
            L(child).position[kTop] += RelativeOffset(child, 1, direction, availableInnerHeight);
        }
    }
}

// Chooses the size and modes of the root, lays out the tree and rounds it. A root has no container
// to place it, so its position is set here from its own margins and insets.
void LayoutPass::Run(Node* root, float availableWidth, float availableHeight, Direction ownerDirection)
{
    const Direction marginDirection = ownerDirection == Direction::RTL ? Direction::RTL : Direction::LTR;
    // The root's own size if it has one, else at most its maximum, else the space offered.
    auto rootSize = [&](FlexDirection axis, float available, float& size, MeasureMode& mode) {
        const int dim = DimensionOf(axis);
        const Value max = S(root).maxDimensions[dim];
        // A style size is exact and gets the margins added, since LayoutInternal takes them off
        // again. The next test is false when no maximum is set, as NaN fails the comparison.
        if (IsStyleDimDefined(root, axis, available)) {
            size = Resolve(ResolvedDimension(root, dim), available) +
                   MarginForAxis(root, axis, marginDirection, availableWidth);
            mode = MeasureMode::Exactly;
        } else if (Resolve(max, available) >= 0.0f) {
            size = Resolve(max, available);
            mode = MeasureMode::AtMost;
        } else {
            // Offered space counts as exact, so a root without a size fills it; if it is undefined
            // the content decides.
            size = available;
            mode = IsUndefined(size) ? MeasureMode::Undefined : MeasureMode::Exactly;
        }
    };
    float width, height;
    MeasureMode wMode, hMode;
    rootSize(FlexDirection::Row, availableWidth, width, wMode);
    rootSize(FlexDirection::Column, availableHeight, height, hMode);
    LayoutInternal(root, width, height, ownerDirection, wMode, hMode, availableWidth, availableHeight, true);
    Node::Layout& layout = L(root);
    layout.position[kLeft] = MarginOn(root, kLeft, marginDirection, availableWidth) +
                             RelativeOffset(root, 0, marginDirection, availableWidth);
    layout.position[kTop] = MarginOn(root, kTop, marginDirection, availableWidth) +
                            RelativeOffset(root, 1, marginDirection, availableHeight);
    // Rounding waits until the whole tree is placed, because it depends on absolute positions.
    Round(root, 0.0f, 0.0f);
}

namespace {

// Gives false for undefined input, unlike FloatsEqual for a pair of undefined values.
bool Near(float a, float b) { return std::fabs(a - b) < 0.0001f; }

float RoundToGrid(float value, float scale, bool forceCeil, bool forceFloor)
{
    float scaled = value * scale;
    float fraction = std::fmod(scaled, 1.0f);
    // fmod keeps the sign of its input, so a negative value needs shifting for the fraction to be
    // the distance above the next lower pixel. For -0.3 it becomes 0.7, and -0.3 - 0.7 = -1 is
    // that pixel.
    if (fraction < 0.0f)
        fraction += 1.0f;
    // Values that are whole but for float noise snap to their pixel before the forced directions
    // are looked at. Otherwise a forced ceiling would turn 20.00001 into 21.
    if (Near(fraction, 0.0f))
        scaled -= fraction;
    else if (Near(fraction, 1.0f))
        scaled = scaled - fraction + 1.0f;
    else if (forceCeil)
        scaled = scaled - fraction + 1.0f;
    else if (forceFloor)
        scaled -= fraction;
    else
        scaled = scaled - fraction + (fraction >= 0.5f ? 1.0f : 0.0f);
    return scaled / scale;
}

} // namespace

// Turns the relative boxes into the values kept in computed_, parents before children. The exact
// boxes in position and dimensions are left unrounded, so a subtree that is not laid out again can
// be rounded afresh when it moves.
void LayoutPass::Round(Node* node, float absoluteLeft, float absoluteTop)
{
    Node::Layout& layout = L(node);
    const float left = layout.position[kLeft], top = layout.position[kTop];
    const float absLeft = absoluteLeft + left, absTop = absoluteTop + top;
    // A subtree the pass did not reach keeps its relative boxes; unless it moved, its rounding holds.
    if (layout.layoutGeneration != generation_ && absLeft == layout.roundedAbsLeft && absTop == layout.roundedAbsTop)
        return;
    // Remembered unrounded, for the comparison above in the next pass.
    layout.roundedAbsLeft = absLeft;
    layout.roundedAbsTop = absTop;
    // Uses dimensions and not measured, since later measurements may have overwritten the latter.
    const float width = layout.dimensions[0], height = layout.dimensions[1];
    const float scale = node->config_->pointScaleFactor;
    // Measured leaves round up, so text is never cut by a pixel.
    const bool text = node->measure_ != nullptr;
    // Values within the tolerance of a whole pixel on either side count as whole, so float noise
    // does not make a text box one pixel larger.
    auto fractional = [&](float size) {
        const float f = std::fmod(size * scale, 1.0f);
        return !Near(f, 0.0f) && !Near(f, 1.0f);
    };
    const bool fracWidth = fractional(width), fracHeight = fractional(height);
    // Width and height are the difference between two rounded edges, so boxes that touch still
    // touch afterwards. At scale 1, a left of 10.4 and a width of 20.4 give 31 - 10 = 21, and a
    // neighbour at 30.8 also starts at 31. Text with a whole width of 20 has both edges rounded
    // down, 30 - 10, and keeps its 20.
    const float out[4] = {
        RoundToGrid(left, scale, false, text),
        RoundToGrid(top, scale, false, text),
        RoundToGrid(absLeft + width, scale, text && fracWidth, text && !fracWidth) -
            RoundToGrid(absLeft, scale, false, text),
        RoundToGrid(absTop + height, scale, text && fracHeight, text && !fracHeight) -
            RoundToGrid(absTop, scale, false, text),
    };
    for (int i = 0; i < 4; ++i)
        if (!(out[i] == node->computed_[i] || (IsUndefined(out[i]) && IsUndefined(node->computed_[i])))) {
            // Also flags nodes that were not laid out again but whose rounded box changed because
            // an ancestor moved.
            node->hasNewLayout_ = true;
            node->computed_[i] = out[i];
        }
    // The exact position is handed down and not the rounded one, so rounding errors do not add up
    // with depth.
    for (Node* child : node->children_)
        Round(child, absLeft, absTop);
}

void Node::CalculateLayout(float availableWidth, float availableHeight, Direction ownerDirection)
{
    // fetch_add returns the old value, so 1 is added to get the number this call has claimed.
    // Relaxed order is enough because only the uniqueness of the number matters and no other data
    // is passed along with it.
    LayoutPass pass(gGeneration.fetch_add(1, std::memory_order_relaxed) + 1);
    pass.Run(this, availableWidth, availableHeight, ownerDirection);
}

} // namespace XqPlatform::FlexLayout
