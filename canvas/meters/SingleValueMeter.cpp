/*
 * Shows one number as a bar or a tick on a track by sizing, colouring and hiding child boxes
 * instead of painting. A value enters through onResults or SetValue, may be converted to dB, and
 * is kept in m_value, from which the readout text and the fill geometry are rebuilt. Styling
 * enters through named properties, whose change handlers copy the stored value into a member or
 * pass it on to a child. The children are therefore created before the properties are registered,
 * because the handlers dereference them.
 */
#include "canvas/meters/SingleValueMeter.h"

#include "canvas/controls/Box.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/widgets/audio/MagTicksView.h"
#include "canvas/widgets/SliderPropertyTypes.h"
#include "canvas/widgets/Text.h"
#include "controller/Properties/PropertySerializer.h"
#include "dsp/blocks/AmpToDB.h"

#include <algorithm>
#include <cmath>

namespace UI {

// Linear mapping is worked out here, and the other scales are handed to ScaleValueToPosition.
int ScaleValueToPixel(SliderScaleType type, float value, float centrePercent, int firstPixel, int lastPixel,
                      value_range<float> range)
{
    if (type == SliderScaleType::Linear) {
        // Equal ends would make the division below divide by zero.
        if (range.min == range.max)
            return firstPixel;
        // std::clamp needs its lower bound first, so the ends are sorted. A reversed range
        // therefore still maps, with range.min landing on firstPixel.
        const float v = std::clamp(value, std::min(range.min, range.max), std::max(range.min, range.max));
        // For example, 0.25 in a range of 0 to 1 over pixels 0 to 99 gives 24.75, which rounds to
        // 25.
        const double p = firstPixel + static_cast<double>(v - range.min) / (static_cast<double>(range.max) - range.min) *
                                          (lastPixel - firstPixel);
        return static_cast<int>(std::round(p));
    }
    // A negative pixel has to take the signed call further down: cast to uint32_t, -1 would become
    // 4294967295.
    if (firstPixel >= 0 && lastPixel >= 0) {
        return static_cast<int>(ScaleValueToPosition(
            type, value, centrePercent,
            value_range<std::uint32_t>{static_cast<std::uint32_t>(firstPixel), static_cast<std::uint32_t>(lastPixel)},
            range));
    }
    return ScaleValueToPosition(type, value, centrePercent, value_range<std::int32_t>{firstPixel, lastPixel}, range);
}

SingleValueMeter::SingleValueMeter(Frame* frame, String name, Formatter formatter)
    : Window(frame, nullptr, name), MeterUI<DSP::Meter::SingleValueResult>(this, String("Single Value")),
      m_formatter(std::move(formatter))
{
    // Each result replaces the shown value: while nobody sees the meter, nothing is posted for it.
    SetOnlyWhileVisible(true);
    const std::string base = name.StdString();
    m_readout = new Text(frame, this, String(base + " Readout Text"), String());
    m_readout->SetColor(0xFFFFFFFFu);
    m_centerLine = new Box(frame, this, String(base + " Center Line"), Box::Filled, 4);
    m_centerLine->SetColor(m_centerLineColor);
    m_valueFill = new Box(frame, this, String(base + " Value Fill"), Box::Filled, 4);
    m_valueFill->SetColor(m_tickColor);
    m_track = new Box(frame, this, String(base + " Track"), Box::Filled, 4);
    m_track->SetColor(m_trackColor);
    m_track->SetGeometry(0, 0, Width(), Height());
    // Drawn in the order readout, track, value fill, centre line.
    m_valueFill->MoveBehindSibling(m_track);
    m_centerLine->MoveBehindSibling(m_valueFill);
    SetDynamicLayout(0);
    // Must come before UpdateValueFill, which reads the tick thickness from a property and falls
    // back to 0 when it cannot get one.
    RegisterProperties();
    UpdateValueFill();
    UpdateCenterLine();
}

SingleValueMeter::~SingleValueMeter() = default;

// Declares the styling properties and connects the handlers that react to a change. Member
// initialisers repeat defaults given here, such as 0xFFFFAA00 for the track colour, so a new
// default has to be entered in both places.
void SingleValueMeter::RegisterProperties()
{
    auto on = [this](const char* name, auto handler) {
        GetPropertyChangedSignal(String(name)).Connect(*this, handler);
    };
    AddProperty<int>(String("Readout X Offset"), String("Int"), 0);
    on("Readout X Offset", [this] {
        m_readoutX = GetStoredValue<int>(String("Readout X Offset"));
        PositionReadout();
    });
    AddProperty<int>(String("Readout Y Offset"), String("Int"), 0);
    on("Readout Y Offset", [this] {
        m_readoutY = GetStoredValue<int>(String("Readout Y Offset"));
        PositionReadout();
    });
    AddProperty<bool>(String("Vertical Orientation"), String("Bool"), true);
    // The axis is only stored here; the fill and the centre line take it up when they are next
    // updated, for instance on a resize.
    on("Vertical Orientation", [this] { m_vertical = GetStoredValue<bool>(String("Vertical Orientation")); });
    AddProperty<bool>(String("Is Bar not Tick"), String("Bool"), true);
    on("Is Bar not Tick", [this] { m_isBar = GetStoredValue<bool>(String("Is Bar not Tick")); });
    AddProperty(String("Range"), String("Float Range"), value_range<float>{0.0f, 1.0f});
    on("Range", [this] {
        m_range = GetStoredValue<value_range<float>>(String("Range"));
        UpdateCenterLine();
    });
    AddProperty<float>(String("Start Value"), String("Float"), 0.0f);
    on("Start Value", [this] {
        m_startValue = GetStoredValue<float>(String("Start Value"));
        UpdateValueFill();
    });
    AddProperty<std::uint32_t>(String("Track Color"), String("Color"), 0xFFFFAA00u);
    on("Track Color", [this] {
        m_trackColor = GetStoredValue<std::uint32_t>(String("Track Color"));
        m_track->SetColor(m_trackColor);
    });
    AddProperty<std::uint32_t>(String("Track Alpha"), String("UInt"), 255u);
    on("Track Alpha", [this] {
        m_trackAlpha = std::min<std::uint32_t>(GetStoredValue<std::uint32_t>(String("Track Alpha")), 255u);
        m_track->SetAlpha(m_trackAlpha);
    });
    // Looks up a palette colour by the ID held in the named property. Without a frame or canvas,
    // or when the lookup yields nothing, the result is 0.
    auto paletteColour = [this](const char* property) -> std::uint32_t {
        const String key = GetStoredValue<String>(String(property));
        Canvas* canvas = GetFrame() != nullptr ? GetFrame()->GetCanvas() : nullptr;
        return canvas != nullptr ? canvas->GetPaletteColor(key).ValueOr(0u) : 0u;
    };
    AddProperty(String("Track Color Palette ID"), String("String"), "");
    // Writes the same member as "Track Color", so whichever of the two properties changed last
    // decides the colour. The tick colour pair works the same way.
    on("Track Color Palette ID", [this, paletteColour] {
        m_trackColor = paletteColour("Track Color Palette ID");
        m_track->SetColor(m_trackColor);
    });
    AddProperty<bool>(String("Draw Track"), String("Bool"), true);
    on("Draw Track", [this] {
        m_drawTrack = GetStoredValue<bool>(String("Draw Track"));
        m_drawTrack ? m_track->Show() : m_track->Hide();
    });
    AddProperty<std::uint32_t>(String("Tick Color"), String("Color"), 0xFFFFAA00u);
    on("Tick Color", [this] {
        m_tickColor = GetStoredValue<std::uint32_t>(String("Tick Color"));
        m_valueFill->SetColor(m_tickColor);
    });
    AddProperty(String("Tick Color Palette ID"), String("String"), "");
    on("Tick Color Palette ID", [this, paletteColour] {
        m_tickColor = paletteColour("Tick Color Palette ID");
        m_valueFill->SetColor(m_tickColor);
    });
    AddProperty<std::uint32_t>(String("Center Line Color"), String("Color"), 0xFFFFFFFFu);
    on("Center Line Color", [this] {
        m_centerLineColor = GetStoredValue<std::uint32_t>(String("Center Line Color"));
        m_centerLine->SetColor(m_centerLineColor);
    });
    AddProperty<std::uint32_t>(String("Center Line Alpha"), String("UInt"), 255u);
    on("Center Line Alpha", [this] {
        m_centerLineAlpha = GetStoredValue<std::uint32_t>(String("Center Line Alpha")) & 0xFFu;
        m_centerLine->SetAlpha(m_centerLineAlpha);
    });
    AddProperty<bool>(String("Draw Center Line"), String("Bool"), true);
    on("Draw Center Line", [this] {
        GetStoredValue<bool>(String("Draw Center Line")) ? m_centerLine->Show() : m_centerLine->Hide();
    });
    AddProperty<std::uint32_t>(String("Track Border Thickness"), String("UInt"), 1u);
    on("Track Border Thickness", [this] {
        m_trackBorderThickness = GetStoredValue<std::uint32_t>(String("Track Border Thickness"));
        m_trackBorderThickness != 0 ? m_track->Show() : m_track->Hide();
    });
    AddProperty<bool>(String("Track Is Solid"), String("Bool"), true);
    on("Track Is Solid", [this] {
        m_track->SetFilled(GetStoredValue<bool>(String("Track Is Solid")));
        Invalidate();
    });
    if (Canvas* canvas = GetFrame() != nullptr ? GetFrame()->GetCanvas() : nullptr) {
        Util::PropertySerializer& serializer = canvas->GetPropertySerializer();
        // The serializer belongs to the canvas and may already know the type from another meter,
        // so it is registered just once. This precedes the property below, which names "Meter
        // Scale" as its type.
        if (!serializer.IsTypeRegistered("Meter Scale"))
            serializer.RegisterNamedEnumType<SliderScaleType>("Meter Scale", SliderScaleTypeNames());
    }
    AddProperty(String("Meter Scale"), String("Meter Scale"), SliderScaleType::Linear);
    on("Meter Scale", [this] { m_meterScale = GetStoredValue<SliderScaleType>(String("Meter Scale")); });
    AddProperty<std::uint32_t>(String("Track Alpha Disabled"), String("UInt"), 255u);
    // Reapplies the current state, so a disabled meter shows the new alpha at once.
    on("Track Alpha Disabled", [this] {
        m_trackAlphaDisabled = GetStoredValue<std::uint32_t>(String("Track Alpha Disabled"));
        SetMeterEnabled(m_meterEnabled);
    });
    AddProperty<std::uint32_t>(String("Tick Alpha Disabled"), String("UInt"), 255u);
    // m_tickAlphaDisabled stays empty until this handler runs. Until then UpdateValueFill uses the
    // window's effective alpha, not the 255 given as the property's default.
    on("Tick Alpha Disabled", [this] {
        m_tickAlphaDisabled = GetStoredValue<std::uint32_t>(String("Tick Alpha Disabled"));
        SetMeterEnabled(m_meterEnabled);
    });
    // These last two properties have no handler: SetValue and UpdateValueFill read them by name on
    // each call. A misspelt name there would silently fall back to false or 0.
    AddProperty<bool>(String("Convert result to dB"), String("Bool"), false);
    AddProperty<std::uint32_t>(String("Meter Tick Thickness (only in tick mode)"), String("UInt"), 3u);
}

// Shows only the newest result of a delivery. The empty check is required because back() needs at
// least one element.
void SingleValueMeter::onResults(const Batch& batch, Channel)
{
    if (!batch.empty())
        SetValue(batch.back()->fValue);
}

// Values arriving while the meter is disabled are dropped, so the last one shown stays in m_value.
void SingleValueMeter::SetValue(float x)
{
    if (!m_meterEnabled)
        return;
    // m_value holds the number after conversion, so GetValue, the formatter and m_range all work
    // in dB when the conversion is on.
    m_value = x;
    if (PropertyHolder::GetValue<bool>(String("Convert result to dB")).ValueOr(false))
        m_value = DSP::AmpToDB(m_value);
    UpdateReadoutText();
    UpdateValueFill();
}

// Without a formatter the label is left alone, so text set through SetReadoutText stays. With one,
// the next value overwrites it.
void SingleValueMeter::UpdateReadoutText()
{
    if (m_formatter)
        m_readout->SetText(m_formatter(m_value));
}

// Works out the fill along the scale axis first, as inclusive pixels a and b, and then turns them
// into a window rectangle. L is the length along that axis, C the size across it and T the tick
// thickness.
void SingleValueMeter::UpdateValueFill()
{
    const int W = Width();
    const int H = Height();
    const int L = m_vertical ? H : W;
    const int C = m_vertical ? W : H;
    const int T = static_cast<int>(PropertyHolder::GetValue<std::uint32_t>(String("Meter Tick Thickness (only in tick mode)")).ValueOr(0u));
    // A tick would not fit, so the fill is made transparent and its geometry is left as it was.
    // This applies to bar mode too.
    if (L < T) {
        m_valueFill->SetAlpha(0);
        return;
    }
    const float pct = 100.0f * m_startValue / static_cast<float>(L);
    int a = 0;
    int b = 0;
    // A bar spans from the start value to the current value, in either direction. With L 100,
    // range 0 to 1, start 0 and value 0.25, a is 25 and b is 0.
    if (m_isBar) {
        a = ScaleValueToPixel(m_meterScale, m_value, pct, 0, L - 1, m_range);
        b = ScaleValueToPixel(m_meterScale, m_startValue, pct, 0, L - 1, m_range);
    } else {
        // The scale ends at L - T so that a whole tick fits at the top value. With L 100, T 3 and
        // value 0.5 in 0 to 1, 48.5 rounds to 49 and the tick covers 49 to 51.
        const int p = std::clamp(ScaleValueToPixel(m_meterScale, m_value, pct, 0, L - T, m_range), 0, L - T);
        a = p;
        b = p + T - 1;
    }
    const int B = static_cast<int>(m_trackBorderThickness);
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (m_vertical) {
        x0 = B;
        x1 = C - 2 * B;
        // Scale pixel 0 is the bottom row, while y grows downwards, so positions are mirrored.
        // With L 100, the bar from 0 to 25 becomes rows 99 and 74.
        y0 = L - 1 - a;
        y1 = L - 1 - b;
    } else {
        x0 = a;
        x1 = b;
        y0 = B;
        y1 = C - 2 * B;
    }
    unsigned alpha = GetEffectiveAlpha();
    if (!m_meterEnabled && m_tickAlphaDisabled)
        alpha = *m_tickAlphaDisabled & 0xFFu;
    // In a vertical bar, a value on the start pixel puts both ends on one row; the fill is hidden
    // then instead of leaving a one-pixel line.
    if (y0 == y1)
        alpha = 0;
    // Mirroring, or a value below the start, can leave the ends in descending order. They are
    // sorted because the size below counts both end pixels and must be positive.
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    m_valueFill->SetGeometry(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    m_valueFill->SetAlpha(alpha);
}

// Places the one-pixel line at the share of the length where value 0 falls. A horizontal meter 100
// pixels wide with range -1 to 1 gets 100 * 1 / 2, so x is 50.
void SingleValueMeter::UpdateCenterLine()
{
    const int W = Width();
    const int H = Height();
    const int N = m_vertical ? H : W;
    const float span = m_range.max - m_range.min;
    // A zero-width range puts the line at the start.
    const float zf = span != 0.0f ? static_cast<float>(N) * -1.0f * m_range.min / span : 0.0f;
    // Casting NaN or infinity to int is undefined, so such a result falls back to 0.
    const int z = std::isfinite(zf) ? static_cast<int>(zf) : 0;
    // With an outlined track the line is one pixel shorter at each end, which keeps it off the
    // outline.
    const bool solid = m_track->IsFilled();
    if (m_vertical)
        solid ? m_centerLine->SetGeometry(0, z, W, 1) : m_centerLine->SetGeometry(1, z, W - 2, 1);
    else
        solid ? m_centerLine->SetGeometry(z, 0, 1, H) : m_centerLine->SetGeometry(z, 1, 1, H - 2);
}

// The vertical offset counts from the window's bottom edge, so 0 puts the label directly below the
// meter. This has to be repeated whenever the height changes.
void SingleValueMeter::PositionReadout()
{
    const Rect& r = m_readout->GetRect();
    m_readout->SetGeometry(m_readoutX, r.top, r.Width(), r.Height());
    m_readout->SetGeometry(m_readoutX, Height() + m_readoutY, r.Width(), r.Height());
}

// The start value is taken without dB conversion, so it must be given in the displayed unit, the
// same one m_range uses. Unlike SetValue, this also works while the meter is disabled.
void SingleValueMeter::ResetToStartValue()
{
    m_value = m_startValue;
    UpdateReadoutText();
    UpdateValueFill();
}

// Switches the look and also gates SetValue through m_meterEnabled. The centre line takes the
// track's alpha even when the track is not drawn, and the fill is hidden while disabled.
void SingleValueMeter::SetMeterEnabled(bool enabled)
{
    m_meterEnabled = enabled;
    const std::uint32_t alpha = (enabled ? m_trackAlpha : m_trackAlphaDisabled) & 0xFFu;
    if (m_drawTrack)
        m_track->SetAlpha(alpha);
    m_centerLine->SetAlpha(alpha);
    if (m_magTicks != nullptr)
        m_magTicks->SetEnabled(enabled);
    enabled ? m_valueFill->Show() : m_valueFill->Hide();
}

// Level ticks are optional, so m_magTicks is null until this is called, and the other methods test
// it first.
void SingleValueMeter::AddMagTicks(std::vector<float> ticks)
{
    // The tick view keeps a magnitude scale of its own.
    m_magTicks = new MagTicksView(GetFrame(), this, String("Mag Ticks"), std::move(ticks));
    m_magTicks->SetDynamicLayout(0);
    m_magTicks->SetWidth(Width());
    m_magTicks->SetHeight(Height());
}

void SingleValueMeter::SetReadoutColor(std::uint32_t colour)
{
    m_readout->SetColor(colour);
}

void SingleValueMeter::SetReadoutText(String text)
{
    m_readout->SetText(std::move(text));
}

void SingleValueMeter::ShowReadout(bool show)
{
    show ? m_readout->Show() : m_readout->Hide();
}

void SingleValueMeter::OnResized()
{
    PositionReadout();
    m_track->SetGeometry(0, 0, Width(), Height());
    UpdateCenterLine();
    // UpdateValueFill can return early when the meter is shorter than a tick, so the fill gets a
    // geometry matching the new size first.
    m_valueFill->SetGeometry(0, 0, Width(), Height());
    UpdateValueFill();
    if (m_magTicks != nullptr) {
        m_magTicks->SetWidth(Width());
        m_magTicks->SetHeight(Height());
    }
}

} // namespace UI
