/*
 * Presents a time constant as one parameter and forwards reads and writes to whichever source is
 * in force. Reading, writing and the default each check the automatic switch at the moment of the
 * call, so no copy of the value has to be kept in step. A change in any of the four sources is
 * passed on as a change of this parameter.
 */
#include "dsp/eq/AutoAttackReleaseController.h"

#include <cmath>

namespace DSP::Shared::DynamicEQ {

AutoAttackReleaseController::AutoAttackReleaseController(Controller::FloatParam* manualTime,
                                                         Controller::Param<float>* driver,
                                                         Controller::FloatParam* scale,
                                                         Controller::Param<bool>* automatic,
                                                         std::function<float(float)> mapping)
    : Controller::FloatParam(nullptr, XqCore::Private::String()), m_manualTime(manualTime), m_driver(driver),
      m_scale(scale), m_automatic(automatic), m_mapping(std::move(mapping))
{
    SetValueRange(m_manualTime->GetValueRange());
    // Needs the source pointers and the mapping, which the initialiser list has already set. In
    // automatic mode this default reflects the driver's value at construction, while
    // GetDefaultValue follows the driver later.
    SetDefaultValue(GetDefaultValue());
    m_manualTime->GetValueChangedSignal().Connect(&AutoAttackReleaseController::OnSourceChanged, this);
    m_driver->GetValueChangedSignal().Connect(&AutoAttackReleaseController::OnSourceChanged, this);
    m_scale->GetValueChangedSignal().Connect(&AutoAttackReleaseController::OnSourceChanged, this);
    m_automatic->GetValueChangedSignal().Connect(&AutoAttackReleaseController::OnSourceChanged, this);
}

AutoAttackReleaseController::~AutoAttackReleaseController() = default;

value_range<float> AutoAttackReleaseController::GetValueRange() const
{
    return m_manualTime->GetValueRange();
}

float AutoAttackReleaseController::ClampToRange(float value) const
{
    // A NaN fails both comparisons and comes back as NaN.
    const value_range<float> r = GetValueRange();
    return value < r.min ? r.min : std::min(value, r.max);
}

float AutoAttackReleaseController::GetDefaultValue() const
{
    if (!m_automatic->GetValue())
        return m_manualTime->GetDefaultValue();
    return ClampToRange(m_scale->GetDefaultValue() * m_mapping(m_driver->GetValue()));
}

XqCore::Private::String AutoAttackReleaseController::GetUnit() const
{
    return XqCore::Private::String("ms");
}

void AutoAttackReleaseController::StoreValue(float value)
{
    if (!m_automatic->GetValue()) {
        m_manualTime->SetValue(value);
        return;
    }
    const float base = m_mapping(m_driver->GetValue());
    // Inverts LoadValue: with a mapping result of 50, writing 100 stores a scale of 2, which reads
    // back as 2 x 50 = 100. The quotient is formed before the test for 0, and a result that is
    // infinite or NaN is dropped below.
    const float scale = ClampToRange(value) / base;
    // No time can be reached through a base of 0: the scale stays.
    if (base == 0.0f || !std::isfinite(scale))
        return;
    m_scale->SetValue(scale);
}

float AutoAttackReleaseController::LoadValue() const
{
    if (!m_automatic->GetValue())
        return m_manualTime->GetValue();
    return ClampToRange(m_scale->GetValue() * m_mapping(m_driver->GetValue()));
}

void AutoAttackReleaseController::OnSourceChanged()
{
    // Carries no value; a listener that wants the new one gets it through LoadValue.
    NotifyValueChanged();
}

} // namespace DSP::Shared::DynamicEQ
