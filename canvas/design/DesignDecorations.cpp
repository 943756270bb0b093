// What design mode draws over the frame for the selection: outlines and handles, extension lines,
// the inspected window's outline, alignment and gap hints, and the design grids.

#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/design/Design.h"
#include "canvas/draw/DrawContext.h"

#include <algorithm>
#include <cmath>

namespace UI {

namespace {

// Paints design mode's marks through the DrawContext without changing any window. The selection,
// the inspected or dragged window and the display switches are read from Design's members, while
// the grids come from the design aid on each call. Positions are frame coordinates, and rectangles
// are written left, right, top, bottom with inclusive edges, which explains the plus and minus
// ones in the arithmetic.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr auto kFill = DrawContext::DrawMode::Fill;
constexpr auto kOutline = DrawContext::DrawMode::Outline;

// One pixel outside the window on every side.
Rect DecorationRect(Vuzizi::DesignInterface* window)
{
    const Rect r = window->GetFrameRect();
    // A window spanning 10 to 59 gets an outline from 9 to 60, leaving its own pixels uncovered.
    return {r.left - 1, r.right + 1, r.top - 1, r.bottom + 1};
}

std::uint32_t SelectionColour(Vuzizi::DesignInterface* window)
{
    // Tested first, so this value decides the colour whether or not the layout created the window.
    if (window->GetDynamicLayout() == 4)
        return 0xFFFF0000u;
    return window->IsCreatedByLayout() ? 0xFF00FFFFu : 0xFFFFFF00u;
}

} // namespace

void Design::DrawSelectionDecorations(DrawContext& dc)
{
    const int frameWidth = m_width;
    const int frameHeight = m_height;
    for (DI* window : m_selection) {
        const Rect d = DecorationRect(window);
        if (m_centreLines) {
            // The plus one accounts for inclusive edges: top 9 and bottom 60 give 9 + 52 / 2 = 35.
            // The four lines run from the frame's borders to the outline and leave the window's
            // interior free.
            const int cy = d.top + (d.bottom - d.top + 1) / 2;
            const int cx = d.left + (d.right - d.left + 1) / 2;
            dc.DrawDottedLine(0, cy, 0, d.left, kWhite, 136);
            dc.DrawDottedLine(0, cy, d.right, frameWidth, kWhite, 136);
            dc.DrawDottedLine(1, cx, 0, d.top, kWhite, 136);
            dc.DrawDottedLine(1, cx, d.bottom, frameHeight, kWhite, 136);
        }
        if (m_edgeLines) {
            // The lines sit on the window's real edges, one pixel inside the outline, but still
            // stop at the outline.
            const Rect r = window->GetFrameRect();
            for (int y : {r.top, r.bottom}) {
                dc.DrawDottedLine(0, y, 0, d.left, kWhite, 136);
                dc.DrawDottedLine(0, y, d.right, frameWidth, kWhite, 136);
            }
            for (int x : {r.left, r.right}) {
                dc.DrawDottedLine(1, x, 0, d.top, kWhite, 136);
                dc.DrawDottedLine(1, x, d.bottom, frameHeight, kWhite, 136);
            }
        }
        // Checked only after the lines, so centre and edge lines show even with outlines switched
        // off.
        if (!m_outlines)
            continue;
        const std::uint32_t colour = SelectionColour(window);
        const int L = d.left, R = d.right, T = d.top, B = d.bottom;
        dc.FillRect(d, kOutline, colour, 255);
        // Corner handles are five pixel squares, L to L + 4 inclusive, and are drawn even for a
        // window of fixed size.
        for (const Rect& handle : {Rect{L, L + 4, T, T + 4}, Rect{L, L + 4, B - 4, B}, Rect{R - 4, R, B - 4, B},
                                   Rect{R - 4, R, T, T + 4}})
            dc.FillRect(handle, kFill, colour, 255);
        // The left and right handles appear only when the width can change, and the top and bottom
        // ones below only when the height can.
        if (!window->IsWidthFixed()) {
            const int m = T + (B - T + 1) / 2;
            dc.FillRect({L, L + 4, m - 2, m + 2}, kFill, colour, 255);
            dc.FillRect({R - 4, R, m - 2, m + 2}, kFill, colour, 255);
        }
        if (!window->IsHeightFixed()) {
            const int n = L + (R - L + 1) / 2;
            dc.FillRect({n - 2, n + 2, T, T + 4}, kFill, colour, 255);
            dc.FillRect({n - 2, n + 2, B - 4, B}, kFill, colour, 255);
        }
    }
}

void Design::DrawInspectedOutline(DrawContext& dc)
{
    if (m_inspected)
        dc.FillRect(DecorationRect(m_inspected), kOutline, kWhite, 255);
}

void Design::DrawAlignmentHints(DrawContext& dc)
{
    // The window being dragged alone takes precedence over the inspected one. The other selected
    // windows are compared with it, one pair at a time.
    DI* reference = m_singleDrag ? m_singleDrag : m_inspected;
    if (!reference)
        return;
    Canvas* canvas = GetCanvasOf();
    // Without a canvas or font the lines are still drawn; only the distance labels are left out.
    Font* font = canvas ? canvas->GetFont(1) : nullptr;
    const Rect a = reference->GetFrameRect();
    for (DI* other : m_selection) {
        if (other == reference)
            continue;
        const Rect b = other->GetFrameRect();
        const Rect both = a.Intersect(b);
        // The overlap equals one of the rectangles exactly when that one lies inside the other.
        // There is then no distance between them to label.
        const bool contained = both == a || both == b;
        for (int axis = 0; axis < 2; ++axis) {
            auto lo = [axis](const Rect& r) { return axis == 0 ? r.left : r.top; };
            auto hi = [axis](const Rect& r) { return axis == 0 ? r.right : r.bottom; };
            auto otherLo = [axis](const Rect& r) { return axis == 0 ? r.top : r.left; };
            auto otherHi = [axis](const Rect& r) { return axis == 0 ? r.bottom : r.right; };
            auto centre = [&](const Rect& r) { return lo(r) + (hi(r) - lo(r) + 1) / 2; };
            // The run between the two windows on the other axis.
            const int start = std::min(otherHi(a), otherHi(b)) + 1;
            // For windows spanning 10 to 49 and 100 to 139 on the other axis, start is 50 and end
            // is 99, and the label reads 99 - 50 + 1 = 50.
            const int end = std::max(otherLo(a), otherLo(b)) - 1;
            std::vector<std::pair<int, bool>> marks; // coordinate, alignment (else gap)
            if (lo(a) == lo(b))
                marks.emplace_back(lo(a), true);
            if (centre(a) == centre(b))
                marks.emplace_back(centre(a), true);
            if (hi(a) == hi(b))
                marks.emplace_back(hi(a), true);
            // A plain gap is marked only when no edge or centre lines up, the windows do not
            // overlap, and they share some range on this axis.
            if (marks.empty()) {
                const int rangeLo = std::max(lo(a), lo(b));
                const int rangeHi = std::min(hi(a), hi(b));
                if (rangeLo <= rangeHi && both.IsEmpty())
                    marks.emplace_back(std::clamp(centre(a), rangeLo, rangeHi), false);
            }
            bool labelled = false;
            for (const auto& [c, aligned] : marks) {
                if (aligned) {
                    if (axis == 0)
                        dc.DrawLine({c, end}, {c, start}, 0xFF00FF00u, true, 255, 1.0f);
                    else
                        dc.DrawLine({end, c}, {start, c}, 0xFF00FF00u, true, 255, 1.0f);
                } else {
                    dc.DrawDottedLine(axis == 0 ? 1 : 0, c, start, end, kWhite, 255);
                }
                // One label per axis is enough: windows with equal edges also have equal centres,
                // and the three lines would all show the same distance.
                if (labelled || contained || !font)
                    continue;
                labelled = true;
                const String text = String("%1").Arg(end - start + 1);
                const int tw = static_cast<int>(font->GetStringWidth(text, dc.GetScaleFactor()));
                const int fh = font->GetHeight();
                const int mid = (start + end) / 2;
                // Puts the label to the left of a vertical line or above a horizontal one, centred
                // along the run.
                const int left = axis == 0 ? c - tw - 5 : mid - tw / 2;
                const int top = axis == 0 ? mid - fh / 2 : c - fh - 2;
                // The backing reaches two pixels beyond the text on both sides; it is drawn first
                // so the text lies on top.
                dc.FillRect({left - 2, left + tw + 1, top, top + fh - 1}, kFill, kBlack, 187);
                dc.DrawText(*font, Point{left, top}, text, aligned ? 0xFF00FF00u : kWhite, 255);
            }
        }
    }
}

void Design::DrawDesignGrids(DrawContext& dc)
{
    if (!m_designAid)
        return;
    const DesignAidLink::DesignGrids grids = m_designAid->GetDesignGrids();
    if (!grids.shown)
        return;
    // Limited before the cast, because converting a float outside the target type's range is
    // undefined.
    const auto alpha = static_cast<std::uint8_t>(std::clamp(grids.opacity, 0.0f, 255.0f));
    for (std::size_t i = 0; i < grids.grids.size(); ++i) {
        const DesignAidLink::DesignGrid& grid = grids.grids[i];
        if (!grid.enabled)
            continue;
        // Rounds to whole pixels, with halves going away from zero, so 7.5 becomes 8.
        const long step[2] = {std::lround(grid.x), std::lround(grid.y)};
        // The colour follows the position in the list, not the enabled grids, so the second grid
        // stays white even when the first is off.
        const std::uint32_t colour = i == 0 ? 0xFF898989u : kWhite;
        // A size that rounds below 1 would never advance.
        if (step[0] >= 1)
            for (long x = 0; x < m_width; x += step[0])
                dc.DrawLine({static_cast<int>(x), 0}, {static_cast<int>(x), m_height}, colour, true, alpha, 1.0f);
        // Tested apart from the x step, so a grid with only one usable size still draws its lines
        // in that direction.
        if (step[1] >= 1)
            for (long y = 0; y < m_height; y += step[1])
                dc.DrawLine({0, static_cast<int>(y)}, {m_width, static_cast<int>(y)}, colour, true, alpha, 1.0f);
    }
}

} // namespace UI
