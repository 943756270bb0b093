/*
 * Keeps the tree and the style of layout nodes and records which nodes must be computed again. A
 * style setter compares the new value, once normalised, with the stored one and marks the node and
 * its ancestors dirty only when they differ; tree changes end in the same marking. Nodes are
 * linked by plain pointers that own nothing, so removal and destruction have to cut the link on
 * both sides.
 */
#include "platform/flexlayout/FlexLayout.h"

#include "platform/flexlayout/detail/NodeLayout.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace XqPlatform::FlexLayout {

namespace {

constexpr Value kUnset{kUndefined, Unit::Undefined};
constexpr Value kAuto{kUndefined, Unit::Auto};

// Unset and auto carry NaN, which never equals itself, so the unit alone decides for them;
// otherwise every repeated SetWidthAuto would count as a change.
bool SameValue(Value a, Value b)
{
    if (a.unit != b.unit)
        return false;
    if (a.unit == Unit::Undefined || a.unit == Unit::Auto)
        return true;
    return a.value == b.value;
}

bool SameFloat(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

const char* const kMeasureWithChildren = "Cannot set measure function: Nodes with measure functions cannot have children.";
const char* const kChildOfMeasured = "Cannot add child: Nodes with measure functions cannot have children.";
const char* const kMarkDirtyUnmeasured =
    "Only leaf nodes with custom measure functions should manually mark themselves as dirty";

} // namespace

const Config& SharedConfig()
{
    // Nodes keep a plain pointer to this object, which stays at one address until the program
    // ends.
    static const Config config;
    return config;
}

// These floats and lengths have no initialiser in the struct, so a field added there needs its
// start value here. Sizes and the flex basis start as auto; margins, positions, padding, gaps and
// limits start as unset.
Node::Style::Style()
    : flex(kUndefined), flexGrow(kUndefined), flexShrink(kUndefined), flexBasis(kAuto), aspectRatio(kUndefined)
{
    std::fill(std::begin(margin), std::end(margin), kUnset);
    std::fill(std::begin(position), std::end(position), kUnset);
    std::fill(std::begin(padding), std::end(padding), kUnset);
    std::fill(std::begin(gap), std::end(gap), kUnset);
    std::fill(std::begin(dimensions), std::end(dimensions), kAuto);
    std::fill(std::begin(minDimensions), std::end(minDimensions), kUnset);
    std::fill(std::begin(maxDimensions), std::end(maxDimensions), kUnset);
}

Node::Node() : config_(&SharedConfig()), layout_(std::make_unique<Layout>()) {}

// The neighbours must forget this node before its memory goes: the owner drops its pointer, and
// each child loses its owner link but is not deleted.
Node::~Node()
{
    if (owner_)
        owner_->RemoveChild(this);
    for (Node* child : children_) {
        child->owner_ = nullptr;
        child->MarkDirtyAndPropagate();
    }
}

// In a clean chain of root, row and leaf, marking the leaf marks all three; marking it again stops
// at once.
void Node::MarkDirtyAndPropagate()
{
    // Every ancestor of a dirty node is dirty, so the walk stops at the first one already marked.
    for (Node* node = this; node && !node->dirty_; node = node->owner_)
        node->dirty_ = true;
}

void Node::MarkDirty()
{
    if (!measure_)
        throw std::logic_error(kMarkDirtyUnmeasured);
    MarkDirtyAndPropagate();
}

void Node::InsertChild(Node* child, std::ptrdiff_t index)
{
    if (!child || child == this)
        throw std::logic_error("Cannot add a node as its own child.");
    if (measure_)
        throw std::logic_error(kChildOfMeasured);
    // Linking an ancestor below this node would close a ring of owners, and a walk up like this
    // one could then run for ever.
    for (Node* up = owner_; up; up = up->owner_)
        if (up == child)
            throw std::logic_error("Cannot add an ancestor of a node as its child.");
    // When the old owner is this very node, the removal shortens the list before the index is
    // checked: with children A, B, C, moving A to index 2 gives B, C, A.
    if (child->owner_)
        child->owner_->RemoveChild(child);
    if (index < 0 || static_cast<std::size_t>(index) > children_.size())
        index = static_cast<std::ptrdiff_t>(children_.size());
    children_.insert(children_.begin() + index, child);
    child->owner_ = this;
    MarkDirtyAndPropagate();
}

void Node::RemoveChild(Node* child)
{
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end())
        return;
    children_.erase(it);
    child->owner_ = nullptr;
    // Its cached answers were for its old place; it is laid out afresh wherever it goes.
    child->dirty_ = false;
    // The owner link is already cut, so this marks the child alone; the next call marks the path
    // of its old owner.
    child->MarkDirtyAndPropagate();
    MarkDirtyAndPropagate();
}

