/*
 * Holds an optional target curve and signals only the writes that change it, judged by a
 * field-by-field comparison.
 */
#include "targets/TargetCurveStorage.h"

#include "targets/TargetBlend.h"

namespace Plumbline {

bool TargetCurvesEqual(const std::optional<TargetCurve>& a, const std::optional<TargetCurve>& b)
{
    if (!a || !b)
        return !a && !b;
    // std::vector<float>'s == compares the elements with the float ==.
    if (a->frequencies != b->frequencies || a->magnitudesSmoothed != b->magnitudesSmoothed ||
        a->magnitudesRaw != b->magnitudesRaw || a->magnitudesLow != b->magnitudesLow ||
        a->magnitudesHigh != b->magnitudesHigh || a->energyBounds.size() != b->energyBounds.size())
        return false;
    // Both lists have the same size by now, so one index serves both.
    for (std::size_t i = 0; i < a->energyBounds.size(); ++i) {
        const EnergyBound& x = a->energyBounds[i];
        const EnergyBound& y = b->energyBounds[i];
        if (!RangesMatch(x.freqRange, y.freqRange) || !RangesMatch(x.energyRange, y.energyRange))
            return false;
    }
    return true;
}

void TargetCurveStorage::SetValue(std::optional<TargetCurve> value)
{
    if (TargetCurvesEqual(value, m_value))
        return;
    // The new value is stored before the signal goes out, so a listener that calls GetValue
    // already sees it.
    m_value = std::move(value);
    ChangedSignal().Emit(m_value);
}

} // namespace Plumbline
