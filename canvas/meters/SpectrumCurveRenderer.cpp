/*
 * Turns a spectrum of amplitudes into a curve or, for a non-zero m_type, into bars, and draws it
 * on a SpectrumCanvas. The x direction comes from a cached map of values to pixel columns; the y
 * direction is looked up in the level scale at draw time. The setters and the frequency scale's
 * signals mark the map stale, and Draw rebuilds it before handing over to DrawCurve or DrawBands.
 * DrawCurve thins the values to points, builds a smooth path and layers fill, gradient, tint, line
 * and peak line in that order. The remembered differences carry over between draws.
 */
#include "canvas/meters/SpectrumCurveRenderer.h"

#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "dsp/blocks/AmpToDB.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace UI {

namespace {

bool Visible(std::uint32_t argb)
{
    return (argb >> 24) != 0;
}

bool GradientUsable(const SpectrumDrawSettings& s)
{
    return !s.gradientColors.empty() && !s.gradientStops.empty() &&
           std::any_of(s.gradientColors.begin(), s.gradientColors.end(), Visible);
}

// Band edges in Hz: 26 entries give 25 bars, since a bar runs from one entry to the next.
constexpr std::array<float, 26> kCriticalBands = {20,   100,  200,  300,  400,  510,  630,   770,   920,
                                                   1080, 1270, 1480, 1720, 2000, 2320, 2700,  3150,  3700,
                                                   4400, 5300, 6400, 7700, 9500, 12000, 15500, 20000};

// Type 1 steps by a third of an octave (k = 3 gives 40 Hz), type 3 by whole octaves up to 20480
// Hz; other types yield an empty list, for which DrawBands draws nothing.
std::vector<float> BandFrequencies(int type)
{
    std::vector<float> f;
    if (type == 1) {
        for (int k = 0; k < 32; ++k)
            f.push_back(20.0f * std::pow(2.0f, static_cast<float>(k) / 3.0f));
    } else if (type == 2) {
        f.assign(kCriticalBands.begin(), kCriticalBands.end());
    } else if (type == 3) {
        for (int k = 0; k <= 10; ++k)
            f.push_back(20.0f * std::pow(2.0f, static_cast<float>(k)));
    }
    return f;
}

} // namespace

SpectrumCurveRenderer::SpectrumCurveRenderer(float sampleRate, std::size_t initialValueCount, Size displaySize)
    : m_ownMagScale(std::make_unique<MagScale>(XqCore::Private::String("Mag Scale"))),
      m_ownFreqScale(std::make_unique<FreqScale>(XqCore::Private::String("Freq Scale"))),
      m_magScale(m_ownMagScale.get()), m_freqScale(m_ownFreqScale.get()), m_sampleRate(sampleRate),
      m_size(displaySize)
{
    // The own scales must be set up before the UpdateBinColumns call at the end, which reads the
    // range and pixel positions.
    m_ownMagScale->SetScaleType(MagScaleDecibel);
    m_ownMagScale->SetRange({-90.0f, 0.0f}, true);
    m_ownFreqScale->SetRange({20.0f, 20000.0f}, true);
    m_ownFreqScale->SetScaleType(FREQ_SCALE_LOG_PLUS_100);
    // One lane over the whole display.
    m_ownFreqScale->SetLaneCount(1);
    m_ownMagScale->SetPixelExtent(displaySize.height);
    m_ownFreqScale->SetPixelExtent(displaySize.width);
    ConnectScales();
    UpdateBinColumns(initialValueCount, m_size);
}

SpectrumCurveRenderer::~SpectrumCurveRenderer() = default;

void SpectrumCurveRenderer::SetSampleRate(float rate)
{
    if (rate != m_sampleRate) {
        m_sampleRate = rate;
        m_stale = true;
    }
}

void SpectrumCurveRenderer::SetFreqScale(FreqScale* scale)
{
    m_freqScale = scale;
    m_stale = true;
    ConnectScales();
}

