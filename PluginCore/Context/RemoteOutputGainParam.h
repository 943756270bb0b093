#pragma once

#include "controller/PersistentParam.h"

namespace Context {

// The output gain of whatever gain stage the context links: the built-in gain module, or a remote
// instance's gain. Unlinked it is a plain float parameter of -60 to 10 dB. UI thread.
class RemoteOutputGainParam : public Controller::PersistentFloatParam {
public:
    RemoteOutputGainParam() : PersistentFloatParam(0.0f, {-60.0f, 10.0f}) {}
    XqCore::Private::String GetUnit() const override { return "dB"; }
    Controller::FloatParam* GetLinkedParam() const { return m_linked; }
    void Link(Controller::FloatParam* param)
    {
        m_linked = param;
        setParam(param);
    }

private:
    Controller::FloatParam* m_linked = nullptr;
};

} // namespace Context
