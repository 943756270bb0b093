#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// The project's flexbox layout engine: one node per laid-out box, the CSS flexible box algorithm
// (with gap, space-evenly for lines and absolute boxes placed against their parent's padding box),
// layout cached per node so that a change relays out only the path from the changed node up.
// Results are in whole points (the shared configuration's scale is 1); measured leaves round up.
//
// Threads: a tree of nodes belongs to one thread (the user-interface thread); nothing is locked.
// Errors: misuse that would corrupt a tree (a measure function on a node with children, a child
// for a node with a measure function, a node inserted under itself) throws std::logic_error before
// anything changes.
namespace XqPlatform::FlexLayout {

enum class Direction { Inherit = 0, LTR = 1, RTL = 2 };
enum class FlexDirection { Column = 0, ColumnReverse = 1, Row = 2, RowReverse = 3 };
enum class Justify { FlexStart = 0, Center = 1, FlexEnd = 2, SpaceBetween = 3, SpaceAround = 4, SpaceEvenly = 5 };
enum class Align {
    Auto = 0,
    FlexStart = 1,
    Center = 2,
    FlexEnd = 3,
    Stretch = 4,
    Baseline = 5,
    SpaceBetween = 6,
    SpaceAround = 7,
    SpaceEvenly = 8
};
enum class Wrap { NoWrap = 0, Wrap = 1, WrapReverse = 2 };
enum class Overflow { Visible = 0, Hidden = 1, Scroll = 2 };
enum class PositionType { Relative = 1, Absolute = 2 };
enum class Edge { Left = 0, Top = 1, Right = 2, Bottom = 3, Start = 4, End = 5, Horizontal = 6, Vertical = 7, All = 8 };
enum class Gutter { Column = 0, Row = 1, All = 2 };
enum class Unit { Undefined = 0, Point = 1, Percent = 2, Auto = 3 };
// How a measure function must treat the size it is offered.
enum class MeasureMode { Undefined = 0, Exactly = 1, AtMost = 2 };

// A style length. Unset and auto carry NaN as their value.
struct Value {
    float value;
    Unit unit;
};

struct Size {
    float width;
    float height;
};

// The one configuration every node shares: point scale 1, web defaults off (flex-shrink 0 and
// flex-direction column unless set), no legacy behaviours.
struct Config {
    float pointScaleFactor = 1.0f;
    bool useWebDefaults = false;
};
const Config& SharedConfig();

class Node;

// The content size of a leaf for the space offered (NaN with MeasureMode::Undefined). Called
// during CalculateLayout; it must not change the tree.
using MeasureFunction = Size (*)(Node* node, float width, MeasureMode widthMode, float height, MeasureMode heightMode);
// The distance of the node's first baseline from its top, for its laid-out size.
using BaselineFunction = float (*)(Node* node, float width, float height);

class Node {
public:
    Node();
    // Takes the node out of its owner and releases its children (they become roots).
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    void* GetContext() const { return context_; }
    void SetContext(void* context) { context_ = context; }

