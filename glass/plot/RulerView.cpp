/*
 * Draws the numbers, unit and background of one graph axis and turns wheel and drag input into a
 * new visible interval. A label value passes through the float scale to a position in 0..1, then
 * through the visible interval to a fraction of the axis, then to pixels. The wheel and drag
 * handlers start from pixels and write an interval to the shared controller; its change signal,
 * not the handlers, asks for the repaint. Without a controller the ruler shows 0..1 and marks the
 * input as ignored.
 */
#include "glass/plot/RulerView.h"

#include "XqBase/common/String.h"
#include "glass/draw/DrawContext.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Glass {

namespace RulerTags = RulerViewProperties;

namespace {

float ClampToAxis(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// A negative count becomes an empty precision, which leaves the number of decimals to
// NumberDouble().
std::string LabelNumberText(double value, int decimals)
{
    const XqCore::Private::checked_value<int> precision =
        decimals < 0 ? XqCore::Private::checked_value<int>() : XqCore::Private::checked_value<int>(decimals);
    return XqCore::Private::String::NumberDouble(value, precision).StdString();
}

// A span that the label and zoom arithmetic may divide by.
bool IsUsableRulerSpan(float min, float max)
{
    // A reversed span (max below min) passes: the arithmetic needs finite ends and a divisor other
    // than zero, not an order.
    return std::isfinite(min) && std::isfinite(max) && max != min;
}

} // namespace

std::string Private::RulerLabelNumber(float x, int precision, std::optional<int> kPrecision)
{
    // The threshold looks at x itself, so negative values do not get the k form: with a
    // k-precision of 1, 1500 gives "1.5k" while -1500 goes to the plain branch.
    if (kPrecision && x >= 1000.0f)
        return LabelNumberText(static_cast<double>(x) * 0.001, *kPrecision) + "k";
    return LabelNumberText(x, precision);
}

RulerView::RulerView(MVTag tag, const Rect& frame) : View(tag, frame), HasProperties(this) {}

RulerView::~RulerView()
{
    // The callback captures this and the shared controller may outlive the ruler, so the link is
    // cut while all members still exist.
    m_subscription.Disconnect();
}

void RulerView::SetVisibleIntervalController(std::shared_ptr<IntervalController> controller)
{
    m_controller = std::move(controller);
    // The old subscription ends and its handle is cleared before the early return, so that a ruler
    // left without a controller holds no stale connection.
    m_subscription.Disconnect();
    m_subscription = Connection();
    if (!m_controller)
        return;
    m_subscription = m_controller->GetValueChangedSignal().Connect(
        m_tracker, [this](const value_range<float>&) { SetNeedsDisplay(); });
    SetNeedsDisplay();
}

void RulerView::SetLabelValues(LabelValues values)
{
    m_labelValues = std::move(values);
    SetNeedsDisplay();
}

bool RulerView::isHorizontal() const
{
    const RulerViewOrientation orientation = GetPropertyValue<RulerTags::Orientation>();
    return orientation == RulerViewOrientation::Bottom || orientation == RulerViewOrientation::Top;
}

// True when growing values run against the pixel axis. Pixels grow rightwards and downwards, so an
// increasing interval runs with them on a horizontal ruler but has to be flipped on a vertical one
// to put its largest value at the top.
bool RulerView::isFlipped() const
{
    const bool decreasing = GetPropertyValue<RulerTags::DirectionalFloatInterval>().direction ==
                            ::Glass::DirectionalFloatInterval::Direction::Decreasing;
    return isHorizontal() ? decreasing : !decreasing;
}

// Zero or negative when the margins take up the whole side; canMove() refuses such an axis before
// the input handlers divide by the length.
float RulerView::axisLength() const
{
    const Geometry::SizeType<float> size = GetBounds().size;
    const float margins =
        GetPropertyValue<RulerTags::StartMargin>() + GetPropertyValue<RulerTags::EndMargin>();
    return (isHorizontal() ? size.width : size.height) - margins;
}

value_range<float> RulerView::visibleInterval() const
{
    return m_controller ? m_controller->GetValue() : value_range<float>{0.0f, 1.0f};
}

bool RulerView::canMove() const
{
    const float length = axisLength();
    const float maxZoom = GetPropertyValue<RulerTags::MaxZoom>();
    return std::isfinite(length) && length > 0.0f && maxZoom > 0.0f;
}

void RulerView::Draw(const Rect&, DrawContext& context)
{
    // Painted back to front: the unit comes last, so its backdrop covers a label beneath it.
    context.antiAlias = true;
    drawBackground(context);
    drawLabels(context);
    drawAxisUnit(context);
}

void RulerView::drawBackground(DrawContext& context)
{
    if (!GetPropertyValue<RulerTags::ShowRulerBackground>())
        return;
    const Rect bounds(0.0f, 0.0f, GetBounds().size.width, GetBounds().size.height);
    switch (GetPropertyValue<RulerTags::Background>()) {
    case RulerViewBackgroundMode::None:
        return;
    case RulerViewBackgroundMode::Solid:
        context.fillColor = GetPropertyValue<RulerTags::BackgroundColor>();
        context.FillRect(bounds);
        return;
    case RulerViewBackgroundMode::Gradient:
        break;
    }
    context.fillColor = Color{1.0f, 1.0f, 1.0f, 1.0f};
    const ColorOrGradient gradient = GetPropertyValue<RulerTags::BackgroundGradientColor>();
    // A complete gradient is used as it stands; "Background Color" takes part only when the
    // property holds a single colour.
    if (const auto* linear = std::get_if<LinearGradient>(&gradient)) {
        context.FillGradient(*linear, bounds, Float4Dim(0.0f));
        return;
    }
    // The background colour at the outer edge, the gradient colour at the edge facing the graph.
    const float w = bounds.size.width, h = bounds.size.height;
    // For a bottom ruler the outer edge is y = h and the edge facing the graph is y = 0; the other
    // orientations follow the same rule.
    Point start, end;
    switch (GetPropertyValue<RulerTags::Orientation>()) {
    case RulerViewOrientation::Bottom:
        start = {w / 2, h}, end = {w / 2, 0.0f};
        break;
    case RulerViewOrientation::Top:
        start = {w / 2, 0.0f}, end = {w / 2, h};
        break;
    case RulerViewOrientation::Left:
        start = {0.0f, h / 2}, end = {w, h / 2};
        break;
    case RulerViewOrientation::Right:
        start = {w, h / 2}, end = {0.0f, h / 2};
        break;
    }
    context.FillGradientBetween(bounds, start, end,
                                {GetPropertyValue<RulerTags::BackgroundColor>(), std::get<Color>(gradient)},
                                Float4Dim(0.0f));
}

// Places each value by p (position on the scale), q (position in the visible window) and along
// (pixels). With a window of 0.25..0.75, a length of 200 and no start margin, p = 0.625 gives q =
// 0.375 / 0.5 = 0.75 and lands at 150, or at 50 when flipped.
void RulerView::drawLabels(DrawContext& context)
{
    const float w = GetBounds().size.width, h = GetBounds().size.height;
    const float startMargin = GetPropertyValue<RulerTags::StartMargin>();
    const float length = axisLength();
    const value_range<float> v = visibleInterval();
    context.strokeColor = GetPropertyValue<RulerTags::TextColor>();

    const ::Glass::DirectionalFloatInterval interval =
        GetPropertyValue<RulerTags::DirectionalFloatInterval>();
    // An empty or unbounded axis or window has no place for any value.
    if (!IsUsableRulerSpan(interval.min, interval.max) || !IsUsableRulerSpan(v.min, v.max))
        return;

    const std::optional<std::string> units = GetPropertyValue<RulerTags::Units>();
    const bool perLabelUnits =
        units && GetPropertyValue<RulerTags::UnitMode>() == RulerViewUnitMode::PerLabel;
    const std::string suffix = perLabelUnits ? fmt::format(" {}", *units) : std::string();
    const float span = v.max - v.min;
    // The length the whole axis would have at the present zoom: 200 pixels showing a span of 0.5
    // give 400.
    const float zoomedLength = length / span;
    const ::Glass::FloatScale scale = GetPropertyValue<RulerTags::FloatScale>();
    const RulerViewOrientation orientation = GetPropertyValue<RulerTags::Orientation>();
    const bool flipped = isFlipped();
    const Point offset = GetPropertyValue<RulerTags::LabelOffset>();
    const float exclusion = GetPropertyValue<RulerTags::YBottomExclusionMargin>();
    const int precision = GetPropertyValue<RulerTags::Precision>();
    const std::optional<int> kPrecision = GetPropertyValue<RulerTags::KPrecision>();
    const Typeface font = GetPropertyValue<RulerTags::Font>();

    for (const auto& [key, values] : m_labelValues) {
        // Entries add up: a zoomed length of 400 draws the values of keys 0 and 300 together. The
        // negated test also skips an entry when the comparison involves NaN.
        if (!(key <= zoomedLength))
            continue;
        for (const float x : values) {
            const float p = scale.ToNormalized(x, value_range<float>{interval.min, interval.max});
            const float q = (p - v.min) / span;
            const float along = (flipped ? 1.0f - q : q) * length + startMargin;
            // A scale may have no position for a value (a logarithm of a negative one).
            if (!std::isfinite(along))
                continue;
            Point anchor;
            // Alignment 2 goes with anchors on the right edge; the backdrop arithmetic in
            // drawAxisUnit() treats it as text that ends at the anchor.
            int alignment = 0;
            switch (orientation) {
            case RulerViewOrientation::Bottom:
            case RulerViewOrientation::Top:
                anchor = {along + offset.x, h + offset.y};
                break;
            case RulerViewOrientation::Left:
                anchor = {offset.x, along + offset.y};
                break;
            case RulerViewOrientation::Right:
                anchor = {w + offset.x, along + offset.y};
                alignment = 2;
                break;
            }
            // Tested with the label offset included: at a height of 300 and an exclusion of 25,
            // labels whose anchor.y exceeds 275 are dropped.
            if (!isHorizontal() && exclusion > 0.0f && anchor.y > h - exclusion)
                continue;
            const std::string text =
                fmt::format("{}{}", Private::RulerLabelNumber(x, precision, kPrecision), suffix);
            context.DrawText(font, text, anchor, alignment);
        }
    }
}

void RulerView::drawAxisUnit(DrawContext& context)
{
    context.strokeColor = GetPropertyValue<RulerTags::TextColor>();
    const std::optional<std::string> units = GetPropertyValue<RulerTags::Units>();
    if (!units || GetPropertyValue<RulerTags::UnitMode>() != RulerViewUnitMode::Axis)
        return;
    const float w = GetBounds().size.width, h = GetBounds().size.height;
    const Point offset = GetPropertyValue<RulerTags::UnitOffset>();
    const std::optional<RulerViewAxisUnitPlacement> placement =
        GetPropertyValue<RulerTags::AxisUnitPlacement>();
    // An empty placement equals neither value, so the branches below fall back to the right end on
    // horizontal rulers and to the top on vertical ones.
    const bool atBeginning = placement == RulerViewAxisUnitPlacement::Beginning;
    const bool atEnd = placement == RulerViewAxisUnitPlacement::End;
    Point anchor;
    int alignment = 0;
    switch (GetPropertyValue<RulerTags::Orientation>()) {
    case RulerViewOrientation::Bottom:
    case RulerViewOrientation::Top:
        anchor = atBeginning ? Point{offset.x, h + offset.y} : Point{w + offset.x, h + offset.y};
        alignment = atBeginning ? 0 : 2;
        break;
    case RulerViewOrientation::Left:
        anchor = atEnd ? Point{offset.x, h + offset.y} : Point{offset.x, offset.y};
        break;
    case RulerViewOrientation::Right:
        anchor = atEnd ? Point{w + offset.x, h + offset.y} : Point{w + offset.x, offset.y};
        alignment = 2;
        break;
    }
    const Typeface font = GetPropertyValue<RulerTags::Font>();
    if (const std::optional<Color> backdrop = GetPropertyValue<RulerTags::UnitBackdropColor>()) {
        context.fillColor = *backdrop;
        if (isHorizontal()) {
            const Geometry::SizeType<float> text = context.MeasureText(font, *units);
            // Padding for the backdrop: a right-aligned text 20 wide that ends at x = 100 gets a
            // box from 78 to 102.
            const float bw = text.width + 4.0f, bh = text.height + 4.0f;
            const float left = alignment == 0 ? anchor.x : anchor.x - bw + 2.0f;
            context.FillRect(Rect(left, anchor.y - bh + 2.0f, bw, bh));
        } else {
            context.FillRect(Rect(0.0f, 0.0f, anchor.x, anchor.y));
        }
    }
    context.DrawText(font, *units, anchor, alignment);
}

void RulerView::ScrollWheel(Event& event)
{
    if (!m_controller) {
        event.ignored = true;
        return;
    }
    const auto* scroll = dynamic_cast<const ScrollEvent*>(&event);
    const auto* mouse = dynamic_cast<const MouseEvent*>(&event);
    // One event has to be both a scroll event, for the delta, and a mouse event, for the pointer.
    if (!scroll || !mouse || !canMove())
        return;
    // With a divisor of 1, a delta of 200 gives exponent 1 and factor 0.9; dividing the distances
    // by it widens the window. A negative delta gives a factor above 1 and narrows it.
    const float exponent = scroll->deltaY * 0.005f / m_wheelDivisor;
    const float factor = static_cast<float>(std::pow(0.9, static_cast<double>(exponent)));
    const Point origin = GetOriginInWindow();
    const float length = axisLength();
    const float startMargin = GetPropertyValue<RulerTags::StartMargin>();
    const float pointer = isHorizontal() ? mouse->location.x - origin.x : mouse->location.y - origin.y;
    float anchor = ClampToAxis((pointer - startMargin) / length);
    if (isFlipped())
        anchor = 1.0f - anchor;

    const value_range<float> v = m_controller->GetValue();
    // The logical position under the pointer, which stays put unless an end is clamped. For
    // 0.25..0.75, the pointer in the middle and factor 0.9, a is 0.5 and the ends become about
    // 0.222 and 0.778.
    const float a = v.min + anchor * (v.max - v.min);
    float newMax = ClampToAxis(a + (v.max - a) / factor);
    float newMin = ClampToAxis(a - (a - v.min) / factor);
    // The least span: the upper end gives way first, the lower one when the top is reached.
    const float least = 1.0f / GetPropertyValue<RulerTags::MaxZoom>();
    if (const float shortfall = least - (newMax - newMin); shortfall >= 0.0f)
        newMax = ClampToAxis(newMax + shortfall);
    // With "Max Zoom" 10 the least span is 0.1: a proposed 0.97..1 cannot grow upwards, so the
    // lower end moves down to 0.9.
    if (const float shortfall = least - (newMax - newMin); shortfall >= 0.0f)
        newMin = ClampToAxis(newMin - shortfall);
    m_controller->SetValue(value_range<float>{newMin, newMax});
}

void RulerView::MouseDown(Event& event)
{
    if (!m_controller) {
        event.ignored = true;
        return;
    }
    const auto* mouse = dynamic_cast<const MouseEvent*>(&event);
    if (!mouse || mouse->button != 0)
        return;
    // The reset does not end the handler: the second press of a double click also starts a drag.
    if (mouse->clickCount == 2)
        m_controller->ResetToDefault();
    // Window coordinates, so the view's own position cancels out of every movement.
    m_lastPointer = mouse->location;
    m_dragging = true;
}

void RulerView::MouseUp(Event& event)
{
    if (!m_controller) {
        event.ignored = true;
        return;
    }
    m_dragging = false;
}

void RulerView::MouseMoved(Event& event)
{
    if (!m_controller) {
        event.ignored = true;
        return;
    }
    const auto* mouse = dynamic_cast<const MouseEvent*>(&event);
    if (!m_dragging || !mouse)
        return;
    const Point moved{mouse->location.x - m_lastPointer.x, mouse->location.y - m_lastPointer.y};
    // Stored before the canMove() test, so movement made while the axis is unusable is dropped
    // instead of arriving later as one jump.
    m_lastPointer = mouse->location;
    if (!canMove())
        return;
    value_range<float> v = m_controller->GetValue();
    // Towards larger x or y is towards larger logical positions, flipped or not.
    const float delta = (v.max - v.min) / axisLength() * (isHorizontal() ? moved.x : moved.y);
    v = m_controller->GetValue();
    // A pixel is worth span / axis length: at 0.25..0.75 over 200 pixels, 20 pixels shift the
    // window by 0.05 to 0.3..0.8.
    float newMin = ClampToAxis(v.min + delta);
    float newMax = ClampToAxis(v.max + delta);
    // A clamped end keeps the span by moving the other end back.
    if (const float lost = (v.max - v.min) - (newMax - newMin); lost != 0.0f) {
        // At 0.5..1 a shift of 0.1 first gives 0.6..1 and loses 0.1; the top is at its limit, so
        // the lower end returns to 0.5. At the bottom limit the upper end takes the correction.
        if (newMax < 1.0f)
            newMax += lost;
        else
            newMin -= lost;
    }
    m_controller->SetValue(value_range<float>{newMin, newMax});
}

} // namespace Glass
