/*
 * Implements a rectangle window with two ways of drawing, chosen by m_usesWindowColor. A box built
 * from Options paints a background and a border from fields that follow its properties, through a
 * helper rebuilt when the corner radius changes. A box built with a draw mode paints the window's
 * own colour, which may come from the palette, and reads its optional radius at draw time. Both
 * share the properties that block mouse clicks and wheel steps.
 */
#include "canvas/controls/Box.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"

#include <algorithm>
#include <cmath>

namespace UI {

using XqCore::Private::checked_value;

Box::Box(Frame* frame, Window* parent, String name, Options options)
    : Window(frame, parent, std::move(name)), m_backgroundColor(options.backgroundColor),
      m_borderColor(options.borderColor), m_borderWidth(options.borderWidth), m_cornerRadius(options.cornerRadius)
{
    // Each colour property stores a changed value (or presence) and repaints.
    auto followColor = [this](const char* property, Checked Box::*member, const Checked& initial) {
        AddProperty(property, "Checked Color", initial);
        GetPropertyChangedSignal(property).Connect(*this, [this, property, member] {
            const Checked value = GetValue<Checked>(property).value;
            Checked& stored = this->*member;
            // Two absent colours count as equal whatever value they carry, so no repaint follows.
            if (value.valid != stored.valid || (value.valid && value.value != stored.value)) {
                stored = value;
                Invalidate();
            }
        });
    };
    followColor("Background Color", &Box::m_backgroundColor, options.backgroundColor);
    followColor("Border Color", &Box::m_borderColor, options.borderColor);
    AddProperty("Border Width", "UInt", options.borderWidth);
    GetPropertyChangedSignal("Border Width").Connect(*this, [this] {
        const unsigned value = GetValue<unsigned>("Border Width").value;
        if (value == m_borderWidth)
            return;
        m_borderWidth = value;
        // Without a border colour the width has no visible effect, so the repaint is skipped.
        if (m_borderColor.valid)
            Invalidate();
    });
    AddProperty("Rounded Corner Radius", "UInt", options.cornerRadius);
    GetPropertyChangedSignal("Rounded Corner Radius").Connect(*this, [this] {
        const unsigned value = GetValue<unsigned>("Rounded Corner Radius").value;
        if (value == m_cornerRadius)
            return;
        m_cornerRadius = value;
        // The helper holds its own copy of the radius, so it must be rebuilt after the field is
        // stored and before the repaint.
        buildDrawHelper();
        Invalidate();
    });
    AddMouseBlockingProperties();
    // Draw calls the helper without a check, so it has to exist before the first paint.
    buildDrawHelper();
    SetGeometry(GetRect().left, GetRect().top, 100, 100);
}

Box::Box(Frame* frame, Window* parent, const String& name, DrawMode mode, DynamicLayout dynamicLayout,
         const Checked& color, const checked_value<Rect>& rect, const checked_value<String>& paletteKey)
    : Window(frame, parent, name), m_filled(mode == Filled), m_usesWindowColor(true), m_paletteKey(paletteKey)
{
    SetDynamicLayout(dynamicLayout);
    // A palette key takes precedence over the colour argument, which is not used as a fallback
    // when the palette has no such entry.
    if (m_paletteKey.valid) {
        ApplyPaletteColor();
    } else if (color.valid) {
        SetColor(color.value);
        SetAlpha(color.value >> 24);
    }
    if (!IsEnabled())
        SetEnabled(true);
    if (rect.valid)
        SetGeometry(rect.value.left, rect.value.top, rect.value.Width(), rect.value.Height());
    else
        SetGeometry(GetRect().left, GetRect().top, 100, 100);
    AddProperty("Rounded Corner Radius", "Checked UInt", checked_value<unsigned>());
    // Draw reads this property itself, so a change needs just a repaint. No helper is built here,
    // as the window-colour path does not use one.
    GetPropertyChangedSignal("Rounded Corner Radius").Connect(*this, [this] { Invalidate(); });
    AddMouseBlockingProperties();
}

Box::~Box() = default;

void Box::AddMouseBlockingProperties()
{
    AddProperty("Block Mouse Clicks", "Bool", false);
    // The window keeps its own blocking state, so it is copied on each change and once at the
    // start. The wheel property needs no handler, because it is read at each wheel step.
    GetPropertyChangedSignal("Block Mouse Clicks").Connect(*this, [this] { SetBlocksMouse(BlocksClicks()); });
    SetBlocksMouse(BlocksClicks());
    AddProperty("Block Mouse Wheel", "Bool", false);
}

bool Box::BlocksClicks() const
{
    return GetValue<bool>("Block Mouse Clicks").value;
}

bool Box::OnMouseWheelSteps(Point, int, int)
{
    return GetValue<bool>("Block Mouse Wheel").value;
}

// Without a canvas, a key or a palette entry the current colour stays. The top byte of the entry
// becomes the alpha: 0x80FF0000 gives 128.
void Box::ApplyPaletteColor()
{
    Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr;
    if (!canvas || !m_paletteKey.valid)
        return;
    const Checked color = canvas->GetPaletteColor(m_paletteKey.value);
    if (!color.valid)
        return;
    SetColor(color.value);
    SetAlpha(color.value >> 24);
}

void Box::OnPaletteChanged()
{
    if (m_usesWindowColor && m_paletteKey.valid)
        ApplyPaletteColor();
}

void Box::buildDrawHelper()
{
    const unsigned radius = m_cornerRadius;
    if (radius == 0) {
        m_drawHelper = [this](DrawContext* dc, const Rect& r, DrawContext::DrawMode mode, std::uint32_t color) {
            dc->FillRect(r, mode, color, GetEffectiveAlpha());
        };
        return;
    }
    m_drawHelper = [this, radius](DrawContext* dc, const Rect& r, DrawContext::DrawMode mode, std::uint32_t color) {
        if (mode == DrawContext::DrawMode::Fill)
            dc->FillRoundRect(r, radius, mode, color, GetEffectiveAlpha());
        else
            dc->FrameRect(r, radius, m_borderWidth, color, GetEffectiveAlpha());
    };
}

// Also switches the box to the window-colour path, so background and border colours are no longer
// drawn afterwards.
void Box::SetFilled(bool filled)
{
    m_filled = filled;
    m_usesWindowColor = true;
}

void Box::SetColorAdjustment(float amount)
{
    m_colorAdjustment = amount;
    Invalidate();
}

// Applies a power curve to red, green and blue and keeps alpha. Amount 0 gives exponent 1 and
// changes nothing, 100 gives 0.6 and lightens, -100 gives 1.4 and darkens: a channel of 128
// becomes 169 or 97.
std::uint32_t Box::AdjustColor(std::uint32_t argb, float amount)
{
    const double exponent = 1.4 - 0.8 * (static_cast<double>(amount) + 100.0) / 200.0;
    std::uint32_t out = argb & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double c = static_cast<double>((argb >> shift) & 0xFFu) / 255.0;
        const double v = std::round(255.0 * std::pow(c, exponent));
        // Above an amount of 250 the exponent is negative and the result can exceed 255, or be
        // infinite for a zero channel, so it is clamped before the cast.
        out |= static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0)) << shift;
    }
    return out;
}

