#pragma once

#include "glass/controls/ButtonInteraction.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/controls/Label.h"
#include "glass/controls/PrimitiveButton.h"
#include "glass/core/HasProperties.h"
#include "glass/core/PropertyDefinition.h"
#include "glass/core/PropertyTypes.h"
#include "glass/draw/Typeface.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <type_traits>

// The named properties of styled buttons, in list order. The primitive button starts with a corner
// radius of 3, a border width of 1 and its text Left; the defaults here read 5, 0 and Bottom, and
// reach the primitive only when written, so a layout that sets a border colour alone gets a
// 1-unit border.
namespace Glass::ButtonProperties {

XQ_GLASS_PROPERTY(CornerRadius, Float4DimPropertyType, "Corner Radius", 5.0f);
XQ_GLASS_PROPERTY(BorderWidth, FloatPropertyType, "Border Width", 0.0f);
XQ_GLASS_PROPERTY(TextImageSpacing, FloatPropertyType, "Text Image Spacing", 5.0f);
XQ_GLASS_PROPERTY(TextPosition, PropertyType<Primitive::ButtonTextPosition>, "Text Position",
                  Primitive::ButtonTextPosition::Bottom);
XQ_GLASS_PROPERTY(Text, OptionalProperty<StringPropertyType>, "Text");
XQ_GLASS_PROPERTY(TextTruncation, OptionalProperty<PropertyType<TextTruncationMode>>, "TextTruncation");
XQ_GLASS_PROPERTY(Font, FontPropertyType, "Font", Typeface(FontType::SansSerif, 12.0f));
XQ_GLASS_PROPERTY(Justification, PropertyType<JustifyContent>, "Justify", JustifyContent::Center);
XQ_GLASS_PROPERTY(Padding, FloatPropertyType, "Padding", 10.0f);

namespace Detail {

using ButtonMode = Primitive::Button::Mode;
using ButtonState = Primitive::Button::State;

template <class Mode, class State> constexpr bool kNormalActive =
    std::is_same_v<Mode, ButtonMode::Normal> && std::is_same_v<State, ButtonState::Active>;
template <class Mode, class State> constexpr bool kNormalInactive =
    std::is_same_v<Mode, ButtonMode::Normal> && std::is_same_v<State, ButtonState::Inactive>;

// One member of a mode-and-state family: "<mode> <state><suffix>", of type PT, defaulting to
// what Defaults gives for (Mode, State).
template <class Tag, class PT, class Mode, class State, class Family>
struct ModeStateMember : PropertyDefinition<Tag, PT> {
    using Base = PropertyDefinition<Tag, PT>;
    using typename Base::ValueType;
    using Base::Base;
    using ModeTag = Mode;
    using StateTag = State;

