/*
 * Converts between HSV and RGB and implements two gradient controls, a vertical strip for one
 * component and a field for the other two. Mode 1 puts saturation on the strip, 2 value and other
 * modes hue. Marker positions count from the bottom, so mouse and drawing code flips y. User input
 * and program changes meet in SetPosition or SetPoint, which clamp, store, repaint and emit the
 * whole pixel's value. The setters for modes and other components repaint without emitting, which
 * lets an owner link both controls.
 */
#include "canvas/composite/ColorPickerGradient.h"

#include "canvas/core/Frame.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"

#include <algorithm>
#include <cmath>

namespace UI {

// Takes components from 0 to 1 and returns unrounded channels from 0 to 255. The whole part of h *
// 6 picks the sector and f blends inside it: h 0.5 with s and v at 1 gives sector 3, f 0 and q 1,
// hence 0, 255, 255.
std::array<double, 3> HSVToRGB(double h, double s, double v)
{
    // Outside 0..1 the sector index would not fit an unsigned.
    const double h6 = std::clamp(h, 0.0, 1.0) * 6.0;
    const auto i = static_cast<unsigned>(std::floor(h6));
    const double f = h6 - static_cast<double>(i);
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    std::array<double, 3> rgb{};
    // A hue of 1 gives sector 6, which wraps to 0 and yields the same colour as hue 0.
    switch (i % 6) {
    case 0: rgb = {v, t, p}; break;
    case 1: rgb = {q, v, p}; break;
    case 2: rgb = {p, v, t}; break;
    case 3: rgb = {p, q, v}; break;
    case 4: rgb = {t, p, v}; break;
    default: rgb = {v, p, q}; break;
    }
    for (double& c : rgb)
        c = std::clamp(c * 255.0, 0.0, 255.0);
    return rgb;
}

std::array<double, 3> RGBToHSV(double red, double green, double blue)
{
    const double r = red / 255.0;
    const double g = green / 255.0;
    const double b = blue / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    // Black would divide by zero, so its saturation is 0; greys skip the hue step below and keep
    // hue 0.
    const double s = max == 0.0 ? 0.0 : (max - min) / max;
    double h = 0.0;
    if (max != min) {
        const double d = max - min;
        // With red largest and blue above green the quotient is negative, and adding 6 brings it
        // back into range: 255, 0, 255 gives -1 + 6 = 5, a hue of 5/6.
        if (r == max)
            h = (g - b) / d + (g < b ? 6.0 : 0.0);
        else if (g == max)
            h = (b - r) / d + 2.0;
        else
            h = (r - g) / d + 4.0;
        h /= 6.0;
    }
    return {h, s, max};
}

namespace {

// Expects channels within 0 to 255, as HSVToRGB returns them, and adds opaque alpha. The strip
// truncates and the field rounds: 127.5 becomes 127 in one and 128 in the other.
std::uint32_t Pack(const std::array<double, 3>& rgb, bool round)
{
    std::uint32_t c = 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
        const double x = round ? std::round(rgb[static_cast<std::size_t>(k)])
                               : std::trunc(rgb[static_cast<std::size_t>(k)]);
        c |= static_cast<std::uint32_t>(x) << (16 - 8 * k);
    }
    return c;
}

// The components of the field at (x, y) with the fixed one, ordered hue, saturation, value.
std::array<double, 3> FieldHSV(std::uint32_t mode, double x, double y, double fixed)
{
    // Must agree with kAcross and kUp in ColorPicker.cpp: in mode 1, x is the hue and y the value.
    switch (mode) {
    case 1: return {x, fixed, y};
    case 2: return {x, y, fixed};
    default: return {fixed, x, y};
    }
}

bool TakeCapture(Window& window)
{
    if (Frame* frame = window.GetFrame())
        frame->SetMouseCapture(&window);
    return true;
}

bool DropCapture(Window& window)
{
    Frame* frame = window.GetFrame();
    // Releases the capture whichever window holds it.
    if (frame && frame->GetCaptureWindow())
        frame->ReleaseMouseCapture();
    return true;
}

} // namespace

ColorPickerGradient1D::ColorPickerGradient1D(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name))
{
}

ColorPickerGradient1D::~ColorPickerGradient1D() = default;

double ColorPickerGradient1D::PositionToValue(int row) const
{
    const int h = Height();
    // A single row would divide by zero below.
    if (h <= 1)
        return 0.0;
    // Rows run from 0 to h - 1, so with h 101 row 25 is 0.25.
    return std::clamp(static_cast<double>(std::min(row, h)) / static_cast<double>(h - 1), 0.0, 1.0);
}

