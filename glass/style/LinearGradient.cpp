/*
 * Reads and writes gradient text, and chooses between a colour and a gradient for text that may be
 * either. GradientReader walks the text with one position that its small readers share. The
 * readers of single terminals move it on success alone, while HexStop and RGBAStop may leave it
 * moved on failure and rely on Stop to put it back. The parsing entry points turn exceptions into
 * an empty result, and ColorOrGradientConstant keeps what its first parse gave.
 */
#include "glass/style/LinearGradient.h"

#include "glass/style/StyleSyntax.h"

#include <fmt/format.h>

#include <cmath>

namespace Glass {

namespace {

// The gradient grammar skips blanks before every terminal and refuses non-finite numbers.
class GradientReader {
public:
    explicit GradientReader(std::string_view text) : m_text(text) {}

    std::optional<LinearGradient> Gradient()
    {
        LinearGradient gradient;
        if (!Literal("linear-gradient") || !Literal("("))
            return std::nullopt;
        const std::optional<float> angle = Number();
        if (!angle || !Literal("deg") || !Literal(","))
            return std::nullopt;
        gradient.angle = *angle;
        std::optional<LinearGradient::ColorStop> stop = Stop();
        if (!stop)
            return std::nullopt;
        gradient.stops.push_back(*stop);
        for (;;) {
            // The comma is given back along with the failed stop, so after a trailing comma the
            // closing bracket is not found and the gradient is refused.
            const std::size_t before = m_pos;
            if (!Literal(",") || !(stop = Stop())) {
                m_pos = before;
                break;
            }
            gradient.stops.push_back(*stop);
        }
        if (!Literal(")"))
            return std::nullopt;
        while (Literal(";")) {
        }
        return gradient;
    }

private:
    bool Literal(std::string_view literal)
    {
        // Blanks are skipped on a copy, so a literal that does not match leaves m_pos in front of
        // them.
        std::size_t at = m_pos;
        Style::SkipBlanks(m_text, at);
        if (!Style::ReadLiteral(m_text, at, literal))
            return false;
        m_pos = at;
        return true;
    }

    std::optional<float> Number()
    {
        std::size_t at = m_pos;
        Style::SkipBlanks(m_text, at);
        const std::optional<float> number = Style::ReadNumber(m_text, at);
        if (!number || !std::isfinite(*number))
            return std::nullopt;
        m_pos = at;
        return number;
    }

    std::optional<std::int32_t> Integer()
    {
        std::size_t at = m_pos;
        Style::SkipBlanks(m_text, at);
        const std::optional<std::int32_t> integer = Style::ReadInteger(m_text, at);
        if (integer)
            m_pos = at;
        return integer;
    }

    // A number followed by "%".
    std::optional<float> Percent()
    {
        const std::size_t before = m_pos;
        const std::optional<float> number = Number();
        if (number && Literal("%"))
            return number;
        m_pos = before;
        return std::nullopt;
    }

    std::optional<LinearGradient::ColorStop> Stop()
    {
        const std::size_t before = m_pos;
        std::optional<LinearGradient::ColorStop> stop = HexStop();
        if (!stop) {
            // HexStop may have moved past "#" before failing, so the rgba form has to start again
            // from the saved position.
            m_pos = before;
            stop = RGBAStop();
        }
        if (!stop)
            m_pos = before;
        return stop;
    }

    std::optional<LinearGradient::ColorStop> HexStop()
    {
        if (!Literal("#"))
            return std::nullopt;
        Style::SkipBlanks(m_text, m_pos);
        const std::optional<std::uint32_t> rgb = Style::ReadHexNumber(m_text, m_pos);
        if (!rgb)
            return std::nullopt;
        LinearGradient::ColorStop stop;
        stop.color = Color::FromRGB(*rgb, 1.0f);
        // An alpha is a number not followed by "%"; a number before "%" is the position.
        const std::size_t beforeAlpha = m_pos;
        // In "#3E4754 50%" the 50 is read, the "%" shows that it is a position, and Percent reads
        // it again from beforeAlpha. In "#3E4754 0.5 50%" the 0.5 becomes the alpha and Percent
        // carries on at 50.
        if (const std::optional<float> alpha = Number()) {
            if (Literal("%"))
                m_pos = beforeAlpha;
            else
                stop.color.alpha = *alpha;
        }
        if (const std::optional<float> position = Percent())
            stop.position = FlexFloat{*position, FlexUnit::Percent};
        return stop;
    }

    std::optional<LinearGradient::ColorStop> RGBAStop()
    {
        if (!Literal("rgba") || !Literal("("))
            return std::nullopt;
        std::array<float, 3> channels{};
        for (std::size_t i = 0; i < 3; ++i) {
            const std::optional<std::int32_t> channel = Integer();
            if (!channel || !Literal(","))
                return std::nullopt;
            // Channels are scaled from 0..255 to 0..1 with no range check, so 51 gives 0.2 and 510
            // gives 2. The alpha is taken as written.
            channels[i] = static_cast<float>(*channel) / 255.0f;
        }
        const std::optional<float> alpha = Number();
        if (!alpha || !Literal(")"))
            return std::nullopt;
        const std::optional<float> position = Percent();
        // Unlike a hex stop, an rgba stop without a position is refused, and the gradient with it.
        if (!position)
            return std::nullopt;
        return LinearGradient::ColorStop{Color{channels[0], channels[1], channels[2], *alpha},
                                         FlexFloat{*position, FlexUnit::Percent}};
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace

std::string LinearGradient::ToString(const LinearGradient& gradient)
{
    // Two decimals are kept, so an angle of 33.333 reads back as 33.33.
    std::string text = fmt::format("linear-gradient({:.2f}deg,", gradient.angle);
    for (std::size_t i = 0; i < gradient.stops.size(); ++i) {
        const ColorStop& stop = gradient.stops[i];
        if (i > 0)
            text += ',';
        text += '#';
        text += stop.color.ToString();
        // The blank matters: the hex reader takes as many digits as it can and would swallow a
        // position written straight after the colour's digits. The unit is not looked at, so the
        // position must already be in percent.
        if (stop.position)
            text += fmt::format(" {:.2f}%", stop.position->value);
    }
    text += ");";
    return text;
}

std::optional<LinearGradient> ParseLinearGradient(std::string_view text) noexcept
{
    try {
        return GradientReader(text).Gradient();
    } catch (...) {
        return std::nullopt;
    }
}

std::string ColorOrGradient::ToString(const ColorOrGradient& value)
{
    if (const Color* color = std::get_if<Color>(&value))
        return color->ToString();
    return std::get<LinearGradient>(value).ToString();
}

std::optional<ColorOrGradient> ColorOrGradient::Parse(std::string_view text) noexcept
{
    std::optional<ColorOrGradient> value;
    try {
        if (const std::optional<Color> color = Color::Parse(text))
            value.emplace(std::in_place_index<0>, *color);
        else if (std::optional<LinearGradient> gradient = ParseLinearGradient(text))
            value.emplace(std::in_place_index<1>, std::move(*gradient));
    } catch (...) {
        value.reset();
    }
    return value;
}

const std::optional<ColorOrGradient>& ColorOrGradientConstant::Get() const
{
    // Concurrent first callers wait here for a single parse, after which m_value is read without a
    // lock and must not change. Text that does not parse leaves it empty for good, with no second
    // try.
    std::call_once(m_once, [this] { m_value = ColorOrGradient::Parse(m_text); });
    return m_value;
}

} // namespace Glass

