// Guides and the guide image of design mode: placing, hitting, dragging with snapping, nudging,
// moving to typed positions, deleting and drawing.

#include "canvas/design/Design.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace UI {

namespace {

// Keeps design mode's guides as two lists of frame coordinates, m_guides[0] with the x of vertical
// lines and m_guides[1] with the y of horizontal ones, each with a set of selected indices beside
// it. A press goes through ClickGuide, which selects and arms a drag; DragGuide then moves the
// guide and EndGuideDrag disarms it. Since InvalidateGuides repaints only around current
// positions, code that moves or removes guides calls it before and after the change. The guide
// image is separate state, anchored at the frame's origin.
constexpr int kGuideHitDistance = 4;
// Both distances are inclusive: a guide at 100 is hit from 96 through 104.
constexpr int kGuideSnapDistance = 4;
constexpr std::uint32_t kGuideColour = 0xFFFFFFFFu;
constexpr std::uint32_t kSelectedGuideColour = 0xFF00FFFFu;

} // namespace

void Design::RefreshDesignAid()
{
    if (m_designAid)
        m_designAid->UpdateStatus();
}

// Returns the positions in ascending order, so MoveSelectedGuides can take the first as its base.
// Indices past the end of the list are skipped.
std::vector<int> Design::SelectedGuidePositions(int axis) const
{
    // Folds the axis to 0 or 1 so that it cannot index outside the two arrays.
    axis &= 1;
    std::vector<int> positions;
    for (unsigned index : m_selectedGuides[axis])
        if (index < m_guides[axis].size())
            positions.push_back(m_guides[axis][index]);
    std::sort(positions.begin(), positions.end());
    return positions;
}

void Design::ClearGuideSelection()
{
    m_selectedGuides[0].clear();
    m_selectedGuides[1].clear();
}

void Design::AddGuide(bool horizontal, bool extendSelection)
{
    if (!extendSelection) {
        ClearGuideSelection();
        ClearSelection();
    }
    // The double click's own position may be stale; the pointer is where the user sees the guide.
    const std::optional<Point> pointer = PointerPosition();
    if (!pointer)
        return;
    const int axis = horizontal ? 1 : 0;
    // Appending leaves the indices already held in the selection set valid, and the new guide is
    // the last entry.
    m_guides[axis].push_back(horizontal ? pointer->y : pointer->x);
    m_selectedGuides[axis].insert(static_cast<unsigned>(m_guides[axis].size() - 1));
    RefreshDesignAid();
    InvalidateGuides();
}

// Returns true when a guide lies under the press, so that LeftButtonDown goes no further. Each
// axis yields at most one hit, the first guide within reach in list order rather than the nearest.
bool Design::ClickGuide(Point point, bool shift, bool ctrl)
{
    int hit[2] = {-1, -1};
    for (int axis = 0; axis < 2; ++axis) {
        const int coordinate = axis == 0 ? point.x : point.y;
        const std::vector<int>& guides = m_guides[axis];
        for (std::size_t i = 0; i < guides.size(); ++i)
            if (std::abs(static_cast<long long>(guides[i]) - coordinate) <= kGuideHitDistance) {
                hit[axis] = static_cast<int>(i);
                break;
            }
    }
    if (hit[0] < 0 && hit[1] < 0)
        return false;

    // Cleared once for the click, so a press where two guides cross selects both.
    if (!shift && !ctrl) {
        ClearSelection();
        ClearGuideSelection();
    }
    for (int axis = 0; axis < 2; ++axis) {
        if (hit[axis] < 0)
            continue;
        const unsigned index = static_cast<unsigned>(hit[axis]);
        // Ctrl on a selected guide takes it out of the selection and arms no drag for it.
        if (ctrl && m_selectedGuides[axis].count(index)) {
            m_selectedGuides[axis].erase(index);
            continue;
        }
        m_selectedGuides[axis].insert(index);
        m_guideDrag[axis] = GuideDrag{hit[axis], true};
    }
    RefreshDesignAid();
    InvalidateGuides();
    return true;
}

