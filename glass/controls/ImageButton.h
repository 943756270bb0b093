#pragma once

#include "glass/controls/Button.h"
#include "glass/controls/ButtonProperties.h"
#include "glass/draw/Image.h"
#include "glass/style/Color.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// Buttons in the product's standard colours, and setters that restyle a group of a button's
// mode-and-state properties at once. Images come from the embedded archive unless a loader is
// given; one that does not load is skipped without a report. UI thread only.
namespace Glass {

namespace ButtonPalette {
// 86, 96, 104: the idle background.
Color Base();
// 116, 130, 140: the background under the pointer.
Color Raised();
// 235, 235, 235: text and icon tint.
Color Label();
// 165, 172, 178.
Color MutedLabel();
} // namespace ButtonPalette

// A 100×100 button: label-coloured text, the image (tinted with the label colour) in every mode
// and state when the path is not empty and loads, the caller's colour while it is active or
// pressed under the pointer, and the palette's base and raised colours otherwise.
std::shared_ptr<Button> CreateImageButton(const Color& activeBackground, std::string imagePath,
                                          const Image::Loader& loader = {});

// "<base>.png" in every mode and state, "<base>-active.png" in the four Active ones and
// "<base>-hover.png" for Hover/Inactive; a flag puts the normal name in place of the hover or the
// active one. An image that fails to load leaves its pairs as the earlier steps left them.
void ImageButtonStateImages(ButtonBase& button, std::string_view baseName, bool keepNormalForHover,
                            bool keepNormalForActive, const Image::Loader& loader = {});

// Cascading setters. Writing a family F from a mode in state S also writes every later mode of
// the order Normal, Pressed, Hover in S, and HoverPressed in both states. F is one of
// ButtonProperties::BackgroundColor, BorderColor, TextColor and Image; an empty value clears the
// pairs so that the button's defaults apply.
template <template <class, class> class F, class Mode, class State, class V>
void SetButtonStyleFrom(V& button, const typename F<Mode, State>::ValueType& value)
{
    using M = Primitive::Button::Mode;
    using S = Primitive::Button::State;
    if constexpr (std::is_same_v<Mode, M::HoverPressed>) {
        (void)SetProperty<F<M::HoverPressed, S::Active>>(button, value);
        (void)SetProperty<F<M::HoverPressed, S::Inactive>>(button, value);
    } else {
        (void)SetProperty<F<Mode, State>>(button, value);
        if constexpr (std::is_same_v<Mode, M::Normal>)
            SetButtonStyleFrom<F, M::Pressed, State>(button, value);
        else if constexpr (std::is_same_v<Mode, M::Pressed>)
            SetButtonStyleFrom<F, M::Hover, State>(button, value);
        else
            SetButtonStyleFrom<F, M::HoverPressed, State>(button, value);
    }
}

template <template <class, class> class F, class Mode, class State, class V>
void ClearButtonStyleFrom(V& button)
{
    SetButtonStyleFrom<F, Mode, State>(button, std::nullopt);
}

// One colour for the cascade of background colours.
template <class Mode, class State, class V> void SetButtonBackgroundFrom(V& button, const Color& colour)
{
    std::optional<ColorOrGradient> value;
    value.emplace(std::in_place_type<Color>, colour);
    SetButtonStyleFrom<ButtonProperties::BackgroundColor, Mode, State>(button, value);
}

// The palette's look around an active colour: that colour from Normal/Active on, the base colour
// for Normal/Inactive and Pressed/Inactive, the raised one for Hover/Inactive.
void SetPaletteBackgrounds(ButtonBase& button, const Color& activeBackground);
// Label-coloured text in every mode and state.
void SetPaletteTextColors(ButtonBase& button);

} // namespace Glass
