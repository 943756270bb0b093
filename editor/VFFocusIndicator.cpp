/*
 * Draws the keyboard-focus mark and registers it with a canvas. The installer gives the canvas a
 * creator, AdjustIndicatorRect widens the focus rectangle, and DrawLayer picks a set of lines by
 * the last key, in coordinates relative to the indicator.
 */
#include "editor/VFFocusIndicator.h"

#include "canvas/core/Canvas.h"
#include "canvas/draw/DrawContext.h"

#include <cstdint>

namespace UI {

namespace {

constexpr std::uint32_t kMarkColour = 0xC8FFFFFFu;
constexpr std::uint8_t kMarkAlpha = 200;

struct Line {
    Point from;
    Point to;
};

} // namespace

VFFocusIndicator::VFFocusIndicator(Frame* frame, Window* parent) : FocusIndicatorOverlay(frame, parent) {}

VFFocusIndicator::~VFFocusIndicator() = default;

void VFFocusIndicator::AdjustIndicatorRect(Rect& rect)
{
    // The fields run left, right, top, bottom; a width of 20 becomes 24.
    rect = {rect.left - 2, rect.right + 2, rect.top - 2, rect.bottom + 2};
}

void VFFocusIndicator::DrawLayer(DrawContext& dc)
{
    // The last column inside the indicator: a width of 24 gives 23.
    const int w = Width() - 1;
    const int h = Height() - 1;
    auto draw = [&dc](const Line& line) { dc.DrawLine(line.from, line.to, kMarkColour, false, kMarkAlpha, 1.0f); };
    switch (GetLastKey()) {
    case 0:
        // Corner marks 5 pixels long; on a small indicator they meet or overlap, drawn all the same.
        for (const Line& line : {Line{{0, 0}, {0, 5}}, Line{{0, h - 5}, {0, h}}, Line{{w, 0}, {w, 5}},
                                 Line{{w, h - 5}, {w, h}}, Line{{0, 0}, {5, 0}}, Line{{0, h}, {5, h}},
                                 Line{{w - 5, 0}, {w, 0}}, Line{{w - 5, h}, {w, h}}})
            draw(line);
        break;
    case 1: {
        // The middle row, halves rounded up: h = 23 gives 12.
        const int m = (h + 1) / 2;
        // A shaft and two barbs on each side, the tip 3 pixels from the edge and the shaft 10
        // long; negative x lies left of the indicator.
        for (const Line& line : {Line{{-13, m}, {-3, m}}, Line{{-8, m - 5}, {-3, m}}, Line{{-8, m + 5}, {-3, m}},
                                 Line{{w + 3, m}, {w + 13, m}}, Line{{w + 8, m - 5}, {w + 3, m}},
                                 Line{{w + 8, m + 5}, {w + 3, m}}})
            draw(line);
        break;
    }
    default:
        break;
    }
}

void InstallVFFocusIndicator(Canvas& canvas)
{
    canvas.GetControlCreators().SetFocusIndicatorCreator(
        [](Frame* frame, Window* parent) -> FocusIndicatorOverlay* { return new VFFocusIndicator(frame, parent); });
}

} // namespace UI
