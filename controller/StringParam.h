#pragma once

#include "XqBase/common/String.h"
#include "controller/RangeParam.h"

namespace Controller {

class StringParam : public DefaultParam<Param<XqCore::Private::String>> {
public:
    explicit StringParam(std::unique_ptr<ParamStorage<XqCore::Private::String>> storage)
        : DefaultParam(std::move(storage))
    {
    }
};

} // namespace Controller
