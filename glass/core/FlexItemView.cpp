/*
 * Carries stored flex properties into a view's layout node. When a property changes, a didSet
 * handler from the header's mixins calls the ApplyFlexProperty overload for its tag, which reads
 * the value back out of the holder and hands it to a facade setter, directly or through one of the
 * Apply helpers. These writes happen inside a Flex::ApplyScope; without it the setters would write
 * the property again instead of the node. The view classes at the end add their property groups to
 * one shared holder, base class first.
 */
#include "glass/core/FlexItemView.h"

#include <cmath>
#include <limits>

namespace Glass {

namespace {

// NaN is unequal even to itself, so code that looks for this value has to use std::isnan and not
// ==.
constexpr float kUndefinedLength = std::numeric_limits<float>::quiet_NaN();

// The facade's setters of one size: points, percent, and auto where the engine offers it.
struct SizeSetters {
    void (Flex::*points)(float);
    void (Flex::*percent)(float);
    // Null where the setting has no auto form. It must be tested before use, since calling through
    // a null member pointer is undefined behaviour.
    void (Flex::*automatic)();
};

// Undefined is NaN points, so storing a length's default back leaves the setting undefined, as
// on a new node; auto without an auto form (the limits) is 0 points.
void ApplySize(View& view, const SizeSetters& setters, FlexFloat length)
{
    Flex& flex = view.GetFlex();
    // Held until the function returns, so the one setter call made below falls inside it whichever
    // case runs.
    const Flex::ApplyScope scope(flex);
    switch (length.unit) {
    // The number goes on unscaled: 50 percent with kWidth becomes SetWidthPercent(50), not 0.5.
    case FlexUnit::Percent:
        (flex.*setters.percent)(length.value);
        break;
    case FlexUnit::Auto:
        if (setters.automatic)
            (flex.*setters.automatic)();
        else
            (flex.*setters.points)(0.0f);
        break;
    // The unit alone decides here; whatever number the length still carries is ignored.
    case FlexUnit::Undefined:
        (flex.*setters.points)(kUndefinedLength);
        break;
    default:
        (flex.*setters.points)(length.value);
        break;
    }
}

// One entry of an edge or gutter list: unset (Undefined, or a NaN number unless auto) clears it.
template <class Index>
void ApplyEntry(Flex& flex, Index index, const FlexFloat& length, void (Flex::*points)(Index, float),
                void (Flex::*percent)(Index, float), void (Flex::*automatic)(Index))
{
    // Tested before the unit, so a NaN percentage is cleared through the points setter and never
    // reaches the percent one. An auto entry passes this test whatever its number.
    if (!length.IsSet())
        (flex.*points)(index, kUndefinedLength);
    else if (length.unit == FlexUnit::Percent)
        (flex.*percent)(index, length.value);
    else if (length.unit == FlexUnit::Auto)
        automatic ? (flex.*automatic)(index) : (flex.*points)(index, 0.0f);
    else
        (flex.*points)(index, length.value);
}

// Writes every edge on each call, including unset ones, so an edge that was dropped from the list
// is cleared on the node. With only the left edge set to 8 points, left gets 8 and the others get
// NaN. The loop index is cast to FlexEdge::Value, so the order of `values` must follow that enum's
// numbering.
void ApplyEdges(View& view, const FlexEdgeValues& edges, void (Flex::*points)(FlexEdge::Value, float),
                void (Flex::*percent)(FlexEdge::Value, float), void (Flex::*automatic)(FlexEdge::Value))
{
    Flex& flex = view.GetFlex();
    const Flex::ApplyScope scope(flex);
    for (std::size_t i = 0; i < FlexEdge::kCount; ++i)
        ApplyEntry(flex, static_cast<FlexEdge::Value>(i), edges.values[i], points, percent, automatic);
}

// Reads the tag's property and, when it is there, applies it with the depth raised.
template <class Tag, class Apply> void WithValue(View& view, const HasPropertiesBase& properties, Apply apply)
{
    // For tags whose ValueType is itself optional there are two layers: an empty outer one means
    // no property was found and stops here, while an empty inner one is a real value that `apply`
    // turns into undefined.
    std::optional<typename Tag::ValueType> value = properties.FindPropertyValue<Tag>();
    if (!value)
        return;
    Flex& flex = view.GetFlex();
    const Flex::ApplyScope scope(flex);
    apply(flex, *value);
}

// Width and height are the only two sizes with an auto setter.
constexpr SizeSetters kWidth{&Flex::SetWidth, &Flex::SetWidthPercent, &Flex::SetWidthAuto};
constexpr SizeSetters kHeight{&Flex::SetHeight, &Flex::SetHeightPercent, &Flex::SetHeightAuto};
// The null third entry is what sends auto to points in ApplySize: a MinWidth of auto ends as
// SetMinWidth(0).
constexpr SizeSetters kMinWidth{&Flex::SetMinWidth, &Flex::SetMinWidthPercent, nullptr};
constexpr SizeSetters kMinHeight{&Flex::SetMinHeight, &Flex::SetMinHeightPercent, nullptr};
constexpr SizeSetters kMaxWidth{&Flex::SetMaxWidth, &Flex::SetMaxWidthPercent, nullptr};
constexpr SizeSetters kMaxHeight{&Flex::SetMaxHeight, &Flex::SetMaxHeightPercent, nullptr};

// Opens no scope and so does not go through WithValue: ApplySize raises the depth itself.
template <class Tag>
void ApplySizeProperty(View& view, const HasPropertiesBase& properties, const SizeSetters& setters)
{
    if (const std::optional<FlexFloat> length = properties.FindPropertyValue<Tag>())
        ApplySize(view, setters, *length);
}

template <class Tag>
void ApplyPositionProperty(View& view, const HasPropertiesBase& properties, FlexEdge::Value edge)
{
    if (const std::optional<FlexFloat> length = properties.FindPropertyValue<Tag>())
        Private::ApplyFlexPositionEdge(view, edge, *length);
}

} // namespace

namespace Private {

// Follows the same unit rules as ApplySize, but separately, because these setters also take the
// edge and do not fit SizeSetters. An auto Top becomes SetPosition(Top, 0).
void ApplyFlexPositionEdge(View& view, FlexEdge::Value edge, FlexFloat length)
{
    Flex& flex = view.GetFlex();
    const Flex::ApplyScope scope(flex);
    switch (length.unit) {
    case FlexUnit::Percent:
        flex.SetPositionPercent(edge, length.value);
        break;
    case FlexUnit::Auto:
        flex.SetPosition(edge, 0.0f);
        break;
    case FlexUnit::Undefined:
        flex.SetPosition(edge, kUndefinedLength);
        break;
    default:
        flex.SetPosition(edge, length.value);
        break;
    }
}

void ApplyFlexMargin(View& view, const FlexEdgeValues& margin)
{
    ApplyEdges(view, margin, &Flex::SetMargin, &Flex::SetMarginPercent, &Flex::SetMarginAuto);
}

// Padding has no auto setter, so the null makes ApplyEntry write an auto edge as 0 points.
void ApplyFlexPadding(View& view, const FlexEdgeValues& padding)
{
    ApplyEdges(view, padding, &Flex::SetPadding, &Flex::SetPaddingPercent, nullptr);
}

void ApplyFlexGutterValues(View& view, const FlexGutterValues& gap)
{
    Flex& flex = view.GetFlex();
    const Flex::ApplyScope scope(flex);
    // ApplyEntry needs its template argument spelled out here, because Index cannot be deduced
    // from a bare nullptr. As with edges, each gutter is rewritten, so an unset one is cleared.
    for (std::size_t i = 0; i < FlexGutter::kCount; ++i)
        ApplyEntry<FlexGutter::Value>(flex, static_cast<FlexGutter::Value>(i), gap.values[i], &Flex::SetGap,
                                      &Flex::SetGapPercent, nullptr);
}

void ApplyFlexBasis(View& view, std::optional<float> basis)
{
    Flex& flex = view.GetFlex();
    const Flex::ApplyScope scope(flex);
    // Zero and empty stay distinct: a basis of 0 is written as 0 points, an empty one as NaN.
    flex.SetFlexBasis(basis.value_or(kUndefinedLength));
}

namespace Item = FlexItemProperties;
namespace Container = FlexContainerProperties;

// The unnamed tag argument only selects the overload; the value comes from `p`. Item::FlexPosition
// is the property tag, while Glass::FlexPosition is the type of its value, hence the qualification
// in the lambda.
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Item::FlexPosition)
{
    WithValue<Item::FlexPosition>(view, p, [](Flex& f, Glass::FlexPosition v) { f.SetFlexPosition(v); });
}
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Item::Top)
{
    ApplyPositionProperty<Item::Top>(view, p, FlexEdge::Top);
}
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Item::Left)
{
    ApplyPositionProperty<Item::Left>(view, p, FlexEdge::Left);
}
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Item::Right)
{
    ApplyPositionProperty<Item::Right>(view, p, FlexEdge::Right);
}
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Item::Bottom)
{
    ApplyPositionProperty<Item::Bottom>(view, p, FlexEdge::Bottom);
}
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Item::Margin)
{
    if (const std::optional<FlexEdgeValues> margin = p.FindPropertyValue<Item::Margin>())
        ApplyFlexMargin(view, *margin);
}
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Item::Padding)
{
    if (const std::optional<FlexEdgeValues> padding = p.FindPropertyValue<Item::Padding>())
        ApplyFlexPadding(view, *padding);
}
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Item::FlexBasis)
{
    // The condition tests the outer optional only. A property that is present but empty still
    // enters, and `*basis` is then an empty optional that clears the setting.
    if (const std::optional<std::optional<float>> basis = p.FindPropertyValue<Item::FlexBasis>())
        ApplyFlexBasis(view, *basis);
}
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Item::FlexGrow)
{
    WithValue<Item::FlexGrow>(view, p, [](Flex& f, float v) { f.SetFlexGrow(v); });
}
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Item::FlexShrink)
{
    WithValue<Item::FlexShrink>(view, p, [](Flex& f, float v) { f.SetFlexShrink(v); });
}
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Item::Flex)
{
    // Empty becomes NaN rather than 0, so clearing the property differs from setting it to 0.
    WithValue<Item::Flex>(view, p,
                          [](Flex& f, std::optional<float> v) { f.SetFlex(v.value_or(kUndefinedLength)); });
}
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Item::AlignSelf)
{
    WithValue<Item::AlignSelf>(view, p, [](Flex& f, FlexAlignment v) { f.SetAlignSelf(v); });
}
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Item::Width)
{
    ApplySizeProperty<Item::Width>(view, p, kWidth);
}
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Item::Height)
{
    ApplySizeProperty<Item::Height>(view, p, kHeight);
}
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Item::MinWidth)
{
    ApplySizeProperty<Item::MinWidth>(view, p, kMinWidth);
}
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Item::MinHeight)
{
    ApplySizeProperty<Item::MinHeight>(view, p, kMinHeight);
}
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Item::MaxWidth)
{
    ApplySizeProperty<Item::MaxWidth>(view, p, kMaxWidth);
}
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Item::MaxHeight)
{
    ApplySizeProperty<Item::MaxHeight>(view, p, kMaxHeight);
}
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Item::AspectRatio)
{
    WithValue<Item::AspectRatio>(
        view, p, [](Flex& f, std::optional<float> v) { f.SetAspectRatio(v.value_or(kUndefinedLength)); });
}

