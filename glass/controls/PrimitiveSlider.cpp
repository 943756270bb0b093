/*
 * Draws a slider along a line at a set angle and turns presses, drags and wheel steps into value
 * requests. Geometry works the line out afresh from the bounds, the angle and the current handle,
 * and drawing, hit testing and mouse input share it. Input goes through RequestValue, which either
 * calls the owner's handler or stores the value. The press state set in MouseDown feeds MouseMoved
 * and is cleared in MouseUp.
 */
#include "glass/controls/PrimitiveSlider.h"

#include "glass/controls/detail/PrimitiveInput.h"
#include "glass/core/Flex.h"
#include "platform/draw2d/Canvas.h"

#include <boost/variant/get.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Glass::Primitive {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
// In radians, about 0.06 degrees. Float fractions of pi reached by different sums may differ in
// their last bits, so an exact comparison could miss an axis-parallel track.
constexpr float kAngleTolerance = 0.001f;

bool Near(float a, float b)
{
    return std::fabs(a - b) <= kAngleTolerance;
}

// 2pi is the same direction as 0.
bool IsHorizontal(float a)
{
    return Near(a, 0.0f) || Near(a, kPi) || Near(a, kTwoPi);
}

bool IsVertical(float a)
{
    return Near(a, kPi / 2.0f) || Near(a, 3.0f * kPi / 2.0f);
}

// The line that the handle's centre travels, in view coordinates with y growing downwards. start
// is the centre at value 0, u the unit direction towards value 1, len the distance between the
// two, and hx and hy are half the handle's size.
struct Track {
    float hx = 0.0f, hy = 0.0f;
    float len = 0.0f;
    View::Point start;
    View::Point u;
    bool horizontal = false, vertical = false;

    View::Point At(float t) const { return {start.x + t * len * u.x, start.y + t * len * u.y}; }
    // The axis-parallel cases pin the other coordinate to the handle's centre, because the float
    // cosine of pi/2 is not exactly zero and would let a trace of sideways movement in. The result
    // may lie beyond either end.
    View::Point Project(View::Point q) const
    {
        if (horizontal)
            return {q.x, hy};
        if (vertical)
            return {hx, q.y};
        const float along = (q.x - start.x) * u.x + (q.y - start.y) * u.y;
        return {start.x + along * u.x, start.y + along * u.y};
    }
    // With start.x 8 and len 184 on a horizontal track, a point at x 54 gives 46 / 184 = 0.25.
    // Points past the ends give values outside 0..1, which RequestValue clamps.
    std::optional<float> ValueOf(View::Point q) const
    {
        // The negated test refuses a NaN length as well as zero and the negative length that
        // bounds smaller than the handle produce.
        if (!(len > 0.0f))
            return std::nullopt;
        const View::Point p = Project(q);
        return ((p.x - start.x) * u.x + (p.y - start.y) * u.y) / len;
    }
};

// Turns about (px, py), which the last two entries keep fixed. With y growing downwards a positive
// angle is clockwise: 90 degrees turns a step to the right into a step down.
Draw2D::Matrix Rotation(double degrees, double px, double py)
{
    const double radians = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return {c, s, -s, c, px - c * px + s * py, py - s * px - c * py};
}

} // namespace

struct Slider::Impl {
    Slider* owner;
    float value = 0.0f;
    std::int32_t fillDirection = 0;
    SliderControlDirection controlDirection = SliderControlDirection::Standard;
    Handlers handlers;
    Point pressPoint;
    bool pressed = false;
    // The value a drag is measured from; while it is empty, MouseMoved does nothing.
    std::optional<float> dragStartValue;
    Detail::FocusableParent focus;
    // Scales wheel steps; drags use it when useSensitivityForDrag is set and otherwise follow the
    // pointer one to one.
    float sensitivity = 0.4f;
    bool useSensitivityForDrag = false;
    float angle = 0.0f;
    float trackStrokeWidth = 5.0f;
    float drawnHandleDiameter = 16.0f;
    std::optional<ImageOrColor> normalTrack;
    TrackDrawer normalTrackDrawer;
    std::optional<ImageOrColor> activeTrack;
    TrackDrawer activeTrackDrawer;
    std::optional<ImageOrColor> normalHandle;
    std::optional<ImageOrColor> activeHandle;

