#include "controller/PersistentParam.h"

#include "controller/ParamMemory.h"

namespace Controller {

using XqCore::Private::String;

PersistentFloatParam::PersistentFloatParam(float defaultValue, value_range<float> range, String unit)
{
    m_owned = std::make_unique<FloatParamMemory>(defaultValue, range, std::move(unit));
    m_lastReported = defaultValue;
    SetValueRange(range);
    SetDefaultValue(defaultValue);
    setParam(nullptr);
    ConnectLastValue();
}

PersistentFloatParam::PersistentFloatParam(FloatParam* param)
{
    m_lastReported = param ? param->GetValue() : 0.0f;
    setParam(param);
    ConnectLastValue();
}

void PersistentFloatParam::FallBack()
{
    if (!m_owned) {
        if (m_inner) {
            m_owned = std::make_unique<FloatParamMemory>(m_inner->GetDefaultValue(), m_inner->GetValueRange(),
                                                         m_inner->GetUnit());
            m_owned->SetValue(m_inner->GetValue());
        } else {
            m_owned = std::make_unique<FloatParamMemory>(0.0f, value_range<float>{0.0f, 1.0f});
        }
    }
    m_inner = m_owned.get();
    SetDefaultValue(m_inner->GetDefaultValue());
    SetValueRange(m_inner->GetValueRange());
}

PersistentBoolParam::PersistentBoolParam(bool defaultValue)
{
    m_owned = std::make_unique<BoolParamMemory>(defaultValue);
    m_lastReported = defaultValue;
    SetValueRange({false, true});
    SetDefaultValue(defaultValue);
    setParam(nullptr);
    ConnectLastValue();
}

PersistentBoolParam::PersistentBoolParam(BoolParam* param)
{
    m_lastReported = param ? param->GetValue() : false;
    if (param)
        SetValueRange(param->GetValueRange());
    SetDefaultValue(false);
    setParam(param);
    ConnectLastValue();
}

void PersistentBoolParam::FallBack()
{
    if (!m_owned)
        m_owned = std::make_unique<BoolParamMemory>(m_inner ? m_inner->GetDefaultValue() : true);
    if (m_inner)
        m_owned->SetValue(m_inner->GetValue());
    m_inner = m_owned.get();
    SetDefaultValue(m_inner->GetDefaultValue());
}

namespace {

value_range<unsigned int> RangeOfNames(std::size_t count)
{
    if (count == 0)
        return {};
    return {0, static_cast<unsigned int>(count - 1)};
}

} // namespace

PersistentEnumParam::PersistentEnumParam(unsigned int defaultValue, std::vector<String> names)
{
    const value_range<unsigned int> range = RangeOfNames(names.size());
    m_owned = std::make_unique<EnumParamMemory>(defaultValue, std::move(names));
    m_lastReported = defaultValue;
    SetValueRange(range);
    SetDefaultValue(defaultValue);
    setParam(nullptr);
    ConnectLastValue();
}

PersistentEnumParam::PersistentEnumParam(EnumParam* param)
{
    m_lastReported = param ? param->GetValue() : 0u;
    setParam(param);
    ConnectLastValue();
}

void PersistentEnumParam::FallBack()
{
    if (!m_owned) {
        if (m_inner) {
            const value_range<unsigned int> range = m_inner->GetValueRange();
            std::vector<String> names;
            // A huge outside range is copied without names rather than exhausting memory.
            const unsigned long long count = EnumParamMemory::ValueCount(range);
            if (count <= MaxCopiedNames) {
                names.reserve(static_cast<std::size_t>(count));
                for (unsigned long long v = range.min; count != 0 && v <= range.max; ++v)
                    names.push_back(m_inner->GetValueName(static_cast<unsigned int>(v)));
            }
            m_owned = std::make_unique<EnumParamMemory>(m_inner->GetDefaultValue(), range, std::move(names));
            m_owned->SetValue(m_inner->GetValue());
        } else {
            m_owned = std::make_unique<EnumParamMemory>(0u, std::vector<String>{});
        }
    }
    m_inner = m_owned.get();
    SetValueRange(m_inner->GetValueRange());
    SetDefaultValue(m_inner->GetDefaultValue());
}

} // namespace Controller
