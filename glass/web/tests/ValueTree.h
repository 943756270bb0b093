#pragma once

#include "controller/ParamMemory.h"

namespace WebTest {

// What the test pages reach: a float at the top and a protected option.
struct ValueTree {
    Controller::FloatParamMemory gain{0.25f, {0.0f, 1.0f}};
    Controller::BoolParamMemory consent{false};
    Controller::KeyValueCodingMap root, options;

    ValueTree()
    {
        root.emplace("Gain", Value(&gain));
        root.emplace("options", Value(&options));
        options.emplace("consent", Value(&consent));
    }

private:
    static Controller::KVCAny Value(Controller::KVCObject* object) { return Controller::KVCAny(object); }
};

} // namespace WebTest
