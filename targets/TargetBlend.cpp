/*
 * Mixes two targets, their curves, energy bands and extra meter ranges, by linear interpolation
 * with one weight x. A caller checks two curves with AreTargetCurvesCompatible before
 * BlendTargetCurves, which indexes both without checks of its own. Energy bands are mixed
 * separately by BlendEnergyBounds, which can still refuse when the curves themselves line up. Data
 * missing on one side is replaced by a value derived from that side or by a default, so the mix
 * moves steadily instead of jumping.
 */
#include "targets/TargetBlend.h"

namespace Plumbline {

namespace {

float Mix(float a, float b, float x)
{
    // With a = 2, b = 6 and x = 0.25 this gives 1.5 + 1.5 = 3. x is not clamped, so a weight
    // outside 0 to 1 extrapolates.
    return (1.0f - x) * a + x * b;
}

MeterRange MixRange(const std::optional<MeterRange>& a, const std::optional<MeterRange>& b,
                    MeterRange fallback, float x)
{
    // A missing loudnessPSR counts as 5.5 to 12.5; mixed half and half with 7.5 to 10.5 it gives
    // 6.5 to 11.5.
    const MeterRange p = a.value_or(fallback);
    const MeterRange s = b.value_or(fallback);
    return {Mix(p.min, s.min, x), Mix(p.max, s.max, x)};
}

bool EmptyOrSized(const std::vector<float>& values, std::size_t n)
{
    return values.empty() || values.size() == n;
}

// The smoothed value of one curve at i: its own, or the middle of its bounds when it has none.
float SmoothedAt(const TargetCurve& c, std::size_t i)
{
    return c.magnitudesSmoothed.empty() ? (c.magnitudesLow[i] + c.magnitudesHigh[i]) / 2.0f
                                        : c.magnitudesSmoothed[i];
}

float RawAt(const TargetCurve& c, std::size_t i)
{
    // Falls back in two steps: raw, then smoothed, then the middle of the bounds.
    return c.magnitudesRaw.empty() ? SmoothedAt(c, i) : c.magnitudesRaw[i];
}

} // namespace

ExtraMeterRanges ExtraMeterRanges::FromRecord(const Referencing::ReferenceData& record)
{
    ExtraMeterRanges ranges;
    if (record.vocalBalanceRange)
        ranges.vocalBalance = MeterRange{record.vocalBalanceRange->min, record.vocalBalanceRange->max};
    if (record.loudnessPSRRange)
        ranges.loudnessPSR = MeterRange{record.loudnessPSRRange->min, record.loudnessPSRRange->max};
    if (record.correlationProfile)
        ranges.correlation =
            MeterRange{record.correlationProfile->correlationLow, record.correlationProfile->correlationHigh};
    return ranges;
}

bool RangeIsEmpty(const std::array<float, 2>& range)
{
    // Written as a negation because comparisons with NaN are false, which makes such a range
    // empty. Equal bounds, such as 100 and 100, are not empty.
    return !(range[1] >= range[0]);
}

bool RangesMatch(const std::array<float, 2>& a, const std::array<float, 2>& b)
{
    if (RangeIsEmpty(a) && RangeIsEmpty(b))
        return true;
    return a[0] == b[0] && a[1] == b[1];
}

bool AreTargetCurvesCompatible(const TargetCurve& a, const TargetCurve& b)
{
    // The length of a's low bounds is the yardstick for the other magnitude lists of both curves.
    // Smoothed and raw values may be absent, as the blend can derive them.
    const std::size_t n = a.magnitudesLow.size();
    if (!EmptyOrSized(a.magnitudesSmoothed, n) || !EmptyOrSized(b.magnitudesSmoothed, n) ||
        !EmptyOrSized(a.magnitudesRaw, n) || !EmptyOrSized(b.magnitudesRaw, n))
        return false;
    if (a.frequencies.size() != b.frequencies.size() || b.magnitudesLow.size() != n ||
        a.magnitudesHigh.size() != b.magnitudesHigh.size())
        return false;
    if (!a.magnitudesSmoothed.empty() && !b.magnitudesSmoothed.empty() &&
        a.magnitudesSmoothed.size() != b.magnitudesSmoothed.size())
        return false;
    if (!a.magnitudesRaw.empty() && !b.magnitudesRaw.empty() &&
        a.magnitudesRaw.size() != b.magnitudesRaw.size())
        return false;
    // Only the counts are compared here; whether the bands cover the same frequencies is decided
    // in BlendEnergyBounds.
    if (!a.energyBounds.empty() && !b.energyBounds.empty() && a.energyBounds.size() != b.energyBounds.size())
        return false;
    // The blend walks the frequencies and reads both bounds at each: one value per frequency.
    return a.frequencies.size() == n && a.magnitudesHigh.size() == n;
}

TargetCurve BlendTargetCurves(const TargetCurve& a, const TargetCurve& b, float x)
{
    // The copy brings along a's frequencies and energy bounds, which the loop leaves alone.
    TargetCurve out = a;
    const std::size_t n = a.magnitudesLow.size();
    const bool withRaw = !a.magnitudesRaw.empty() || !b.magnitudesRaw.empty();
    // Makes room when a has no smoothed values. The fallbacks below still work because they test a
    // and b, not the resized copy.
    out.magnitudesSmoothed.resize(n);
    if (withRaw)
        out.magnitudesRaw.resize(n);
    for (std::size_t i = 0; i < a.frequencies.size(); ++i) {
        out.magnitudesLow[i] = Mix(a.magnitudesLow[i], b.magnitudesLow[i], x);
        out.magnitudesHigh[i] = Mix(a.magnitudesHigh[i], b.magnitudesHigh[i], x);
        out.magnitudesSmoothed[i] = Mix(SmoothedAt(a, i), SmoothedAt(b, i), x);
        if (withRaw)
            out.magnitudesRaw[i] = Mix(RawAt(a, i), RawAt(b, i), x);
    }
    return out;
}

std::optional<std::vector<EnergyBound>> BlendEnergyBounds(const std::vector<EnergyBound>& primary,
                                                          const std::vector<EnergyBound>& secondary, float x)
{
    if (primary.empty())
        return secondary;
    if (secondary.empty())
        return primary;
    if (primary.size() != secondary.size())
        return std::nullopt;
    std::vector<EnergyBound> out = primary;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // A single mismatched band refuses the whole blend, since shares of different frequency
        // ranges cannot be mixed meaningfully.
        if (!RangesMatch(primary[i].freqRange, secondary[i].freqRange))
            return std::nullopt;
        for (std::size_t k = 0; k < 2; ++k)
            out[i].energyRange[k] = Mix(primary[i].energyRange[k], secondary[i].energyRange[k], x);
    }
    return out;
}

ExtraMeterRanges BlendMeterRanges(const ExtraMeterRanges& p, const ExtraMeterRanges& s, float x)
{
    ExtraMeterRanges out;
    out.vocalBalance = MixRange(p.vocalBalance, s.vocalBalance, kDefaultVocalBalanceRange, x);
    out.loudnessPSR = MixRange(p.loudnessPSR, s.loudnessPSR, kDefaultLoudnessPSRRange, x);
    out.correlation = MixRange(p.correlation, s.correlation, kDefaultCorrelationRange, x);
    return out;
}

} // namespace Plumbline
