#pragma once

#include "controller/FloatParam.h"
#include "controller/ParamMemory.h"
#include "controller/Signal.h"
#include "controller/ValueRange.h"

#include <memory>
#include <optional>
#include <utility>

namespace UI {

// The visible range of a level or frequency scale: a minimum and a maximum float parameter, either
// owned (shared with copies of the scale) or given by the owner, and the range rules both scales
// share. An inverted pair (max < min) stands for no range. UI thread only.
class ScaleRange {
public:
    // Owned parameters with the given limits, values and defaults.
    ScaleRange(value_range<float> limits, std::pair<float, float> values,
               std::optional<std::pair<float, float>> defaults);
    // Not owned; they must outlive every holder.
    ScaleRange(Controller::FloatParam* minParam, Controller::FloatParam* maxParam);
    // Shares the other's parameters without its connections.
    ScaleRange(const ScaleRange& other);
    ScaleRange& operator=(const ScaleRange&) = delete;
    ~ScaleRange();

    // Calls the owner's handler whenever either value changes outside Write.
    template <class C> void Listen(void (C::*handler)(), C* owner)
    {
        if (m_maxParam)
            m_maxConnection = m_maxParam->GetValueChangedSignal().Connect(handler, owner);
        if (m_minParam)
            m_minConnection = m_minParam->GetValueChangedSignal().Connect(handler, owner);
    }

    // (1, 0) without parameters.
    std::pair<float, float> Get() const;
    std::pair<float, float> GetLimits() const;
    // Owned parameters only.
    void SetLimits(value_range<float> limits);
    void SetDefaults(std::pair<float, float> range);
    std::optional<std::pair<float, float>> GetDefaults() const;

    // Unless forced, ignores an unchanged pair and an inverted pair onto an inverted one; always
    // ignores spans under 1. Writes both values with the listeners blocked, the maximum first, or
    // (1, 0) for an inverted pair. True when the values were written.
    bool Write(std::pair<float, float> range, bool force);

    Controller::FloatParam* GetMinParam() const { return m_minParam; }
    Controller::FloatParam* GetMaxParam() const { return m_maxParam; }

private:
    bool m_external = false;
    std::shared_ptr<Controller::FloatParamMemory> m_ownedMax;
    std::shared_ptr<Controller::FloatParamMemory> m_ownedMin;
    Controller::FloatParam* m_maxParam = nullptr;
    Controller::FloatParam* m_minParam = nullptr;
    Connection m_maxConnection;
    Connection m_minConnection;
};

} // namespace UI
