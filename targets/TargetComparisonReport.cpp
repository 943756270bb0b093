/*
 * Builds a JSON report of how a measured record compares with a target. MakeTargetComparisonJson
 * first checks that both curves exist and have equally many energy bands, then lets BroadBands and
 * DetailBins compare the curves, PerBand the four-band dynamics and stereo values, and handles
 * loudness itself. The curve comparisons judge a value against a range, while the others measure
 * the distance to a single target value. Optional sections are left out when the measured record
 * has nothing for them.
 */
#include "targets/TargetComparisonReport.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Referencing {

namespace {

struct FixedBand {
    const char* name;
    float low;
    float high;
};

// The order matters: position i names energy band i of a curve and element i of the four-value
// arrays handed to PerBand.
constexpr std::array<FixedBand, 4> kReportBands{{{"bass", 0.0f, 120.0f},
                                                 {"low_mids", 120.0f, 2000.0f},
                                                 {"high_mids", 2000.0f, 10000.0f},
                                                 {"treble", 10000.0f, 20000.0f}}};

nlohmann::json BroadBands(const Plumbline::TargetCurve& measured, const Plumbline::TargetCurve& target)
{
    nlohmann::json bands = nlohmann::json::array();
    // Bands beyond the named ones are dropped. The target is indexed with the same count, which
    // relies on the caller having compared the list lengths.
    const std::size_t count = std::min<std::size_t>(measured.energyBounds.size(), kReportBands.size());
    for (std::size_t i = 0; i < count; ++i) {
        const Plumbline::EnergyBound& m = measured.energyBounds[i];
        const Plumbline::EnergyBound& t = target.energyBounds[i];
        // Bands are paired by position, so one whose edges differ from the target's is skipped and
        // the remaining ones are still reported. The edges must be exactly equal.
        if (!(m.freqRange[0] == t.freqRange[0] && m.freqRange[1] == t.freqRange[1]))
            continue;
        // The measured band is itself a low and high share; its middle stands for it, so 0.2 and
        // 0.3 are judged as 0.25.
        const float energy = (m.energyRange[1] + m.energyRange[0]) * 0.5f;
        const float low = t.energyRange[0];
        const float high = t.energyRange[1];
        nlohmann::json band = {{"name", kReportBands[i].name},
                               {"freq_min", m.freqRange[0]},
                               {"freq_max", m.freqRange[1]},
                               {"measured_energy", energy},
                               {"target_energy_min", low},
                               {"target_energy_max", high}};
        // Both ends of the target range count as inside.
        const bool within = energy >= low && high >= energy;
        band["within_target"] = within;
        if (!within) {
            const bool under = low > energy;
            // The distance to the nearer bound, positive on either side: for a target of 0.2 to
            // 0.3, 0.15 is 0.05 under and 0.34 is 0.04 over.
            band["deviation"] = under ? low - energy : energy - high;
            band["deviation_direction"] = under ? "under" : "over";
        }
        bands.push_back(std::move(band));
    }
    return bands;
}

nlohmann::json DetailBins(const Plumbline::TargetCurve& measured, const Plumbline::TargetCurve& target,
                          std::size_t maxBins)
{
    nlohmann::json bins = nlohmann::json::array();
    // The shortest list sets the count, so no list is read past its end. A measured curve without
    // smoothed magnitudes therefore yields an empty array.
    const std::size_t count = std::min({measured.frequencies.size(), measured.magnitudesSmoothed.size(),
                                        target.magnitudesLow.size(), target.magnitudesHigh.size(), maxBins});
    // Bins are paired by index and labelled with the measured frequency; the target's own
    // frequencies are not consulted.
    for (std::size_t i = 0; i < count; ++i) {
        const float m = measured.magnitudesSmoothed[i];
        const float low = target.magnitudesLow[i];
        const float high = target.magnitudesHigh[i];
        nlohmann::json bin = {{"frequency", measured.frequencies[i]},
                              {"measured_magnitude_db", m},
                              {"target_magnitude_low_db", low},
                              {"target_magnitude_high_db", high}};
        const bool within = m >= low && high >= m;
        bin["within_target"] = within;
        if (!within) {
            const bool under = low > m;
            bin["deviation_db"] = under ? low - m : m - high;
            bin["deviation_direction"] = under ? "under" : "over";
        }
        bins.push_back(std::move(bin));
    }
    return bins;
}

// The JSON keys and verdict words that differ between dynamics and stereo image, so that PerBand
// can serve both.
struct BandKeys {
    const char* measured;
    const char* target;
    const char* above;
    const char* notAbove;
};

// Bands with a finite measured value; the target's side where it has a finite value.
nlohmann::json PerBand(const std::array<float, 4>& measured, const std::optional<std::array<float, 4>>& target,
                       const BandKeys& keys)
{
    nlohmann::json bands = nlohmann::json::array();
    for (std::size_t i = 0; i < kReportBands.size(); ++i) {
        const float e = measured[i];
        // JSON has no notation for NaN or infinity, so a band without a finite measurement is left
        // out entirely.
        if (!std::isfinite(e))
            continue;
        nlohmann::json band = {{"name", kReportBands[i].name},
                               {"freq_min", kReportBands[i].low},
                               {"freq_max", kReportBands[i].high},
                               {keys.measured, e}};
        if (target && std::isfinite((*target)[i])) {
            const float t = (*target)[i];
            band[keys.target] = t;
            // The size carries no sign; the direction does. A measured 3 against a target of 5
            // gives 2 and the notAbove word, which equal values get as well, with a deviation of
            // 0.
            band["deviation"] = std::fabs(e - t);
            band["deviation_direction"] = e - t > 0.0f ? keys.above : keys.notAbove;
        }
        bands.push_back(std::move(band));
    }
    return bands;
}

} // namespace

