#pragma once

#include "XqBase/common/String.h"
#include "controller/RangeParam.h"

namespace Controller {

class FloatParam : public DefaultParam<RangeParam<float>> {
public:
    explicit FloatParam(std::unique_ptr<ParamStorage<float>> storage, XqCore::Private::String unit = {})
        : DefaultParam(std::move(storage)), m_unit(std::move(unit))
    {
    }
    ~FloatParam() override;

    virtual XqCore::Private::String GetUnit() const { return m_unit; }
    // Always false here; subclasses that mirror another parameter report its flag.
    virtual bool GetFlag() const { return m_flag; }
    // The display flag read as what it means to sliders: the range minimum stands for minus infinity.
    bool IsMinusInfinityAtMinimum() const { return GetFlag(); }

private:
    XqCore::Private::String m_unit;
    bool m_flag = false;
};

} // namespace Controller