void SpectrumCurveRenderer::SetMagScale(MagScale* scale)
{
    // No signal is connected here, because PlaceMagnitude asks the scale afresh for each level.
    m_magScale = scale;
    m_stale = true;
}

void SpectrumCurveRenderer::SetDisplaySize(Size size)
{
    // An empty size is stored as well: UpdateBinColumns then refuses to run, the map stays stale
    // and Draw shows nothing.
    m_size = size;
    // The own scales span the display; scales of the enclosing view are sized by the view.
    if (size.width > 0)
        m_ownFreqScale->SetPixelExtent(size.width);
    if (size.height > 0)
        m_ownMagScale->SetPixelExtent(size.height);
    m_stale = true;
}

void SpectrumCurveRenderer::ConnectScales()
{
    if (m_freqScale == nullptr)
        return;
    m_connections = std::make_unique<Trackable>();
    // The handlers just set the flag, so several scale changes between two draws cost one rebuild.
    m_freqScale->RangeChanged().Connect(*m_connections, [this] { m_stale = true; });
    m_freqScale->Changed().Connect(*m_connections, [this] { m_stale = true; });
}

float SpectrumCurveRenderer::ValueFrequency(std::size_t i, std::size_t n) const
{
    // Values spread evenly from 0 Hz towards half the sample rate without reaching it: at 48000 Hz
    // with n = 1024, i = 512 is 12000 Hz and the last is about 23977 Hz.
    return n == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(n) * (m_sampleRate / 2.0f);
}

void SpectrumCurveRenderer::UpdateBinColumns(std::size_t n, Size size)
{
    // Returning here leaves m_stale as it is, which is how Draw learns that there is no map.
    if (size.width < 1 || size.height <= 0 || m_freqScale == nullptr)
        return;
    m_columns.assign(n, 0);
    // Column `width` is a valid index, as values at or above the range's end land there, so the
    // table needs more than width entries.
    m_valuesPerColumn.assign(static_cast<std::size_t>(size.width) + 20, 0u);
    if (m_type != 0) {
        const std::vector<float> bands = BandFrequencies(m_type);
        m_columns.resize(bands.size());
        for (std::size_t i = 0; i < bands.size(); ++i)
            m_columns[i] = static_cast<int>(std::floor(m_freqScale->HzToLocalPixel(bands[i])));
    } else {
        const auto [lo, hi] = m_freqScale->GetRange();
        for (std::size_t i = 0; i < n; ++i) {
            const float f = ValueFrequency(i, n);
            int column = 0;
            // -1 marks values left of the range. Those at or above its end share column `width`,
            // just past the display, so that DrawCurve can carry the line out of view.
            if (f < lo)
                column = -1;
            else if (f >= hi)
                column = size.width;
            else
                column = static_cast<int>(std::floor(m_freqScale->HzToLocalPixel(f)));
            m_columns[i] = column;
            if (column >= 0 && column <= size.width)
                ++m_valuesPerColumn[static_cast<std::size_t>(column)];
        }
    }
    m_stale = false;
}

// The slope tilts the level in dB per octave around 1000 Hz: slope 3 at 4000 Hz adds 6 dB.
// Frequencies below 1 Hz count as 1 Hz, since value 0 lies at 0 Hz, where log2 would be infinite.
float SpectrumCurveRenderer::PlaceMagnitude(float amplitude, float frequency, float slope) const
{
    const float dB = DSP::AmpToDB(amplitude) + slope * std::log2(std::max(1.0f, frequency) / 1000.0f);
    return static_cast<float>(m_magScale->PositionOfValue(dB, false));
}

float SpectrumCurveRenderer::ZeroDbLine(float frequency, float slope) const
{
    return PlaceMagnitude(1.0f, frequency, slope);
}

