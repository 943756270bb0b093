#pragma once

#include "glass/core/Flex.h"
#include "glass/core/HasProperties.h"
#include "glass/core/View.h"
#include "glass/core/ViewProperties.h"

#include <optional>

// The flex views: a view's flex settings are named properties (the source of truth that layout
// files, style sheets, bindings and code write), and each property's did-set handler pushes the
// value into the view's layout node with the facade's apply depth raised, so the facade's setters
// write the node instead of the property. Registration runs no handler, and every default equals
// the node's initial style. UI thread only.
namespace Glass {

namespace Private {

// Each raises the apply depth for its writes, also when one throws. A length of unit Undefined
// (or a NaN or infinite number) makes the setting undefined; auto is 0 points for the positions
// and limits, auto for width and height.
void ApplyFlexPositionEdge(View& view, FlexEdge::Value edge, FlexFloat length);
void ApplyFlexMargin(View& view, const FlexEdgeValues& margin);
void ApplyFlexPadding(View& view, const FlexEdgeValues& padding);
void ApplyFlexGutterValues(View& view, const FlexGutterValues& gap);
// Present: points; empty: undefined.
void ApplyFlexBasis(View& view, std::optional<float> basis);

// The handler bodies: read the property from `properties` and apply it to `view`'s node. A
// property that is missing or of another type leaves the node as it is.
#define XQ_GLASS_FLEX_APPLY(Group, Tag)                                                                      \
    void ApplyFlexProperty(View& view, const HasPropertiesBase& properties, Group::Tag);
#define XQ_GLASS_FLEX_ITEM_TAGS(X)                                                                           \
    X(FlexItemProperties, FlexPosition)                                                                      \
    X(FlexItemProperties, Top)                                                                               \
    X(FlexItemProperties, Left)                                                                              \
    X(FlexItemProperties, Right)                                                                             \
    X(FlexItemProperties, Bottom)                                                                            \
    X(FlexItemProperties, Margin)                                                                            \
    X(FlexItemProperties, Padding)                                                                           \
    X(FlexItemProperties, FlexBasis)                                                                         \
    X(FlexItemProperties, FlexGrow)                                                                          \
    X(FlexItemProperties, FlexShrink)                                                                        \
    X(FlexItemProperties, Flex)                                                                              \
    X(FlexItemProperties, AlignSelf)                                                                         \
    X(FlexItemProperties, Width)                                                                             \
    X(FlexItemProperties, Height)                                                                            \
    X(FlexItemProperties, MinWidth)                                                                          \
    X(FlexItemProperties, MinHeight)                                                                         \
    X(FlexItemProperties, MaxWidth)                                                                          \
    X(FlexItemProperties, MaxHeight)                                                                         \
    X(FlexItemProperties, AspectRatio)
#define XQ_GLASS_FLEX_CONTAINER_TAGS(X)                                                                      \
    X(FlexContainerProperties, FlexDirection)                                                                \
    X(FlexContainerProperties, FlexWrap)                                                                     \
    X(FlexContainerProperties, JustifyContent)                                                               \
    X(FlexContainerProperties, AlignItems)                                                                   \
    X(FlexContainerProperties, AlignContent)                                                                 \
    X(FlexContainerProperties, Overflow)                                                                     \
    X(FlexContainerProperties, Gap)
XQ_GLASS_FLEX_ITEM_TAGS(XQ_GLASS_FLEX_APPLY)
XQ_GLASS_FLEX_CONTAINER_TAGS(XQ_GLASS_FLEX_APPLY)
#undef XQ_GLASS_FLEX_APPLY

} // namespace Private

#define XQ_GLASS_FLEX_DIDSET(Group, Tag)                                                                     \
    void didSet(Group::Tag)                                                                                  \
    {                                                                                                        \
        V& view = static_cast<V&>(*this);                                                                    \
        Private::ApplyFlexProperty(view, view, Group::Tag{});                                                \
    }

// The 19 flex-item properties on view class V (a View and a HasPropertiesBase). A class with
// did-set overloads of its own brings these in with `using HasFlexItemProperties<V>::didSet;`.
template <class V>
class HasFlexItemProperties : public HasProperties<V, FlexItemProperties::List>, public Private::FlexItem {
public:
    XQ_GLASS_FLEX_ITEM_TAGS(XQ_GLASS_FLEX_DIDSET)

protected:
    explicit HasFlexItemProperties(V* view) : HasProperties<V, FlexItemProperties::List>(view) {}
};

// The 7 flex-container properties on view class V.
template <class V>
class HasFlexContainerProperties : public HasProperties<V, FlexContainerProperties::List>,
                                   public Private::FlexContainer {
public:
    XQ_GLASS_FLEX_CONTAINER_TAGS(XQ_GLASS_FLEX_DIDSET)

protected:
    explicit HasFlexContainerProperties(V* view) : HasProperties<V, FlexContainerProperties::List>(view) {}
};

#undef XQ_GLASS_FLEX_DIDSET
#undef XQ_GLASS_FLEX_ITEM_TAGS
#undef XQ_GLASS_FLEX_CONTAINER_TAGS

// The base of every view that takes part in flex layout through named properties.
class FlexItemView : public View, public HasPropertiesBase, public HasFlexItemProperties<FlexItemView> {
public:
    FlexItemView(MVTag tag, const Rect& frame);
    // For views whose layout is loaded into the backing view when it first joins a window.
    FlexItemView(MVTag tag, std::string_view layoutName, const Rect& frame);
    ~FlexItemView() override;
};

// A flex item that lays out its children.
class FlexView : public FlexItemView, public HasFlexContainerProperties<FlexView> {
public:
    FlexView(MVTag tag, const Rect& frame);
    FlexView(MVTag tag, std::string_view layoutName, const Rect& frame);
    ~FlexView() override;

    using HasFlexContainerProperties<FlexView>::didSet;
    using HasFlexItemProperties<FlexItemView>::didSet;
};

// A flex view whose "FlexEnabled" switches flex layout of its children on and off.
class LayoutContainer : public FlexView,
                        public HasProperties<LayoutContainer, LayoutContainerProperties::List> {
public:
    LayoutContainer(MVTag tag, const Rect& frame);
    LayoutContainer(MVTag tag, std::string_view layoutName, const Rect& frame);
    ~LayoutContainer() override;

    using FlexView::didSet;
    void didSet(LayoutContainerProperties::FlexEnabled);
};

} // namespace Glass
