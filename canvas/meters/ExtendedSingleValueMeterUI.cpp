/*
 * Turns meter deliveries into a dot on a horizontal track, painted over an optional target band.
 * onResults updates the active flag, the warm-up and hold counters, the smoothed value and the dot
 * position, then asks for a redraw; Draw reads that state. Dot and band share one value-to-pixel
 * mapping, so they line up.
 */
#include "canvas/meters/ExtendedSingleValueMeterUI.h"

#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"

#include <algorithm>
#include <cmath>

namespace UI {

void DrawGradientBand(DrawContext& dc, int x0, int x1, int h, std::uint32_t centre, std::uint32_t edge,
                      std::uint32_t line)
{
    // Also keeps half above zero for the division below.
    if (x1 - x0 < 1)
        return;
    const double mid = (x0 + x1) / 2.0;
    const double half = (x1 - x0) / 2.0;
    auto channel = [](std::uint32_t c, int shift) { return static_cast<double>((c >> shift) & 0xFFu); };
    for (int x = x0 + 1; x <= x1 - 1; ++x) {
        // Distance from the middle, 0 to 1: for x0 = 10 and x1 = 20, column 15 gives 0 and column
        // 11 gives 0.8.
        const double t = std::min(std::fabs(x - mid) / half, 1.0);
        std::uint32_t colour = 0;
        for (int shift : {16, 8, 0}) {
            const double c = channel(centre, shift) + (channel(edge, shift) - channel(centre, shift)) * t;
            colour |= static_cast<std::uint32_t>(std::trunc(c)) << shift;
        }
        dc.FillRect({x, x, 0, h - 1}, DrawContext::DrawMode::Fill, colour, 255);
    }
    dc.DrawLine({x0, 0}, {x0, h - 1}, line, false, 255, 1.0f);
    dc.DrawLine({x1, 0}, {x1, h - 1}, line, false, 255, 1.0f);
}

// With width 200 and range 0 to 1, the value 0.5 lands at 6 + 0.5 * 188 = 100, or near 124.2 on
// the perceptual curve.
float SingleValueTrackPosition(float value, value_range<float> displayRange, bool invertDirection,
                               bool perceptualCurve, int width)
{
    const float last = static_cast<float>(width - 1 - 5);
    const float from = invertDirection ? displayRange.max : displayRange.min;
    const float to = invertDirection ? displayRange.min : displayRange.max;
    float position = 6.0f;
    if (perceptualCurve) {
        // Clamped before the power, since a negative base with a fractional exponent gives NaN.
        const float t = from == to ? 0.0f : std::max((value - from) / (to - from), 0.0f);
        position = 6.0f + std::pow(t, 0.67f) * (last - 6.0f);
    } else if (from != to) {
        position = 6.0f + (value - from) / (to - from) * (last - 6.0f);
    }
    // A NaN value stays at the start; a window too narrow for a span keeps the dot at 6.
    if (!(position >= 6.0f))
        return 6.0f;
    return std::min(position, std::max(last, 6.0f));
}

int RoundTrackPosition(float position)
{
    // The cast cuts toward zero, so the half takes the sign of the position: 100.5 gives 101 and
    // -2.5 gives -3.
    return static_cast<int>(position >= 0.0f ? position + 0.5f : position - 0.5f);
}

void DrawSingleValueTrack(DrawContext& dc, const Rect& local, std::optional<std::pair<int, int>> band,
                          const SingleValueTrackLook& look, float indicatorX, std::optional<std::uint32_t> dotColor)
{
    const int h = local.bottom + 1;
    dc.FillRoundRect(local, 7, DrawContext::DrawMode::Fill, ExtendedSingleValueMeterUI::kBackgroundColor, 255);
    if (band)
        DrawGradientBand(dc, band->first, band->second, h, look.bandCentreColor, look.bandEdgeColor,
                         look.bandLineColor);
    if (!dotColor)
        return;
    const int x = RoundTrackPosition(indicatorX);
    const int yc = h / 2;
    // Bounds are inclusive, so a centre at 6 covers columns 0 to 11 and one at width - 6 ends on
    // the last column.
    dc.FillRoundRect({x - 6, x + 5, yc - 6, yc + 5}, 6, DrawContext::DrawMode::Fill, *dotColor, 255);
}

// Window must be the first base: the MeterUI constructor adds the delegate property to it.
ExtendedSingleValueMeterUI::ExtendedSingleValueMeterUI(Frame* frame, Window* parent, String name,
                                                       const Config& config)
    : Window(frame, parent, std::move(name)),
      MeterUI<Plumbline::ExtendedSingleValueResult>(this, config.resultName), m_config(config)
{
    AddProperty<std::uint32_t>(String("Line Color"), String("Color"), 0xFAFAFAu);
    GetPropertyChangedSignal(String("Line Color")).Connect(*this, [this] {
        m_lineColor = GetValue<std::uint32_t>(String("Line Color")).ValueOr(0u);
        Invalidate();
    });
}

ExtendedSingleValueMeterUI::~ExtendedSingleValueMeterUI() = default;

float ExtendedSingleValueMeterUI::ValueToPosition(float value) const
{
    return SingleValueTrackPosition(value, m_config.displayRange, m_config.invertDirection, m_config.perceptualCurve,
                                    Width());
}

void ExtendedSingleValueMeterUI::onResults(const Batch& batch, Channel)
{
    if (batch.empty())
        return;
    const Plumbline::ExtendedSingleValueResult& last = *batch.back();
    if (last.isValid) {
        // Only a return from inactive starts the warm-up. A new meter is already active with none
        // pending, so a valid first delivery moves the dot at once.
        if (!m_active) {
            m_active = true;
            m_warmUpRemaining = 30;
        }
        m_holdRemaining = 10;
    } else {
        if (!m_active) {
            Invalidate();
            return;
        }
        // After a valid result ten invalid deliveries use up the hold and the eleventh greys the
        // dot. Held ones carry on to the warm-up and value steps below.
        if (m_holdRemaining <= 0) {
            m_active = false;
            Invalidate();
            return;
        }
        --m_holdRemaining;
    }
    // The delivery that reactivates the meter counts as the first of the 30, so the 31st is the
    // first to move the dot.
    if (m_warmUpRemaining > 0) {
        --m_warmUpRemaining;
        Invalidate();
        return;
    }
    float v = last.fValue;
    // With factor 0.25, an old value of 0.4 and a new one of 0.8 give 0.5. The first value has
    // nothing to blend with and passes unchanged.
    if (m_config.smoothValues && m_smoothedValue)
        v = (1.0f - m_config.smoothingFactor) * *m_smoothedValue + m_config.smoothingFactor * v;
    // Stored even without smoothing, because Draw takes its presence as the sign that a value has
    // been shown.
    m_smoothedValue = v;
    m_indicatorX = ValueToPosition(v);
    Invalidate();
}

std::pair<int, int> ExtendedSingleValueMeterUI::TargetBandPixels() const
{
    value_range<float> band = m_config.targetRange;
    if (m_config.targetRangeProvider) {
        if (const std::optional<value_range<float>> provided = m_config.targetRangeProvider())
            band = *provided;
    }
    const int a = RoundTrackPosition(ValueToPosition(band.min));
    const int b = RoundTrackPosition(ValueToPosition(band.max));
    // An inverted direction maps band.min to the right of band.max, so the bounds are sorted here.
    return {std::min(a, b), std::max(a, b)};
}

void ExtendedSingleValueMeterUI::Draw(DrawContext& dc)
{
    std::optional<std::pair<int, int>> band;
    if (m_config.showTargetRange)
        band = TargetBandPixels();
    std::optional<std::uint32_t> dot;
    if (m_active)
        dot = kActiveDotColor;
    else if (m_smoothedValue)
        dot = kInactiveDotColor;
    DrawSingleValueTrack(dc, GetLocalRect(), band,
                         {m_config.bandCentreColor, m_config.bandEdgeColor, m_config.bandLineColor}, m_indicatorX, dot);
    Window::Draw(dc);
}

} // namespace UI