void SpectrumCurveRenderer::Draw(SpectrumCanvas& canvas, std::span<const float> spectrum,
                                 const SpectrumDrawSettings& settings, std::span<const float> difference,
                                 std::span<const float> peakHold)
{
    if (m_freqScale == nullptr || m_magScale == nullptr || spectrum.empty())
        return;
    // A changed number of values or bands shows up as a size mismatch, so callers need not
    // announce it.
    const std::size_t expected = m_type == 0 ? spectrum.size() : BandFrequencies(m_type).size();
    if (m_columns.size() != expected || (m_type == 0 && m_columns.size() != spectrum.size()))
        m_stale = true;
    if (m_stale)
        UpdateBinColumns(spectrum.size(), m_size);
    if (m_stale)
        return; // no display to draw on
    if (m_type == 0)
        DrawCurve(canvas, spectrum, settings, difference, peakHold);
    else
        DrawBands(canvas, spectrum, settings, peakHold);
}

// Fades the alpha with the difference. Above 0 it rises from nothing at min to the colour's own at
// max: range 0 to 12, alpha 200 and v = 6 give 100. Otherwise it falls from the full alpha at min
// to nothing at max: range -12 to 0, alpha 200 and v = -3 give 200 - 150 = 50.
std::uint32_t SpectrumCurveRenderer::DifferenceColor(float v, const SpectrumDrawSettings& s)
{
    if (v > 0.0f) {
        const value_range<float> r = s.differenceRange;
        const float c = std::clamp(v, std::min(r.min, r.max), std::max(r.min, r.max));
        const float a = static_cast<float>(s.differenceColor >> 24);
        const float alpha = r.max == r.min ? 0.0f : std::round((c - r.min) / (r.max - r.min) * a);
        return (static_cast<std::uint32_t>(std::clamp(alpha, 0.0f, 255.0f)) << 24) | (s.differenceColor & 0xFFFFFFu);
    }
    const value_range<float> r = s.negativeDifferenceRange;
    const float c = std::clamp(v, std::min(r.min, r.max), std::max(r.min, r.max));
    const float a = static_cast<float>(s.negativeDifferenceColor >> 24);
    const float alpha = r.max == r.min ? a : std::round(a + (c - r.min) / (r.max - r.min) * (0.0f - a));
    return (static_cast<std::uint32_t>(std::clamp(alpha, 0.0f, 255.0f)) << 24) |
           (s.negativeDifferenceColor & 0xFFFFFFu);
}

void SpectrumCurveRenderer::DrawMidLine(SpectrumCanvas& canvas, const SpectrumDrawSettings& s) const
{
    if (!Visible(s.midLineColor))
        return;
    const float mid = static_cast<float>(m_size.height) / 2.0f;
    canvas.Line({-1.0f, mid}, {static_cast<float>(m_size.width) + 1.0f, mid}, 1.05f, s.midLineColor);
}

