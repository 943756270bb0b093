/*
 * Paints a plot's background and grid lines, working out every line position afresh at each paint.
 * Draw fills the background, then two line passes send axis values through MapPoint, drop lines
 * that are not finite and hand the rest to a shared stroking helper. MapPoint checks no range
 * itself, so Draw tests both scale ranges first. The zoom parameter is followed through a raw
 * pointer that its destroyed signal clears, and its value is read when the horizontal lines are
 * drawn.
 */
#include "glass/plot/Grid.h"

#include "glass/draw/DrawContext.h"

#include <boost/variant/get.hpp>

#include <array>
#include <cmath>

namespace Glass {

namespace GridTags = GridProperties;

namespace {

struct GridMargins {
    float top = 0.0f, bottom = 0.0f, left = 0.0f, right = 0.0f;
};

GridMargins ReadMargins(const Float4Dim& value)
{
    if (const auto* all = boost::get<float>(&value))
        return {*all, *all, *all, *all};
    // The array runs top, bottom, left, right: {1, 2, 3, 4} gives a left margin of 3.
    const auto& four = boost::get<std::array<float, 4>>(value);
    return {four[0], four[1], four[2], four[3]};
}

// A scale range that a position can be computed in: the linear scale divides by its width.
bool IsUsableGridRange(const DirectionalFloatInterval& range)
{
    return std::isfinite(range.min) && std::isfinite(range.max) && range.max != range.min;
}

// One infinite or NaN coordinate rules out the whole line; the callers skip that value and keep
// the others.
bool IsFiniteLine(const Grid::Line& line)
{
    return std::isfinite(line.first.x) && std::isfinite(line.first.y) && std::isfinite(line.second.x) &&
           std::isfinite(line.second.y);
}

} // namespace

Grid::Grid(MVTag tag, const Rect& frame)
    : FlexView(tag, frame), HasProperties<Grid, GridProperties::List>(this)
{
}

Grid::~Grid()
{
    // Both callbacks capture this, so they are cut before the members they use go away.
    m_zoomChanged.Disconnect();
    m_zoomDestroyed.Disconnect();
}

void Grid::markLayout()
{
    if (const std::shared_ptr<View> parent = GetParent().lock())
        parent->SetNeedsLayout();
    SetNeedsLayout();
}

void Grid::didSet(GridTags::YZoomController)
{
    // One subscription at a time: the former parameter no longer redraws this grid.
    m_zoomChanged.Disconnect();
    m_zoomDestroyed.Disconnect();
    m_zoomParam = GetPropertyValue<GridTags::YZoomController>();
    if (m_zoomParam) {
        m_zoomChanged = m_zoomParam->GetValueChangedSignal().Connect(
            m_zoomTracker, [this](const float&) { SetNeedsDisplay(); });
        // The property keeps the pointer; from here on the grid no longer reads through it.
        m_zoomDestroyed = m_zoomParam->DestroyedSignal().Connect(m_zoomTracker, [this] {
            // With the pointer cleared, the next paint uses a zoom of 1 instead of reading the
            // destroyed parameter.
            m_zoomParam = nullptr;
            m_zoomChanged.Disconnect();
            SetNeedsDisplay();
        });
    }
    markLayout();
}

View::Point Grid::MapPoint(Point value) const
{
    const GridMargins m = ReadMargins(GetPropertyValue<GridTags::Margins>());
    const Geometry::SizeType<float> size = GetBounds().size;
    const float width = size.width - m.left - m.right;
    const float height = size.height - m.top - m.bottom;
    const DirectionalFloatInterval xRange = GetPropertyValue<GridTags::XAxisScaleRange>();
    const DirectionalFloatInterval yRange = GetPropertyValue<GridTags::YAxisScaleRange>();
    const float fx = GetPropertyValue<GridTags::XAxisScale>().ToNormalized(value.x, {xRange.min, xRange.max});
    const float fy = GetPropertyValue<GridTags::YAxisScale>().ToNormalized(value.y, {yRange.min, yRange.max});
    const bool xIncreasing = xRange.direction == DirectionalFloatInterval::Direction::Increasing;
    const bool yIncreasing = yRange.direction == DirectionalFloatInterval::Direction::Increasing;
    // View y grows downwards, so an increasing y axis is flipped and an increasing x axis is not.
    // With a left margin of 10 and a width of 200, an fx of 0.25 lands at 60, or at 160 when the
    // axis is decreasing.
    return {m.left + (xIncreasing ? fx : 1.0f - fx) * width, m.top + (yIncreasing ? 1.0f - fy : fy) * height};
}

void Grid::Draw(const Rect&, DrawContext& context)
{
    context.antiAlias = true;
    context.fillColor = GetPropertyValue<GridTags::BackgroundColor>();
    context.FillRect(Rect(0.0f, 0.0f, GetBounds().size.width, GetBounds().size.height));
    // Every line is placed through both scale ranges; an empty one places none.
    if (!IsUsableGridRange(GetPropertyValue<GridTags::XAxisScaleRange>()) ||
        !IsUsableGridRange(GetPropertyValue<GridTags::YAxisScaleRange>()))
        return;
    // Horizontal lines come second and so paint over the vertical ones where they cross.
    drawVerticalLines(context);
    drawHorizontalLines(context);
}

void Grid::drawVerticalLines(DrawContext& context) const
{
    // The bounds are axis values, not pixels, and shorten the lines without moving them. Only
    // their min and max count here; direction comes from the scale range.
    const DirectionalFloatInterval extent =
        GetPropertyValue<GridTags::YAxisBounds>().value_or(GetPropertyValue<GridTags::YAxisScaleRange>());
    std::vector<Line> lines;
    for (const float v : GetPropertyValue<GridTags::XAxisValues>()) {
        const Line line{MapPoint({v, extent.max}), MapPoint({v, extent.min})};
        if (IsFiniteLine(line))
            lines.push_back(line);
    }
    strokeOrFill(context, lines, GetPropertyValue<GridTags::VerticalLineColor>(),
                 GetPropertyValue<GridTags::VerticalLineWidth>(), true);
}

void Grid::drawHorizontalLines(DrawContext& context) const
{
    // Zoom multiplies the value before scaling: at zoom 2 the line for 6 sits where 12 would,
    // while the line for 0 stays put.
    const float zoom = m_zoomParam ? m_zoomParam->GetValue() : 1.0f;
    const DirectionalFloatInterval extent =
        GetPropertyValue<GridTags::XAxisBounds>().value_or(GetPropertyValue<GridTags::XAxisScaleRange>());
    std::vector<Line> lines;
    for (const float u : GetPropertyValue<GridTags::YAxisValues>()) {
        const Line line{MapPoint({extent.min, u * zoom}), MapPoint({extent.max, u * zoom})};
        if (IsFiniteLine(line))
            lines.push_back(line);
    }
    strokeOrFill(context, lines, GetPropertyValue<GridTags::HorizontalLineColor>(),
                 GetPropertyValue<GridTags::HorizontalLineWidth>(), false);
}

void Grid::strokeOrFill(DrawContext& context, const std::vector<Line>& lines, const ColorOrGradient& colour,
                        float width, bool vertical) const
{
    if (lines.empty())
        return;
    if (const auto* solid = std::get_if<Color>(&colour)) {
        context.strokeColor = *solid;
        context.strokeWidth = width;
        context.DrawLines(lines);
        return;
    }
    const LinearGradient& gradient = std::get<LinearGradient>(colour);
    for (const auto& [start, end] : lines) {
        // The rectangle is centred on the line, so a vertical line at x = 60 with width 2 covers
        // 59 to 61. Min and abs keep its size positive whichever end comes first, as a decreasing
        // axis swaps them.
        const Rect rect =
            vertical ? Rect(start.x - width / 2, std::min(start.y, end.y), width, std::abs(end.y - start.y))
                     : Rect(std::min(start.x, end.x), start.y - width / 2, std::abs(end.x - start.x), width);
        context.FillGradient(gradient, rect, Float4Dim(0.0f));
    }
}

} // namespace Glass
