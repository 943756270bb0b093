/*
 * Supplies default drawing behaviour: clip-state notices are ignored, and dotted lines are built
 * from DrawPoint calls.
 */
#include "canvas/draw/DrawContext.h"

namespace UI {

DrawContext::DrawContext(const XqCore::Private::String& name) : m_name(name) {}

DrawContext::~DrawContext() = default;

void DrawContext::SetClipState(const XqCore::Private::checked_value<Rect>&) {}

void DrawContext::DrawDottedLine(int orientation, int position, int from, int to, std::uint32_t colour,
                                 std::uint8_t alpha)
{
    // From 3 to 8 this draws 3, 5 and 7.
    for (int k = from; k <= to; k += 2)
        DrawPoint(orientation != 0 ? Point{position, k} : Point{k, position}, colour, alpha);
}

} // namespace UI
