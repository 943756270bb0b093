#pragma once

#include "glass/style/Color.h"
#include "glass/style/FlexValues.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Glass {

// A linear gradient: its stops in written order and its angle in degrees as written.
struct LinearGradient {
    struct ColorStop {
        Color color;
        // Always in percent when read ("50%" is 50).
        std::optional<FlexFloat> position;
    };

    std::vector<ColorStop> stops;
    float angle = 0.0f;

    // "linear-gradient({:.2f}deg," then the stops as "#" colour [" {:.2f}%"] joined by ",", then ");".
    static std::string ToString(const LinearGradient& gradient);
    std::string ToString() const { return ToString(*this); }
};

// "linear-gradient(" angle "deg," stops ")" [";"...], blanks allowed before every terminal; a stop
// is "#" hex [alpha] [position "%"] or "rgba(" r "," g "," b "," alpha ")" position "%". The text
// after the value is ignored. Empty on any mismatch or a non-finite number; never throws.
std::optional<LinearGradient> ParseLinearGradient(std::string_view text) noexcept;

// A colour (alternative 0) or a gradient (alternative 1).
struct ColorOrGradient : std::variant<Color, LinearGradient> {
    using std::variant<Color, LinearGradient>::variant;

    // The colour's text without "#", or the gradient's text.
    static std::string ToString(const ColorOrGradient& value);
    std::string ToString() const { return ToString(*this); }

    // A colour first, else a gradient; empty when neither reads. Never throws.
    static std::optional<ColorOrGradient> Parse(std::string_view text) noexcept;
};

// A colour-or-gradient constant of the product, kept as its text and read on first use (never
// while the library loads). Any thread.
class ColorOrGradientConstant {
public:
    constexpr explicit ColorOrGradientConstant(const char* text) noexcept : m_text(text) {}

    const std::optional<ColorOrGradient>& Get() const;
    const char* Text() const noexcept { return m_text; }

private:
    const char* m_text;
    mutable std::once_flag m_once;
    mutable std::optional<ColorOrGradient> m_value;
};

// Backgrounds of the product's buttons and panes.
inline constinit const ColorOrGradientConstant kInactiveButtonBackground{"linear-gradient(90.00deg,#3E4754,#2F3948);"};
inline constinit const ColorOrGradientConstant kActiveButtonBackground{"linear-gradient(90.00deg,#0F5965,#063F48);"};

} // namespace Glass
