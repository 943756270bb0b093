#pragma once

#include "controller/ParamMemory.h"
#include "controller/Trackable.h"
#include "controller/ValueRange.h"
#include "glass/core/LogicalFloatIntervalController.h"

#include <memory>

// The visible interval of an equalizer display's ruler, kept as two bounded parameters. UI thread.
namespace Controller {

// An interval stored as its two ends, each clamped to the bounds; every change of an end is
// announced as the whole interval. Setting an interval announces two: the end that keeps the
// interval ordered on the way first (the minimum, or the maximum when the new minimum lies above
// the old maximum), then the new interval.
class FloatIntervalParam : public ParamStorage<value_range<float>> {
public:
    FloatIntervalParam(float lower, float upper, value_range<float> bounds);
    ~FloatIntervalParam() override;

    void SetValue(value_range<float> interval) override;
    value_range<float> GetValue() const override;

private:
    void Announce();

    FloatParamMemory m_lower;
    FloatParamMemory m_upper;
    std::unique_ptr<Trackable> m_tracker;
};

// [4/9, 0.8] within [0, 1], which is also its default.
std::shared_ptr<Glass::Controller::LogicalFloatIntervalController> MakeEqualizerIntervalController();

} // namespace Controller