std::uint32_t Box::Adjusted(std::uint32_t argb) const
{
    return m_colorAdjustment.valid ? AdjustColor(argb, m_colorAdjustment.value) : argb;
}

void Box::UpdateColor()
{
    Window::UpdateColor();
    if (m_usesWindowColor)
        return;
    const std::uint32_t color = GetStoredColor();
    if (m_backgroundColor.valid && m_backgroundColor.value == color)
        return;
    // Goes through the property, whose handler stores the colour and repaints, so field and
    // property stay equal.
    SetValue<Checked>("Background Color", Checked(color));
}

void Box::Draw(DrawContext& dc)
{
    const Rect whole = GetLocalRect();
    if (m_usesWindowColor) {
        const auto mode = m_filled ? DrawContext::DrawMode::Fill : DrawContext::DrawMode::Outline;
        const checked_value<unsigned> radius = GetValue<checked_value<unsigned>>("Rounded Corner Radius").value;
        if (radius.valid)
            dc.FillRoundRect(whole, radius.value, mode, GetColor(), GetEffectiveAlpha());
        else
            dc.FillRect(whole, mode, GetColor(), GetEffectiveAlpha());
    } else {
        if (m_backgroundColor.valid)
            m_drawHelper(&dc, whole, DrawContext::DrawMode::Fill, Adjusted(m_backgroundColor.value));
        if (m_borderColor.valid)
            for (unsigned i = 0; i < m_borderWidth; ++i) {
                const int inset = static_cast<int>(i);
                // Ring i lies i pixels inside the edge: a 100 x 100 box gives 0..99, then 1..98.
                // Rings follow the background so that they cover its rim.
                const Rect r{inset, Width() - 1 - inset, inset, Height() - 1 - inset};
                m_drawHelper(&dc, r, DrawContext::DrawMode::Outline, Adjusted(m_borderColor.value));
            }
    }
    Window::Draw(dc);
}

} // namespace UI
