/*
 * Darkens a frequency display outside a soloed band, so that the range between two cutoffs stands
 * out. The controllers' value signals request a redraw, and Draw reads the cutoffs afresh, mapping
 * them to pixels with the frequency scale. It paints nothing until the scale, the enable parameter
 * and both cutoffs are there and enable is on.
 */
#include "glass/plot/BandSoloView.h"

#include "canvas/widgets/audio/FreqScale.h"
#include "glass/draw/DrawContext.h"

#include <algorithm>

namespace Glass {

void BandSoloView::SetBandSoloControllers(BandSoloControllers controllers)
{
    m_controllers = std::make_shared<BandSoloControllers>(controllers);
    // The connections are made with this weak pointer to the fresh copy; a later call replaces the
    // copy, so the earlier token expires.
    const std::weak_ptr<void> token = m_controllers;
    const auto redraw = [this] { SetNeedsDisplay(); };
    if (controllers.enable)
        (void)controllers.enable->GetValueChangedSignal().Connect(token, [redraw](const bool&) { redraw(); });
    for (Controller::Param<float>* cutoff : {controllers.cutoffLow, controllers.cutoffHigh})
        if (cutoff)
            (void)cutoff->GetValueChangedSignal().Connect(token, [redraw](const float&) { redraw(); });
}

void BandSoloView::SetFrequencyScale(std::shared_ptr<UI::FreqScale> scale) { m_scale = std::move(scale); }

void BandSoloView::Draw(const Rect&, DrawContext& context)
{
    const BandSoloControllers* c = m_controllers.get();
    if (!c || !m_scale || !c->enable || !c->cutoffLow || !c->cutoffHigh || !c->enable->GetValue())
        return;
    const Rect b = GetBounds();
    const auto x = [this](float hz) { return static_cast<float>(m_scale->HzToPixel(0, hz).first); };
    const float low = x(c->cutoffLow->GetValue());
    const float high = x(c->cutoffHigh->GetValue());
    const Color shade{0.0f, 0.0f, 0.0f, kShadeAlpha}, clear{0.0f, 0.0f, 0.0f, 0.0f};
    context.fillColor = Color{0.0f, 0.0f, 0.0f, 1.0f};
    // A cutoff outside the view leaves its shade empty rather than reversed.
    const float leftWidth = std::max(low - b.X(), 0.0f);
    const float rightWidth = std::max(b.X() + b.Width() - high, 0.0f);
    // In a 400 pixel view starting at 0 with cutoffs at 100 and 300, both shades are 100 wide. The
    // gradient spans kSoftEdge pixels on the outer side of the cutoff and is fully clear at the
    // cutoff itself.
    if (leftWidth > 0.0f)
        context.FillGradientBetween(Rect(b.X(), b.Y(), leftWidth, b.Height()), {low - kSoftEdge, b.Y()}, {low, b.Y()},
                                    {shade, clear}, {});
    if (rightWidth > 0.0f)
        context.FillGradientBetween(Rect(high, b.Y(), rightWidth, b.Height()), {high, b.Y()},
                                    {high + kSoftEdge, b.Y()}, {clear, shade}, {});
}

} // namespace Glass
