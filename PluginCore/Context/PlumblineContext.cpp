/*
 * Adds the product's own switches to the value tree that the base builds, and keeps the analytics
 * switch in step with the host object. OnPostInit makes them once the base has its UI state and
 * options, and OnIdle then polls the host for the analytics state. A user's change of that switch
 * goes out as an action, while a change copied from the host does not. The band-solo controllers
 * belong to this class; the tree refers to them by plain pointers.
 */
#include "PluginCore/Context/PlumblineContext.h"

#include "PluginCore/Context/BandSoloController.h"
#include "PluginCore/Context/PluginHost.h"
#include "PluginCore/Context/ProductActions.h"
#include "dsp/chain/DSPSet.h"

#include <fmt/format.h>

namespace Context {

PlumblineContext::PlumblineContext(const std::shared_ptr<UI::CanvasUICodeToken>& token)
    : PlumblineContextBase(token, std::make_shared<Controller::KeyValueCodingMap>()),
      m_controllerNode(std::make_shared<Controller::KeyValueCodingMap>())
{
    // The context outlives its own member.
    SetKVCTool([this] { OpenValueTreeTool(); });
}

PlumblineContext::~PlumblineContext()
{
    // Background tasks stop before any member of this class or of the base goes.
    ShutDownTasks();
    // The node's entries point at the band controllers, so this hold on the node goes before the
    // controllers do.
    m_controllerNode.reset();
    for (int band = 3; band >= 0; --band)
        m_bandSoloControllers[static_cast<std::size_t>(band)].reset();
    m_analyticsSwitch.reset();
}

Controller::BoolParam* PlumblineContext::GetBandSoloController(int band) const
{
    // Bands count from 0 here. A valid band also gives null when the DSP set lacked the band-solo
    // parameters or OnPostInit has not run.
    if (band < 0 || band > 3)
        return nullptr;
    return m_bandSoloControllers[static_cast<std::size_t>(band)].get();
}

void PlumblineContext::OnPostInit(DSP::DSPSetBase* dspSet, XqCore::Private::ConfigFileImpl* settings)
{
    // The base goes first because it makes the UI state and the options map used below.
    PlumblineContextBase::OnPostInit(dspSet, settings);

    PlumblineUIState* uiState = GetUIStateHolder();
    uiState->RegisterBoolParam("Show Extra Meters Tray", false);
    uiState->RegisterBoolParam("Show Target Menu", false);
    // Must follow the registration of "Show Extra Meters Tray", since the setup looks that switch
    // up by name and returns without it.
    SetupExtraMetersProcessingEnabled(dspSet);

    if (dspSet) {
        auto* enabled = Controller::GetParam<Controller::BoolParam>(
            *dspSet, fmt::format("{}.{}", DSP::DSPSet::kBandSolo, "Band Solo Enabled"));
        auto* index = Controller::GetParam<Controller::EnumParam>(
            *dspSet, fmt::format("{}.{}", DSP::DSPSet::kBandSolo, "Band Solo Index"));
        // All four controllers share these two parameters, so if either is missing none is made.
        if (enabled && index) {
            for (int band = 0; band < 4; ++band) {
                auto controller = std::make_unique<BandSoloController>(band, enabled, index);
                // Names count from 1 and the array from 0: band 0 is published as "Band 1 Solo
                // Controller".
                m_controllerNode->emplace(fmt::format("Band {} Solo Controller", band + 1),
                                          Controller::KVCAny(static_cast<Controller::KVCObject*>(controller.get())));
                m_bandSoloControllers[static_cast<std::size_t>(band)] = std::move(controller);
            }
        }
    }
    GetValueTree()->emplace("controller", Controller::KVCAny(static_cast<Controller::KVCObject*>(m_controllerNode.get())));

    const PluginHost* host = GetPluginHost();
    const bool analyticsOn = host && host->IsAnalyticsEnabled();
    // The switch takes its starting value before the handler is connected, so showing the present
    // state posts no action.
    m_analyticsSwitch = std::make_unique<Controller::BoolParamMemory>(analyticsOn);
    m_analyticsSwitch->GetValueChangedSignal().Connect(*this, [this](const bool& enabled) {
        if (!m_followingChoice)
            PostAnalyticsChoice(enabled);
    });
    if (Controller::KeyValueCodingMap* options = GetOptions())
        options->emplace("analyticsEnabled",
                         Controller::KVCAny(static_cast<Controller::KVCObject*>(m_analyticsSwitch.get())));
}

void PlumblineContext::OnIdle()
{
    PlumblineContextBase::OnIdle();
    const PluginHost* host = GetPluginHost();
    if (!host || !m_analyticsSwitch)
        return;
    const bool enabled = host->IsAnalyticsEnabled();
    // If the host reports off while the switch is on, SetValue(false) runs the handler above with
    // the flag set, and nothing is posted. Without the flag, a choice made elsewhere would be
    // dispatched again from here.
    if (m_analyticsSwitch->GetValue() != enabled) {
        m_followingChoice = true;
        m_analyticsSwitch->SetValue(enabled);
        m_followingChoice = false;
    }
}

void PlumblineContext::OpenValueTreeTool()
{
    UI::Canvas* canvas = GetCanvas();
    if (!canvas)
        return;
    PluginHost* host = GetPluginHost();
    if (!host || !host->GetOpenEditorWindow())
        return;
    const ContextSubsystems& subsystems = GetContextSubsystems();
    // Without a factory the window is null, and that null still replaces the tool window held
    // before.
    std::shared_ptr<ToolWindow> window = subsystems.makeValueTreeTool ? subsystems.makeValueTreeTool(canvas, *host)
                                                                      : nullptr;
    SetKVCToolWindow(window);
    if (window)
        window->Show();
}

} // namespace Context
