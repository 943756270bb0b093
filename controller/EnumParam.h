#pragma once

#include "XqBase/common/String.h"
#include "controller/RangeParam.h"

namespace Controller {

// The number of values is the size of the range; no range is set here.
class EnumParam : public DefaultParam<RangeParam<unsigned int>> {
public:
    explicit EnumParam(std::unique_ptr<ParamStorage<unsigned int>> storage) : DefaultParam(std::move(storage))
    {
    }
    ~EnumParam() override;

    // The value's decimal digits; subclasses that know names return them instead.
    virtual XqCore::Private::String GetValueName(unsigned int value) const
    {
        return XqCore::Private::String(std::to_string(value));
    }
};

} // namespace Controller
