/*
 * Draws a frequency axis and turns mouse gestures on it into range changes of the shared scale.
 * The gestures write to the scale alone; its RangeChanged signal leads back to RebuildLabels,
 * which picks a layout function, makes one text window per placed label and stores the ticks for
 * Draw. A drag runs from OnLeftMouseDown through OnMouseMove to OnLeftMouseUp under mouse capture,
 * with OnTimer taking over the scrolling while the pointer is outside. Pairs whose first value
 * exceeds the second stand for an empty range or absent limits throughout.
 */
#include "canvas/widgets/audio/FreqRuler.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/audio/FreqRulerLabels.h"
#include "canvas/widgets/audio/FreqRulerLayout.h"
#include "canvas/widgets/audio/FreqScale.h"

#include <algorithm>
#include <cmath>

namespace UI {

using XqCore::Private::checked_value;

namespace {

constexpr std::uint32_t kBackground = 0xff222222u;
constexpr std::uint32_t kBorderLight = 0xffaeb5beu;
constexpr std::uint32_t kLaneSeparator = 0xff566068u;

bool LimitsValid(const FreqScale& scale)
{
    // A reversed pair means that the scale has no limits to offer.
    const auto limits = scale.GetLimits();
    return limits.first <= limits.second;
}

} // namespace

FreqRuler::FreqRuler(AudioCanvas* audioCanvas, Frame* frame, Window* parent, const String& name,
                     Orientation orientation, FreqScale* scale, int thickness, bool,
                     const checked_value<unsigned int>& font)
    : Window(frame, parent, name), AudioCanvasWindow(audioCanvas), m_orientation(orientation), m_scale(scale),
      m_font(font)
{
    const Trackable& self = *this;
    // Panning and zooming do not call RebuildLabels themselves; they rely on this connection to
    // have the labels follow.
    m_scale->RangeChanged().Connect(self, [this] { RebuildLabels(); });
    // Held as a plain pointer: the unit label is a child window and goes with the window base's
    // remaining children, whereas the frequency labels are owned by m_labels.
    m_unitLabel = new Text(frame, this, String("Freq Ruler Unit Label"), String("Hz"), m_font);
    // Every rebuild gives it the shadow; the first layout already sees the size that comes with it.
    ApplyShadow(*m_unitLabel);
    if (IsHorizontal())
        SetFixedHeight(thickness);
    else
        SetFixedWidth(thickness);

    AddProperty("Label Y Offset", "Int", 0);
    GetPropertyChangedSignal(String("Label Y Offset")).Connect(self, [this] {
        m_labelYOffset = PropertyHolder::GetValue<int>(String("Label Y Offset")).value;
        RebuildLabels();
    });
    AddProperty("Draw Border", "Bool", true);
    GetPropertyChangedSignal(String("Draw Border")).Connect(self, [this] { Invalidate(); });
    AddProperty("Opaque (draw background)", "Bool", true);
    GetPropertyChangedSignal(String("Opaque (draw background)")).Connect(self, [this] { Invalidate(); });
    AddProperty("Label Color", "Color", 0xffe0e0e0u);
    GetPropertyChangedSignal(String("Label Color")).Connect(self, [this] {
        ApplyLabelColor();
        Invalidate();
    });
    AddProperty("Tick Color", "Color", 0xffe0e0e0u);
    GetPropertyChangedSignal(String("Tick Color")).Connect(self, [this] { Invalidate(); });
    AddProperty("Draw Ticks", "Bool", true);
    GetPropertyChangedSignal(String("Draw Ticks")).Connect(self, [this] {
        m_drawTicks = PropertyHolder::GetValue<bool>(String("Draw Ticks")).value;
        Invalidate();
    });

    // The handlers above respond to later changes; this first call lays out with the defaults.
    // Virtual calls made inside it resolve to this class, so a derived ruler's OnLabelsRebuilt
    // does not run for it.
    RebuildLabels();
}

FreqRuler::~FreqRuler()
{
    m_minorTicks.clear();
    m_majorTicks.clear();
    // The label windows go before the window base destroys the remaining children.
    m_labels.clear();
}

bool FreqRuler::IsCaptured() const
{
    Frame* frame = GetFrame();
    // Compares against this window, as the frame's capture may belong to another one.
    return frame && frame->GetCaptureWindow() == this;
}

void FreqRuler::ApplyShadow(Text& text) const
{
    text.SetDropShadow(checked_value<unsigned int>(m_shadowColour), m_shadowOffset);
}

void FreqRuler::RebuildLabels()
{
    auto [lo, hi] = m_scale->GetRange();
    if (lo <= hi)
        SetCursor(Cursor(Cursor::Hand), false);
    else
        ResetCursor();

    // Old labels and ticks go before the checks below, so an early return or an incomplete layout
    // leaves the ruler bare and not showing frequencies of the previous range.
    m_labels.clear();
    m_majorTicks.clear();
    m_minorTicks.clear();
    m_unitLabel->SetGeometry(2, 2, m_unitLabel->Width(), m_unitLabel->Height());

    std::tie(lo, hi) = m_scale->GetRange();
    if (lo > hi || Extent() < 4) {
        Invalidate();
        return;
    }
    // Emitted after the old labels are gone and before new ones exist, and not at all for an empty
    // range or an extent below 4 pixels.
    LabelsRebuilding.Emit();

    // Lane ends are inclusive, hence the + 1: a first lane from 0 to 199 is 200 pixels long. Lane
    // 0 alone decides the kind of layout.
    const int w = m_scale->GetLaneCount() > 0 ? m_scale->GetLaneExtent(0).second - m_scale->GetLaneExtent(0).first + 1
                                              : m_scale->GetPixelExtent();
    const double topStep = m_scale->LocalPixelToHz(w - 1, true) - m_scale->LocalPixelToHz(w - 2, true);
    const double bottomStep = m_scale->LocalPixelToHz(1, true) - m_scale->LocalPixelToHz(0, true);
    const int type = m_scale->GetScaleType();
    // A curved scale zoomed in far enough is labelled as linear. On a logarithmic scale the step
    // per pixel grows with the frequency, so 1000 to 2000 Hz has a step ratio near 2 and counts as
    // linear, while 100 to 1000 Hz has one near 10 and does not. The negated comparison also sends
    // a NaN step to the linear layout.
    const bool linear = type == FREQ_SCALE_LINEAR || !(topStep > 4.0 * bottomStep);
    const bool perceptual = type == FREQ_SCALE_MEL || type == FREQ_SCALE_BARK;

    FreqRulerLayoutInput in;
    in.scale = m_scale;
    Frame* frame = GetFrame();
    const checked_value<unsigned int> font = m_font;
    // The natural size of a label window, its drop shadow included.
    const Point shadow = m_labelShadow ? m_shadowOffset : Point{0, 0};
    // Measures a label before its window exists: a 30 by 12 text with a (1, 1) shadow reports 31
    // by 13. Empty text gets no extra width.
    in.measure = [frame, font, shadow](const String& text) {
        const Size size = Text::GetTextSize(frame, text, font);
        const int width = size.width + (text.IsEmpty() ? 0 : std::abs(shadow.x));
        return std::pair<int, int>(width, size.height + std::abs(shadow.y));
    };
    in.unitWidth = m_unitLabel->Width();
    in.unitHeight = m_unitLabel->Height();
    in.labelOffset = m_labelYOffset;
    in.labelsBesideTicks = m_labelsBesideTicks;
    in.kiloLabels = m_kiloLabels;

    FreqRulerLayoutResult result;
    if (IsHorizontal())
        result = linear ? LayoutLinearHorizontal(in)
                        : (perceptual ? LayoutPerceptualHorizontal(in) : LayoutLogHorizontal(in));
    else
        result = linear ? LayoutLinearVertical(in) : (perceptual ? LayoutPerceptualVertical(in) : LayoutLogVertical(in));

    const FreqRulerLabelBox& unit = result.unitLabel;
    // The unit label takes its place even when the layout is incomplete; only its position changes
    // here, not its size.
    m_unitLabel->SetGeometry(unit.left, unit.top, m_unitLabel->Width(), m_unitLabel->Height());
    if (!result.complete) {
        Invalidate();
    } else {
        const std::uint32_t colour = PropertyHolder::GetValue<unsigned int>(String("Label Color")).value;
        for (const FreqRulerPlacedLabel& placed : result.labels) {
            // The shared pointer owns the window although the ruler is its parent, so clearing
            // m_labels deletes it unless someone holds a copy of the entry.
            auto label = std::shared_ptr<Text>(new Text(frame, this, placed.name, placed.text, m_font));
            label->SetColor(colour);
            if (m_labelShadow)
                ApplyShadow(*label);
            // Set after the shadow, because the layout measured its boxes with the shadow and
            // Width() and Height() are read here.
            label->SetGeometry(placed.box.left, placed.box.top, label->Width(), label->Height());
            if (placed.hidden)
                label->Hide();
            m_labels.push_back({placed.text, placed.tick, std::move(label)});
        }
        m_majorTicks = std::move(result.majorTicks);
        m_minorTicks = std::move(result.minorTicks);
        // A frequency can be both a label's and a decade's tick: drawn twice, a translucent tick
        // would come out brighter than its neighbours.
        for (std::vector<int>* ticks : {&m_majorTicks, &m_minorTicks}) {
            // std::unique merges neighbours only, so sorting comes first: 40, 10, 40 becomes 10,
            // 40.
            std::sort(ticks->begin(), ticks->end());
            ticks->erase(std::unique(ticks->begin(), ticks->end()), ticks->end());
        }
        const unsigned alpha = PropertyHolder::GetValue<unsigned int>(String("Alpha")).ValueOr(255u);
        for (const FreqRulerLabel& label : m_labels)
            label.window->SetAlpha(alpha);
        m_unitLabel->SetAlpha(alpha);
        // OnResized skips its rebuild while the extent along the axis equals this value.
        m_laidOutExtent = Extent();
        Invalidate();
    }
    // Also reached after an incomplete layout, so an override of OnLabelsRebuilt can find the
    // label list empty.
    OnPaletteChanged();
    OnLabelsRebuilt();
}

void FreqRuler::SetKiloLabels(bool kilo)
{
    if (kilo == m_kiloLabels)
        return;
    m_kiloLabels = kilo;
    RebuildLabels();
}

void FreqRuler::SetLabelsBesideTicks(bool beside)
{
    if (m_orientation != Vertical || beside == m_labelsBesideTicks)
        return;
    m_labelsBesideTicks = beside;
    RebuildLabels();
}

void FreqRuler::SetLabelFont(const checked_value<unsigned int>& font)
{
    // Two unset fonts count as equal whatever their stored values are.
    const bool same = font.valid == m_font.valid && (!font.valid || font.value == m_font.value);
    if (same)
        return;
    m_font = font;
    RebuildLabels();
}

Window::String FreqRuler::FormatFrequency(float hz, int decimals) const
{
    return UI::FormatFrequency(hz, decimals, m_kiloLabels);
}

void FreqRuler::ApplyLabelColor()
{
    const std::uint32_t colour = PropertyHolder::GetValue<unsigned int>(String("Label Color")).value;
    // The top byte of the colour is its alpha: 0x80e0e0e0 gives 128, applied to each label
    // window's subtree.
    const auto alpha = static_cast<std::uint8_t>(colour >> 24);
    m_unitLabel->SetColor(colour);
    m_unitLabel->SetSubtreeAlpha(alpha);
    for (const FreqRulerLabel& label : m_labels) {
        label.window->SetColor(colour);
        label.window->SetSubtreeAlpha(alpha);
        if (m_labelShadow)
            ApplyShadow(*label.window);
    }
}

checked_value<unsigned int> FreqRuler::LaneAtPosition(int coordinate) const
{
    // Both lane ends are inclusive and the first match wins. A coordinate in a gap between lanes
    // yields an invalid result, which callers have to check.
    for (int i = 0; i < m_scale->GetLaneCount(); ++i) {
        const auto [first, last] = m_scale->GetLaneExtent(static_cast<unsigned>(i));
        if (first <= coordinate && coordinate <= last)
            return static_cast<unsigned>(i);
    }
    return {};
}

void FreqRuler::ResetToDefaultRange()
{
    // Without a default the scale gets the reversed pair (1, 0), the empty range for which
    // RebuildLabels makes no labels.
    m_scale->SetRange(m_scale->GetDefaultRange().value_or(std::pair<float, float>(1.0f, 0.0f)), false);
}

void FreqRuler::ResetZoom() { ResetToDefaultRange(); }

void FreqRuler::ZoomToPixels(int first, int last)
{
    // Both pixels are read through lane 0 under the current mapping; the arguments are complete
    // before SetRange alters it.
    m_scale->SetRange({static_cast<float>(m_scale->PixelToHz(0, first, true)),
                       static_cast<float>(m_scale->PixelToHz(0, last, true))},
                      false);
}

void FreqRuler::OnResized()
{
    const int extent = Extent();
    // The scale learns the new length first, since the rebuild below converts pixels through it.
    // Lengths below 1 are not passed on.
    if (extent >= 1)
        m_scale->SetPixelExtent(extent);
    if (m_laidOutExtent.valid && m_laidOutExtent.value == extent)
        return;
    RebuildLabels();
}

void FreqRuler::OnPaletteChanged()
{
    // Runs at the end of a rebuild too, so freshly made labels get colour and shadow from here as
    // well.
    ApplyLabelColor();
    if (m_labelShadow)
        ApplyShadow(*m_unitLabel);
    else
        m_unitLabel->SetDropShadow({}, {1, 1});
}

void FreqRuler::Draw(DrawContext& dc)
{
    const int w = Width(), h = Height();
    const std::uint8_t alpha = GetEffectiveAlpha();
    // The fill stays one pixel inside the window on each side, leaving the outermost pixels to the
    // border.
    if (PropertyHolder::GetValue<bool>(String("Opaque (draw background)")).value)
        dc.FillRect({1, w - 2, 1, h - 2}, DrawContext::DrawMode::Fill, kBackground, alpha);
    const bool border = PropertyHolder::GetValue<bool>(String("Draw Border")).value;
    const std::uint32_t tick = PropertyHolder::GetValue<unsigned int>(String("Tick Color")).value;
    if (IsHorizontal()) {
        if (border) {
            dc.FillRect({0, w - 1, 0, h - 1}, DrawContext::DrawMode::Outline, kBorderLight, alpha);
            // Painted over the light outline: the two short sides turn dark between the corners,
            // and the light lines stay at the top and bottom. The vertical branch mirrors this and
            // keeps them at the left and right.
            dc.DrawLine({0, 1}, {0, h - 2}, kBackground, false, alpha, 1.0f);
            dc.DrawLine({w - 1, 1}, {w - 1, h - 2}, kBackground, false, alpha, 1.0f);
        }
        if (m_drawTicks) {
            for (int x : m_majorTicks)
                dc.DrawLine({x, 1}, {x, 3}, tick, false, alpha, 1.0f);
            for (int x : m_minorTicks)
                dc.DrawLine({x, 1}, {x, 1}, tick, false, alpha, 1.0f);
        }
    } else {
        if (border) {
            dc.FillRect({0, w - 1, 0, h - 1}, DrawContext::DrawMode::Outline, kBorderLight, alpha);
            dc.DrawLine({1, 0}, {w - 2, 0}, kBackground, false, alpha, 1.0f);
            dc.DrawLine({1, h - 1}, {w - 2, h - 1}, kBackground, false, alpha, 1.0f);
        }
        if (m_drawTicks) {
            for (int y : m_majorTicks)
                dc.DrawLine({1, y}, {3, y}, tick, false, alpha, 1.0f);
            for (int y : m_minorTicks)
                dc.DrawLine({1, y}, {1, y}, tick, false, alpha, 1.0f);
        }
        // Starts at 1 because a separator belongs between two lanes. It sits three pixels before
        // the lane: one starting at 103 gets its line at 100.
        for (int i = 1; i < m_scale->GetLaneCount(); ++i) {
            const int s = m_scale->GetLaneExtent(static_cast<unsigned>(i)).first;
            dc.DrawLine({0, s - 3}, {w - 1, s - 3}, kLaneSeparator, false, alpha, 1.0f);
        }
    }
    Window::Draw(dc);
}

bool FreqRuler::OnLeftMouseDown(Point p, int)
{
    if (!LimitsValid(*m_scale))
        return true;
    if (Native::PlatformSupport::IsAltKeyDown()) {
        ResetToDefaultRange();
        return true;
    }
    m_pointerOutside = false;
    // On a vertical ruler a press in the gap between lanes is consumed but starts no drag.
    if (!m_dragEnabled || (!IsHorizontal() && !LaneAtPosition(p.y).valid))
        return true;
    m_dragActive = true;
    m_anchor = IsHorizontal() ? p.x : p.y;
    if (Frame* frame = GetFrame()) {
        // OnMouseMove and OnTimer both do nothing useful without this capture.
        frame->SetMouseCapture(this);
        // Scrolls on while the pointer is held beyond an end; only during the drag, so that a
        // settled editor has no timer ticking.
        if (!m_scrollTimer && frame->GetCanvas())
            m_scrollTimer = frame->GetCanvas()->SetTimer(this, 10, false);
    }
    return true;
}

bool FreqRuler::OnMouseMove(Point p, int)
{
    if (!IsCaptured() || !m_dragActive)
        return false;
    const int c = IsHorizontal() ? p.x : p.y;
    if (c < 0 || c >= Extent()) {
        // From here OnTimer scrolls; moving by the pointer's distance as well would scroll twice.
        m_pointerOutside = true;
        return true;
    }
    // Coming back inside starts from a new anchor. A pointer that left near 195 and returns at 150
    // scrolls by 0, not by -45.
    if (m_pointerOutside) {
        m_pointerOutside = false;
        m_anchor = c;
    }
    const int anchor = m_anchor.valid ? m_anchor.value : c;
    m_anchor = c;
    // Scrolls by the distance since the previous move, not since the press: from 100 to 110 is 10
    // pixels.
    m_scale->ScrollByPixels(static_cast<float>(c - anchor));
    return true;
}

bool FreqRuler::OnLeftMouseUp(Point, int)
{
    Frame* frame = GetFrame();
    if (frame && frame->GetCaptureWindow())
        frame->ReleaseMouseCapture();
    m_dragActive = false;
    m_pointerOutside = false;
    m_anchor = {};
    stopScrollTimer();
    return true;
}

void FreqRuler::stopScrollTimer()
{
    Frame* frame = GetFrame();
    if (m_scrollTimer && frame && frame->GetCanvas())
        frame->GetCanvas()->KillTimer(m_scrollTimer);
    // Cleared even when there is no canvas left to kill the timer on, so that a later press can
    // start a new one.
    m_scrollTimer = 0;
}

bool FreqRuler::OnLeftMouseDoubleClick(Point, int)
{
    // A scale that lacks limits or either parameter ignores the double-click, though the event
    // still counts as handled.
    if (LimitsValid(*m_scale) && m_scale->GetMinParam() && m_scale->GetMaxParam())
        ResetToDefaultRange();
    return true;
}

bool FreqRuler::OnRightMouseDown(Point, int) { return true; }

bool FreqRuler::OnRightMouseUp(Point, int)
{
    RightClicked.Emit();
    return true;
}

void FreqRuler::OnTimer(unsigned)
{
    Frame* frame = GetFrame();
    // Capture can end without a button release reaching this window; the timer then stops itself
    // on its next tick.
    if (!IsCaptured()) {
        stopScrollTimer();
        return;
    }
    if (!frame || !frame->GetHostWindow())
        return;
    const Point framePoint = Native::PlatformSupport::GetMousePositionInFrame(*frame);
    const Point local = FrameToLocal(framePoint);
    // While the pointer is inside, OnMouseMove does the scrolling.
    if (local.x >= 0 && local.x < Width() && local.y >= 0 && local.y < Height())
        return;
    const Point origin = Native::PlatformSupport::GetFrameScreenOrigin(*frame);
    const Point at = GetFramePosition();
    // The room between the screen origin and the ruler's near end sets the distance for full
    // speed, so full speed stays within reach when that end lies close to the screen's edge. The
    // clamp also rules out a division by zero.
    const float nearEdge =
        static_cast<float>(std::clamp(IsHorizontal() ? origin.x + at.x : origin.y + at.y, 30, 200));
    const int c = IsHorizontal() ? local.x : local.y;
    const int extent = Extent();
    // With the ruler's near end at 80, a pointer 40 pixels before it gives 0.5, so 15 pixels a
    // tick; 100 pixels past the far end gives the same speed the other way. A pointer that is off
    // to the side only leaves both at zero.
    float before = c < 0 ? static_cast<float>(-c) / nearEdge : 0.0f;
    float after = c >= extent ? static_cast<float>(c - extent) / 200.0f : 0.0f;
    before = std::min(before, 1.0f);
    after = std::min(after, 1.0f);
    if (before > 0.0f)
        m_scale->ScrollByPixels(-30.0f * before);
    else if (after > 0.0f)
        m_scale->ScrollByPixels(30.0f * after);
}

bool FreqRuler::OnMouseWheelSteps(Point p, int delta, int)
{
    const int lanes = m_scale->GetLaneCount();
    if (lanes <= 0 || delta == 0)
        return true;
    const checked_value<unsigned int> lane = LaneAtPosition(p.y);
    const auto [d, e] = m_scale->GetLaneExtent(lane.valid ? lane.value : 0u);
    double anchor;
    // On a vertical ruler the anchor counts from the lane's bottom, because frequency rises
    // upwards.
    if (lane.valid)
        anchor = m_orientation == Vertical ? e - p.y : p.x - d;
    else
        anchor = e < d ? 0 : (e - d + 1) / 2;
    // One step of 120 zooms in by 1.1, and -120 zooms out by the same factor.
    const double g = std::pow(1.1, delta / 120.0);
    const auto limits = m_scale->GetLimits();
    auto clampToLimits = [&](double hz) {
        // std::clamp needs ordered bounds, so a reversed pair has to bypass it.
        if (limits.first <= limits.second)
            hz = std::clamp(hz, static_cast<double>(limits.first), static_cast<double>(limits.second));
        return static_cast<float>(hz);
    };
    // Keeps the frequency under the pointer in place. With e - d = 199, an anchor of 50 and g =
    // 1.1, the new ends are the old pixels 4.5 and 185.5, and the anchor still lies a quarter of
    // the way along. Both ends are converted before SetRange, since the conversion depends on the
    // current range.
    const float newMin = clampToLimits(m_scale->LocalPixelToHz(anchor - anchor / g, false));
    const float newMax = clampToLimits(m_scale->LocalPixelToHz(anchor + (e - d - anchor) / g, false));
    m_scale->SetRange({newMin, newMax}, false);
    return true;
}

} // namespace UI
