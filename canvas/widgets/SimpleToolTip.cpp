#include "canvas/widgets/SimpleToolTip.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"

namespace UI {

namespace {
Font* TipFont(Frame* frame)
{
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    return canvas ? canvas->GetFont(XqCore::Private::checked_value<int>(0)) : nullptr;
}
} // namespace

SimpleToolTip::SimpleToolTip(Frame* frame) : ToolTip(frame)
{
    // Sized and drawn in one font, whatever font the base was given.
    SetFontId(XqCore::Private::checked_value<unsigned int>(0u));
}

SimpleToolTip::~SimpleToolTip() = default;

int SimpleToolTip::LineHeight() const
{
    Font* font = TipFont(GetFrame());
    return font ? font->GetHeight() : 0;
}

void SimpleToolTip::FitToText()
{
    const int lines = static_cast<int>(GetLines().size());
    SetFixedSize(GetTextWidth() + 8, (LineHeight() + 2) * lines + 2);
}

void SimpleToolTip::Draw(DrawContext& dc)
{
    using Mode = DrawContext::DrawMode;
    const std::uint8_t alpha = GetEffectiveAlpha();
    const Rect r = GetLocalRect();
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    dc.FillRect({0, w, 0, h}, Mode::Outline, 0xFF000000u, alpha);
    dc.FillRect({1, w - 1, 1, h - 1}, Mode::Fill, 0xFFFFFFE0u, alpha);
    Font* font = TipFont(GetFrame());
    if (GetText().IsEmpty() || !font)
        return;
    const int step = font->GetHeight() + 2;
    const auto& lines = GetLines();
    for (std::size_t i = 0; i < lines.size(); ++i)
        dc.DrawText(*font, Point{4, static_cast<int>(i) * step + 2}, lines[i], 0xFF202020u, alpha);
}

} // namespace UI
