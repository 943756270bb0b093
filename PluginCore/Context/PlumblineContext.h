#pragma once

#include "PluginCore/Context/PlumblineContextBase.h"
#include "controller/EnumParam.h"
#include "controller/ParamMemory.h"

#include <array>
#include <memory>

namespace Context {

class BandSoloController;

// The product's context: the base with its band-solo switches under "controller", the extra UI
// switches, the analytics switch at options.analyticsEnabled and the value-tree tool action.
// Threads: as the base.
class PlumblineContext : public PlumblineContextBase {
public:
    explicit PlumblineContext(const std::shared_ptr<UI::CanvasUICodeToken>& token);
    ~PlumblineContext() override;

    void OnPostInit(DSP::DSPSetBase* dspSet, XqCore::Private::ConfigFileImpl* settings) override;
    // Also shows the user's analytics choice made in another instance on this one's switch.
    void OnIdle() override;

    Controller::BoolParamMemory* GetAnalyticsSwitch() const { return m_analyticsSwitch.get(); }
    Controller::BoolParam* GetBandSoloController(int band) const;
    const std::shared_ptr<Controller::KeyValueCodingMap>& GetControllerNode() const { return m_controllerNode; }

private:
    void OpenValueTreeTool();

    std::unique_ptr<Controller::BoolParamMemory> m_analyticsSwitch;
    // Set while the switch follows a choice already applied, which it must not dispatch again.
    bool m_followingChoice = false;
    std::array<std::unique_ptr<BandSoloController>, 4> m_bandSoloControllers;
    std::shared_ptr<Controller::KeyValueCodingMap> m_controllerNode;
};

} // namespace Context
