#pragma once

#include "controller/BoolParam.h"
#include "controller/EnumParam.h"

#include <optional>

namespace Controller {

// True while the source holds the on value. Setting true writes the on value, false the off value
// (or nothing without one). The source must outlive the adaptor. UI thread.
class EnumToBool : public BoolParam {
public:
    EnumToBool(EnumParam* source, unsigned int onValue, std::optional<unsigned int> offValue = std::nullopt);
    ~EnumToBool() override;

    boost::any GetBinding() const override { return m_source->GetBinding(); }

protected:
    void StoreValue(bool value) override;
    bool LoadValue() const override { return m_source->GetValue() == m_onValue; }
    void BeginGesture() override { m_gesture = m_source->Grab(); }
    void EndGesture() override { m_gesture.reset(); }

private:
    EnumParam* m_source;
    unsigned int m_onValue;
    std::optional<unsigned int> m_offValue;
    std::shared_ptr<GrabbedParamHandle<unsigned int>> m_gesture;
};

} // namespace Controller
