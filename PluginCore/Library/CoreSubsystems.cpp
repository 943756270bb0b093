#include "PluginCore/Context/ContextSubsystems.h"
#include "PluginCore/Plugin/Plugin.h"
#include "analytics/InstanceAnalytics.h"
#include "analytics/WebViewEvent.h"
#include "assistant/CaptureContext.h"
#include "assistant/OqAgentController.h"
#include "editor/PluginCanvasEditor.h"
#include "messaging/IPCInterfaceImpl.h"
#include "ml/BackgroundVocalSeparator.h"
#include "targets/PlumblineTargetList.h"
#include "targets/ReferenceController.h"

// The subsystems of later layers that every context of this core reaches through its factories,
// installed once when the library is loaded (before any instance exists).
namespace {

const bool kInstalled = [] {
    Context::ContextSubsystems subsystems = Context::GetContextSubsystems();
    subsystems.makeReferenceController = &Controller::MakeReferenceController;
    subsystems.makeTargetList = &Controller::MakeTargetList;
    subsystems.makeCapture = &Plumbline::MakeCaptureContext;
    // The page's usage events become the actions that the instance's analytics reads.
    subsystems.makeAssistant = [](const Context::AssistantSetup& setup) {
        return Controller::MakeOqAgentController(setup, &Analytics::ReadWebViewEventAction);
    };
    Context::InstallContextSubsystems(std::move(subsystems));
    // The interface to the other instances, over the messaging layer.
    Context::InstallIPCInterface();
    // Every instance gets its usage analytics at post-initialisation.
    Analytics::InstallPluginAnalytics();
    // The vocals loudness meter separates whenever the runtime and the model are present.
    SourceSeparationTwo::InstallVocalSeparatorFactory();
    // Editors are canvas windows inside the host's window; the display is reached only when the
    // first editor opens.
    Plugin::SetEditorFactory(&UI::MakePluginEditor);
    return true;
}();

} // namespace
