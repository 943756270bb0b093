#pragma once

#include "targets/ReferenceData.h"

#include <optional>

// How two targets mix into the one the meters and curve views show. Pure functions on their
// arguments; any thread, they allocate.
namespace Plumbline {

// A meter range of two floats (minimum, maximum; for correlation low and high).
struct MeterRange {
    float min = 0.0f;
    float max = 0.0f;
    bool operator==(const MeterRange&) const = default;
};

// The three extra meter ranges of a target, each absent unless the target has it.
struct ExtraMeterRanges {
    std::optional<MeterRange> vocalBalance;
    std::optional<MeterRange> loudnessPSR;
    std::optional<MeterRange> correlation;
    bool operator==(const ExtraMeterRanges&) const = default;

    // The record's vocalBalanceRange, loudnessPSRRange and correlationProfile, each present
    // exactly when the record has it.
    static ExtraMeterRanges FromRecord(const Referencing::ReferenceData& record);
};

// What the blend takes for a range a target lacks.
inline constexpr MeterRange kDefaultVocalBalanceRange{-7.85f, 1.2f};
inline constexpr MeterRange kDefaultLoudnessPSRRange{5.5f, 12.5f};
inline constexpr MeterRange kDefaultCorrelationRange{0.59f, 0.88f};

// A range is empty when its upper bound is not >= its lower one (a NaN bound included). Two
// empty ranges match whatever their bounds; otherwise both bounds must be equal.
bool RangeIsEmpty(const std::array<float, 2>& range);
bool RangesMatch(const std::array<float, 2>& a, const std::array<float, 2>& b);

// Whether the magnitudes of the two curves line up index by index. Curves whose low and high
// bounds do not hold one value per frequency are refused too, so the blend never reads past them.
bool AreTargetCurvesCompatible(const TargetCurve& primary, const TargetCurve& secondary);

// The primary's frequencies and energy bounds with the magnitudes mixed: x = 0 is the primary,
// 1 the secondary. A curve without smoothed magnitudes contributes the mean of its low and high
// bounds; raw magnitudes are produced only when either curve has some. Expects compatible curves.
TargetCurve BlendTargetCurves(const TargetCurve& primary, const TargetCurve& secondary, float x);

// The energy bounds of the blend: the secondary's when the primary has none, the primary's when
// the secondary has none, else each band's energy mixed; nothing when a band's frequency ranges do
// not match (or the counts differ), which means the blend is refused.
std::optional<std::vector<EnergyBound>> BlendEnergyBounds(const std::vector<EnergyBound>& primary,
                                                          const std::vector<EnergyBound>& secondary, float x);

// Each range mixed, an absent one counting as its default; every result is present.
ExtraMeterRanges BlendMeterRanges(const ExtraMeterRanges& primary, const ExtraMeterRanges& secondary,
                                  float x);

} // namespace Plumbline
