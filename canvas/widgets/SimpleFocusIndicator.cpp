#include "canvas/widgets/SimpleFocusIndicator.h"

#include "canvas/draw/DrawContext.h"

namespace Canvas {

SimpleFocusIndicator::SimpleFocusIndicator(UI::Frame* frame, UI::Window* parent)
    : UI::FocusIndicatorOverlay(frame, parent)
{
}

SimpleFocusIndicator::~SimpleFocusIndicator() = default;

void SimpleFocusIndicator::AdjustIndicatorRect(UI::Rect& rect)
{
    rect = {rect.left - 4, rect.right + 4, rect.top - 4, rect.bottom + 4};
}

void SimpleFocusIndicator::DrawLayer(UI::DrawContext& dc)
{
    const int W = Width() - 1;
    const int H = Height() - 1;
    const std::uint32_t colours[] = {0xff193146u, 0xff193146u, 0xffffffffu, 0xffffffffu};
    for (int i = 0; i < 4; ++i)
        dc.FillRect({i, W - i, i, H - i}, UI::DrawContext::DrawMode::Outline, colours[i], 255);
}

} // namespace Canvas
