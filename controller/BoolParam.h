/*
 * A boolean parameter over storage handed in by its creator, with its range set to false through
 * true.
 */
#pragma once

#include "controller/RangeParam.h"

namespace Controller {

class BoolParam : public DefaultParam<RangeParam<bool>> {
public:
    explicit BoolParam(std::unique_ptr<ParamStorage<bool>> storage) : DefaultParam(std::move(storage))
    {
        SetValueRange({false, true});
    }
    ~BoolParam() override;
};

} // namespace Controller
