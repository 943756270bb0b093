#include "canvas/meters/ExtendedSingleValueMeterUI.h"

#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"

#include <algorithm>
#include <cmath>

namespace UI {

void DrawGradientBand(DrawContext& dc, int x0, int x1, int h, std::uint32_t centre, std::uint32_t edge,
                      std::uint32_t line)
{
    if (x1 - x0 < 1)
        return;
    const double mid = (x0 + x1) / 2.0;
    const double half = (x1 - x0) / 2.0;
    auto channel = [](std::uint32_t c, int shift) { return static_cast<double>((c >> shift) & 0xFFu); };
    for (int x = x0 + 1; x <= x1 - 1; ++x) {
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

ExtendedSingleValueMeterUI::ExtendedSingleValueMeterUI(Frame* frame, Window* parent, String name, Config config)
    : Window(frame, parent, std::move(name)),
      MeterUI<Plumbline::ExtendedSingleValueResult>(this, config.delegateName), m_config(std::move(config))
{
    AddProperty<std::uint32_t>(String("Line Color"), String("Color"), m_lineColour);
    GetPropertyChangedSignal(String("Line Color")).Connect(*this, [this] {
        m_lineColour = GetValue<std::uint32_t>(String("Line Color")).ValueOr(0u);
        if (IsShownInTree() && GetFrame() != nullptr)
            InvalidateRect(GetLocalRect());
    });
}

ExtendedSingleValueMeterUI::~ExtendedSingleValueMeterUI() = default;

float ExtendedSingleValueMeterUI::ValueToPosition(float value) const
{
    const float w = static_cast<float>(GetRect().right - GetRect().left - 5);
    float lo = m_config.valueRange.first;
    float hi = m_config.valueRange.second;
    if (m_config.reversed)
        std::swap(lo, hi);
    const float f = lo == hi ? 0.0f : (value - lo) / (hi - lo);
    float g = 0.0f;
    if (m_config.powerCurve)
        g = (w - 6.0f) * std::pow(std::max(f, 0.0f), 0.67f) + 6.0f;
    else
        g = lo == hi ? 6.0f : f * (w - 6.0f) + 6.0f;
    // A NaN value stays at the start.
    if (!(g >= 6.0f))
        g = 6.0f;
    return std::min(g, std::max(w, 6.0f));
}

void ExtendedSingleValueMeterUI::OnResults(const Batch& results)
{
    if (results.empty())
        return;
    const Plumbline::ExtendedSingleValueResult& newest = *results.back();
    if (newest.isValid) {
        if (!m_active) {
            m_active = true;
            m_settleCount = 30;
        }
        m_holdCount = 10;
    } else {
        if (!m_active) {
            Invalidate();
            return;
        }
        if (m_holdCount < 1) {
            m_active = false;
            Invalidate();
            return;
        }
        --m_holdCount;
    }
    if (m_settleCount > 0) {
        --m_settleCount;
    } else {
        float v = newest.fValue;
        if (m_config.smoothing && m_previousValue) {
            const float k = m_config.smoothingCoefficient;
            v = (1.0f - k) * *m_previousValue + k * v;
        }
        m_previousValue = v;
        m_markerPosition = ValueToPosition(v);
    }
    Invalidate();
}

std::pair<int, int> ExtendedSingleValueMeterUI::BandPositions() const
{
    std::pair<float, float> band = m_config.bandRange;
    // Without a provider the band stays at its configured range.
    if (m_config.bandProvider) {
        if (const std::optional<std::pair<float, float>> provided = m_config.bandProvider())
            band = *provided;
    }
    const int a = static_cast<int>(std::round(ValueToPosition(band.first)));
    const int b = static_cast<int>(std::round(ValueToPosition(band.second)));
    return {std::min(a, b), std::max(a, b)};
}

void ExtendedSingleValueMeterUI::Draw(DrawContext& dc)
{
    const Rect& r = GetRect();
    const int h = r.bottom - r.top + 1;
    dc.FillRoundRect({0, r.right - r.left, 0, r.bottom - r.top}, 7, DrawContext::DrawMode::Fill, kBackgroundColour,
                     255);
    if (m_config.showBand) {
        const auto [x0, x1] = BandPositions();
        DrawGradientBand(dc, x0, x1, h, m_config.bandCentreColour, m_config.bandEdgeColour, m_config.bandLineColour);
    }
    const int x = static_cast<int>(std::round(m_markerPosition));
    const int y = h / 2;
    dc.FillRoundRect({x - 6, x + 5, y - 6, y + 5}, 6, DrawContext::DrawMode::Fill,
                     m_active ? kActiveMarkerColour : kInactiveMarkerColour, 255);
    Window::Draw(dc);
}

} // namespace UI
