#pragma once

#include "controller/BoolParam.h"
#include "controller/FloatParam.h"

#include <functional>

namespace DSP::Shared::DynamicEQ {

// One band time constant (attack or release, ms) as a single editable value over two parameters:
// the manual time, or, while the band's automatic switch is on, scale x mapping(driver). Writes go
// to the manual time, or in automatic mode to the scale (clamped value / mapping(driver)). The
// four parameters are observed, not owned, and must outlive the controller.
// UI thread, like the parameters it combines. In automatic mode an empty mapping makes reads,
// writes and the default throw std::bad_function_call; a mapping of 0 (or a non-finite quotient)
// leaves the scale as it was.
class AutoAttackReleaseController : public Controller::FloatParam {
public:
    AutoAttackReleaseController(Controller::FloatParam* manualTime, Controller::Param<float>* driver,
                                Controller::FloatParam* scale, Controller::Param<bool>* automatic,
                                std::function<float(float)> mapping);
    ~AutoAttackReleaseController() override;

    value_range<float> GetValueRange() const override;
    float GetDefaultValue() const override;
    XqCore::Private::String GetUnit() const override;

protected:
    void StoreValue(float value) override;
    float LoadValue() const override;

private:
    float ClampToRange(float value) const;
    void OnSourceChanged();

    Controller::FloatParam* m_manualTime;
    Controller::Param<float>* m_driver;
    Controller::FloatParam* m_scale;
    Controller::Param<bool>* m_automatic;
    std::function<float(float)> m_mapping;
};

} // namespace DSP::Shared::DynamicEQ
