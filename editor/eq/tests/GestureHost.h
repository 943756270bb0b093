#pragma once

#include "XqBase/common/String.h"
#include "dsp/host/PluginElementHost.h"

#include <map>
#include <string>

namespace EQDisplayTest {

// An element host that counts the gestures the elements open and close, by parameter.
class GestureHost : public DSP::PluginElementHost {
public:
    void BeginParamGesture(DSP::Element*, const XqCore::Private::String& id) override { ++begun[id.StdString()]; }
    void EndParamGesture(DSP::Element*, const XqCore::Private::String& id) override { ++ended[id.StdString()]; }
    std::map<std::string, int> begun, ended;
};

} // namespace EQDisplayTest
