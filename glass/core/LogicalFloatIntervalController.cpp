/*
 * Construction installs a static clamp as the parameter's value constraint; the clamp first judges
 * the interval as given and then limits each end on its own.
 */
#include "glass/core/LogicalFloatIntervalController.h"

#include <utility>

namespace Glass::Controller {

namespace {

void ClampEnd(float& end)
{
    if (end < 0.0f)
        end = 0.0f;
    else if (end > 1.0f)
        end = 1.0f;
}

} // namespace

LogicalFloatIntervalController::LogicalFloatIntervalController(
    std::unique_ptr<::Controller::ParamStorage<value_range<float>>> storage)
    : DefaultParam(std::move(storage))
{
    AddValueConstraint(&ClampInterval);
}

LogicalFloatIntervalController::~LogicalFloatIntervalController() = default;

bool LogicalFloatIntervalController::ClampInterval(value_range<float>& interval)
{
    // Judged before the ends move: min -0.2, max 0.5 becomes 0 and 0.5 and gives false, while the
    // reversed min 2, max -1 becomes 1 and 0 and gives true.
    const bool result = !(interval.max >= interval.min) || (interval.min >= 0.0f && interval.max <= 1.0f);
    ClampEnd(interval.min);
    ClampEnd(interval.max);
    return result;
}

} // namespace Glass::Controller