double ColorPickerGradient1D::ValueToPosition(double value) const
{
    return static_cast<double>(Height() - 1) * value;
}

std::uint32_t ColorPickerGradient1D::ColorAt(double fraction) const
{
    // m_first and m_second are the field's x and y: hue and value in mode 1, hue and saturation in
    // mode 2. The hue strip ignores them, so it looks the same for dark or pale colours.
    switch (m_mode) {
    case 1: return Pack(HSVToRGB(m_first, fraction, m_second), false);
    case 2: return Pack(HSVToRGB(m_first, m_second, fraction), false);
    default: return Pack(HSVToRGB(fraction, 1.0, 0.5), false);
    }
}

void ColorPickerGradient1D::Draw(DrawContext& dc)
{
    const int w = Width();
    const int h = Height();
    const std::uint8_t alpha = GetEffectiveAlpha();
    for (int i = 0; i < h; ++i) {
        // The lines stop 3 pixels short of both sides, so the full-width marker stands out beyond
        // them.
        const int y = h - 1 - i;
        dc.DrawLine({3, y}, {w - 4, y}, ColorAt(PositionToValue(i)), true, alpha, 1.0f);
    }
    const int y = h - 1 - m_position;
    dc.DrawLine({0, y}, {w - 1, y}, 0xFFFFFFFFu, false, 255, 1.0f);
}

void ColorPickerGradient1D::SetMode(std::uint32_t mode)
{
    m_mode = mode;
    Invalidate();
}

void ColorPickerGradient1D::SetOtherComponents(double first, double second)
{
    m_first = first;
    m_second = second;
    Invalidate();
}

void ColorPickerGradient1D::SetPosition(int row, bool byUser)
{
    const int last = Height() - 1;
    // Applying the lower bound last gives row 0 even at height 0, where last is -1.
    row = std::max(std::min(row, last), 0);
    // Both ends of the hue strip are the same colour: a jump between them would flip the hue.
    if (m_mode == 0 && last > 0 && ((row == 0 && m_position == last) || (row == last && m_position == 0)))
        return;
    m_position = row;
    Invalidate();
    // Emits for an unchanged row too, so a press on the marker's own row still reaches the picker.
    valueChanged.Emit(PositionToValue(row), byUser);
}

void ColorPickerGradient1D::SetValue(double value)
{
    // Truncation picks the lower row: at height 101, 0.999 lands on row 99.
    SetPosition(static_cast<int>(std::trunc(static_cast<double>(Height() - 1) * value)), false);
    Invalidate();
}

bool ColorPickerGradient1D::OnLeftMouseDown(Point point, int)
{
    TakeCapture(*this);
    SetPosition(Height() - 1 - point.y, true);
    return true;
}

bool ColorPickerGradient1D::OnMouseMove(Point point, int)
{
    SetPosition(Height() - 1 - point.y, true);
    return true;
}

bool ColorPickerGradient1D::OnLeftMouseUp(Point, int)
{
    return DropCapture(*this);
}

ColorPickerGradient2D::ColorPickerGradient2D(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name))
{
}

ColorPickerGradient2D::~ColorPickerGradient2D() = default;

std::array<double, 2> ColorPickerGradient2D::PointToValues(Point point) const
{
    const int w = Width() - 1;
    const int h = Height() - 1;
    // The point must count y from the bottom and lie inside the control, as the fractions are not
    // clamped here.
    return {w > 0 ? static_cast<double>(point.x) / static_cast<double>(w) : 0.0,
            h > 0 ? static_cast<double>(point.y) / static_cast<double>(h) : 0.0};
}

Point ColorPickerGradient2D::ValuesToPoint(double x, double y) const
{
    // Rounds to the nearest pixel: at width 201, x 0.333 becomes 67, which reads back as 0.335.
    return {static_cast<int>(std::round(static_cast<double>(Width() - 1) * x)),
            static_cast<int>(std::round(static_cast<double>(Height() - 1) * y))};
}

std::uint32_t ColorPickerGradient2D::ColorAt(double x, double y) const
{
    const std::array<double, 3> hsv = FieldHSV(m_mode, x, y, m_fixed);
    return Pack(HSVToRGB(hsv[0], hsv[1], hsv[2]), true);
}