    // Each state falls back on the other's handle, so one handle set alone serves both. A press
    // can therefore change the handle's size, and with it the result of Geometry.
    const std::optional<ImageOrColor>& Handle() const
    {
        if (pressed)
            return activeHandle ? activeHandle : normalHandle;
        return normalHandle ? normalHandle : activeHandle;
    }

    // Bounds of 200 x 16 with a 16-point colour handle at angle 0 give hx = hy = 8, len = 184 and
    // start (8, 8), so value 0.5 lies at x 100. Without a handle the half sizes stay 0 and the
    // line takes the full extent.
    Track Geometry() const
    {
        Track t;
        if (const auto& handle = Handle()) {
            if (const Image* image = boost::get<Image>(&*handle)) {
                t.hx = image->size.width / 2.0f;
                t.hy = image->size.height / 2.0f;
            } else {
                t.hx = t.hy = drawnHandleDiameter / 2.0f;
            }
        }
        const float a = angle;
        t.horizontal = IsHorizontal(a);
        t.vertical = IsVertical(a);
        const Rect bounds = owner->GetBounds();
        const float extent = t.horizontal ? bounds.size.width : bounds.size.height;
        t.len = extent - 2.0f * (t.horizontal ? t.hx : t.hy);
        // The sine is negated because the angle counts counter-clockwise while y grows downwards.
        t.u = {std::cos(a), -std::sin(a)};
        const float across = std::fabs(t.len * std::cos(a));
        const float up = std::fabs(t.len * std::sin(a));
        // Value 0 sits in a different corner for each quarter turn. At pi/2, a height of 200 and a
        // 16-point handle put start at (8, 192) and value 1 at (8, 8). The chain relies on
        // SetAngle keeping the angle within 0..2pi.
        if (a < kPi / 2.0f)
            t.start = {t.hx, t.hy + up};
        else if (a < kPi)
            t.start = {t.hx + across, t.hy + up};
        else if (a < 3.0f * kPi / 2.0f)
            t.start = {t.hx + across, t.hy};
        else
            t.start = {t.hx, t.hy};
        return t;
    }

    void RequestValue(std::optional<float> requested)
    {
        // Tested before the clamp, since std::clamp would pass a NaN on.
        if (!requested || !std::isfinite(*requested))
            return;
        const float x = std::clamp(*requested, 0.0f, 1.0f);
        if (handlers.onValueChange) {
            // The call runs on a copy, so a handler that replaces the handlers does not destroy
            // the function while it is running.
            const auto call = handlers.onValueChange;
            call(x);
            return;
        }
        value = x;
        owner->SetNeedsDisplay();
    }

    void RequestReset()
    {
        if (handlers.onReset) {
            const auto call = handlers.onReset;
            call();
            return;
        }
        value = 0.0f;
        owner->SetNeedsDisplay();
    }

    void DrawColourTrack(DrawContext& context, const Track& t, const Color& colour, bool active) const
    {
        Draw2D::Canvas* canvas = context.GetSkiaCanvas();
        if (!canvas)
            return;
        Draw2D::Paint paint;
        paint.antiAlias = context.antiAlias;
        Color faded = colour;
        // The paint goes straight to the canvas, so the context's opacity is multiplied in here.
        faded.alpha *= context.opacity;
        paint.colour = faded.ToARGB();
        paint.stroke = true;
        paint.strokeWidth = trackStrokeWidth;
        paint.cap = Draw2D::Cap::Round;
        const auto line = [&](Point a, Point b) { canvas->DrawLine({a.x, a.y}, {b.x, b.y}, paint); };
        const Point v = t.At(value);
        const Point c = t.At(0.5f);
        if (fillDirection == 0) {
            active ? line(t.At(0.0f), v) : line(t.At(0.0f), t.At(1.0f));
        } else if (fillDirection == 1) {
            if (active) {
                line(c, v);
            } else {
                line(c, t.At(1.0f));
                line(c, t.At(0.0f));
            }
        }
    }

