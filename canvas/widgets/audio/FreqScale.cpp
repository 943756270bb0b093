/*
 * Maps frequencies to pixels and back for an axis split into equal lanes that all show the same
 * range. A frequency is warped by the scale type, interpolated between the warped range ends into
 * a lane-local pixel, then offset to its lane and mirrored if the axis is reversed. The inverse
 * undoes these steps in the opposite order. Scrolling and zooming compute a new range and pass it
 * to SetRange, which signals the change. Pixel results depend on the current extent, lane count,
 * type and range, so these must be set first.
 */
#include "canvas/widgets/audio/FreqScale.h"

#include <algorithm>
#include <cmath>

namespace UI {
namespace {

// Pixel centres lie on whole numbers, so the range runs from just inside the first pixel's outer
// edge to just inside the last one's. At exactly -0.5, std::round would give -1, outside the lane.
// The 0.9998 used below is twice this margin.
constexpr double kTop = -0.4999;

double LogOr(double x, double factor)
{
    return std::fabs(x) < 1e-36 ? -1e35 * factor : factor * std::log(x);
}

} // namespace

FreqScale::FreqScale(XqCore::Private::String name, bool reversed)
    : Object(std::move(name)), m_reversed(reversed),
      m_range({0.0f, 20000.0f}, {1.0f, 0.0f}, std::make_pair(20.0f, 20000.0f))
{
    m_range.Listen(&FreqScale::OnParamChanged, this);
    m_rangeChanged.Connect(m_changed);
}

FreqScale::FreqScale(XqCore::Private::String name, bool reversed, Controller::FloatParam* minParam,
                     Controller::FloatParam* maxParam)
    : Object(std::move(name)), m_reversed(reversed), m_range(minParam, maxParam)
{
    m_range.Listen(&FreqScale::OnParamChanged, this);
}

FreqScale::FreqScale(CloneTag, const FreqScale& other)
    : Object(other.GetName()), m_reversed(other.m_reversed), m_type(other.m_type), m_laneCount(other.m_laneCount),
      m_extent(other.m_extent), m_range(other.m_range)
{
}

std::shared_ptr<FreqScale> FreqScale::Clone() const
{
    return std::shared_ptr<FreqScale>(new FreqScale(CloneTag{}, *this));
}

std::pair<float, float> FreqScale::GetRange() const { return m_range.Get(); }

std::pair<float, float> FreqScale::GetLimits() const { return m_range.GetLimits(); }

void FreqScale::SetLimits(value_range<float> limits) { m_range.SetLimits(limits); }

void FreqScale::SetDefaultRange(std::pair<float, float> range) { m_range.SetDefaults(range); }

std::optional<std::pair<float, float>> FreqScale::GetDefaultRange() const { return m_range.GetDefaults(); }

// Does nothing when no default range is set.
void FreqScale::ResetRange()
{
    if (const auto defaults = GetDefaultRange())
        SetRange(*defaults, false);
}

void FreqScale::SetRange(std::pair<float, float> range, bool force)
{
    // Listeners are told only when Write returns true.
    if (m_range.Write(range, force))
        m_rangeChanged.Emit();
}

void FreqScale::SetScaleType(int type)
{
    // Types above the logarithmic one are ignored, and choosing the current type again emits
    // nothing.
    if (type > FREQ_SCALE_LOG || type == m_type)
        return;
    m_type = type;
    // The range keeps its values, but every pixel position changes with the type, so range
    // listeners are told too. The type is stored first so that they already see the new mapping.
    m_rangeChanged.Emit();
    m_scaleTypeChanged.Emit();
}

void FreqScale::SetPixelExtent(int extent)
{
    // Zero or negative extents are ignored and the previous one stays. No signal is sent from
    // here.
    if (extent > 0)
        m_extent = extent;
}

FreqScale::Lane FreqScale::LaneAt(unsigned int lane) const
{
    if (m_laneCount <= 0 || lane >= static_cast<unsigned int>(m_laneCount))
        return {1, 0};
    // Integer division can leave a few pixels unused after the last lane: an extent of 206 with 2
    // lanes and a gap of 5 gives width 100 and leaves pixel 205 free.
    const int width = (m_extent - (m_laneCount - 1) * m_laneGap) / m_laneCount;
    return {static_cast<int>(lane) * (m_laneGap + width), width};
}

int FreqScale::LocalLast(bool continuous) const
{
    // Without lanes the whole-pixel bounds become first 1 and last 0, an empty interval, while the
    // continuous form gives -1.
    if (m_laneCount <= 0)
        return continuous ? -1 : 0;
    return LaneAt(0).width - 1;
}

std::pair<int, int> FreqScale::GetLaneExtent(unsigned int lane) const
{
    if (m_laneCount <= 0 || lane >= static_cast<unsigned int>(m_laneCount))
        return {1, 0};
    const Lane l = LaneAt(lane);
    return {l.start, l.start + l.width - 1};
}

// Increasing in f for the known types, so order is kept along the axis. The +100 and +20 forms
// keep 0 Hz at a finite value, which the plain logarithm cannot.
double FreqScale::Warp(double f) const
{
    switch (m_type) {
    case FREQ_SCALE_LINEAR:
        return f;
    case FREQ_SCALE_MEL:
        return LogOr(1.0 + f / 700.0, 1127.01048);
    case FREQ_SCALE_BARK: {
        const double x = f / 600.0;
        return LogOr(x + std::sqrt(x * x + 1.0), 6.0);
    }
    case FREQ_SCALE_LOG_PLUS_100:
        return LogOr(f + 100.0, 1.0);
    case FREQ_SCALE_LOG_PLUS_20:
        return LogOr(f + 20.0, 1.0);
    case FREQ_SCALE_LOG:
        return LogOr(f, 1.0);
    default:
        return 0.0;
    }
}

double FreqScale::Unwarp(double w) const
{
    switch (m_type) {
    case FREQ_SCALE_LINEAR:
        return w;
    case FREQ_SCALE_MEL:
        return 700.0 * (std::exp(w / 1127.01048) - 1.0);
    case FREQ_SCALE_BARK:
        // The exact inverse of the formula in Warp; change both together. 600 Hz warps to 6 ln(1 +
        // sqrt 2), and here 300 * (2.4142 - 0.4142) gives 600 again.
        return 300.0 * (std::exp(w / 6.0) - std::exp(-w / 6.0));
    case FREQ_SCALE_LOG_PLUS_100:
        return std::exp(w) - 100.0;
    case FREQ_SCALE_LOG_PLUS_20:
        return std::exp(w) - 20.0;
    case FREQ_SCALE_LOG:
        return std::exp(w);
    default:
        return 0.0;
    }
}

double FreqScale::HzToLocalPixel(double hz) const
{
    if (m_type > FREQ_SCALE_LOG)
        return 0.0;
    const auto [min, max] = GetRange();
    const double wmin = Warp(min);
    const double wmax = Warp(max);
    // A range without width would divide by zero, so every frequency goes to the start.
    if (wmax == wmin)
        return kTop;
    // On a linear scale from 0 to 20000 Hz with 1000 pixels, 10000 Hz gives 0.5 * 999.9998 -
    // 0.4999 = 499.5.
    return (Warp(hz) - wmin) / (wmax - wmin) * (LocalLast(true) + 0.9998) + kTop;
}

double FreqScale::LocalPixelToHz(double pixel, bool clamp) const
{
    const auto [min, max] = GetRange();
    double f = 0.0;
    if (m_type <= FREQ_SCALE_LOG) {
        const double wmin = Warp(min);
        const double wmax = Warp(max);
        const double span = LocalLast(true) + 0.9998;
        const double v = span == 0.0 ? wmin : wmin + (pixel - kTop) / span * (wmax - wmin);
        f = Unwarp(v);
    }
    if (clamp) {
        if (f < min)
            f = min;
        else if (f > max)
            f = max;
    }
    return f;
}

std::pair<int, bool> FreqScale::HzToLocalPixelInt(double hz, bool clamp) const
{
    const int first = m_laneCount <= 0 ? 1 : 0;
    const int last = LocalLast(false);
    double x = HzToLocalPixel(hz);
    bool inside = true;
    if (clamp) {
        // With no lanes first is above last, which std::clamp does not allow. This nesting is
        // still defined and gives last.
        x = std::min(std::max(x, double(first)), double(last));
    } else if (!(x >= first - 0.5 && x <= last + 0.5)) {
        // Keeps the cast, and the lane offset added by HzToPixelInt, within int for far-away
        // frequencies such as 0 Hz on a logarithmic scale.
        x = std::clamp(x, -1e9, 1e9);
        inside = false;
    }
    return {static_cast<int>(std::round(x)), inside};
}

std::pair<double, bool> FreqScale::HzToPixel(unsigned int lane, double hz) const
{
    const Lane l = LaneAt(lane);
    const double local = HzToLocalPixel(hz);
    // Mirroring sends local pixel 0 to the lane's last pixel. PixelToHz uses the same mirroring,
    // which is its own inverse.
    return {m_reversed ? l.start + l.width - 1 - local : l.start + local, true};
}

std::pair<int, bool> FreqScale::HzToPixelInt(unsigned int lane, double hz, bool clamp) const
{
    const Lane l = LaneAt(lane);
    const auto [local, inside] = HzToLocalPixelInt(hz, clamp);
    return {m_reversed ? l.start + l.width - 1 - local : l.start + local, inside};
}

double FreqScale::PixelToHz(unsigned int lane, double absolutePixel, bool clamp) const
{
    const Lane l = LaneAt(lane);
    const double local = m_reversed ? l.start + l.width - 1 - absolutePixel : absolutePixel - l.start;
    return LocalPixelToHz(local, clamp);
}

void FreqScale::ScrollByPixels(float delta)
{
    const auto range = GetRange();
    const auto limits = GetLimits();
    if (range == limits || (range.second < range.first && limits.second < limits.first))
        return;
    const double first = m_laneCount <= 0 ? 1.0 : 0.0;
    const double last = LocalLast(false);
    // The visible edges move against delta, so a positive delta shifts the content towards higher
    // pixels. With 5000 to 15000 Hz on 1000 linear, unreversed pixels, a delta of 100 gives 4000
    // to 14000 Hz.
    const double lowEdge = first - 0.4999 - delta;
    const double highEdge = last + 0.4999 - delta;
    const double span = (last + 0.4999) - (first - 0.4999);
    // Towards higher frequencies in pixels: +1, or -1 on a reversed axis.
    const double up = m_reversed ? -1.0 : 1.0;
    double newMin = PixelToHz(0, m_reversed ? highEdge : lowEdge, false);
    double newMax = PixelToHz(0, m_reversed ? lowEdge : highEdge, false);
    // At a limit the other end is found a full span away in pixels, not in Hz, so the zoom on a
    // warped scale stays the same.
    if (newMin < limits.first) {
        newMin = limits.first;
        newMax = PixelToHz(0, HzToPixel(0, limits.first).first + up * span, false);
    } else if (newMax > limits.second) {
        newMax = limits.second;
        newMin = PixelToHz(0, HzToPixel(0, limits.second).first - up * span, false);
    }
    newMin = std::min(std::max(newMin, double(limits.first)), double(limits.second));
    newMax = std::min(std::max(newMax, double(limits.first)), double(limits.second));
    SetRange({static_cast<float>(newMin), static_cast<float>(newMax)}, false);
}

void FreqScale::ZoomToSpan(float span, float anchor, bool force)
{
    const auto limits = GetLimits();
    const auto [min, max] = GetRange();
    const float allowed = limits.second < limits.first ? 0.0f : limits.second - limits.first;
    span = std::min(std::max(span, 0.0f), allowed);
    // The anchor's relative place in the current range, measured in Hz whatever the scale type. It
    // is kept by the new range: anchor 5000 in 0 to 20000 gives 0.25, so a span of 8000 becomes
    // 3000 to 11000.
    const float t = max == min ? 0.0f : std::min(std::max((anchor - min) / (max - min), 0.0f), 1.0f);
    const float below = span * t;
    const float above = span - below;
    std::pair<float, float> next{anchor - below, anchor + above};
    // Against the lower limit rather than 0 Hz, so a limit above 0 does not shorten the span.
    const float lower = limits.second < limits.first ? 0.0f : limits.first;
    // Slides the span back inside the limits instead of cutting it. Zooming 1000 to 5000 out to
    // 12000 around 2000 would start at -1000, so with a lower limit of 0 it becomes 0 to 12000.
    if (below >= anchor - lower)
        next = {lower, lower + span};
    else if (anchor >= limits.second - above)
        next = {limits.second - span, limits.second};
    SetRange(next, force);
}

} // namespace UI