    // Tree. InsertChild with an index past the end, or negative, appends; a child that has another
    // owner is taken out of it first.
    void InsertChild(Node* child, std::ptrdiff_t index);
    void RemoveChild(Node* child);
    void RemoveAllChildren();
    std::size_t GetChildCount() const { return children_.size(); }
    Node* GetChild(std::size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
    Node* GetOwner() const { return owner_; }

    // Dirty: the node's layout must be computed again. Style changes and tree changes mark it (and
    // its ancestors) only when something really changed; MarkDirty is for measured leaves whose
    // content changed, and throws std::logic_error on any other node.
    bool IsDirty() const { return dirty_; }
    void MarkDirty();

    // Leaves only: throws std::logic_error on a node with children. A null function removes it.
    void SetMeasureFunction(MeasureFunction measure);
    bool HasMeasureFunction() const { return measure_ != nullptr; }
    void SetBaselineFunction(BaselineFunction baseline);
    bool HasBaselineFunction() const { return baseline_ != nullptr; }

    // Lays out the tree under this node (normally a root) in the given space (NaN: unbounded).
    void CalculateLayout(float availableWidth, float availableHeight, Direction ownerDirection);

    // The computed box in the owner's coordinates, in whole points.
    float GetLayoutLeft() const { return computed_[0]; }
    float GetLayoutTop() const { return computed_[1]; }
    float GetLayoutWidth() const { return computed_[2]; }
    float GetLayoutHeight() const { return computed_[3]; }
    Direction GetLayoutDirection() const { return layoutDirection_; }
    // Set by CalculateLayout on every node it laid out; the caller clears it once it has read it.
    bool GetHasNewLayout() const { return hasNewLayout_; }
    void SetHasNewLayout(bool hasNewLayout) { hasNewLayout_ = hasNewLayout; }

    // Style. Lengths that are NaN or infinite store as unset; percent forms take 50 for 50 %.
    void SetDirection(Direction direction);
    void SetFlexDirection(FlexDirection direction);
    void SetJustifyContent(Justify justify);
    void SetAlignContent(Align align);
    void SetAlignItems(Align align);
    void SetAlignSelf(Align align);
    void SetPositionType(PositionType type);
    void SetFlexWrap(Wrap wrap);
    void SetOverflow(Overflow overflow);
    void SetFlex(float flex);
    void SetFlexGrow(float grow);
    void SetFlexShrink(float shrink);
    void SetFlexBasis(float points);
    void SetFlexBasisPercent(float percent);
    void SetFlexBasisAuto();
    void SetPosition(Edge edge, float points);
    void SetPositionPercent(Edge edge, float percent);
    void SetMargin(Edge edge, float points);
    void SetMarginPercent(Edge edge, float percent);
    void SetMarginAuto(Edge edge);
    void SetPadding(Edge edge, float points);
    void SetPaddingPercent(Edge edge, float percent);
    void SetGap(Gutter gutter, float points);
    void SetGapPercent(Gutter gutter, float percent);
    void SetWidth(float points);
    void SetWidthPercent(float percent);
    void SetWidthAuto();
    void SetHeight(float points);
    void SetHeightPercent(float percent);
    void SetHeightAuto();
    void SetMinWidth(float points);
    void SetMinWidthPercent(float percent);
    void SetMinHeight(float points);
    void SetMinHeightPercent(float percent);
    void SetMaxWidth(float points);
    void SetMaxWidthPercent(float percent);
    void SetMaxHeight(float points);
    void SetMaxHeightPercent(float percent);
    // Width over height; NaN, infinite or not above 0 leaves it unset.
    void SetAspectRatio(float ratio);

    Direction GetDirection() const { return style_.direction; }
    FlexDirection GetFlexDirection() const { return style_.flexDirection; }
    Justify GetJustifyContent() const { return style_.justifyContent; }
    Align GetAlignContent() const { return style_.alignContent; }
    Align GetAlignItems() const { return style_.alignItems; }
    Align GetAlignSelf() const { return style_.alignSelf; }
    PositionType GetPositionType() const { return style_.positionType; }
    Wrap GetFlexWrap() const { return style_.flexWrap; }
    Overflow GetOverflow() const { return style_.overflow; }
    float GetFlex() const { return style_.flex; }         // NaN when unset
    float GetFlexGrow() const;                            // 0 when unset
    float GetFlexShrink() const;                          // 0 when unset (no web defaults)
    Value GetFlexBasis() const { return style_.flexBasis; }
    Value GetPosition(Edge edge) const { return style_.position[static_cast<int>(edge)]; }
    Value GetMargin(Edge edge) const { return style_.margin[static_cast<int>(edge)]; }
    Value GetPadding(Edge edge) const { return style_.padding[static_cast<int>(edge)]; }
    Value GetGap(Gutter gutter) const { return style_.gap[static_cast<int>(gutter)]; }
    Value GetWidth() const { return style_.dimensions[0]; }
    Value GetHeight() const { return style_.dimensions[1]; }
    Value GetMinWidth() const { return style_.minDimensions[0]; }
    Value GetMinHeight() const { return style_.minDimensions[1]; }
    Value GetMaxWidth() const { return style_.maxDimensions[0]; }
    Value GetMaxHeight() const { return style_.maxDimensions[1]; }
    float GetAspectRatio() const { return style_.aspectRatio; }  // NaN when unset

    struct Style;
    struct Layout;

private:
    friend class LayoutPass;

    void MarkDirtyAndPropagate();
    bool SetLength(Value& slot, float value, Unit unit);
    template <class T> void SetEnum(T& slot, T value);
    void SetFloat(float& slot, float value);

public:
    struct Style {
        Direction direction = Direction::Inherit;
        FlexDirection flexDirection = FlexDirection::Column;
        Justify justifyContent = Justify::FlexStart;
        Align alignContent = Align::FlexStart;
        Align alignItems = Align::Stretch;
        Align alignSelf = Align::Auto;
        PositionType positionType = PositionType::Relative;
        Wrap flexWrap = Wrap::NoWrap;
        Overflow overflow = Overflow::Visible;
        float flex;
        float flexGrow;
        float flexShrink;
        Value flexBasis;
        Value margin[9];
        Value position[9];
        Value padding[9];
        Value gap[3];
        Value dimensions[2];
        Value minDimensions[2];
        Value maxDimensions[2];
        float aspectRatio;
        Style();
    };

private:
    Style style_;
    void* context_ = nullptr;
    Node* owner_ = nullptr;
    std::vector<Node*> children_;
    MeasureFunction measure_ = nullptr;
    BaselineFunction baseline_ = nullptr;
    const Config* config_;
    bool dirty_ = true;
    bool hasNewLayout_ = true;
    Direction layoutDirection_ = Direction::LTR;
    float computed_[4] = {0, 0, 0, 0};
    std::unique_ptr<Layout> layout_;
};

} // namespace XqPlatform::FlexLayout