    // The image is laid out as a horizontal strip and then moved and turned as a whole, so the
    // filled part can be reckoned along x whatever the angle.
    void DrawImageTrack(DrawContext& context, const Track& t, const Image& image, bool active) const
    {
        Draw2D::Canvas* canvas = context.GetSkiaCanvas();
        if (!canvas)
            return;
        const float h = image.size.height;
        const Rect r(t.hx, t.hy, t.len, h);
        const float cx = r.origin.x + r.size.width / 2.0f;
        const float cy = r.origin.y + r.size.height / 2.0f;
        const Rect bounds = owner->GetBounds();
        canvas->Save();
        // Concatenated matrices act on the drawing in reverse order: the strip first turns about
        // its own centre, then that centre moves to the middle of the view. Swapping the two calls
        // would carry a turned strip off centre.
        canvas->Concat(Draw2D::Matrix::Translate(bounds.size.width / 2.0f - cx, bounds.size.height / 2.0f - cy));
        canvas->Concat(Rotation(-(angle * 360.0f / kTwoPi), cx, cy));
        bool draw = fillDirection == 0 || fillDirection == 1;
        // The active image is cut to the filled part, not shrunk. Filling from the centre with hx
        // 8 and len 184, value 0.25 keeps x from 54 to 100 and value 0.75 keeps 100 to 146.
        if (draw && active) {
            float x0 = t.hx;
            float x1 = t.hx + t.len * value;
            if (fillDirection == 1) {
                if (value < 0.5f) {
                    x0 = t.hx + t.len * value;
                    x1 = t.hx + t.len / 2.0f;
                } else {
                    x0 = t.hx + t.len / 2.0f;
                }
            }
            canvas->ClipRect(Draw2D::Rect{x0, t.hy, x1, t.hy + h});
        }
        if (draw) {
            const Rect whole(0.0f, 0.0f, image.size.width, h);
            // An image with insets fills the track's length; one without keeps its own size,
            // centred along the track.
            if (image.insets)
                context.DrawImage(image, whole, r);
            else
                context.DrawImage(image, whole, Point{r.origin.x + (r.size.width - image.size.width) / 2.0f, r.origin.y});
        }
        canvas->Restore();
    }

    void DrawTrack(DrawContext& context, const Track& t, const std::optional<ImageOrColor>& track, bool active) const
    {
        if (!track)
            return;
        if (const Color* colour = boost::get<Color>(&*track))
            DrawColourTrack(context, t, *colour, active);
        else
            DrawImageTrack(context, t, boost::get<Image>(*track), active);
    }
};

Slider::Slider(MVTag tag, const Rect& frame) : View(tag, frame), m_impl(std::make_unique<Impl>())
{
    m_impl->owner = this;
    SetTracksMouseMoves();
}

Slider::~Slider() = default;

void Slider::SetValue(float value)
{
    m_impl->value = value;
    SetNeedsDisplay();
}

float Slider::GetValue() const
{
    return m_impl->value;
}

void Slider::SetFillDirection(std::int32_t direction)
{
    m_impl->fillDirection = direction;
    SetNeedsDisplay();
}

std::int32_t Slider::GetFillDirection() const
{
    return m_impl->fillDirection;
}

void Slider::SetControlDirection(SliderControlDirection direction)
{
    m_impl->controlDirection = direction;
    SetNeedsDisplay();
}

SliderControlDirection Slider::GetControlDirection() const
{
    return m_impl->controlDirection;
}

void Slider::SetTrackStrokeWidth(float width)
{
    m_impl->trackStrokeWidth = width;
    SetNeedsDisplay();
}

float Slider::GetTrackStrokeWidth() const
{
    return m_impl->trackStrokeWidth;
}

void Slider::SetDrawnHandleDiameter(float diameter)
{
    m_impl->drawnHandleDiameter = diameter;
    UpdateCrossAxisSize();
    SetNeedsDisplay();
}

float Slider::GetDrawnHandleDiameter() const
{
    return m_impl->drawnHandleDiameter;
}

void Slider::SetAngle(float radians)
{
    // NaN is tested first because std::clamp lets it through. Angles outside the range stop at its
    // ends instead of wrapping: 5pi/2 becomes 2pi, which is horizontal.
    m_impl->angle = std::isnan(radians) ? 0.0f : std::clamp(radians, 0.0f, kTwoPi);
    UpdateCrossAxisSize();
    SetNeedsDisplay();
}

float Slider::GetAngle() const
{
    return m_impl->angle;
}