void SpectrumCurveRenderer::DrawBands(SpectrumCanvas& canvas, std::span<const float> spectrum,
                                      const SpectrumDrawSettings& s, std::span<const float> peakHold)
{
    // The combination of fillMode 1 and mirroring draws nothing, as in DrawCurve; fewer than two
    // columns make no bar.
    if ((s.fillMode == 1 && s.mirrored) || m_columns.size() < 2)
        return;
    const int width = m_size.width;
    const float height = static_cast<float>(m_size.height);
    const std::size_t n = m_columns.size();
    for (std::size_t i = 0; i + 2 <= n && i < spectrum.size(); ++i) {
        const float f = ValueFrequency(i, n);
        const float y = std::trunc(PlaceMagnitude(spectrum[i], f, s.slope));
        const bool peaks = s.drawPeakHold && !peakHold.empty() && i < peakHold.size();
        const float level = peaks ? std::trunc(PlaceMagnitude(peakHold[i], f, s.slope)) : y;
        const int x0 = m_columns[i];
        // Ends one pixel before the next band starts, which leaves a gap: columns 10 and 14 give a
        // bar from 10 to 13.
        int x1 = m_columns[i + 1] - 1;
        if (x0 >= width - 1)
            continue;
        if (x1 >= width)
            x1 = width - 1;
        float top = y, bottom = height + 20.0f;
        float gradientFrom = y, gradientTo = bottom;
        if (s.fillMode == 0 && s.mirrored) {
            // The bar grows both ways from the middle: height 200 and y = 60 give 30 to 170. The
            // cap at half the height makes a level below the display collapse to the middle.
            top = std::min(height / 2.0f, y / 2.0f);
            bottom = height - top;
            gradientFrom = top;
            gradientTo = bottom;
        } else if (s.fillMode == 1) {
            // The bar spans zero line and level in either direction, while the gradient starts at
            // the level on both sides of zero.
            const float zero = std::trunc(ZeroDbLine(f, s.slope));
            top = std::min(zero, y);
            bottom = std::max(zero, y);
            gradientFrom = y;
            gradientTo = zero;
        }
        const float l = static_cast<float>(x0), r = static_cast<float>(x1);
        if (Visible(s.fillColor))
            canvas.FillRect(l, top, r, bottom, SpectrumPaint::Solid(s.fillColor));
        if (Visible(s.lineColor))
            canvas.StrokeRect(l, top, r, bottom, 1.0f, s.lineColor);
        if (GradientUsable(s)) {
            const float cx = (l + r) / 2.0f;
            canvas.FillRect(l, top, r, bottom,
                            SpectrumPaint::Linear({cx, gradientFrom}, {cx, gradientTo}, s.gradientColors,
                                                  s.gradientStops));
        }
        if (peaks && Visible(s.peakHoldColor)) {
            if (s.mirrored) {
                const float m = std::min(height / 2.0f, level / 2.0f);
                canvas.Line({l, m}, {r, m}, 1.5f, s.peakHoldColor);
                canvas.Line({l, height - m}, {r, height - m}, 1.5f, s.peakHoldColor);
            } else {
                canvas.Line({l, level}, {r, level}, 1.5f, s.peakHoldColor);
            }
        }
    }
    DrawMidLine(canvas, s);
}

