#include "canvas/widgets/Line.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"

namespace UI {

using XqCore::Private::checked_value;

Line::Line(Frame* frame, Window* parent, String name, const checked_value<Rect>& geometry,
           const checked_value<unsigned int>& colour, const checked_value<String>& paletteKey)
    : Window(frame, parent, std::move(name)), m_paletteKey(paletteKey)
{
    SetEnabled(false);
    SetDynamicLayout(4);
    if (colour.valid)
        SetColor(colour.value);
    ResolvePaletteKey();
    const Rect r = geometry.valid ? geometry.value : Rect{0, 99, 0, 99};
    SetGeometry(r.left, r.top, r.Width(), r.Height());
}

Line::~Line() = default;

void Line::ResolvePaletteKey()
{
    if (!m_paletteKey.valid)
        return;
    Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr;
    const std::uint32_t c = canvas ? canvas->GetPaletteColor(m_paletteKey.value).value : 0u;
    SetColor(c);
    SetAlpha(c >> 24);
}

void Line::Draw(DrawContext& dc)
{
    dc.DrawLine({0, 0}, {Width() - 1, Height() - 1}, GetColor(), false, GetEffectiveAlpha(), 1.0f);
}

} // namespace UI