void Slider::SetOrientation(Orientation orientation)
{
    // Inverted and vertical together give 3pi/2, which puts value 0 at the top and value 1 at the
    // bottom.
    const float base = m_impl->controlDirection == SliderControlDirection::Inverted ? kPi : 0.0f;
    switch (orientation) {
    case Orientation::vertical:
        SetAngle(base + kPi / 2.0f);
        break;
    case Orientation::horizontal:
        SetAngle(base);
        break;
    }
}

void Slider::SetNormalTrack(std::optional<ImageOrColor> track)
{
    m_impl->normalTrack = std::move(track);
    SetNeedsDisplay();
}

const std::optional<Slider::ImageOrColor>& Slider::GetNormalTrack() const
{
    return m_impl->normalTrack;
}

void Slider::SetActiveTrack(std::optional<ImageOrColor> track)
{
    m_impl->activeTrack = std::move(track);
    SetNeedsDisplay();
}

const std::optional<Slider::ImageOrColor>& Slider::GetActiveTrack() const
{
    return m_impl->activeTrack;
}

void Slider::SetNormalHandle(std::optional<ImageOrColor> handle)
{
    m_impl->normalHandle = std::move(handle);
    UpdateCrossAxisSize();
    SetNeedsDisplay();
}

void Slider::SetActiveHandle(std::optional<ImageOrColor> handle)
{
    m_impl->activeHandle = std::move(handle);
    UpdateCrossAxisSize();
    SetNeedsDisplay();
}

void Slider::SetNormalTrackDrawer(TrackDrawer drawer)
{
    m_impl->normalTrackDrawer = std::move(drawer);
    SetNeedsDisplay();
}

void Slider::SetActiveTrackDrawer(TrackDrawer drawer)
{
    m_impl->activeTrackDrawer = std::move(drawer);
    SetNeedsDisplay();
}

void Slider::SetHandlers(Handlers handlers)
{
    m_impl->handlers = std::move(handlers);
}

void Slider::SetSensitivity(float sensitivity)
{
    m_impl->sensitivity = sensitivity;
}

void Slider::SetUseSensitivityForDrag(bool use)
{
    m_impl->useSensitivityForDrag = use;
}

// Does nothing without a handle or on a slanted track. It sets just the dimension across the
// track, so the setters for handles, diameter and angle call it again.
void Slider::UpdateCrossAxisSize()
{
    const auto& handle = m_impl->Handle();
    const bool horizontal = IsHorizontal(m_impl->angle);
    if (!handle || (!horizontal && !IsVertical(m_impl->angle)))
        return;
    const Image* image = boost::get<Image>(&*handle);
    const float width = image ? image->size.width : m_impl->drawnHandleDiameter;
    if (horizontal)
        GetFlex().SetHeight(width);
    else
        GetFlex().SetWidth(width);
}

View::Point Slider::PointForValue(float t) const
{
    return m_impl->Geometry().At(t);
}

std::optional<float> Slider::ValueForPoint(Point local) const
{
    return m_impl->Geometry().ValueOf(local);
}

// The layers go from bottom to top: normal track, active track, handle. A custom drawer replaces
// its own layer and receives the value as stored, which may lie outside 0..1.
void Slider::Draw(const Rect&, DrawContext& context)
{
    context.antiAlias = true;
    const Track t = m_impl->Geometry();
    const float value = m_impl->value;
    if (m_impl->normalTrackDrawer)
        m_impl->normalTrackDrawer(*this, context, value);
    else
        m_impl->DrawTrack(context, t, m_impl->normalTrack, false);
    if (m_impl->activeTrackDrawer)
        m_impl->activeTrackDrawer(*this, context, value);
    else
        m_impl->DrawTrack(context, t, m_impl->activeTrack, true);
    const auto& handle = m_impl->Handle();
    if (!handle)
        return;
    const Point v = t.At(value);
    if (const Color* colour = boost::get<Color>(&*handle)) {
        context.fillColor = *colour;
        context.FillEllipse(Rect(v.x - t.hx, v.y - t.hy, 2.0f * t.hx, 2.0f * t.hy));
        return;
    }
    Draw2D::Canvas* canvas = context.GetSkiaCanvas();
    if (!canvas)
        return;
    const Image& image = boost::get<Image>(*handle);
    canvas->Save();
    canvas->Translate(v.x - t.hx, v.y - t.hy);
    context.DrawImage(image, Rect(0.0f, 0.0f, image.size.width, image.size.height),
                      Point{t.hx - image.size.width / 2.0f, t.hy - image.size.height / 2.0f});
    canvas->Restore();
}