void SpectrumCurveRenderer::DrawCurve(SpectrumCanvas& canvas, std::span<const float> spectrum,
                                      const SpectrumDrawSettings& s, std::span<const float> difference,
                                      std::span<const float> peakHold)
{
    // Cleared before the early returns, so no points of an earlier draw remain.
    m_points.clear();
    if (s.fillMode == 1 && s.mirrored)
        return;
    const int width = m_size.width;
    const float height = static_cast<float>(m_size.height);
    const std::size_t n = spectrum.size();
    const bool tinting = !difference.empty() && (Visible(s.differenceColor) || Visible(s.negativeDifferenceColor));
    const bool peaks = s.drawPeakHold && !peakHold.empty();
    auto diffAt = [&](std::size_t k) { return k < difference.size() ? difference[k] : 0.0f; };
    auto peakAt = [&](std::size_t k) { return k < peakHold.size() ? peakHold[k] : 0.0f; };

    std::vector<PointF> points, peakPoints;
    std::vector<float> diffs;
    points.reserve(static_cast<std::size_t>(width) + 3);

    std::size_t k = 0;
    while (k < n && m_columns[k] == -1)
        ++k;
    if (k == n)
        return; // nothing visible
    const auto counts = [&](int column) {
        return column >= 0 && static_cast<std::size_t>(column) < m_valuesPerColumn.size()
                   ? m_valuesPerColumn[static_cast<std::size_t>(column)]
                   : 0u;
    };
    // The position outside the display that m_columns hides behind -1 and `width`. The 1e-6 floor
    // keeps 0 Hz from reaching a logarithmic scale.
    const auto unclamped = [&](std::size_t i) {
        return static_cast<float>(m_freqScale->HzToLocalPixel(std::max(ValueFrequency(i, n), 1e-6f)));
    };
    if (k > 0) {
        const std::size_t p = k - 1;
        float x = unclamped(p);
        float y = PlaceMagnitude(spectrum[p], ValueFrequency(p, n), s.slope);
        float py = peaks ? PlaceMagnitude(peakAt(p), ValueFrequency(p, n), s.slope) : 0.0f;
        if (x < -20.0f) {
            const float x1 = static_cast<float>(m_columns[k]) + 0.5f;
            const float y1 = PlaceMagnitude(spectrum[k], ValueFrequency(k, n), s.slope);
            const float py1 = peaks ? PlaceMagnitude(peakAt(k), ValueFrequency(k, n), s.slope) : 0.0f;
            // Far-off points are moved along the line to x = -20: from x = -95.5 to x1 = 4.5, t =
            // 75.5 / 100 = 0.755, and the level goes that share of the way.
            const float t = x1 != x ? (-20.0f - x) / (x1 - x) : 0.0f;
            y += (y1 - y) * t;
            py += (py1 - py) * t;
            x = -20.0f;
        }
        points.push_back({x, y + 0.5f});
        peakPoints.push_back({x, py + 0.5f});
        diffs.push_back(diffAt(p));
    }
    // One point per value while the columns hold fewer than two values each.
    while (k < n && m_columns[k] >= 0 && m_columns[k] < width + 20 && counts(m_columns[k]) < 2) {
        const float f = ValueFrequency(k, n);
        const float y = PlaceMagnitude(spectrum[k], f, s.slope);
        const float py = peaks ? PlaceMagnitude(peakAt(k), f, s.slope) : 0.0f;
        const float x = static_cast<float>(m_columns[k]) + 0.5f;
        points.push_back({x, y + 0.5f});
        peakPoints.push_back({x, py + 0.5f});
        diffs.push_back(diffAt(k));
        // A lone value in the column past the display gets a second point at its real position,
        // which carries its level further right.
        if (m_columns[k] == width) {
            points.push_back({unclamped(k), y + 0.5f});
            peakPoints.push_back({unclamped(k), py + 0.5f});
            diffs.push_back(diffAt(k));
        }
        ++k;
    }
    // Then one point per column, the column's values combined.
    if (k < n && m_columns[k] >= 0) {
        // The first column with two or more values switches to this loop for good, even if later
        // columns hold one.
        float lastY = 0.0f, lastPeakY = 0.0f;
        while (k < n && m_columns[k] <= width) {
            const int column = m_columns[k];
            float amplitude = 0.0f, peak = 0.0f, dsum = 0.0f;
            float dmax = -std::numeric_limits<float>::infinity(), dmin = std::numeric_limits<float>::infinity();
            std::size_t count = 0;
            float f = ValueFrequency(k, n);
            for (; k < n && m_columns[k] == column; ++k, ++count) {
                // The loudest value stands for the column, so a narrow peak survives; an average
                // would flatten it.
                amplitude = std::max(amplitude, spectrum[k]);
                peak = std::max(peak, peakAt(k));
                const float d = diffAt(k);
                dmax = std::max(dmax, d);
                dmin = std::min(dmin, d);
                dsum += d;
            }
            const float d = s.overlappingDiffCalculation == OverlappingDiffCalculation::Min    ? dmin
                            : s.overlappingDiffCalculation == OverlappingDiffCalculation::Mean ? dsum / count
                                                                                               : dmax;
            lastY = PlaceMagnitude(amplitude, f, s.slope);
            lastPeakY = peaks ? PlaceMagnitude(peak, f, s.slope) : 0.0f;
            const float x = static_cast<float>(column) + 0.5f;
            points.push_back({x, lastY + 0.5f});
            peakPoints.push_back({x, lastPeakY + 0.5f});
            diffs.push_back(d);
        }
        const float endX = static_cast<float>(width) + 1.5f;
        points.push_back({endX, lastY + 0.5f});
        peakPoints.push_back({endX, lastPeakY + 0.5f});
        diffs.push_back(diffs.back());
    }
    // points, peakPoints and diffs have the same length here; the tint below indexes diffs by
    // point.
    m_points = points;
    if (points.size() < 2)
        return;

    // The highest level (lowest y) anchors the vertical gradient.
    PointF lowest = points.front();
    for (const PointF& p : points) {
        if (p.y < lowest.y)
            lowest = p;
    }
    // Untilted, unlike the zero line of DrawBands, as the curve has one base for its whole width.
    const float zero = ZeroDbLine(1000.0f, 0.0f);
    float excursion = 0.0f;
    if (s.fillMode == 1) {
        // The largest distance from zero on either side: zero at 100 and levels from 40 to 130
        // give 60, so the gradient runs from 160 to 40.
        for (const PointF& p : points)
            excursion = std::max(excursion, std::fabs(p.y - zero));
    }

    std::vector<std::uint32_t> tintColours;
    std::vector<float> tintStops;
    bool tintVisible = false;
    if (tinting) {
        const std::size_t m = points.size();
        std::vector<float> values(diffs.begin(), diffs.end());
        // With the negative colour off, rises show at once and decays are limited to
        // differenceFall per draw: 6 held, a fall of 0.5 and a new value of 2 give 5.5. Negative
        // values are held at 0, and a changed point count starts over.
        if (!Visible(s.negativeDifferenceColor)) {
            if (m_rememberedDifferences.size() != m)
                m_rememberedDifferences.assign(m, 0.0f);
            for (std::size_t i = 0; i < m; ++i) {
                const float held = std::max(values[i], m_rememberedDifferences[i] - s.differenceFall);
                m_rememberedDifferences[i] = std::max(held, 0.0f);
                values[i] = m_rememberedDifferences[i];
            }
        }
        const float w = static_cast<float>(std::max(width, 1));
        std::vector<float> positions(m);
        for (std::size_t i = 0; i < m; ++i)
            positions[i] = (points[i].x + 0.5f) / w;
        const float reach = s.differenceSmoothingRadius / w;
        for (std::size_t i = 0; i < m; ++i) {
            // Mean of the neighbours within reach. Both loops stop at the first point too far
            // away, which suits points listed from left to right; the second starts at i itself,
            // so the point's own value is included. Points 1 pixel apart and a radius of 2.5
            // average 5 values, fewer at the ends.
            double sum = 0.0;
            int count = 0;
            for (std::size_t j = i; j-- > 0 && positions[i] - positions[j] <= reach;) {
                sum += values[j];
                ++count;
            }
            for (std::size_t j = i; j < m && positions[j] - positions[i] <= reach; ++j) {
                sum += values[j];
                ++count;
            }
            const std::uint32_t c = DifferenceColor(static_cast<float>(sum / count), s);
            tintVisible = tintVisible || Visible(c);
            tintColours.push_back(c);
            tintStops.push_back(std::clamp(positions[i], 0.0f, 1.0f));
        }
        // Stops run forward.
        for (std::size_t i = 1; i < tintStops.size(); ++i)
            tintStops[i] = std::max(tintStops[i], tintStops[i - 1]);
    }

    const SpectrumPath path = s.mirrored ? BuildMirroredPath(points) : BuildSmoothPath(points);
    const bool gradient = GradientUsable(s);
    if (Visible(s.fillColor) || tintVisible || gradient) {
        // A copy, since the line stroke below must follow the curve without the edges down to the
        // base.
        SpectrumPath fill = path;
        // Below the display for fillMode 0, so the bottom edge is hidden; otherwise the zero line.
        const float base = s.fillMode == 0 ? height + 5.0f : zero;
        if (!s.mirrored) {
            fill.LineTo({static_cast<float>(width) + 1.5f, base});
            fill.LineTo({0.0f, base});
            fill.Close();
        }
        if (Visible(s.fillColor))
            canvas.Fill(fill, SpectrumPaint::Solid(s.fillColor));
        if (gradient) {
            PointF from{lowest.x, lowest.y}, to{lowest.x, height};
            // In fillMode 1 the gradient runs upwards, its first colour below the zero line;
            // otherwise it runs downwards from the highest level. Mirrored levels are halved as in
            // BuildMirroredPath: y = 60 at height 200 gives 30 to 170.
            if (s.fillMode == 1) {
                from = {lowest.x, zero + excursion};
                to = {lowest.x, zero - excursion};
            } else if (s.mirrored) {
                from = {lowest.x, lowest.y / 2.0f};
                to = {lowest.x, height - lowest.y / 2.0f};
            }
            canvas.Fill(fill, SpectrumPaint::Linear(from, to, s.gradientColors, s.gradientStops));
        }
        if (tintVisible)
            canvas.Fill(fill, SpectrumPaint::Linear({0.0f, base}, {static_cast<float>(width), base}, tintColours,
                                                    tintStops));
    }
    if (s.lineColor != s.fillColor && Visible(s.lineColor))
        canvas.Stroke(path, 1.5f, s.lineColor);
    if (peaks && peakPoints.size() >= 2 && Visible(s.peakHoldColor)) {
        const SpectrumPath peakPath = s.mirrored ? BuildMirroredPath(peakPoints) : BuildSmoothPath(peakPoints);
        canvas.Stroke(peakPath, 1.05f, s.peakHoldColor);
    }
    DrawMidLine(canvas, s);
}