// The container tags write the view's own node too, not the nodes of its children.
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Container::FlexDirection)
{
    WithValue<Container::FlexDirection>(view, p,
                                        [](Flex& f, Glass::FlexDirection v) { f.SetFlexDirection(v); });
}
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Container::FlexWrap)
{
    WithValue<Container::FlexWrap>(view, p, [](Flex& f, Glass::FlexWrap v) { f.SetFlexWrap(v); });
}
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Container::JustifyContent)
{
    WithValue<Container::JustifyContent>(view, p,
                                         [](Flex& f, Glass::JustifyContent v) { f.SetJustifyContent(v); });
}
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Container::AlignItems)
{
    WithValue<Container::AlignItems>(view, p, [](Flex& f, FlexAlignment v) { f.SetAlignItems(v); });
}
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Container::AlignContent)
{
    WithValue<Container::AlignContent>(view, p, [](Flex& f, FlexAlignment v) { f.SetAlignContent(v); });
}
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Container::Overflow)
{
    WithValue<Container::Overflow>(view, p, [](Flex& f, Glass::Overflow v) { f.SetOverflow(v); });
}
void ApplyFlexProperty(View& view, const HasPropertiesBase& p, Container::Gap)
{
    if (const std::optional<FlexGutterValues> gap = p.FindPropertyValue<Container::Gap>())
        ApplyFlexGutterValues(view, *gap);
}

} // namespace Private

