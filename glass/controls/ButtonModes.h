#pragma once

#include "XqBase/common/Enum.h"

#include <cstdint>
#include <string_view>
#include <variant>

// The vocabulary of styled buttons: the pointer mode (hover and pressed flags), the Active or
// Inactive state that an interaction keeps, and where the text stands beside the image. Each tag
// carries the word that property names use and its index in the mode or state variant.
namespace Glass::Primitive {

// The text stands left of, right of, above or below the image.
XQ_ENUM(ButtonTextPosition, std::uint8_t, Left = 0, Right = 1, Top = 2, Bottom = 3);

namespace ButtonMode {
struct Normal {
    static constexpr std::string_view kWord = "Normal";
    static constexpr int kIndex = 0;
};
struct Hover {
    static constexpr std::string_view kWord = "Hover";
    static constexpr int kIndex = 1;
};
struct Pressed {
    static constexpr std::string_view kWord = "Pressed";
    static constexpr int kIndex = 2;
};
// One word: "HoverPressed".
struct HoverPressed {
    static constexpr std::string_view kWord = "HoverPressed";
    static constexpr int kIndex = 3;
};
using Value = std::variant<Normal, Hover, Pressed, HoverPressed>;
} // namespace ButtonMode

namespace ButtonState {
struct Active {
    static constexpr std::string_view kWord = "Active";
    static constexpr int kIndex = 0;
};
struct Inactive {
    static constexpr std::string_view kWord = "Inactive";
    static constexpr int kIndex = 1;
};
using Value = std::variant<Active, Inactive>;
} // namespace ButtonState

} // namespace Glass::Primitive
