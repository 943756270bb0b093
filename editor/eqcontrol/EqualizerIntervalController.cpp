/*
 * Stores an interval as two clamped parameters whose change signals both lead to Announce, so
 * setting either end sends out the whole interval. SetValue orders its two writes so that, for an
 * interval given in order, listeners do not see the ends crossed.
 */
#include "editor/eqcontrol/EqualizerIntervalController.h"

namespace Controller {

FloatIntervalParam::FloatIntervalParam(float lower, float upper, value_range<float> bounds)
    : m_lower(lower, bounds), m_upper(upper, bounds), m_tracker(std::make_unique<Trackable>())
{
    m_lower.GetValueChangedSignal().Connect(*m_tracker, [this](const float&) { Announce(); });
    m_upper.GetValueChangedSignal().Connect(*m_tracker, [this](const float&) { Announce(); });
}

FloatIntervalParam::~FloatIntervalParam()
{
    m_tracker.reset();
}

void FloatIntervalParam::SetValue(value_range<float> interval)
{
    // From [0.4, 0.8] to [0.9, 1.0], writing the minimum first would announce [0.9, 0.8]; the
    // maximum goes first, and [0.4, 1.0] is announced on the way.
    if (interval.min > m_upper.GetValue()) {
        m_upper.SetValue(interval.max);
        m_lower.SetValue(interval.min);
        return;
    }
    m_lower.SetValue(interval.min);
    m_upper.SetValue(interval.max);
}

value_range<float> FloatIntervalParam::GetValue() const
{
    return {m_lower.GetValue(), m_upper.GetValue()};
}

void FloatIntervalParam::Announce()
{
    ChangedSignal().Emit(GetValue());
}

std::shared_ptr<Glass::Controller::LogicalFloatIntervalController> MakeEqualizerIntervalController()
{
    constexpr float kLower = 4.0f / 9.0f;
    constexpr float kUpper = 0.8f;
    auto controller = std::make_shared<Glass::Controller::LogicalFloatIntervalController>(
        std::make_unique<FloatIntervalParam>(kLower, kUpper, value_range<float>{0.0f, 1.0f}));
    controller->SetDefaultValue({kLower, kUpper});
    return controller;
}

} // namespace Controller