    static std::string DisplayName()
    {
        return Family::Name(Primitive::Button::Name(ButtonMode(Mode{})), Primitive::Button::Name(ButtonState(State{})));
    }
    static ValueType DefaultValue() { return Family::template Default<Mode, State>(); }
};

struct BackgroundFamily {
    static std::string Name(std::string_view mode, std::string_view state)
    {
        return fmt::format("{} {} Background Color", mode, state);
    }
    // Built in place: the sanitizer build's g++ warns of a moved-in variant as maybe uninitialised.
    template <class Mode, class State> static std::optional<ColorOrGradient> Default()
    {
        std::optional<ColorOrGradient> colour;
        if constexpr (kNormalActive<Mode, State>)
            colour.emplace(std::in_place_type<Color>, Color::FromRGB(0x1BAED8, 1.0f));
        else if constexpr (kNormalInactive<Mode, State>)
            colour.emplace(std::in_place_type<Color>, Color::FromRGB(0x566068, 1.0f));
        return colour;
    }
};

// The mode word, a blank, the state word, then the suffix, appended piece by piece.
inline std::string Joined(std::string_view mode, std::string_view state, std::string_view suffix)
{
    std::string name(mode);
    name += ' ';
    name += state;
    name += suffix;
    return name;
}

struct BorderFamily {
    static std::string Name(std::string_view mode, std::string_view state)
    {
        return Joined(mode, state, " Border Color");
    }
    template <class, class> static std::optional<Color> Default() { return std::nullopt; }
};

struct TextFamily {
    static std::string Name(std::string_view mode, std::string_view state)
    {
        return fmt::format("{} {} Text Color", mode, state);
    }
    template <class Mode, class State> static std::optional<Color> Default()
    {
        if constexpr (std::is_same_v<Mode, ButtonMode::Normal>)
            return Color::FromRGB(0xEBEBEB, 1.0f);
        else
            return std::nullopt;
    }
};

struct ImageFamily {
    static std::string Name(std::string_view mode, std::string_view state) { return Joined(mode, state, " Image"); }
    template <class, class> static std::optional<::Glass::Image> Default() { return std::nullopt; }
};

} // namespace Detail

template <class Mode, class State>
struct BackgroundColor : Detail::ModeStateMember<BackgroundColor<Mode, State>,
                                                 OptionalProperty<ColorOrGradientPropertyType>, Mode, State,
                                                 Detail::BackgroundFamily> {
    using BackgroundColor::ModeStateMember::ModeStateMember;
};
template <class Mode, class State>
struct BorderColor : Detail::ModeStateMember<BorderColor<Mode, State>, OptionalProperty<ColorPropertyType>, Mode,
                                             State, Detail::BorderFamily> {
    using BorderColor::ModeStateMember::ModeStateMember;
};
template <class Mode, class State>
struct TextColor : Detail::ModeStateMember<TextColor<Mode, State>, OptionalProperty<ColorPropertyType>, Mode, State,
                                           Detail::TextFamily> {
    using TextColor::ModeStateMember::ModeStateMember;
};
template <class Mode, class State>
struct Image : Detail::ModeStateMember<Image<Mode, State>, OptionalProperty<ImagePropertyType>, Mode, State,
                                       Detail::ImageFamily> {
    using Image::ModeStateMember::ModeStateMember;
};

namespace Detail {

using M = ButtonMode;
using S = ButtonState;

// A family's eight members in declaration order, put after the tags already listed.
template <template <class, class> class F, class... Before>
using WithFamily =
    PropertyList<Before..., F<M::Normal, S::Inactive>, F<M::Normal, S::Active>, F<M::Hover, S::Inactive>,
                 F<M::Hover, S::Active>, F<M::Pressed, S::Inactive>, F<M::Pressed, S::Active>,
                 F<M::HoverPressed, S::Inactive>, F<M::HoverPressed, S::Active>>;

template <template <class, class> class F, class List> struct AppendFamily;
template <template <class, class> class F, class... Tags> struct AppendFamily<F, PropertyList<Tags...>> {
    using type = WithFamily<F, Tags...>;
};

using StyledList =
    PropertyList<CornerRadius, BorderWidth, TextImageSpacing, TextPosition, Text, TextTruncation, Font, Justification,
                 Padding>;

} // namespace Detail

// The 41 properties of every styled button: nine, then the background, border, text-colour and
// image families.
using List = typename Detail::AppendFamily<
    Image, typename Detail::AppendFamily<
               TextColor, typename Detail::AppendFamily<
                              BorderColor, typename Detail::AppendFamily<BackgroundColor, Detail::StyledList>::type>::
                              type>::type>::type;

// Writes all eight members of a family, in declaration order (Normal Inactive first).
template <template <class, class> class F, class View>
void SetFamily(View& view, const typename F<Detail::M::Normal, Detail::S::Inactive>::ValueType& value)
{
    using M = Detail::M;
    using S = Detail::S;
    (void)SetProperty<F<M::Normal, S::Inactive>>(view, value);
    (void)SetProperty<F<M::Normal, S::Active>>(view, value);
    (void)SetProperty<F<M::Hover, S::Inactive>>(view, value);
    (void)SetProperty<F<M::Hover, S::Active>>(view, value);
    (void)SetProperty<F<M::Pressed, S::Inactive>>(view, value);
    (void)SetProperty<F<M::Pressed, S::Active>>(view, value);
    (void)SetProperty<F<M::HoverPressed, S::Inactive>>(view, value);
    (void)SetProperty<F<M::HoverPressed, S::Active>>(view, value);
}

// The two that bind a button to a parameter.
XQ_GLASS_PROPERTY(Interaction, OptionalProperty<ButtonInteractionPropertyType>, "Interaction");
XQ_GLASS_PROPERTY(InteractionTime, PropertyType<ButtonInteractionTime>, "Interaction Time",
                  ButtonInteractionTime::MouseUp);
using InteractionList = PropertyList<Interaction, InteractionTime>;

} // namespace Glass::ButtonProperties

namespace Glass {

// The value types of the button properties that glass/core does not register: "Enum:
// ButtonTextPosition", "Optional: Enum: TextTruncationMode", "Glass::Font", the interaction and
// its time. Called by the folder's registration function.
void AddButtonPropertyTypes();

} // namespace Glass