void Design::DragGuide(Point point)
{
    // When a press armed both axes at a crossing, only the vertical guide follows the pointer.
    const int axis = m_guideDrag[0].active ? 0 : m_guideDrag[1].active ? 1 : -1;
    if (axis < 0)
        return;
    const GuideDrag drag = m_guideDrag[axis];
    if (drag.index < 0 || static_cast<std::size_t>(drag.index) >= m_guides[axis].size())
        return;
    InvalidateGuides();
    int p = axis == 0 ? point.x : point.y;
    // Each selected window may pull the guide to its near edge, centre or last pixel, tested in
    // that order. With left 100 and width 50 these are 100, 125 and 149, so a pointer at 122 lands
    // on 125. The next window is compared with the value already snapped.
    if (m_designAid && m_designAid->IsSnapToGuides())
        for (DI* window : m_selection) {
            const Rect r = FrameRectOf(window);
            const int min = axis == 0 ? r.left : r.top;
            const int extent = axis == 0 ? r.Width() : r.Height();
            const int centre = min + extent / 2;
            const int max = min + extent - 1;
            if (std::abs(min - p) <= kGuideSnapDistance)
                p = min;
            else if (std::abs(centre - p) <= kGuideSnapDistance)
                p = centre;
            else if (std::abs(max - p) <= kGuideSnapDistance)
                p = max;
        }
    // The inner maximum in the clamp below keeps its bounds in order when the frame has no size;
    // std::clamp is undefined if the low bound exceeds the high one.
    const int limit = (axis == 0 ? m_width : m_height) - 1;
    m_guides[axis][static_cast<std::size_t>(drag.index)] = std::clamp(p, 0, std::max(limit, 0));
    RefreshDesignAid();
    InvalidateGuides();
}

// Also needed after a deletion, since the index kept in a drag could then name another guide or
// none.
void Design::EndGuideDrag()
{
    m_guideDrag[0] = GuideDrag{};
    m_guideDrag[1] = GuideDrag{};
}

// dx moves the vertical guides and dy the horizontal ones. Each guide is clamped on its own, so a
// group pushed against the frame's edge closes up: 3 and 8 nudged by -10 both end at 0.
void Design::NudgeSelectedGuides(int dx, int dy)
{
    InvalidateGuides();
    const int delta[2] = {dx, dy};
    const int limit[2] = {std::max(m_width - 1, 0), std::max(m_height - 1, 0)};
    for (int axis = 0; axis < 2; ++axis)
        for (unsigned index : m_selectedGuides[axis])
            if (index < m_guides[axis].size()) {
                int& position = m_guides[axis][index];
                position = static_cast<int>(
                    std::clamp(static_cast<long long>(position) + delta[axis], 0LL, static_cast<long long>(limit[axis])));
            }
    RefreshDesignAid();
    InvalidateGuides();
}

// Puts the lowest selected guide at value and shifts the others by the same amount: 20 and 35
// moved to 50 become 50 and 65, unless the limit cuts them off.
void Design::MoveSelectedGuides(int value, int axis)
{
    axis &= 1;
    const std::vector<int> selected = SelectedGuidePositions(axis);
    if (selected.empty())
        return;
    InvalidateGuides();
    // Fixed before the loop, which changes the very positions it was taken from.
    const long long base = selected.front();
    // A typed position may reach the frame's size itself, one more than dragging allows.
    const long long limit = std::max(axis == 0 ? m_width : m_height, 0);
    for (unsigned index : m_selectedGuides[axis])
        if (index < m_guides[axis].size()) {
            int& position = m_guides[axis][index];
            position = static_cast<int>(std::clamp(static_cast<long long>(value) + position - base, 0LL, limit));
        }
    RefreshDesignAid();
    InvalidateGuides();
}

