#pragma once

#include "controller/Param.h"
#include "controller/RangeParam.h"
#include "controller/ValueRange.h"

#include <memory>

namespace Glass::Controller {

// The visible part of an axis as logical positions (0 its start, 1 its end), with a default to
// reset to. Every value set goes through the interval clamp; the default is stored as given and
// clamped only when a reset applies it. UI thread; no lock.
class LogicalFloatIntervalController
    : public ::Controller::DefaultParam<::Controller::Param<value_range<float>>> {
public:
    // The storage must not be null; its initial interval is reported as it is until a value is set.
    explicit LogicalFloatIntervalController(
        std::unique_ptr<::Controller::ParamStorage<value_range<float>>> storage);
    ~LogicalFloatIntervalController() override;

    // Moves each end into [0, 1] (a NaN end stays NaN) without ordering them. True when the interval
    // is empty (or has a NaN end) or already lay inside [0, 1].
    static bool ClampInterval(value_range<float>& interval);
};

} // namespace Glass::Controller
