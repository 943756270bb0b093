#pragma once

#include "controller/Param.h"
#include "targets/ReferenceData.h"

#include <optional>

namespace Plumbline {

// The change rule of a target curve: the five magnitude and frequency lists element by element as
// floats (so a NaN is never equal, not even to itself), then the energy bounds, whose ranges match
// when both are empty whatever their bounds. Two empty optionals are equal.
bool TargetCurvesEqual(const std::optional<TargetCurve>& a, const std::optional<TargetCurve>& b);

// Memory storage of an optional curve that announces only changes by that rule. UI thread.
class TargetCurveStorage : public Controller::ParamStorage<std::optional<TargetCurve>> {
public:
    explicit TargetCurveStorage(std::optional<TargetCurve> initial = std::nullopt)
        : m_value(std::move(initial))
    {
    }

    void SetValue(std::optional<TargetCurve> value) override;
    std::optional<TargetCurve> GetValue() const override { return m_value; }

private:
    std::optional<TargetCurve> m_value;
};

using TargetCurveParam = Controller::Param<std::optional<TargetCurve>>;

} // namespace Plumbline
