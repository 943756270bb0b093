#pragma once

#include "controller/BoolParam.h"

namespace Controller {

// Shows a switch negated: reads and writes through the source and passes its gestures on. The
// source must outlive the adaptor. UI thread.
class InvertedBoolParam : public BoolParam {
public:
    explicit InvertedBoolParam(BoolParam* source);
    ~InvertedBoolParam() override;

protected:
    void StoreValue(bool value) override { m_source->SetValue(!value); }
    bool LoadValue() const override { return !m_source->GetValue(); }
    void BeginGesture() override { m_gesture = m_source->Grab(); }
    void EndGesture() override { m_gesture.reset(); }

private:
    BoolParam* m_source;
    std::shared_ptr<GrabbedParamHandle<bool>> m_gesture;
};

} // namespace Controller
