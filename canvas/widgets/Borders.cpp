#include "canvas/widgets/Borders.h"
#include "PluginCore/CanvasConstants.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "canvas/draw/DrawContext.h"

namespace UI {

using XqCore::Private::checked_value;

namespace {

const char* const kStyleNames[] = {"None", "Outline", "Shadow From Top", "Shadow From Top Left", "Rounded Rect",
                                   "Rounded Rect Shadow Bottom Right"};

Canvas* CanvasOf(const Window* owner)
{
    return owner && owner->GetFrame() ? owner->GetFrame()->GetCanvas() : nullptr;
}

// Rounded half away from zero; both factors are non-negative.
std::uint8_t Scaled(unsigned a, unsigned f)
{
    return static_cast<std::uint8_t>((a * f * 2 + 255) / 510);
}

struct Shape {
    Point from, to;
    unsigned weight;
};

} // namespace

Borders::Borders(Window* owner, BorderStyle style, const checked_value<unsigned int>& colour,
                 const checked_value<Rect>& rect, const checked_value<XqCore::Private::String>& paletteKey)
    : m_owner(owner), m_colour(colour.value), m_colourSet(colour.valid), m_style(style), m_paletteKey(paletteKey)
{
    Canvas* canvas = CanvasOf(owner);
    if (m_paletteKey.valid && canvas) {
        const checked_value<std::uint32_t> found = canvas->GetPaletteColor(m_paletteKey.value);
        if (found.valid) {
            m_colour = found.value;
            m_colourSet = true;
        }
    }
    m_rect = rect.valid ? rect.value : Rect{0, 99, 0, 99};
    if (canvas && !canvas->GetPropertySerializer().IsTypeRegistered(PluginCore::kBorderStyleTypeName))
        canvas->GetPropertySerializer().RegisterNamedEnumType<BorderStyle>(PluginCore::kBorderStyleTypeName,
                                                                          GetBorderStyleNames());
}

Borders::~Borders() = default;

array_ref<const char*> Borders::GetBorderStyleNames()
{
    return array_ref<const char*>(kStyleNames, 6);
}

void Borders::OnPaletteChanged()
{
    Canvas* canvas = CanvasOf(m_owner);
    if (!m_paletteKey.valid || !canvas)
        return;
    const checked_value<std::uint32_t> found = canvas->GetPaletteColor(m_paletteKey.value);
    if (found.valid) {
        m_colour = found.value;
        m_colourSet = true;
    }
}

void Borders::Draw(DrawContext* dc)
{
    if (!dc || !m_colourSet || m_style == None)
        return;
    const int L = m_rect.left, R = m_rect.right, T = m_rect.top, B = m_rect.bottom;
    const unsigned Ca = m_colour >> 24;
    const unsigned W = m_owner ? m_owner->GetEffectiveAlpha() : 255u;
    const auto m = [&](unsigned f) { return static_cast<unsigned>(Scaled(Ca, f)); };
    const auto alpha = [&](unsigned weight) { return Scaled(weight, W); };
    const auto lines = [&](std::initializer_list<Shape> shapes, std::uint32_t colour) {
        for (const Shape& s : shapes)
            dc->DrawLine(s.from, s.to, colour, false, alpha(s.weight), 1.0f);
    };
    switch (m_style) {
    case Outline:
        dc->FillRect(m_rect, DrawContext::DrawMode::Outline, m_colour, alpha(Ca));
        break;
    case ShadowFromTop:
        lines({{{L, T}, {R, T}, m(220)},
               {{L, T + 1}, {R, T + 1}, Ca},
               {{L, T + 2}, {R, T + 2}, m(117)},
               {{L, T + 3}, {R, T + 3}, m(29)},
               {{L, B}, {R, B}, m(91)},
               {{L, B - 1}, {R, B - 1}, m(26)},
               {{L, T}, {L, B}, m(170)},
               {{L + 1, T}, {L + 1, B}, m(56)},
               {{R, T}, {R, B}, m(170)},
               {{R - 1, T}, {R - 1, B}, m(56)}},
              m_colour);
        break;
    case ShadowFromTopLeft:
        lines({{{L + 1, T}, {R, T}, m(128)},
               {{L + 2, T + 1}, {R, T + 1}, m(64)},
               {{L + 3, T + 2}, {R, T + 2}, m(21)},
               {{L, B}, {R - 1, B}, m(21)},
               {{L, T}, {L, B}, m(128)},
               {{L + 1, T + 1}, {L + 1, B}, m(64)},
               {{L + 2, T + 2}, {L + 2, B}, m(21)},
               {{R, T}, {R, B}, m(21)}},
              m_colour);
        break;
    case RoundedRect:
        dc->FrameRect(m_rect, 2, 1, m_colour, alpha(Ca));
        break;
    case RoundedRectShadowBottomRight:
        dc->FrameRect({L, R - 2, T, B - 2}, 2, 1, m_colour, alpha(Ca));
        lines({{{L + 4, B}, {R - 4, B}, 12}}, 0x0c000000u);
        lines({{{L + 3, B - 1}, {R - 3, B - 1}, 39}}, 0x27000000u);
        lines({{{R, T + 4}, {R, B - 3}, 12}}, 0x0c000000u);
        lines({{{R - 1, T + 3}, {R - 1, B - 3}, 39}}, 0x27000000u);
        dc->DrawPoint({R - 2, B - 2}, 0x27000000u, alpha(39));
        break;
    default:
        break;
    }
}

} // namespace UI