void Node::RemoveAllChildren()
{
    if (children_.empty())
        return;
    for (Node* child : children_) {
        child->owner_ = nullptr;
        child->dirty_ = false;
        child->MarkDirtyAndPropagate();
    }
    children_.clear();
    MarkDirtyAndPropagate();
}

void Node::SetMeasureFunction(MeasureFunction measure)
{
    if (measure && !children_.empty())
        throw std::logic_error(kMeasureWithChildren);
    // Functions are compared by address, so setting the same one again keeps the node clean;
    // content that changed behind it needs MarkDirty.
    if (measure == measure_)
        return;
    measure_ = measure;
    MarkDirtyAndPropagate();
}

void Node::SetBaselineFunction(BaselineFunction baseline)
{
    if (baseline == baseline_)
        return;
    baseline_ = baseline;
    MarkDirtyAndPropagate();
}

// Normalises before comparing: auto drops the number, a NaN or infinite number becomes unset, and
// the rest keeps its unit. On a slot of 100 points, NaN therefore stores unset and returns true,
// and a second NaN returns false and marks nothing.
bool Node::SetLength(Value& slot, float value, Unit unit)
{
    Value next = kUnset;
    if (unit == Unit::Auto)
        next = kAuto;
    else if (std::isfinite(value))
        next = Value{value, unit};
    if (SameValue(slot, next))
        return false;
    slot = next;
    MarkDirtyAndPropagate();
    return true;
}

template <class T> void Node::SetEnum(T& slot, T value)
{
    if (slot == value)
        return;
    slot = value;
    MarkDirtyAndPropagate();
}

void Node::SetFloat(float& slot, float value)
{
    if (!std::isfinite(value))
        value = kUndefined;
    if (SameFloat(slot, value))
        return;
    slot = value;
    MarkDirtyAndPropagate();
}

