#include "messaging/InternalParams.h"

#include <limits>

namespace RKVCLite::RemoteParams_details {

InternalEnumParam::InternalEnumParam(std::unique_ptr<Controller::ParamStorage<unsigned int>> storage,
                                     std::map<std::uint32_t, std::string> valueNames)
    : EnumParam(std::move(storage)), m_valueNames(std::move(valueNames))
{
    if (m_valueNames.empty())
        SetValueRange({0u, std::numeric_limits<unsigned int>::max()});
    else
        SetValueRange({m_valueNames.begin()->first, m_valueNames.rbegin()->first});
}

XqCore::Private::String InternalEnumParam::GetValueName(unsigned int value) const
{
    const auto name = m_valueNames.find(value);
    if (name == m_valueNames.end())
        return EnumParam::GetValueName(value);
    return XqCore::Private::String(name->second);
}

std::unique_ptr<Controller::BoolParam> MakeLocalParam(const BoolParamInfo& info,
                                                      std::unique_ptr<Controller::ParamStorage<bool>> storage)
{
    auto param = std::make_unique<Controller::BoolParam>(std::move(storage));
    param->SetDefaultValue(info.defaultValue);
    return param;
}

std::unique_ptr<Controller::FloatParam>
MakeLocalParam(const FloatParamInfo& info, std::unique_ptr<Controller::ParamStorage<float>> storage)
{
    auto param =
        std::make_unique<InternalFloatParam>(std::move(storage), XqCore::Private::String(info.unitsText));
    param->SetDefaultValue(info.defaultValue);
    param->SetValueRange(info.range);
    return param;
}

std::unique_ptr<Controller::EnumParam>
MakeLocalParam(const EnumParamInfo& info, std::unique_ptr<Controller::ParamStorage<unsigned int>> storage)
{
    auto param = std::make_unique<InternalEnumParam>(std::move(storage), info.valueNames);
    param->SetDefaultValue(info.defaultValue);
    return param;
}

} // namespace RKVCLite::RemoteParams_details
