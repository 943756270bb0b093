/*
 * Writes and reads a view's flex style values, which can live in a property of the view and in its
 * layout node. Each setter first calls Begin, which marks the view for layout and returns either
 * the property holder to write to or null, and on null the setter writes the node. A property
 * write gets to the node through a second call of the setter, made with the apply depth raised.
 * Getters skip the properties and ask the node. The helpers at the top convert edges, gutters and
 * lengths between the Glass types and the layout library's.
 */
#include "glass/core/Flex.h"

#include "controller/Properties/PropertyHolder.h"
#include "glass/core/HasProperties.h"
#include "glass/core/View.h"
#include "platform/flexlayout/FlexLayout.h"

#include <cmath>
#include <limits>
#include <optional>

namespace Glass {

namespace FL = XqPlatform::FlexLayout;

namespace {

// Stands for "no number" in both directions: getters return it for auto and unset lengths, and the
// auto setters store it beside FlexUnit::Auto.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The cast keeps the number, so FlexEdge and FL::Edge must number their edges alike. Reordering
// one of them would still compile but send lengths to the wrong edge.
FL::Edge ToEdge(FlexEdge::Value edge)
{
    return static_cast<FL::Edge>(edge);
}

// Depends on equal numbering of the two gutter enums, as ToEdge does for edges.
FL::Gutter ToGutter(FlexGutter::Value gutter)
{
    return static_cast<FL::Gutter>(gutter);
}

// A length's number without its unit; NaN for auto and unset.
float Number(FL::Value v)
{
    // Points and percent come out alike: a width of 50 points and one of 50 percent both give 50,
    // so a caller can't tell the unit from the result.
    return v.unit == FL::Unit::Point || v.unit == FL::Unit::Percent ? v.value : kNaN;
}

// A range test, which holds only while the four physical edges are consecutive, with Left first
// and Bottom last.
bool IsPhysical(FlexEdge::Value edge)
{
    return edge >= FlexEdge::Left && edge <= FlexEdge::Bottom;
}

// Call it only for an edge that passes IsPhysical, because the edge indexes the four names
// unchecked. The order of the names must follow the enum: Left has to be 0 for "p-left" and Right
// 2 for "p-right".
const char* PositionProperty(FlexEdge::Value edge)
{
    static constexpr const char* kNames[] = {"p-left", "p-top", "p-right", "p-bottom"};
    return kNames[edge];
}

// Replaces one entry of a list-valued property; an absent property (or one of another type) reads
// as all entries unset.
template <class List, class Index>
void ReplaceEntry(Util::PropertyHolder& holder, const char* name, Index index, FlexFloat length)
{
    // The list is one property, so it is read, changed in one place and written back whole to keep
    // the other entries. Setting a left margin of 4 and then a top margin of 8 leaves both in
    // "margin". The validity test comes first so that the stored value is read only when a list is
    // there.
    List list = holder.GetValue<List>(name).IsValid() ? holder.GetStoredValue<List>(name) : List{};
    list[index] = length;
    holder.SetValue<List>(name, list);
}

} // namespace

// Holds a reference, not ownership, so the view must outlive its Flex.
struct Flex::Owner {
    View& view;
};

// Only binds the reference and calls nothing on the view, so a view still under construction can
// create its Flex.
Flex::Flex(View& view) : m_owner(std::make_unique<Owner>(Owner{view})) {}

// Defined here because destroying the unique_ptr needs the complete Owner type, which the header
// only declares.
Flex::~Flex() = default;

// Asks the view for its node on each call instead of caching it. The node comes back non-const
// even from a const Flex, which lets getters and setters share this method.
FL::Node& Flex::GetNode() const
{
    return m_owner->view.GetNode();
}

Util::PropertyHolder* Flex::Begin(Marker marker)
{
    View& view = m_owner->view;
    // Comes before the early returns, so layout is requested on both the property path and the
    // node path, and again when a setter is called a second time to write the node.
    view.SetNeedsLayout();
    // A raised depth means a property is being applied, so the setter must write the node. Without
    // this test it would set the property again and the value would never get to the node. The
    // depth belongs to the whole Flex, so a different setter called meanwhile also bypasses its
    // property.
    if (m_applyDepth != 0)
        return nullptr;
    // Item and container are tested separately: a view marked only as FlexContainer keeps its gap
    // in a property, while its width goes straight to the node.
    const bool marked = marker == Marker::Item ? dynamic_cast<Private::FlexItem*>(&view) != nullptr
                                               : dynamic_cast<Private::FlexContainer*>(&view) != nullptr;
    if (!marked)
        return nullptr;
    // The marker alone is not enough. A marked view without HasPropertiesBase, or whose holder is
    // null, falls back to the node as well.
    auto* properties = dynamic_cast<HasPropertiesBase*>(&view);
    return properties ? properties->GetPropertyHolder() : nullptr;
}

// Each setter: the property when the property path applies, else the node.
#define XQ_FLEX_ENUM_SETTER(Setter, Type, Marker_, Name, NodeSetter, NodeType)                               \
    void Flex::Setter(Type value)                                                                            \
    {                                                                                                        \
        if (Util::PropertyHolder* holder = Begin(Marker::Marker_)) {                                         \
            holder->SetValue<Type>(Name, value);                                                             \
            return;                                                                                          \
        }                                                                                                    \
        GetNode().NodeSetter(static_cast<NodeType>(value));                                                  \
    }

// The property stores the Glass enum and the node gets it cast by number, so each pair of enums
// must list its values in the same order. The marker argument must match the kind of view that
// carries the property; with the wrong one, Begin would test for the wrong base.
XQ_FLEX_ENUM_SETTER(SetFlexDirection, FlexDirection, Container, "flex-direction", SetFlexDirection,
                    FL::FlexDirection)
XQ_FLEX_ENUM_SETTER(SetJustifyContent, JustifyContent, Container, "justify-content", SetJustifyContent,
                    FL::Justify)
XQ_FLEX_ENUM_SETTER(SetFlexWrap, FlexWrap, Container, "flex-wrap", SetFlexWrap, FL::Wrap)
XQ_FLEX_ENUM_SETTER(SetAlignContent, FlexAlignment, Container, "align-content", SetAlignContent, FL::Align)
XQ_FLEX_ENUM_SETTER(SetAlignItems, FlexAlignment, Container, "align-items", SetAlignItems, FL::Align)
XQ_FLEX_ENUM_SETTER(SetOverflow, Overflow, Container, "overflow", SetOverflow, FL::Overflow)
XQ_FLEX_ENUM_SETTER(SetAlignSelf, FlexAlignment, Item, "align-self", SetAlignSelf, FL::Align)
XQ_FLEX_ENUM_SETTER(SetFlexPosition, FlexPosition, Item, "flex-position", SetPositionType, FL::PositionType)
#undef XQ_FLEX_ENUM_SETTER

void Flex::SetGap(FlexGutter::Value gutter, float points)
{
    // The gutter is used as the index into the list here, and through ToGutter on the node path.
    if (Util::PropertyHolder* holder = Begin(Marker::Container))
        return ReplaceEntry<FlexGutterValues>(*holder, "gap", gutter, FlexFloat{points, FlexUnit::Point});
    GetNode().SetGap(ToGutter(gutter), points);
}

void Flex::SetGapPercent(FlexGutter::Value gutter, float percent)
{
    // Shares the "gap" entry with SetGap, so the later call replaces both number and unit: 10
    // points followed by 5 percent leaves 5 percent.
    if (Util::PropertyHolder* holder = Begin(Marker::Container))
        return ReplaceEntry<FlexGutterValues>(*holder, "gap", gutter, FlexFloat{percent, FlexUnit::Percent});
    GetNode().SetGapPercent(ToGutter(gutter), percent);
}

void Flex::SetFlex(float flex)
{
    if (Util::PropertyHolder* holder = Begin(Marker::Item)) {
        // The property is an optional float, and this setter always fills it, so it can't return
        // the property to the empty state.
        holder->SetValue<std::optional<float>>("flex", flex);
        return;
    }
    GetNode().SetFlex(flex);
}

void Flex::SetFlexGrow(float grow)
{
    if (Util::PropertyHolder* holder = Begin(Marker::Item)) {
        holder->SetValue<float>("flex-grow", grow);
        return;
    }
    GetNode().SetFlexGrow(grow);
}

void Flex::SetFlexShrink(float shrink)
{
    if (Util::PropertyHolder* holder = Begin(Marker::Item)) {
        holder->SetValue<float>("flex-shrink", shrink);
        return;
    }
    GetNode().SetFlexShrink(shrink);
}

void Flex::SetFlexBasis(float points)
{
    if (Util::PropertyHolder* holder = Begin(Marker::Item)) {
        // The property holds a bare number without a unit, and a filled optional means points.
        holder->SetValue<std::optional<float>>("flex-basis", points);
        return;
    }
    GetNode().SetFlexBasis(points);
}

void Flex::SetFlexBasisAuto()
{
    if (Util::PropertyHolder* holder = Begin(Marker::Item)) {
        // An empty optional is how this property spells auto, unlike width and height, which store
        // FlexUnit::Auto.
        holder->SetValue<std::optional<float>>("flex-basis", std::nullopt);
        return;
    }
    GetNode().SetFlexBasisAuto();
}

void Flex::SetAspectRatio(float ratio)
{
    if (Util::PropertyHolder* holder = Begin(Marker::Item)) {
        holder->SetValue<std::optional<float>>("aspect-ratio", ratio);
        return;
    }
    GetNode().SetAspectRatio(ratio);
}

void Flex::SetPosition(FlexEdge::Value edge, float points)
{
    // Begin runs before the edge is checked, so layout is requested for the other edges too. Those
    // have no property name, so they go to the node even when there is a holder.
    Util::PropertyHolder* holder = Begin(Marker::Item);
    if (holder && IsPhysical(edge)) {
        holder->SetValue<FlexFloat>(PositionProperty(edge), FlexFloat{points, FlexUnit::Point});
        return;
    }
    GetNode().SetPosition(ToEdge(edge), points);
}

void Flex::SetPositionPercent(FlexEdge::Value edge, float percent)
{
    Util::PropertyHolder* holder = Begin(Marker::Item);
    // Writes the same property as SetPosition, so a percent replaces earlier points for that edge.
    if (holder && IsPhysical(edge)) {
        holder->SetValue<FlexFloat>(PositionProperty(edge), FlexFloat{percent, FlexUnit::Percent});
        return;
    }
    GetNode().SetPositionPercent(ToEdge(edge), percent);
}

void Flex::SetMargin(FlexEdge::Value edge, float points)
{
    // Unlike positions, margins take any edge on the property path, since the edge is an index
    // into one list and needs no name of its own.
    if (Util::PropertyHolder* holder = Begin(Marker::Item))
        return ReplaceEntry<FlexEdgeValues>(*holder, "margin", edge, FlexFloat{points, FlexUnit::Point});
    GetNode().SetMargin(ToEdge(edge), points);
}

void Flex::SetMarginPercent(FlexEdge::Value edge, float percent)
{
    if (Util::PropertyHolder* holder = Begin(Marker::Item))
        return ReplaceEntry<FlexEdgeValues>(*holder, "margin", edge, FlexFloat{percent, FlexUnit::Percent});
    GetNode().SetMarginPercent(ToEdge(edge), percent);
}

void Flex::SetMarginAuto(FlexEdge::Value edge)
{
    // Auto has no number, so NaN fills the value and the unit carries the meaning.
    if (Util::PropertyHolder* holder = Begin(Marker::Item))
        return ReplaceEntry<FlexEdgeValues>(*holder, "margin", edge, FlexFloat{kNaN, FlexUnit::Auto});
    GetNode().SetMarginAuto(ToEdge(edge));
}

void Flex::SetPadding(FlexEdge::Value edge, float points)
{
    if (Util::PropertyHolder* holder = Begin(Marker::Item))
        return ReplaceEntry<FlexEdgeValues>(*holder, "padding", edge, FlexFloat{points, FlexUnit::Point});
    GetNode().SetPadding(ToEdge(edge), points);
}

void Flex::SetPaddingPercent(FlexEdge::Value edge, float percent)
{
    if (Util::PropertyHolder* holder = Begin(Marker::Item))
        return ReplaceEntry<FlexEdgeValues>(*holder, "padding", edge, FlexFloat{percent, FlexUnit::Percent});
    GetNode().SetPaddingPercent(ToEdge(edge), percent);
}

// Lengths with point, percent and (for some) auto forms, each one property.
#define XQ_FLEX_LENGTH_SETTER(Setter, Name, NodeSetter, Unit_)                                               \
    void Flex::Setter(float value)                                                                           \
    {                                                                                                        \
        if (Util::PropertyHolder* holder = Begin(Marker::Item)) {                                            \
            holder->SetValue<FlexFloat>(Name, FlexFloat{value, FlexUnit::Unit_});                            \
            return;                                                                                          \
        }                                                                                                    \
        GetNode().NodeSetter(value);                                                                         \
    }
// Takes no argument, as auto has no number, and stores NaN with the Auto unit.
#define XQ_FLEX_AUTO_SETTER(Setter, Name, NodeSetter)                                                        \
    void Flex::Setter()                                                                                      \
    {                                                                                                        \
        if (Util::PropertyHolder* holder = Begin(Marker::Item)) {                                            \
            holder->SetValue<FlexFloat>(Name, FlexFloat{kNaN, FlexUnit::Auto});                              \
            return;                                                                                          \
        }                                                                                                    \
        GetNode().NodeSetter();                                                                              \
    }

// The point, percent and auto forms of a length share one property name, so the last call wins:
// SetWidth(120) followed by SetWidthPercent(50) leaves 50 percent in "width". The minimum and
// maximum sizes have no auto form.
XQ_FLEX_LENGTH_SETTER(SetWidth, "width", SetWidth, Point)
XQ_FLEX_LENGTH_SETTER(SetWidthPercent, "width", SetWidthPercent, Percent)
XQ_FLEX_AUTO_SETTER(SetWidthAuto, "width", SetWidthAuto)
XQ_FLEX_LENGTH_SETTER(SetHeight, "height", SetHeight, Point)
XQ_FLEX_LENGTH_SETTER(SetHeightPercent, "height", SetHeightPercent, Percent)
XQ_FLEX_AUTO_SETTER(SetHeightAuto, "height", SetHeightAuto)
XQ_FLEX_LENGTH_SETTER(SetMinWidth, "min-width", SetMinWidth, Point)
XQ_FLEX_LENGTH_SETTER(SetMinWidthPercent, "min-width", SetMinWidthPercent, Percent)
XQ_FLEX_LENGTH_SETTER(SetMinHeight, "min-height", SetMinHeight, Point)
XQ_FLEX_LENGTH_SETTER(SetMinHeightPercent, "min-height", SetMinHeightPercent, Percent)
XQ_FLEX_LENGTH_SETTER(SetMaxWidth, "max-width", SetMaxWidth, Point)
XQ_FLEX_LENGTH_SETTER(SetMaxWidthPercent, "max-width", SetMaxWidthPercent, Percent)
XQ_FLEX_LENGTH_SETTER(SetMaxHeight, "max-height", SetMaxHeight, Point)
XQ_FLEX_LENGTH_SETTER(SetMaxHeightPercent, "max-height", SetMaxHeightPercent, Percent)
#undef XQ_FLEX_LENGTH_SETTER
#undef XQ_FLEX_AUTO_SETTER

// Getters read the node.

FlexDirection Flex::GetFlexDirection() const
{
    // The reverse of the setter's cast, with the same need for equal numbering. As with the other
    // getters, a value stored in a property shows here only after it has been written to the node.
    return static_cast<FlexDirection>(GetNode().GetFlexDirection());
}
JustifyContent Flex::GetJustifyContent() const
{
    return static_cast<JustifyContent>(GetNode().GetJustifyContent());
}
FlexWrap Flex::GetFlexWrap() const
{
    return static_cast<FlexWrap>(GetNode().GetFlexWrap());
}
FlexAlignment Flex::GetAlignContent() const
{
    return static_cast<FlexAlignment>(GetNode().GetAlignContent());
}
FlexAlignment Flex::GetAlignItems() const
{
    return static_cast<FlexAlignment>(GetNode().GetAlignItems());
}
FlexAlignment Flex::GetAlignSelf() const
{
    return static_cast<FlexAlignment>(GetNode().GetAlignSelf());
}
Overflow Flex::GetOverflow() const
{
    return static_cast<Overflow>(GetNode().GetOverflow());
}
FlexPosition Flex::GetFlexPosition() const
{
    return static_cast<FlexPosition>(GetNode().GetPositionType());
}
float Flex::GetGap(FlexGutter::Value gutter) const
{
    // Test the result with std::isnan, since NaN never compares equal, not even to itself.
    return Number(GetNode().GetGap(ToGutter(gutter)));
}
float Flex::GetFlex() const
{
    // The node gives a plain float here, as it does for grow, shrink and aspect ratio, so there is
    // no unit to strip through Number.
    return GetNode().GetFlex();
}
float Flex::GetFlexGrow() const
{
    return GetNode().GetFlexGrow();
}
float Flex::GetFlexShrink() const
{
    return GetNode().GetFlexShrink();
}
float Flex::GetFlexBasis() const
{
    // NaN here covers the state left by SetFlexBasisAuto.
    return Number(GetNode().GetFlexBasis());
}
float Flex::GetPosition(FlexEdge::Value edge) const
{
    // Asks for exactly the edge given; no other edge is consulted here.
    return Number(GetNode().GetPosition(ToEdge(edge)));
}
float Flex::GetMargin(FlexEdge::Value edge) const
{
    return Number(GetNode().GetMargin(ToEdge(edge)));
}
float Flex::GetPadding(FlexEdge::Value edge) const
{
    return Number(GetNode().GetPadding(ToEdge(edge)));
}
float Flex::GetWidth() const
{
    return Number(GetNode().GetWidth());
}
float Flex::GetHeight() const
{
    return Number(GetNode().GetHeight());
}
float Flex::GetMinWidth() const
{
    return Number(GetNode().GetMinWidth());
}
float Flex::GetMinHeight() const
{
    return Number(GetNode().GetMinHeight());
}
float Flex::GetMaxWidth() const
{
    return Number(GetNode().GetMaxWidth());
}
float Flex::GetMaxHeight() const
{
    return Number(GetNode().GetMaxHeight());
}
float Flex::GetAspectRatio() const
{
    return GetNode().GetAspectRatio();
}

} // namespace Glass
