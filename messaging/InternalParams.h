#pragma once

#include "XqBase/common/String.h"
#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "messaging/PublishDelegate.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// The local parameters that mirror a remote bool, float or enumeration value: built from the
// description the publisher sent with the subscription, over a storage the caller chooses (the
// remote connection, or memory while the publisher is away). UI thread, like every parameter.
namespace RKVCLite::RemoteParams_details {

class InternalFloatParam final : public Controller::FloatParam {
public:
    InternalFloatParam(std::unique_ptr<Controller::ParamStorage<float>> storage,
                       XqCore::Private::String units)
        : FloatParam(std::move(storage), std::move(units))
    {
    }
};

// Its range runs from the smallest to the largest named value. Without names it spans every
// 32-bit value: the local side then clamps nothing and the publisher's own range decides.
class InternalEnumParam final : public Controller::EnumParam {
public:
    InternalEnumParam(std::unique_ptr<Controller::ParamStorage<unsigned int>> storage,
                      std::map<std::uint32_t, std::string> valueNames);

    // The stored name, or the value's decimal digits when it has none.
    XqCore::Private::String GetValueName(unsigned int value) const override;

private:
    std::map<std::uint32_t, std::string> m_valueNames;
};

// The mirror of each kind with the description's default (and range and units, or names).
std::unique_ptr<Controller::BoolParam>
MakeLocalParam(const BoolParamInfo& info, std::unique_ptr<Controller::ParamStorage<bool>> storage);
std::unique_ptr<Controller::FloatParam>
MakeLocalParam(const FloatParamInfo& info, std::unique_ptr<Controller::ParamStorage<float>> storage);
std::unique_ptr<Controller::EnumParam>
MakeLocalParam(const EnumParamInfo& info, std::unique_ptr<Controller::ParamStorage<unsigned int>> storage);

} // namespace RKVCLite::RemoteParams_details
