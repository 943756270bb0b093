#pragma once

#include "glass/core/PropertyDefinition.h"
#include "glass/core/PropertyTypes.h"

#include <functional>
#include <string>

// The property groups that views of every kind share, each tag in its group's list order. Names
// are compared byte for byte: "padding" here and a button's "Padding" are different properties.
namespace Glass {

namespace FlexItemProperties {
XQ_GLASS_PROPERTY(FlexPosition, PropertyType<::Glass::FlexPosition>, "flex-position",
                  ::Glass::FlexPosition::Relative);
XQ_GLASS_PROPERTY(Top, FlexFloatPropertyType, "p-top");
XQ_GLASS_PROPERTY(Left, FlexFloatPropertyType, "p-left");
XQ_GLASS_PROPERTY(Right, FlexFloatPropertyType, "p-right");
XQ_GLASS_PROPERTY(Bottom, FlexFloatPropertyType, "p-bottom");
XQ_GLASS_PROPERTY(Margin, FlexEdgeValuesPropertyType, "margin");
XQ_GLASS_PROPERTY(Padding, FlexEdgeValuesPropertyType, "padding");
XQ_GLASS_PROPERTY(FlexBasis, OptionalProperty<FloatPropertyType>, "flex-basis");
XQ_GLASS_PROPERTY(FlexGrow, FloatPropertyType, "flex-grow", 0.0f);
XQ_GLASS_PROPERTY(FlexShrink, FloatPropertyType, "flex-shrink", 1.0f);
XQ_GLASS_PROPERTY(Flex, OptionalProperty<FloatPropertyType>, "flex");
XQ_GLASS_PROPERTY(AlignSelf, PropertyType<FlexAlignment>, "align-self", FlexAlignment::Auto);
XQ_GLASS_PROPERTY(Width, FlexFloatPropertyType, "width");
XQ_GLASS_PROPERTY(Height, FlexFloatPropertyType, "height");
XQ_GLASS_PROPERTY(MinWidth, FlexFloatPropertyType, "min-width");
XQ_GLASS_PROPERTY(MinHeight, FlexFloatPropertyType, "min-height");
XQ_GLASS_PROPERTY(MaxWidth, FlexFloatPropertyType, "max-width");
XQ_GLASS_PROPERTY(MaxHeight, FlexFloatPropertyType, "max-height");
XQ_GLASS_PROPERTY(AspectRatio, OptionalProperty<FloatPropertyType>, "aspect-ratio");
using List =
    PropertyList<FlexPosition, Top, Left, Right, Bottom, Margin, Padding, FlexBasis, FlexGrow, FlexShrink,
                 Flex, AlignSelf, Width, Height, MinWidth, MinHeight, MaxWidth, MaxHeight, AspectRatio>;
} // namespace FlexItemProperties

namespace FlexContainerProperties {
XQ_GLASS_PROPERTY(FlexDirection, PropertyType<::Glass::FlexDirection>, "flex-direction",
                  ::Glass::FlexDirection::Row);
XQ_GLASS_PROPERTY(FlexWrap, PropertyType<::Glass::FlexWrap>, "flex-wrap", ::Glass::FlexWrap::Nowrap);
XQ_GLASS_PROPERTY(JustifyContent, PropertyType<::Glass::JustifyContent>, "justify-content",
                  ::Glass::JustifyContent::FlexStart);
XQ_GLASS_PROPERTY(AlignItems, PropertyType<FlexAlignment>, "align-items", FlexAlignment::Stretch);
XQ_GLASS_PROPERTY(AlignContent, PropertyType<FlexAlignment>, "align-content", FlexAlignment::Stretch);
XQ_GLASS_PROPERTY(Overflow, PropertyType<::Glass::Overflow>, "overflow", ::Glass::Overflow::Visible);
XQ_GLASS_PROPERTY(Gap, FlexGutterValuesPropertyType, "gap");
using List = PropertyList<FlexDirection, FlexWrap, JustifyContent, AlignItems, AlignContent, Overflow, Gap>;
} // namespace FlexContainerProperties

namespace LayoutContainerProperties {
XQ_GLASS_PROPERTY(FlexEnabled, BoolPropertyType, "FlexEnabled", true);
using List = PropertyList<FlexEnabled>;
} // namespace LayoutContainerProperties

// A pane's border width and corner radius default to 1; nothing is stroked while BorderColor is
// not set.
namespace PaneProperties {
XQ_GLASS_DISPLAY_PROPERTY(BorderWidth, FloatPropertyType, "BorderWidth", 1.0f);
XQ_GLASS_DISPLAY_PROPERTY(CornerRadius, Float4DimPropertyType, "CornerRadius", 1.0f);
XQ_GLASS_DISPLAY_PROPERTY(BorderColor, OptionalProperty<ColorPropertyType>, "BorderColor");
XQ_GLASS_DISPLAY_PROPERTY(BackgroundColor, OptionalProperty<ColorOrGradientPropertyType>, "BackgroundColor");
using List = PropertyList<BorderWidth, CornerRadius, BorderColor, BackgroundColor>;
} // namespace PaneProperties

namespace AccessibilityProperties {
XQ_GLASS_PROPERTY(ShouldIgnoreOverride, OptionalProperty<BoolPropertyType>, "AX Should Ignore Override");
XQ_GLASS_PROPERTY(Name, OptionalProperty<StringPropertyType>, "AX Name");
using List = PropertyList<ShouldIgnoreOverride, Name>;
} // namespace AccessibilityProperties

namespace URLButtonProperties {
XQ_GLASS_PROPERTY(URL, OptionalProperty<StringPropertyType>, "URL");
using List = PropertyList<URL>;
} // namespace URLButtonProperties

// What a control reports when one of its interactions ends: the callable receives the name, or
// "name : description". It has no text form, so layouts cannot set it.
struct InteractionFinishedWithDescPropertyType {
    using ValueType = std::function<void(const std::string&)>;
    static std::string TypeName() { return "InteractionFinishedWithDescProperty"; }
};

namespace UIControlProperties {
XQ_GLASS_PROPERTY(InteractionName, StringPropertyType, "InteractionName");
XQ_GLASS_PROPERTY(InteractionFinishedWithDesc, InteractionFinishedWithDescPropertyType,
                  "InteractionFinishedWithDesc");
using List = PropertyList<InteractionName, InteractionFinishedWithDesc>;
} // namespace UIControlProperties

namespace ToolTipProperties {
XQ_GLASS_PROPERTY(ToolTip, StringPropertyType, "ToolTip");
using List = PropertyList<ToolTip>;
} // namespace ToolTipProperties

} // namespace Glass
