/*
 * Presents one value of an enum parameter as a switch with no storage of its own. Source changes
 * are announced again as a bool, even when that bool stays the same.
 */
#include "controller/EnumToBool.h"

namespace Controller {

EnumToBool::EnumToBool(EnumParam* source, unsigned int onValue, std::optional<unsigned int> offValue)
    : BoolParam(nullptr), m_source(source), m_onValue(onValue), m_offValue(offValue)
{
    SetDefaultValue(m_source->GetDefaultValue() == m_onValue);
    m_source->GetValueChangedSignal().Connect(&EnumToBool::NotifyValueChanged, this);
}

EnumToBool::~EnumToBool()
{
    m_gesture.reset();
}

void EnumToBool::StoreValue(bool value)
{
    // Without an off value, false leaves the source untouched, so a switch that read true still
    // does.
    if (value)
        m_source->SetValue(m_onValue);
    else if (m_offValue)
        m_source->SetValue(*m_offValue);
}

} // namespace Controller
