/*
 * Negates another switch without storing a value: the default is negated once, at construction,
 * the value at every read.
 */
#include "controller/InvertedBoolParam.h"

namespace Controller {

InvertedBoolParam::InvertedBoolParam(BoolParam* source) : BoolParam(nullptr), m_source(source)
{
    SetDefaultValue(!m_source->GetDefaultValue());
    m_source->GetValueChangedSignal().Connect(&InvertedBoolParam::NotifyValueChanged, this);
}

InvertedBoolParam::~InvertedBoolParam()
{
    m_gesture.reset();
}

} // namespace Controller