// Accepts points within hx of the track line. The projection is not cut at the ends, so on a
// horizontal track the vertical distance alone counts: with hx 8, a point 8 above the line hits
// and one 9 above does not.
bool Slider::HitTest(const Point& point)
{
    const Track t = m_impl->Geometry();
    const Point p = t.Project(point);
    const float dx = point.x - p.x;
    const float dy = point.y - p.y;
    return dx * dx + dy * dy <= t.hx * t.hx;
}

void Slider::MouseDown(Event& event)
{
    if (Detail::IsResetClick(event)) {
        m_impl->RequestReset();
        return;
    }
    const auto* mouse = dynamic_cast<const MouseEvent*>(&event);
    if (!mouse)
        return;
    const Point origin = GetOriginInWindow();
    const Point local{mouse->location.x - origin.x, mouse->location.y - origin.y};
    if (m_impl->handlers.onBeginGesture) {
        const auto call = m_impl->handlers.onBeginGesture;
        call();
    }
    m_impl->pressPoint = local;
    // Set before Geometry is read, because it switches to the active handle, whose size decides
    // both the track and the test below.
    m_impl->pressed = true;
    SetNeedsDisplay();
    const Track t = m_impl->Geometry();
    const Point v = t.At(m_impl->value);
    // A press on the handle leaves the value alone, so a handle grabbed off its centre does not
    // jump; a press elsewhere asks for the value at that point.
    const bool onHandle = std::fabs(local.x - v.x) <= t.hx && std::fabs(local.y - v.y) <= t.hy;
    if (!onHandle)
        m_impl->RequestValue(t.ValueOf(local));
    // Read after the request, so the drag starts from the value the owner has set during the call,
    // or from the old one if it set none.
    m_impl->dragStartValue = m_impl->value;
}

// Moves are measured from the press, not from the last move, so neither rounding nor overshoot
// past an end adds up. With len 184 and a start value of 0.5, 46 points along the track ask for
// 0.75, or for 0.6 with a sensitivity of 0.4 in use.
void Slider::MouseMoved(Event& event)
{
    const auto* mouse = dynamic_cast<const MouseEvent*>(&event);
    if (!mouse || !m_impl->pressed || !m_impl->dragStartValue || mouse->button != 0)
        return;
    const float k = m_impl->useSensitivityForDrag ? m_impl->sensitivity : 1.0f;
    const Point origin = GetOriginInWindow();
    const Point local{mouse->location.x - origin.x, mouse->location.y - origin.y};
    const Track t = m_impl->Geometry();
    const Point from = t.At(*m_impl->dragStartValue);
    const Point target{from.x + (local.x - m_impl->pressPoint.x) * k, from.y + (local.y - m_impl->pressPoint.y) * k};
    m_impl->RequestValue(t.ValueOf(target));
}

void Slider::MouseUp(Event&)
{
    const bool wasPressed = m_impl->pressed;
    // Cleared before the owner is called, so a handler that asks for points or values gets the
    // geometry of the handle at rest.
    m_impl->pressed = false;
    m_impl->dragStartValue.reset();
    if (wasPressed)
        SetNeedsDisplay();
    if (m_impl->handlers.onEndGesture) {
        const auto call = m_impl->handlers.onEndGesture;
        call();
    }
    m_impl->focus.GiveFocus();
}

// An event that yields no step leaves both value and focus alone. The step adds to the stored
// value, and RequestValue holds the sum within 0..1.
void Slider::ScrollWheel(Event& event)
{
    const std::optional<float> step = Detail::WheelStep(event, m_impl->sensitivity);
    if (!step)
        return;
    m_impl->RequestValue(m_impl->value + *step);
    m_impl->focus.GiveFocus();
}

// Dropped before the move and taken up again after it, so focus does not go by way of a parent the
// view has left.
void Slider::ViewWillMoveToSuperview(std::shared_ptr<View>)
{
    m_impl->focus.Forget();
}

void Slider::ViewDidMoveToSuperview()
{
    m_impl->focus.Remember(*this);
}

} // namespace Glass::Primitive