// HasPropertiesBase is not named here, so its default constructor makes the holder. It stands
// before the mixin in the base list, and must stay there, as the mixin registers into that holder
// at once.
FlexItemView::FlexItemView(MVTag tag, const Rect& frame) : View(tag, frame), HasFlexItemProperties(this) {}

FlexItemView::FlexItemView(MVTag tag, std::string_view layoutName, const Rect& frame)
    : View(tag, layoutName, frame), HasFlexItemProperties(this)
{
}

// Bases go in reverse order, so the property connections and the holder end before the View part
// that the handlers write to.
FlexItemView::~FlexItemView() = default;

// The container group joins the holder that already has the item group; a name used in both would
// keep the item group's property.
FlexView::FlexView(MVTag tag, const Rect& frame) : FlexItemView(tag, frame), HasFlexContainerProperties(this)
{
}

FlexView::FlexView(MVTag tag, std::string_view layoutName, const Rect& frame)
    : FlexItemView(tag, layoutName, frame), HasFlexContainerProperties(this)
{
}

FlexView::~FlexView() = default;

// The mixin is named with its arguments because FlexView brings in other HasProperties bases,
// which makes the bare name ambiguous.
LayoutContainer::LayoutContainer(MVTag tag, const Rect& frame)
    : FlexView(tag, frame), HasProperties<LayoutContainer, LayoutContainerProperties::List>(this)
{
}

LayoutContainer::LayoutContainer(MVTag tag, std::string_view layoutName, const Rect& frame)
    : FlexView(tag, layoutName, frame), HasProperties<LayoutContainer, LayoutContainerProperties::List>(this)
{
}

LayoutContainer::~LayoutContainer() = default;

// Not virtual: DidSetOf finds this overload at compile time, so it must stay public and callable
// with a fresh tag.
void LayoutContainer::didSet(LayoutContainerProperties::FlexEnabled)
{
    const std::optional<bool> enabled = FindPropertyValue<LayoutContainerProperties::FlexEnabled>();
    if (!enabled)
        return;
    // Has to stay open across the call below.
    const Flex::ApplyScope scope(GetFlex());
    SetFlexEnabled(*enabled);
}

} // namespace Glass