nlohmann::json MakeTargetComparisonJson(const ReferenceData& measured,
                                        const std::optional<Plumbline::TargetCurve>& targetCurve,
                                        std::shared_ptr<const ReferenceData> targetRecord, std::size_t maxDetailBins)
{
    // Stays an empty object on the early return. Equal band counts are what allow BroadBands to
    // index both lists with one counter.
    nlohmann::json report = nlohmann::json::object();
    if (!measured.targetCurve || !targetCurve ||
        measured.targetCurve->energyBounds.size() != targetCurve->energyBounds.size())
        return report;
    report["broad_view_bands"] = BroadBands(*measured.targetCurve, *targetCurve);
    report["detail_view_bins"] = DetailBins(*measured.targetCurve, *targetCurve, maxDetailBins);

    if (measured.impactTarget) {
        // Without a target record the measured values are still listed, only without target,
        // deviation and direction.
        const auto target = targetRecord ? targetRecord->impactTarget : std::nullopt;
        nlohmann::json bands = PerBand(*measured.impactTarget, target,
                                       {"measured_sigma", "target_sigma", "more_dynamic", "less_dynamic"});
        // An empty list means no band was finite; the key is then omitted, unlike the two curve
        // sections, which may be empty arrays.
        if (!bands.empty())
            report["dynamics_bands"] = std::move(bands);
    }
    if (measured.imagerTarget) {
        std::optional<std::array<float, 4>> target;
        if (targetRecord && targetRecord->imagerTarget)
            target = targetRecord->imagerTarget->midSideRatios;
        nlohmann::json bands = PerBand(measured.imagerTarget->midSideRatios, target,
                                       {"measured_mid_side_ratio", "target_mid_side_ratio", "wider", "narrower"});
        if (!bands.empty())
            report["imaging_bands"] = std::move(bands);
    }
    if (measured.loudnessTarget) {
        const float m = *measured.loudnessTarget;
        nlohmann::json loudness = {{"measured_lufs", m}};
        if (targetRecord && targetRecord->loudnessTarget) {
            const float t = *targetRecord->loudnessTarget;
            loudness["target_lufs"] = t;
            // Signed, unlike the band deviations: -16 against a target of -14 gives -2 and
            // "quieter", -9 gives 5 and "louder".
            loudness["deviation"] = m - t;
            loudness["deviation_direction"] = m - t > 0.0f ? "louder" : "quieter";
        }
        report["loudness"] = std::move(loudness);
    }
    return report;
}

} // namespace Referencing