void ColorPickerGradient2D::Draw(DrawContext& dc)
{
    auto* memory = dynamic_cast<BaseMemoryDrawContext*>(&dc);
    const std::shared_ptr<Native::DIBSection> buffer = memory ? memory->GetBuffer() : nullptr;
    if (buffer && buffer->bits) {
        const int s = std::max(RoundHalfAway(dc.GetScaleFactor()), 1);
        const Point origin{dc.GetOffset().x * s, dc.GetOffset().y * s};
        const int rows = s * Height();
        const int columns = s * Width();
        // Only the part inside both the buffer and the clip is written; the fractions still run
        // over the whole field, so a clipped repaint matches a full one.
        const Rect clip = dc.GetClipRect();
        // Inclusive edges must cover the last device pixel of a logical one: clip.right 9 at scale
        // 2 becomes 19.
        const Rect deviceClip{clip.left * s, (clip.right + 1) * s - 1, clip.top * s, (clip.bottom + 1) * s - 1};
        const Rect target = Rect{origin.x, origin.x + columns - 1, origin.y, origin.y + rows - 1}
                                .Intersect(deviceClip)
                                .Intersect({0, buffer->size.width - 1, 0, buffer->size.height - 1});
        if (!target.IsEmpty()) {
            // Dividing by rows - 1 lets the outermost rows reach exactly 0 and 1; a single row
            // uses 0 instead of dividing by zero.
            const double down = rows > 1 ? 1.0 / static_cast<double>(rows - 1) : 0.0;
            const double across = columns > 1 ? 1.0 / static_cast<double>(columns - 1) : 0.0;
            for (int py = target.top; py <= target.bottom; ++py) {
                const int r = py - origin.y;
                const double fy = static_cast<double>(rows - 1 - r) * down;
                // The stride counts pixels, not bytes, because bits points to 32-bit values.
                std::uint32_t* line = buffer->bits + static_cast<std::ptrdiff_t>(py) * buffer->stride;
                for (int px = target.left; px <= target.right; ++px)
                    line[px] = ColorAt(static_cast<double>(px - origin.x) * across, fy);
            }
        }
    } else if (Width() > 0 && Height() > 0) {
        // Without pixel access the field is drawn one logical pixel at a time.
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x) {
                const std::array<double, 2> f = PointToValues({x, Height() - 1 - y});
                dc.FillRect({x, x, y, y}, DrawContext::DrawMode::Fill, ColorAt(f[0], f[1]), 255);
            }
    }
    const int x = m_point.x;
    const int y = Height() - 1 - m_point.y;
    // The black cross lies one pixel right of and below the white one and is drawn first, so the
    // marker shows on light and dark colours.
    dc.DrawLine({x - 4, y + 1}, {x + 6, y + 1}, 0xFF000000u, false, 255, 1.0f);
    dc.DrawLine({x + 1, y - 4}, {x + 1, y + 6}, 0xFF000000u, false, 255, 1.0f);
    dc.DrawLine({x - 5, y}, {x + 5, y}, 0xFFFFFFFFu, false, 255, 1.0f);
    dc.DrawLine({x, y - 5}, {x, y + 5}, 0xFFFFFFFFu, false, 255, 1.0f);
}

void ColorPickerGradient2D::SetModeAndFixedComponent(std::uint32_t mode, double fixed)
{
    m_mode = mode;
    m_fixed = fixed;
    Invalidate();
}

void ColorPickerGradient2D::SetFixedComponent(double fixed)
{
    m_fixed = fixed;
    Invalidate();
}

void ColorPickerGradient2D::SetPoint(Point point, bool byUser)
{
    // A drag beyond the field slides the marker along its edge.
    m_point = {std::max(std::min(point.x, Width() - 1), 0), std::max(std::min(point.y, Height() - 1), 0)};
    Invalidate();
    const std::array<double, 2> f = PointToValues(m_point);
    // Emits for an unchanged point too; the picker's OnGradient2DChanged filters the repeats.
    valueChanged.Emit(f[0], f[1], byUser);
}

void ColorPickerGradient2D::SetValues(double x, double y)
{
    SetPoint(ValuesToPoint(x, y), false);
    Invalidate();
}

bool ColorPickerGradient2D::OnLeftMouseDown(Point point, int)
{
    TakeCapture(*this);
    SetPoint({point.x, Height() - 1 - point.y}, true);
    return true;
}

bool ColorPickerGradient2D::OnMouseMove(Point point, int)
{
    SetPoint({point.x, Height() - 1 - point.y}, true);
    return true;
}

bool ColorPickerGradient2D::OnLeftMouseUp(Point, int)
{
    return DropCapture(*this);
}

} // namespace UI
