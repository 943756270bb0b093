#pragma once

#include "controller/ParamMemory.h"

#include <string>
#include <vector>

namespace WidgetTest {

// A float parameter that logs "<name> begin" and "<name> end" for its gestures.
class GestureParam : public Controller::FloatParamMemory {
public:
    GestureParam(const char* name, float value, value_range<float> range, std::vector<std::string>& log)
        : FloatParamMemory(value, range), m_name(name), m_log(log)
    {
    }

protected:
    void BeginGesture() override { m_log.push_back(m_name + " begin"); }
    void EndGesture() override { m_log.push_back(m_name + " end"); }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

} // namespace WidgetTest
