/*
 * Converts between levels in decibels, amplitudes and pixels along an axis, and turns levels into
 * colours. Decibel and linear types interpolate directly in the current range, while the amplitude
 * types use a logarithmic curve whose slope and intercept Recompute caches. Any change of range,
 * extent, type or offset must therefore reach Recompute before the next conversion, and signals
 * are emitted after it so that listeners read fresh results. Colours come from a 256-entry table,
 * rebuilt when the map changes and looked up by a level's place in the visible range.
 */
#include "canvas/widgets/audio/MagScale.h"

#include "canvas/widgets/audio/ColorDifference.h"

#include <algorithm>
#include <cmath>

namespace UI {
namespace {

constexpr double kLogOfZero = -1e35;

double SafeLog(double x) { return std::fabs(x) < 1e-36 ? kLogOfZero : std::log(x); }

// Levels below -400 dB are silence.
float AmplitudeOfLevel(float dB) { return dB < -400.0f ? 0.0f : std::exp(dB * 0.115129255f); }
// The factor is ln(10) / 20, so -20 dB gives exp(-2.3026) = 0.1.
double AmplitudeOfLevelPrecise(double dB) { return dB < -400.0 ? 0.0 : std::exp(dB * 0.11512925464970228); }

double LevelOfAmplitude(double amplitude)
{
    // An amplitude of 1e-20 is exactly -400 dB, so the floor joins the curve without a jump. It
    // also keeps zero and negative amplitudes away from the logarithm.
    return amplitude < 1e-20 ? -400.0 : 8.685889638065037 * std::log(amplitude);
}

bool IsAmplitudeType(int type)
{
    // MagScaleLinear is absent because its level conversions share the decibel branch.
    return type == MagScale90DbInf || type == MagScale120DbInf || type == MagScaleMirrorLog;
}

struct ControlPoint {
    float level;
    float rgb[3];
};

// The weight says how far BuildColorTable evens out the visual steps: 0 keeps the map's own
// spacing and 1 would replace it entirely.
struct ColorMap {
    double weight;
    std::vector<ControlPoint> points;
};

// Points must be listed by rising level and no map may be empty, since SampleMap relies on both.
// The list needs at least kColorMapCount entries, the bound SetColorMap checks against.
const std::vector<ColorMap>& ColorMaps()
{
    // Never destroyed: views that a host ends from an exit handler still reach it.
    static const auto* const maps = new std::vector<ColorMap>{
        {0.7, {{-120, {0, 0, 0}}, {-100, {7, 12, 0}}, {-85, {50, 51, 48}}, {-67, {96, 128, 64}},
               {-13, {195, 217, 173}}, {0, {238, 255, 247}}}},
        {0.7, {{-120, {0, 0, 0}}, {-112, {0.5f, 13.3f, 36.5f}}, {-103, {5.3f, 22.7f, 52.7f}},
               {-94, {13.5f, 30, 64.7f}}, {-85, {31.5f, 42.5f, 70.5f}}, {-76, {57.7f, 55.7f, 55.7f}},
               {-67, {100.7f, 66, 45.5f}}, {-57, {152, 76, 32}}, {-47, {199, 92, 32}}, {-36, {237, 124, 39}},
               {-25, {248, 201, 72}}, {-13, {251, 255, 138}}, {0, {255, 255, 249}}}},
        {0.7, {{-120, {0, 0, 0}}, {-110, {1, 3, 30}}, {-100, {1, 3, 53}}, {-90, {28, 2, 78}},
               {-80, {80, 2, 110}}, {-70, {144, 3, 133}}, {-60, {182, 3, 102}}, {-50, {229, 3, 46}},
               {-40, {252, 73, 31}}, {-30, {253, 174, 81}}, {-20, {254, 245, 140}}, {-10, {239, 254, 203}},
               {0, {242, 255, 236}}}},
        {0.0, {{-120, {0, 0, 0}}, {-112, {22, 22, 22}}, {0, {255, 255, 255}}}},
        {0.2, {{-120, {0, 0, 0}}, {-89, {129, 0, 0}}, {-87, {201, 0, 0}}, {-85, {255, 1, 0}},
               {-83, {255, 46, 0}}, {-80, {255, 147, 0}}, {-75, {220, 255, 0}}, {-70, {73, 255, 0}},
               {-65, {0, 255, 72}}, {-60, {0, 255, 216}}, {-55, {0, 160, 255}}, {-50, {0, 16, 255}},
               {-45, {124, 0, 255}}, {-40, {255, 16, 255}}, {-35, {255, 160, 255}}, {-30, {255, 250, 255}},
               {0, {255, 255, 255}}}},
        {0.2, {{-120, {0, 0, 0}}, {-89, {0, 0, 129}}, {-87, {0, 0, 201}}, {-85, {0, 1, 255}},
               {-83, {0, 46, 255}}, {-80, {0, 147, 255}}, {-75, {0, 255, 220}}, {-70, {0, 255, 73}},
               {-65, {72, 255, 0}}, {-60, {216, 255, 0}}, {-55, {255, 160, 0}}, {-50, {255, 16, 0}},
               {-45, {255, 0, 124}}, {-40, {255, 16, 255}}, {-35, {255, 160, 255}}, {-30, {255, 250, 255}},
               {0, {255, 255, 255}}}},
        {0.5, {{-120, {0, 0, 0}}, {-112, {22, 33, 35}}, {-48, {99, 176, 184}}, {0, {255, 255, 255}}}},
        {0.5, {{-120, {0, 0, 0}}, {-112, {15, 28, 31}}, {-48, {83, 188, 210}}, {0, {255, 255, 255}}}},
        {0.0, {{-120, {0, 0, 0}}, {-112, {19, 22, 6}}, {-80, {33, 39, 45}}, {-35, {98, 105, 111}},
               {-10, {165, 172, 178}}, {0, {235, 235, 235}}}},
        {0.7, {{-120, {0, 0, 0}}, {-75, {19, 22, 26}}, {-65, {14, 41, 77}}, {-55, {27, 77, 145}},
               {-50, {109, 98, 215}}, {-45, {166, 93, 228}}, {-40, {235, 235, 235}}, {0, {255, 255, 255}}}},
        {0.5, {{-120, {0, 0, 0}}, {-40, {46, 130, 255}}, {0, {235, 243, 255}}}},
        {0.5, {{-120, {0, 0, 0}}, {-40, {15, 184, 184}}, {0, {235, 255, 255}}}},
        {0.5, {{-120, {0, 0, 0}}, {-40, {150, 113, 255}}, {0, {240, 235, 255}}}},
        {0.5, {{-120, {0, 0, 0}}, {-40, {153, 224, 224}}, {0, {235, 255, 255}}}},
        {0.5, {{-120, {0, 0, 0}}, {-40, {255, 133, 71}}, {0, {255, 241, 235}}}},
        {0.5, {{-120, {0, 0, 0}}, {-40, {255, 71, 157}}, {0, {240, 235, 255}}}},
    };
    return *maps;
}

struct Rgb {
    double c[3];
};

// Finds the last point strictly below the level and blends towards the next one. Levels at or
// below the first point take its colour, and levels above the last point take the last colour.
// Between -120 (black) and -112 (grey 22), a level of -116 gives f = 4 / 8 and grey 11.
Rgb SampleMap(const ColorMap& map, double level)
{
    const auto& p = map.points;
    int last = -1;
    for (int i = 0; i < static_cast<int>(p.size()); ++i)
        if (p[i].level < level)
            last = i;
    const int n = static_cast<int>(p.size());
    const ControlPoint& pick = last < 0 ? p.front() : p[last];
    if (last < 0 || last == n - 1)
        return {{pick.rgb[0], pick.rgb[1], pick.rgb[2]}};
    const ControlPoint& next = p[last + 1];
    if (next.level == pick.level)
        return {{pick.rgb[0], pick.rgb[1], pick.rgb[2]}};
    const double f = (level - pick.level) / (next.level - pick.level);
    Rgb out;
    for (int ch = 0; ch < 3; ++ch)
        out.c[ch] = pick.rgb[ch] + f * (next.rgb[ch] - pick.rgb[ch]);
    return out;
}

// Only the ratio between the two terms matters, because BuildColorTable compares distances with
// their own total and a common factor cancels out.
double ColorDistance(const Rgb& x, const Rgb& y)
{
    const double perceptual =
        Ciede2000(SrgbToLab(x.c[0], x.c[1], x.c[2]), SrgbToLab(y.c[0], y.c[1], y.c[2]));
    const double euclidean = std::sqrt((x.c[0] - y.c[0]) * (x.c[0] - y.c[0]) +
                                       (x.c[1] - y.c[1]) * (x.c[1] - y.c[1]) +
                                       (x.c[2] - y.c[2]) * (x.c[2] - y.c[2]));
    return perceptual + 0.3 * euclidean;
}

} // namespace

MagScale::MagScale(XqCore::Private::String name)
    : Object(std::move(name)), m_range({-400.0f, 100.0f}, {-120.0f, 0.0f}, std::nullopt)
{
    Initialise();
}

MagScale::MagScale(XqCore::Private::String name, Controller::FloatParam* minParam,
                   Controller::FloatParam* maxParam)
    : Object(std::move(name)), m_range(minParam, maxParam)
{
    Initialise();
}

void MagScale::Initialise()
{
    // SetScaleType returns early when the type is already set, so the coefficients are computed
    // explicitly below.
    SetScaleType(MagScaleDecibel);
    m_range.Listen(&MagScale::OnParamChanged, this);
    Recompute();
    BuildColorTable();
}

void MagScale::OnParamChanged()
{
    Recompute();
    m_rangeChanged.Emit();
}

void MagScale::SetPixelExtent(int extent)
{
    if (extent <= 0)
        return;
    m_extent = extent;
    Recompute();
}

void MagScale::SetPixelExtentNonZero(int extent)
{
    if (extent == 0)
        return;
    m_extent = extent;
    Recompute();
}

std::pair<float, float> MagScale::GetRange() const { return m_range.Get(); }

void MagScale::Recompute()
{
    const auto [min, max] = GetRange();
    // An inverted range or an empty axis has no usable slope, so the previous coefficients stay in
    // force.
    if (max < min || m_extent < 1)
        return;
    m_maxLin = AmplitudeOfLevel(max);
    // On the other types a minimum of -150 dB or less counts as true silence, which puts amplitude
    // 0 exactly at the bottom of the axis.
    m_minLin = (m_type == MagScaleDecibel || min > -150.0f) ? AmplitudeOfLevel(min) : 0.0f;
    const double bottomLin = m_minLin + m_offset;
    const double ratio = (m_maxLin + m_offset) / bottomLin;
    const double span = std::fabs(ratio) < 1e-36 ? kLogOfZero : std::log(ratio);
    // Slope and intercept are solved so that the minimum amplitude lands on Bottom() and the
    // maximum on Top(), with pixel = slope * log(amplitude + offset) + intercept.
    m_slope = (Top() - Bottom()) / span;
    m_inverseSlope = 1.0 / m_slope;
    m_intercept = Bottom() - m_slope * SafeLog(bottomLin);
}

double MagScale::DbToPixel(double dB, bool clamp) const
{
    if (m_type == MagScaleDecibel || m_type == MagScaleLinear) {
        const auto [min, max] = GetRange();
        double p = Bottom();
        // An empty range would divide by zero, so every level then sits at the bottom. Otherwise,
        // in a range of -120 to 0, a level of -30 lies three quarters of the way from Bottom() to
        // Top().
        if (max != min)
            p = Bottom() + (dB - min) / (double(max) - min) * (Top() - Bottom());
        // The linear type ignores the clamp request and may return positions off the axis.
        if (clamp && m_type == MagScaleDecibel)
            p = std::clamp(p, 0.0, double(m_extent - 1));
        return p;
    }
    if (IsAmplitudeType(m_type))
        return AmplitudeToPixel(AmplitudeOfLevelPrecise(dB), clamp);
    return 0.0;
}

void MagScale::DbToPixels(const float* dB, float* pixels, std::size_t count) const
{
    // Matches DbToPixel without clamping, but the branch below reads the range and edges once for
    // the whole array. The qualified call here would bypass an override in a derived class.
    if (m_type != MagScaleDecibel && m_type != MagScaleLinear) {
        for (std::size_t i = 0; i < count; ++i)
            pixels[i] = static_cast<float>(MagScale::DbToPixel(dB[i], false));
        return;
    }
    const auto [min, max] = GetRange();
    const double bottom = Bottom(), span = Top() - Bottom(), range = double(max) - min;
    for (std::size_t i = 0; i < count; ++i) {
        double p = bottom;
        if (max != min)
            p = bottom + (static_cast<double>(dB[i]) - min) / range * span;
        pixels[i] = static_cast<float>(p);
    }
}

double MagScale::PixelToDb(double pixel, bool clamp) const
{
    if (m_type == MagScaleDecibel || m_type == MagScaleLinear) {
        const auto [min, max] = GetRange();
        double v = min;
        if (Bottom() != Top())
            v = min + (pixel - Bottom()) / (Top() - Bottom()) * (double(max) - min);
        // Unlike std::clamp, this nesting is defined for an inverted range too, where it yields
        // the maximum.
        if (clamp && m_type == MagScaleDecibel)
            v = std::min(std::max(v, double(min)), double(max));
        return v;
    }
    // Silence, and anything below it on an unclamped axis, comes back as -400 dB.
    if (IsAmplitudeType(m_type))
        return LevelOfAmplitude(PixelToAmplitude(pixel, clamp));
    return 0.0;
}

double MagScale::PixelToAmplitude(double pixel, bool clamp) const
{
    if (m_type == MagScaleDecibel) {
        const double v = PixelToDb(pixel, clamp);
        return AmplitudeOfLevelPrecise(v);
    }
    if (IsAmplitudeType(m_type)) {
        // Inverts the curve from Recompute: undo the intercept and slope, take the exponential,
        // then remove the offset.
        double x = std::exp((pixel - m_intercept) * m_inverseSlope) - m_offset;
        // The bottom edge comes back as the offset plus rounding noise; that is silence.
        if (std::fabs(x) <= m_offset * 1e-9)
            x = 0.0;
        if (clamp)
            x = std::min(std::max(x, double(m_minLin)), double(m_maxLin));
        return x;
    }
    // MagScaleLinear also ends here, as it has no amplitude mapping.
    return 0.0;
}

double MagScale::AmplitudeToPixel(double amplitude, bool clamp) const
{
    if (m_type == MagScaleDecibel)
        return DbToPixel(LevelOfAmplitude(amplitude), clamp);
    if (IsAmplitudeType(m_type)) {
        // The offset keeps the logarithm finite at amplitude 0, so silence has a real position on
        // the axis.
        double p = m_slope * SafeLog(amplitude + m_offset) + m_intercept;
        if (clamp)
            p = std::clamp(p, 0.0, double(m_extent - 1));
        return p;
    }
    return 0.0;
}

void MagScale::SetScaleType(int type)
{
    if (type == m_type)
        return;
    // Type and offset are both set before SetRange is called, because its Recompute reads them.
    m_type = type;
    const float max = GetRange().second;
    switch (type) {
    case MagScaleDecibel:
        m_offset = 0.0;
        // Replaces the very low minimum that the amplitude types leave behind. Raising the maximum
        // to at least -50 keeps the new range 70 dB wide or more: a maximum of -80 becomes -50,
        // while 0 stays 0.
        if (GetRange().first < -200.0f)
            SetRange({-120.0f, std::max(-50.0f, max)}, false, true);
        break;
    case MagScale90DbInf:
        // The exponential is the amplitude at -90 dB, and half of it is about 1.58e-5. With a
        // maximum of 0 dB and silence at the bottom, an amplitude equal to the offset sits ln 2 /
        // 11.05, about 6 percent, up the axis. The next two cases do the same with -120 and -40
        // dB.
        m_offset = 0.5 * std::exp(-10.361632918473205);
        SetRange({-400.0f, max}, false, true);
        break;
    case MagScale120DbInf:
        m_offset = 0.5 * std::exp(-13.815510557964274);
        SetRange({-400.0f, max}, false, true);
        break;
    case MagScaleMirrorLog:
        m_offset = 0.5 * std::exp(-4.605170185988091);
        SetRange({-400.0f, max}, false, true);
        break;
    // The offset is left alone, since the linear conversions never read it.
    case MagScaleLinear:
        SetRange({-1.0f, max}, false, true);
        break;
    default:
        break;
    }
    // SetRange does nothing more when the write reports no change, so the new type and offset need
    // their own recompute here.
    Recompute();
    m_rangeChanged.Emit();
    m_scaleTypeChanged.Emit();
}

void MagScale::SetRange(std::pair<float, float> range, bool force, bool notify)
{
    // When the write returns false, neither the coefficients nor the listeners are touched. With
    // notify off the coefficients are still refreshed and only the signal below is held back.
    if (!m_range.Write(range, force))
        return;
    Recompute();
    if (notify)
        m_rangeChanged.Emit();
}

std::pair<float, float> MagScale::GetLimits() const { return m_range.GetLimits(); }

void MagScale::SetLimits(value_range<float> limits) { m_range.SetLimits(limits); }

void MagScale::SetDefaultRange(std::pair<float, float> range) { m_range.SetDefaults(range); }

std::optional<std::pair<float, float>> MagScale::GetDefaultRange() const { return m_range.GetDefaults(); }

void MagScale::ResetRange()
{
    if (const auto defaults = GetDefaultRange())
        SetRange(*defaults, false, true);
}

void MagScale::ScrollByPixels(float delta, bool force, bool notify)
{
    const auto range = GetRange();
    const auto limits = GetLimits();
    const bool rangeEmpty = range.second < range.first;
    const bool limitsEmpty = limits.second < limits.first;
    // There is nothing to scroll when the range already fills the limits, and nothing to measure
    // with when the axis has no pixels.
    if (range == limits || (rangeEmpty && limitsEmpty) || m_extent == 0 || m_scrollLock)
        return;
    const double span = Bottom() - Top();
    // Both ends move by the same number of pixels, not decibels, so the shift also suits the
    // curved types. On a decibel axis with one pixel per dB and Bottom() below Top(), a delta of
    // 10 turns -100..-20 into -90..-10.
    double newMin = ValueAtPosition(Bottom() - delta, false);
    double newMax = ValueAtPosition(Top() - delta, false);
    // The limit's position is taken unclamped: it lies off the axis when the scroll overshoots,
    // and clamping it onto the axis would stretch the range instead of keeping its span.
    if (newMin <= limits.first) {
        // With limits of -120..0 on that same axis, a delta of -30 would move the minimum to -130.
        // It stops at -120, and the maximum is read 80 pixels further up, giving -120..-40.
        newMin = limits.first;
        newMax = ValueAtPosition(PositionOfValue(limits.first, false) - span, false);
    } else if (newMax >= limits.second) {
        newMax = limits.second;
        newMin = ValueAtPosition(PositionOfValue(limits.second, false) + span, false);
    }
    // A range wider than the limits can still pass the opposite limit after the correction, so
    // both ends are trimmed.
    newMin = std::min(std::max(newMin, double(limits.first)), double(limits.second));
    newMax = std::min(std::max(newMax, double(limits.first)), double(limits.second));
    SetRange({static_cast<float>(newMin), static_cast<float>(newMax)}, force, notify);
}

void MagScale::SetColorMap(unsigned int index)
{
    // An index past the end is ignored, which keeps the lookup in BuildColorTable within the list.
    if (index == m_colorMap || index >= kColorMapCount)
        return;
    m_colorMap = index;
    BuildColorTable();
    m_colorMapChanged.Emit();
}

// Samples the map evenly, measures how much the colour changes along it, then picks new sample
// points so that the table's visual steps become more even.
void MagScale::BuildColorTable()
{
    constexpr int n = 256;
    const ColorMap& map = ColorMaps()[m_colorMap];
    std::vector<Rgb> raw(n);
    // Entry 0 samples -120 dB, entry 51 samples -96 and entry 255 samples 0.
    for (int i = 0; i < n; ++i)
        raw[i] = SampleMap(map, i * 120.0 / 255.0 - 120.0);

    std::vector<double> cumulative(n, 0.0);
    for (int i = 1; i < n; ++i) {
        double step = 0.0;
        // Each step sums the change over windows reaching 1, 2, 4, 8 and 16 entries to either
        // side, which smooths the kinks at control points. Dividing by the real width keeps
        // windows cut off at the ends comparable: for i = 1 and a = 4 the window is 0 to 5 and the
        // factor 2 / 5.
        for (int a = 1; a <= 16; a *= 2) {
            const int lo = std::max(i - a, 0);
            const int hi = std::min(i + a, n - 1);
            step += 2.0 / (hi - lo) * ColorDistance(raw[lo], raw[hi]);
        }
        cumulative[i] = cumulative[i - 1] + step;
    }

    m_red.assign(n, 0.0f);
    m_green.assign(n, 0.0f);
    m_blue.assign(n, 0.0f);
    int k = 0;
    for (int j = 0; j < n; ++j) {
        // The power holds the lower half back slightly: entry 128 aims at about 47 percent of the
        // total distance, while the first and last entries stay at the ends.
        const double target = std::pow(j / 255.0, 1.1) * cumulative[n - 1];
        // With weight 0.7, a target of 40 and a cumulative distance of 60 give 46. With weight 0
        // this is cumulative[j] itself.
        const double e = map.weight * (target - cumulative[j]) + cumulative[j];
        // Since e never falls as j grows, k carries on from the previous entry instead of
        // restarting. Stopping at n - 2 keeps k + 1 inside the arrays.
        while (k < n - 2 && cumulative[k + 1] < e)
            ++k;
        const double gap = cumulative[k + 1] - cumulative[k];
        // Equal neighbours (a flat stretch of the map) have one colour: take the lower one.
        const double f = gap > 0.0 ? (e - cumulative[k]) / gap : 0.0;
        float* out[3] = {&m_red[j], &m_green[j], &m_blue[j]};
        for (int ch = 0; ch < 3; ++ch)
            *out[ch] = static_cast<float>(raw[k].c[ch] + f * (raw[k + 1].c[ch] - raw[k].c[ch]));
    }
}

std::array<float, 3> MagScale::GetTableColor(int index) const
{
    index = std::clamp(index, 0, 255);
    return {m_red[index], m_green[index], m_blue[index]};
}

std::uint32_t MagScale::ColorForDb(float dB) const
{
    // u is the level's place in the visible range, stretched onto -120 to 0, and an empty range
    // leaves it at the first table entry. In a range of -60 to 0, a level of -30 gives u = -60 and
    // q = 127.5, halfway between entries 127 and 128.
    double u = -120.0;
    if (m_type == MagScaleDecibel) {
        const auto [min, max] = GetRange();
        if (max != min)
            u = (dB - min) / (double(max) - min) * 120.0 - 120.0;
    } else if (IsAmplitudeType(m_type)) {
        // Going through the pixel position makes the colour follow the curved axis; it is left
        // unclamped because q is limited below.
        const double g = AmplitudeToPixel(AmplitudeOfLevelPrecise(dB), false);
        if (Bottom() != Top())
            u = (g - Bottom()) / (Top() - Bottom()) * 120.0 - 120.0;
    } else {
        return 0;
    }
    // The cap just under 255 keeps k at 254 or less, so entry k + 1 exists.
    const double q = std::clamp(255.0 * (u + 120.0) / 120.0, 0.0, 254.99);
    const int k = static_cast<int>(q);
    const double f = q - k;
    auto channel = [&](const std::vector<float>& c) {
        const double v = c[k] + f * (c[k + 1] - c[k]);
        return static_cast<std::uint32_t>(static_cast<long>(std::round(v)) & 0xFF);
    };
    return 0xFF000000u | (channel(m_red) << 16) | (channel(m_green) << 8) | channel(m_blue);
}

} // namespace UI
