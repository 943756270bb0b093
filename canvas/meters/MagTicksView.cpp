/*
 * Draws one line per tick, asking RowOf for each row at every redraw so that the marks follow the
 * window's height. The scale is held as a plain pointer and must outlive the view.
 */
#include "canvas/meters/MagTicksView.h"

#include "canvas/draw/DrawContext.h"
#include "canvas/widgets/audio/MagScale.h"

#include <algorithm>
#include <cmath>

namespace UI {

MagTicksView::MagTicksView(Frame* frame, Window* parent, String name, std::vector<float> ticks, MagScale* scale)
    : Window(frame, parent, std::move(name)), m_ticks(std::move(ticks)), m_scale(scale)
{
    SetEnabled(false);
}

MagTicksView::~MagTicksView() = default;

int MagTicksView::RowOf(float value) const
{
    const int last = std::max(Height() - 1, 0);
    if (m_scale != nullptr) {
        // Set on each call, because the height may have changed since the last one.
        m_scale->SetPixelExtent(Height());
        return static_cast<int>(std::lround(m_scale->DbToPixel(value, true)));
    }
    const auto [lo, hi] = std::minmax_element(m_ticks.begin(), m_ticks.end());
    // No ticks, or all equal, leaves no span to divide by.
    if (lo == m_ticks.end() || *hi == *lo)
        return last;
    // Ticks 0 and -60 in 61 rows put -15 at 0.25 * 60, row 15.
    const double t = (static_cast<double>(*hi) - value) / (static_cast<double>(*hi) - *lo);
    return static_cast<int>(std::lround(std::clamp(t, 0.0, 1.0) * last));
}

void MagTicksView::Draw(DrawContext& dc)
{
    for (float tick : m_ticks) {
        const int y = RowOf(tick);
        dc.FillRect({0, Width() - 1, y, y}, DrawContext::DrawMode::Fill, GetColor() & 0xFFFFFFu, GetEffectiveAlpha());
    }
    Window::Draw(dc);
}

} // namespace UI
