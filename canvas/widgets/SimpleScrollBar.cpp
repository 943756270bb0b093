#include "canvas/widgets/SimpleScrollBar.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"

namespace UI {

namespace {

constexpr int kThickness = 12;
constexpr unsigned kCornerRadius = 3;

std::uint32_t PaletteColor(const Window& window, const char* name, std::uint32_t fallback)
{
    Frame* frame = window.GetFrame();
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    return canvas ? canvas->GetPaletteColor(XqCore::Private::String(name)).ValueOr(fallback) : fallback;
}

} // namespace

SimpleScrollBar::SimpleScrollBar(Frame* frame, Window* parent, String name, bool vertical)
    : ScrollBar(frame, parent, std::move(name), vertical ? Vertical : Horizontal)
{
    if (vertical)
        SetFixedWidth(kThickness);
    else
        SetFixedHeight(kThickness);
}

SimpleScrollBar::~SimpleScrollBar() = default;

Rect SimpleScrollBar::GetTrackRect()
{
    const int w = Width() - 1, h = Height() - 1;
    if (IsVertical(GetOrientation()))
        return {3, w - 3, 2, h - 2};
    return {2, w - 2, 3, h - 3};
}

void SimpleScrollBar::Draw(DrawContext& dc)
{
    const std::uint8_t alpha = GetOwnAlpha();
    dc.FillRoundRect(GetTrackRect(), kCornerRadius, DrawContext::DrawMode::Fill,
                     PaletteColor(*this, "SliderColor", 0xFFD5D5D5u), alpha);
    const Range range = GetRange();
    const int o = GetThumbOffset(), n = GetCurrentThumbLength();
    if (range.maximum < range.minimum || n < 1)
        return;
    const int w = Width() - 1, h = Height() - 1;
    const Rect thumb = IsVertical(GetOrientation()) ? Rect{3, w - 3, o + 2, o + n + 1}
                                                    : Rect{o + 2, o + n + 1, 3, h - 3};
    dc.FillRoundRect(thumb, kCornerRadius, DrawContext::DrawMode::Fill,
                     PaletteColor(*this, "SliderHandleColor", 0xFF7F7F7Fu), alpha);
}

} // namespace UI