void Design::DeleteSelectedGuides()
{
    InvalidateGuides();
    // Erases from the highest index to the lowest, because erasing an entry shifts down those
    // after it; removing 1 before 4 would make 4 name the wrong guide.
    for (int axis = 0; axis < 2; ++axis)
        for (auto it = m_selectedGuides[axis].rbegin(); it != m_selectedGuides[axis].rend(); ++it)
            if (*it < m_guides[axis].size())
                m_guides[axis].erase(m_guides[axis].begin() + *it);
    EndGuideDrag();
    ClearGuideSelection();
    RefreshDesignAid();
    InvalidateGuides();
}

// Marks five pixels across each line, enough for the end blocks that DrawGuides adds to selected
// guides.
void Design::InvalidateGuides()
{
    for (int x : m_guides[0])
        InvalidateFrameRect({x - 2, x + 2, 0, m_height - 1});
    for (int y : m_guides[1])
        InvalidateFrameRect({0, m_width - 1, y - 2, y + 2});
}

void Design::DrawGuides(DrawContext& dc)
{
    constexpr auto kFill = DrawContext::DrawMode::Fill;
    for (std::size_t i = 0; i < m_guides[0].size(); ++i) {
        const int x = m_guides[0][i];
        const bool selected = m_selectedGuides[0].count(static_cast<unsigned>(i)) != 0;
        const std::uint32_t colour = selected ? kSelectedGuideColour : kGuideColour;
        dc.DrawLine(Point{x, 0}, Point{x, m_height}, colour, false, 255, 1.0f);
        if (selected) {
            dc.FillRect({x - 2, x + 2, 0, 4}, kFill, colour, 255);
            dc.FillRect({x - 2, x + 2, m_height - 5, m_height - 1}, kFill, colour, 255);
        }
    }
    for (std::size_t i = 0; i < m_guides[1].size(); ++i) {
        const int y = m_guides[1][i];
        const bool selected = m_selectedGuides[1].count(static_cast<unsigned>(i)) != 0;
        const std::uint32_t colour = selected ? kSelectedGuideColour : kGuideColour;
        dc.DrawLine(Point{0, y}, Point{m_width, y}, colour, false, 255, 1.0f);
        if (selected) {
            dc.FillRect({0, 4, y - 2, y + 2}, kFill, colour, 255);
            dc.FillRect({m_width - 5, m_width - 1, y - 2, y + 2}, kFill, colour, 255);
        }
    }
}

// Edges are inclusive, so an image 200 pixels wide ends at 199.
Rect Design::GuideImageRect() const
{
    if (!m_guideImage)
        return {};
    return {0, m_guideImage->GetWidth() - 1, 0, m_guideImage->GetHeight() - 1};
}

void Design::SetGuideImage(std::shared_ptr<Image> image)
{
    // The old size has to be read before the pointer is replaced. A 300 by 100 image followed by a
    // 200 by 150 one repaints 300 by 150.
    const int oldWidth = m_guideImage ? m_guideImage->GetWidth() : 0;
    const int oldHeight = m_guideImage ? m_guideImage->GetHeight() : 0;
    const bool hadImage = m_guideImage != nullptr;
    m_guideImage = std::move(image);
    if (!hadImage && !m_guideImage)
        return;
    // Both pictures sit at (0, 0): the larger extents cover either.
    const int width = std::max(oldWidth, m_guideImage ? m_guideImage->GetWidth() : 0);
    const int height = std::max(oldHeight, m_guideImage ? m_guideImage->GetHeight() : 0);
    InvalidateFrameRect({0, width - 1, 0, height - 1});
}

void Design::SetGuideImageAlpha(int alpha)
{
    // Stored even with no image present, so it is already in place when one is set later.
    m_guideImageAlpha = std::clamp(alpha, 0, 255);
    if (m_guideImage)
        InvalidateFrameRect(GuideImageRect());
}

// Maps 0 to 100 percent onto 0 to 255 and rounds halves up: 50 gives 127.5 and so 128. NaN would
// pass through the clamp and has no usable integer value, so it gives 0, as do the infinities.
int Design::GuideImageAlphaForOpacity(double percent)
{
    if (!std::isfinite(percent))
        return 0;
    return static_cast<int>(std::lround(std::clamp(percent, 0.0, 100.0) / 100.0 * 255.0));
}

} // namespace UI