// Passes a Catmull-Rom curve through the points, one cubic Bezier per step, so the path meets the
// given levels exactly instead of approximating them.
SpectrumPath SpectrumCurveRenderer::BuildSmoothPath(const std::vector<PointF>& p)
{
    SpectrumPath path;
    if (p.empty())
        return path;
    path.MoveTo(p[0]);
    const std::size_t m = p.size() - 1;
    for (std::size_t i = 1; i <= m; ++i) {
        const PointF p1 = p[i - 1], p2 = p[i];
        if (p2.x - p1.x < 1.0f) {
            path.LineTo(p2);
            continue;
        }
        // The ends lack an outer neighbour; one is made by reflecting x and taking the inner
        // point's y, which makes the curve level there.
        const PointF p0 = i == 1 ? PointF{2 * p[0].x - p[1].x, p[1].y} : p[i - 2];
        const PointF p3 = i == m ? PointF{2 * p[m].x - p[m - 1].x, p[m - 1].y} : p[i + 1];
        auto at = [&](float w0, float w1, float w2, float w3) {
            return PointF{w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y};
        };
        // Curve points at one and two thirds of the step. The control points below make the Bezier
        // pass through them: y values 0, 0, 6, 6 give q1 = 1.78 and q2 = 4.22, then c1 = 1 and c2
        // = 5.
        const PointF q1 = at(-2.0f / 27, 7.0f / 9, 1.0f / 3, -1.0f / 27);
        const PointF q2 = at(-1.0f / 27, 1.0f / 3, 7.0f / 9, -2.0f / 27);
        const PointF c1{(-5 * p1.x + 18 * q1.x - 9 * q2.x + 2 * p2.x) / 6, (-5 * p1.y + 18 * q1.y - 9 * q2.y + 2 * p2.y) / 6};
        const PointF c2{(2 * p1.x - 9 * q1.x + 18 * q2.x - 5 * p2.x) / 6, (2 * p1.y - 9 * q1.y + 18 * q2.y - 5 * p2.y) / 6};
        path.CubicTo(c1, c2, p2);
    }
    return path;
}

SpectrumPath SpectrumCurveRenderer::BuildMirroredPath(std::vector<PointF> points) const
{
    const float height = static_cast<float>(m_size.height);
    for (PointF& p : points)
        p.y = std::min(p.y / 2.0f, height / 2.0f);
    SpectrumPath path = BuildSmoothPath(points);
    // Reversed so that the lower half runs back from right to left and Append joins the halves at
    // the right.
    std::reverse(points.begin(), points.end());
    for (PointF& p : points)
        p.y = height - p.y;
    path.Append(BuildSmoothPath(points));
    // Closed on the left, outside the display.
    if (!points.empty()) {
        // The last point is now the leftmost of the lower half; height minus its y is the matching
        // upper level.
        path.LineTo({-1.0f, points.back().y});
        path.LineTo({-1.0f, height - points.back().y});
    }
    path.Close();
    return path;
}

} // namespace UI
