/*
 * Keeps one list of points and derives two cached shapes from it, an open path for the stroke and
 * closed regions between the curve and a horizontal line for the fill. SetPoints filters and
 * simplifies the points and marks both caches stale. Draw rebuilds a stale cache only when that
 * part is to be drawn. The hit tests rebuild nothing: the curve test walks the current points,
 * while the fill test uses the outlines of the last fill build, so after SetPoints it answers for
 * the old curve until a Draw with filling on has run.
 */
#include "glass/plot/CurveView.h"

#include "glass/core/Flex.h"
#include "platform/draw2d/Canvas.h"

#include <algorithm>
#include <cmath>

namespace Glass {

namespace P = CurveViewProperties;

// outlines repeats the outline of each entry of fillRegions in the same order, so GetFillRegions
// can return a plain list of point lists by reference. Both are cleared and filled together in
// RebuildFillPaths.
struct CurveView::Impl {
    Draw2D::Path curvePath;
    struct Region {
        std::vector<Point> outline;
        Draw2D::Path path;
        // Smallest and largest y of the outline; with y down, top is the smaller. The proportional
        // gradient takes its length from them.
        float top = 0.0f;
        float bottom = 0.0f;
    };
    std::vector<Region> fillRegions;
    std::vector<std::vector<Point>> outlines;
    std::vector<Point> points;
    bool curvePathStale = true;
    bool fillPathsStale = true;
};

namespace Private {

std::uint32_t CurveColourARGB(const Color& c)
{
    // NaN counts as 0.
    auto byte = [](float v) {
        const float clamped = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
        // The cast truncates: 0.5 gives 127.5 and so 127.
        return static_cast<std::uint32_t>(clamped * 255.0f);
    };
    return (byte(c.alpha) << 24) | (byte(c.red) << 16) | (byte(c.green) << 8) | byte(c.blue);
}

} // namespace Private

namespace {

using Point = CurveView::Point;

bool Finite(Point p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Keeps the last point of each run that stays within t (vertically) of the line through the run's
// first two points; of points that do not advance in x the later one wins.
void Simplify(std::vector<Point>& p, float t)
{
    // An empty list must not reach the final resize, which would leave one point in it.
    if (p.size() < 2)
        return;
    // p[w] is the last point kept and p[r] the next one to read. w stays below r, so the list is
    // compacted in place without overwriting unread points.
    std::size_t w = 0, r = 1;
    const std::size_t end = p.size();
    while (r < end) {
        if (!(p[r].x > p[w].x)) {
            p[w] = p[r];
            ++r;
            continue;
        }
        // Every later point of the run is measured against this one line, through the kept point
        // and the first point after it. With t = 0.75, the points (0,0), (1,0), (2,0.5), (3,2)
        // give a level line; 0.5 is within t and 2 is not, so (1,0) is dropped and (0,0), (2,0.5),
        // (3,2) remain.
        const float m = (p[w].y - p[r].y) / (p[w].x - p[r].x);
        const float c = p[r].y - p[r].x * m;
        std::size_t q = r + 1;
        while (q < end) {
            const float d = m * p[q].x + c - p[q].y;
            // Written as a negation so that a NaN distance, possible when a slope overflows, ends
            // the run as well. A negative t ends each run at once, and no point is merged for
            // lying near the line.
            if (!(-t <= d && d <= t))
                break;
            ++q;
        }
        ++w;
        p[w] = p[q - 1];
        r = q;
    }
    p.resize(w + 1);
}

bool InRect(Point p, float width, float height)
{
    return p.x >= 0.0f && p.y >= 0.0f && p.x <= width && p.y <= height;
}

// Non-zero winding of a closed outline around p; a point on an edge counts as inside.
bool WindingContains(const std::vector<Point>& outline, Point p)
{
    const std::size_t n = outline.size();
    if (n < 3)
        return false;
    int winding = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The modulo joins the last point to the first, so outlines are stored without repeating
        // their start.
        const Point a = outline[i], b = outline[(i + 1) % n];
        // Twice the signed area of the triangle a, b, p; its sign tells the side of the edge on
        // which p lies. Double precision keeps rounding from blurring the test against zero, and
        // the range checks below limit the infinite line to the edge itself.
        const double cross = (static_cast<double>(b.x) - a.x) * (static_cast<double>(p.y) - a.y) -
                             (static_cast<double>(p.x) - a.x) * (static_cast<double>(b.y) - a.y);
        if (cross == 0.0 && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
            p.y <= std::max(a.y, b.y))
            return true;
        // Each edge takes in its smaller y and leaves out its larger one, so a vertex level with p
        // is not counted for both edges that meet there. For the square (0,0), (10,0), (10,10),
        // (0,10) and p = (5,5), the edge from (10,0) to (10,10) has cross 50 and adds 1; the
        // others add nothing, so the winding is 1.
        if (a.y <= p.y) {
            if (b.y > p.y && cross > 0.0)
                ++winding;
        } else if (b.y <= p.y && cross < 0.0) {
            --winding;
        }
    }
    return winding != 0;
}

// The outline must not be empty, since its first point is read unchecked. RebuildFillPaths passes
// at least the opening point on the line, one curve point and the closing point.
Draw2D::Path ClosedPath(const std::vector<Point>& outline)
{
    Draw2D::Path path;
    path.MoveTo({outline[0].x, outline[0].y});
    for (std::size_t i = 1; i < outline.size(); ++i)
        path.LineTo({outline[i].x, outline[i].y});
    path.Close();
    return path;
}

} // namespace

CurveView::CurveView(MVTag tag, const Rect& frame)
    : View(tag, frame), HasPropertiesBase(), HasProperties(this), m_impl(std::make_unique<Impl>())
{
}

// Defaulted here because unique_ptr can only delete Impl where its definition is complete.
CurveView::~CurveView() = default;

const std::vector<CurveView::Point>& CurveView::GetPoints() const { return m_impl->points; }
const std::vector<std::vector<CurveView::Point>>& CurveView::GetFillRegions() const { return m_impl->outlines; }
bool CurveView::IsCurvePathStale() const { return m_impl->curvePathStale; }
bool CurveView::AreFillPathsStale() const { return m_impl->fillPathsStale; }

// The stroke does not depend on the fill line, so the curve path stays valid.
void CurveView::didSet(P::FillLineHeight)
{
    m_impl->fillPathsStale = true;
    SetNeedsDisplay();
}

void CurveView::didSet(P::FillDirection)
{
    m_impl->fillPathsStale = true;
    SetNeedsDisplay();
}

void CurveView::SetPoints(const std::vector<Point>& points)
{
    std::vector<Point>& own = m_impl->points;
    // GetPoints hands out a reference to this very list, so a caller may pass it back; it is then
    // filtered in place without a copy.
    if (&points != &own)
        own = points;
    // This has to come before Simplify, where a NaN or infinite coordinate would spoil the fitted
    // line of a whole run.
    own.erase(std::remove_if(own.begin(), own.end(), [](Point p) { return !Finite(p); }), own.end());
    // The stroke width is read now. Setting another width later does not simplify again, and
    // dropped points do not come back until the owner supplies the curve anew.
    Simplify(own, GetPropertyValue<P::StrokeWidth>() * 0.5f);
    if (own.size() == 1)
        own.clear();
    m_impl->curvePathStale = true;
    m_impl->fillPathsStale = true;
    SetNeedsDisplay();
}

void CurveView::RebuildCurvePath()
{
    Draw2D::Path path;
    const std::vector<Point>& p = m_impl->points;
    if (!p.empty()) {
        path.MoveTo({p[0].x, p[0].y});
        for (std::size_t i = 1; i < p.size(); ++i)
            path.LineTo({p[i].x, p[i].y});
    }
    m_impl->curvePath = std::move(path);
    m_impl->curvePathStale = false;
}

// Walks the points once, collecting a run of points on one filled side of the line into working. A
// run opens and closes with a point on the line, so each outline encloses the area between curve
// and line.
void CurveView::RebuildFillPaths()
{
    Impl& m = *m_impl;
    // Cleared before the early return, so that an empty curve counts as built and is not rebuilt
    // by each Draw.
    m.fillPathsStale = false;
    m.fillRegions.clear();
    m.outlines.clear();
    if (m.points.empty())
        return;
    const float height = GetBounds().Height();
    // The line is held inside the view: with a height of 100, a property of 120 acts as 100 and
    // one of -5 as 0. The inner max keeps the upper limit of clamp from falling below the lower
    // one, which would be undefined.
    const float line = std::clamp(GetPropertyValue<P::FillLineHeight>(), 0.0f, std::max(height, 0.0f));
    const CurveViewFillDirection direction = GetPropertyValue<P::FillDirection>();
    const bool fillBelow = direction != CurveViewFillDirection::Above;
    const bool fillAbove = direction != CurveViewFillDirection::Below;
    enum class Side { None, Above, Below };
    // A point exactly on the line belongs to neither side, and so does one on a side that is not
    // to be filled.
    auto sideOf = [&](Point p) {
        if (p.y > line && fillBelow)
            return Side::Below;
        if (p.y < line && fillAbove)
            return Side::Above;
        return Side::None;
    };
    std::vector<Point> working;
    auto store = [&] {
        Impl::Region region;
        region.outline = working;
        region.path = ClosedPath(working);
        region.top = region.bottom = working[0].y;
        for (const Point& q : working) {
            region.top = std::min(region.top, q.y);
            region.bottom = std::max(region.bottom, q.y);
        }
        m.outlines.push_back(region.outline);
        m.fillRegions.push_back(std::move(region));
    };
    Side s = Side::None;
    for (std::size_t i = 0; i < m.points.size(); ++i) {
        const Point c = m.points[i];
        const Side x = sideOf(c);
        if (s == Side::None) {
            if (x != Side::None) {
                working = {{c.x, line}, c};
                s = x;
            }
        } else if (x == s) {
            working.push_back(c);
        } else {
            // A side is set only after an earlier point has been seen, so i is at least 1 here.
            const Point p = m.points[i - 1];
            float crossing = c.x;
            if (p.x != c.x || p.y != c.y) {
                // Two points on different sides differ in y, and Simplify has left x strictly
                // rising for ordered input, so neither difference is zero. With the line at 10, p
                // = (0,4) and c = (2,16), the slope is 6, c0 is 4 and the crossing is at x = 1.
                const float slope = (p.y - c.y) / (p.x - c.x);
                const float c0 = c.y - c.x * slope;
                crossing = (line - c0) / slope;
            }
            working.push_back({crossing, line});
            store();
            // The next region starts at the same crossing, so the two meet without a gap. If c is
            // on no filled side, s becomes None and this start is discarded, as the next opening
            // assigns working afresh.
            working = {{crossing, line}, c};
            s = x;
        }
    }
    // The last run has no crossing to end it and is closed on the line at the x of the last point.
    if (s != Side::None) {
        working.push_back({m.points.back().x, line});
        store();
    }
}

void CurveView::Draw(const Rect&, DrawContext& context)
{
    // The canvas may be null. Stale paths are still rebuilt then, which keeps the fill hit test
    // current; just the painting is skipped.
    Draw2D::Canvas* canvas = context.GetCanvas();
    const bool antiAlias = GetPropertyValue<P::AntiAlias>();
    if (GetPropertyValue<P::FillCurve>()) {
        if (m_impl->fillPathsStale)
            RebuildFillPaths();
        const CurveViewGradientMode mode = GetPropertyValue<P::GradientMode>();
        const std::uint32_t fill = Private::CurveColourARGB(GetPropertyValue<P::FillColor>());
        const std::uint32_t outer = Private::CurveColourARGB(GetPropertyValue<P::GradientColor>());
        const float lineHeight = GetPropertyValue<P::FillLineHeight>();
        const float height = GetBounds().Height();
        Draw2D::Paint paint;
        paint.antiAlias = antiAlias;
        if (mode == CurveViewGradientMode::Off) {
            paint.colour = fill;
        } else {
            // The colours carry their own alpha.
            paint.colour = 0xFF000000u;
        }
        if (mode == CurveViewGradientMode::Mask) {
            // A view without height has no visible fill; its stop stands at the top.
            const float k = height > 0.0f && std::isfinite(lineHeight) ? std::clamp(lineHeight / height, 0.0f, 1.0f)
                                                                       : 0.0f;
            // The fill colour stands at the line and fades to the other colour at both view edges.
            // A line at 25 in a height of 100 puts the middle stop at 0.25.
            paint.gradient = Draw2D::LinearGradient{{0.0f, 0.0f}, {0.0f, height}, {outer, fill, outer}, {0.0f, k, 1.0f}};
        }
        for (const Impl::Region& region : m_impl->fillRegions) {
            if (mode == CurveViewGradientMode::Proportional) {
                const float extent = region.bottom - region.top;
                // A region below the line has the line as its top, so its gradient runs down from
                // there; one above runs up. With the line at 50, a region from 50 to 80 ends its
                // gradient at 80, and one from 20 to 50 ends it at 20.
                const float end = region.top == lineHeight ? lineHeight + extent : lineHeight - extent;
                paint.gradient = Draw2D::LinearGradient{{0.0f, lineHeight}, {0.0f, end}, {fill, outer}, {}};
            }
            if (canvas)
                canvas->DrawPath(region.path, paint);
        }
    }
    if (!GetPropertyValue<P::DrawCurve>())
        return;
    if (m_impl->curvePathStale)
        RebuildCurvePath();
    Draw2D::Paint stroke;
    stroke.stroke = true;
    stroke.antiAlias = antiAlias;
    stroke.strokeWidth = GetPropertyValue<P::StrokeWidth>();
    stroke.colour = Private::CurveColourARGB(GetPropertyValue<P::LineColor>());
    // The kit strokes a list it cannot dash solid, and a width of zero or less as a hairline.
    if (const std::optional<std::vector<float>> dashes = GetPropertyValue<P::DashIntervals>())
        stroke.dashes = *dashes;
    if (canvas)
        canvas->DrawPath(m_impl->curvePath, stroke);
}

bool CurveView::IsPointNearCurve(Point point, float tolerance, Point* nearest) const
{
    const std::vector<Point>& p = m_impl->points;
    const float width = GetBounds().Width(), height = GetBounds().Height();
    // The negated comparison turns away a NaN tolerance together with negative ones.
    if (p.empty() || !InRect(point, width, height) || !(tolerance >= 0.0f))
        return false;
    const float left = std::max(point.x - tolerance, 0.0f);
    const float right = std::min(point.x + tolerance, width);
    const float top = std::max(point.y - tolerance, 0.0f);
    const float bottom = std::min(point.y + tolerance, height);
    // A tolerance of 0 always ends here, even for a point exactly on the curve.
    if (right - left == 0.0f && bottom - top == 0.0f)
        return false;
    // Distances are compared squared to avoid roots. The comparison is strict, so a candidate at
    // exactly the tolerance does not count.
    float best = tolerance * tolerance;
    bool found = false;
    // True when the search may stop.
    auto check = [&](Point candidate) {
        if (!InRect(candidate, width, height))
            return false;
        const float dx = candidate.x - point.x, dy = candidate.y - point.y;
        const float d = dx * dx + dy * dy;
        if (!(d < best))
            return false;
        best = d;
        found = true;
        if (!nearest)
            return true;
        *nearest = candidate;
        return false;
    };
    // The binary search relies on x being in rising order. Stepping back one point brings in the
    // segment that crosses the left limit, and also makes the index valid when every point lies
    // left of it.
    const auto first = std::lower_bound(p.begin(), p.end(), left, [](Point q, float x) { return q.x < x; });
    std::size_t i = static_cast<std::size_t>(first - p.begin());
    if (i > 0)
        --i;
    if (check(p[i]))
        return true;
    for (; i + 1 < p.size(); ++i) {
        const Point a = p[i], b = p[i + 1];
        if (a.x > right)
            break;
        if (check(b))
            return true;
        const float sx = b.x - a.x, sy = b.y - a.y;
        // A segment of at most one pixel is represented by its two ends.
        if (sx * sx + sy * sy <= 1.0f)
            continue;
        Point foot;
        // A level segment has no finite perpendicular slope, so its foot is taken directly below
        // or above the point.
        if (a.y == b.y) {
            foot = {point.x, a.y};
        } else {
            const float m = (a.y - b.y) / (a.x - b.x);
            const float c = b.y - b.x * m;
            const float n = -1.0f / m;
            // Intersects the segment's line with the perpendicular through the point. For a
            // segment from (0,0) to (4,4) and the point (1,3), m is 1, c is 0 and n is -1, which
            // gives the foot (2,2) at a squared distance of 2.
            foot.x = (point.y - n * point.x - c) / (m - n);
            foot.y = foot.x * m + c;
        }
        // A foot beyond the ends is not on the curve; the ends themselves have already been
        // checked as vertices.
        if (a.x <= foot.x && foot.x <= b.x && foot.y >= std::min(a.y, b.y) && foot.y <= std::max(a.y, b.y) &&
            check(foot))
            return true;
    }
    // Without nearest, any hit has returned already, so reaching this line means there was none.
    return nearest && found;
}

bool CurveView::IsPointInFill(Point point) const
{
    if (!InRect(point, GetBounds().Width(), GetBounds().Height()))
        return false;
    return std::any_of(m_impl->fillRegions.begin(), m_impl->fillRegions.end(),
                       [&](const Impl::Region& r) { return WindingContains(r.outline, point); });
}

std::shared_ptr<CurveView> MakeCoveringCurve()
{
    std::shared_ptr<CurveView> curve = View::Make<CurveView>(View::Rect(0, 0, 100, 100));
    Flex& flex = curve->GetFlex();
    flex.SetFlexPosition(FlexPosition::Absolute);
    for (const FlexEdge::Value edge : {FlexEdge::Left, FlexEdge::Top, FlexEdge::Right, FlexEdge::Bottom})
        flex.SetPosition(edge, 0.0f);
    return curve;
}

} // namespace Glass