// The one-line setters only pick a slot. An edge or gutter value is itself the array index, so the
// enum numbers and the array sizes must stay in step. Shorthands such as Horizontal go into slots
// of their own and are not spread over Left and Right here.
void Node::SetDirection(Direction direction) { SetEnum(style_.direction, direction); }
void Node::SetFlexDirection(FlexDirection direction) { SetEnum(style_.flexDirection, direction); }
void Node::SetJustifyContent(Justify justify) { SetEnum(style_.justifyContent, justify); }
void Node::SetAlignContent(Align align) { SetEnum(style_.alignContent, align); }
void Node::SetAlignItems(Align align) { SetEnum(style_.alignItems, align); }
void Node::SetAlignSelf(Align align) { SetEnum(style_.alignSelf, align); }
void Node::SetPositionType(PositionType type) { SetEnum(style_.positionType, type); }
void Node::SetFlexWrap(Wrap wrap) { SetEnum(style_.flexWrap, wrap); }
void Node::SetOverflow(Overflow overflow) { SetEnum(style_.overflow, overflow); }
void Node::SetFlex(float flex) { SetFloat(style_.flex, flex); }
void Node::SetFlexGrow(float grow) { SetFloat(style_.flexGrow, grow); }
void Node::SetFlexShrink(float shrink) { SetFloat(style_.flexShrink, shrink); }
void Node::SetFlexBasis(float points) { SetLength(style_.flexBasis, points, Unit::Point); }
void Node::SetFlexBasisPercent(float percent) { SetLength(style_.flexBasis, percent, Unit::Percent); }
void Node::SetFlexBasisAuto() { SetLength(style_.flexBasis, kUndefined, Unit::Auto); }
void Node::SetPosition(Edge edge, float points) { SetLength(style_.position[int(edge)], points, Unit::Point); }
void Node::SetPositionPercent(Edge edge, float percent)
{
    SetLength(style_.position[int(edge)], percent, Unit::Percent);
}
void Node::SetMargin(Edge edge, float points) { SetLength(style_.margin[int(edge)], points, Unit::Point); }
void Node::SetMarginPercent(Edge edge, float percent) { SetLength(style_.margin[int(edge)], percent, Unit::Percent); }
void Node::SetMarginAuto(Edge edge) { SetLength(style_.margin[int(edge)], kUndefined, Unit::Auto); }
void Node::SetPadding(Edge edge, float points) { SetLength(style_.padding[int(edge)], points, Unit::Point); }
void Node::SetPaddingPercent(Edge edge, float percent)
{
    SetLength(style_.padding[int(edge)], percent, Unit::Percent);
}
void Node::SetGap(Gutter gutter, float points) { SetLength(style_.gap[int(gutter)], points, Unit::Point); }
void Node::SetGapPercent(Gutter gutter, float percent) { SetLength(style_.gap[int(gutter)], percent, Unit::Percent); }
// In the three dimension arrays, index 0 is the width and 1 the height.
void Node::SetWidth(float points) { SetLength(style_.dimensions[0], points, Unit::Point); }
void Node::SetWidthPercent(float percent) { SetLength(style_.dimensions[0], percent, Unit::Percent); }
void Node::SetWidthAuto() { SetLength(style_.dimensions[0], kUndefined, Unit::Auto); }
void Node::SetHeight(float points) { SetLength(style_.dimensions[1], points, Unit::Point); }
void Node::SetHeightPercent(float percent) { SetLength(style_.dimensions[1], percent, Unit::Percent); }
void Node::SetHeightAuto() { SetLength(style_.dimensions[1], kUndefined, Unit::Auto); }
void Node::SetMinWidth(float points) { SetLength(style_.minDimensions[0], points, Unit::Point); }
void Node::SetMinWidthPercent(float percent) { SetLength(style_.minDimensions[0], percent, Unit::Percent); }
void Node::SetMinHeight(float points) { SetLength(style_.minDimensions[1], points, Unit::Point); }
void Node::SetMinHeightPercent(float percent) { SetLength(style_.minDimensions[1], percent, Unit::Percent); }
void Node::SetMaxWidth(float points) { SetLength(style_.maxDimensions[0], points, Unit::Point); }
void Node::SetMaxWidthPercent(float percent) { SetLength(style_.maxDimensions[0], percent, Unit::Percent); }
void Node::SetMaxHeight(float points) { SetLength(style_.maxDimensions[1], points, Unit::Point); }
void Node::SetMaxHeightPercent(float percent) { SetLength(style_.maxDimensions[1], percent, Unit::Percent); }

void Node::SetAspectRatio(float ratio)
{
    SetFloat(style_.aspectRatio, std::isfinite(ratio) && ratio > 0.0f ? ratio : kUndefined);
}

// The slot keeps NaN for unset, so code that must tell unset from an explicit 0 has to read the
// style itself.
float Node::GetFlexGrow() const
{
    return std::isnan(style_.flexGrow) ? 0.0f : style_.flexGrow;
}

float Node::GetFlexShrink() const
{
    if (!std::isnan(style_.flexShrink))
        return style_.flexShrink;
    return config_->useWebDefaults ? 1.0f : 0.0f;
}

} // namespace XqPlatform::FlexLayout
