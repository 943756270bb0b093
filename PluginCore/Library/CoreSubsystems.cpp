#include "PluginCore/Library/CoreSubsystems.h"

#include "PluginCore/Context/ContextSubsystems.h"
#include "PluginCore/Plugin/Plugin.h"
#include "PluginCore/Plugin/PluginIdleTimer.h"
#include "analytics/InstanceAnalytics.h"
#include "canvas/core/SimpleTimer.h"
#include "analytics/WebViewEvent.h"
#include "assistant/CaptureContext.h"
#include "assistant/OqAgentController.h"
#include "editor/CanvasServices.h"
#include "editor/MainPluginWindow.h"
#include "editor/eqcontrol/BuiltInEqualizerViewController.h"
#include "editor/main/MainWindow.h"
#include "messaging/IPCInterfaceImpl.h"
#include "messaging/LiteDebugTransport.h"
#include "ml/BackgroundVocalSeparator.h"
#include "platform/draw2d/Canvas.h"
#include "platform/vector/Fft.h"
#include "targets/PlumblineTargetList.h"
#include "targets/ReferenceController.h"

#include <optional>
#include <vector>

namespace XqPluginCore {

namespace {

// An instance's idle work on the canvas's timers; the instance enters its own code token. The
// timers tick from the display's loop, which exists only once an editor has opened: a timer made
// before that starts with the first editor.
class CanvasIdleTimer : public PluginIdleTimer {
public:
    CanvasIdleTimer(std::uint32_t intervalMs, std::function<void()> tick)
        : m_interval(intervalMs), m_tick(std::move(tick))
    {
        if (!Start())
            Waiting().push_back(this);
    }
    ~CanvasIdleTimer() override { std::erase(Waiting(), this); }

    // The host's UI thread, after an editor was made.
    static void StartWaiting()
    {
        std::erase_if(Waiting(), [](CanvasIdleTimer* timer) { return timer->Start(); });
    }

private:
    bool Start()
    {
        m_timer.emplace(m_tick, m_interval, nullptr, 0);
        if (!m_timer->IsStarted())
            m_timer.reset();
        return m_timer.has_value();
    }
    // Timers and editors are made on the host's UI thread only. Never destroyed: a host may end its
    // instances from an exit handler that runs after the statics made since have gone.
    static std::vector<CanvasIdleTimer*>& Waiting()
    {
        static auto* const waiting = new std::vector<CanvasIdleTimer*>;
        return *waiting;
    }

    std::uint32_t m_interval;
    std::function<void()> m_tick;
    std::optional<UI::SimpleTimer> m_timer;
};

void InstallSubsystems()
{
    Context::ContextSubsystems subsystems = Context::GetContextSubsystems();
    subsystems.makeReferenceController = &Controller::MakeReferenceController;
    subsystems.makeTargetList = &Controller::MakeTargetList;
    subsystems.makeCapture = &Plumbline::MakeCaptureContext;
    // The page's usage events become the actions that the instance's analytics reads.
    subsystems.makeAssistant = [](const Context::AssistantSetup& setup) {
        return Controller::MakeOqAgentController(setup, &Analytics::ReadWebViewEventAction);
    };
    Context::InstallContextSubsystems(std::move(subsystems));
    // Every instance whose DSP set has the EQ element gets the built-in equalizer's view controller.
    Controller::InstallEqualizerViewControllers();
    // The interface to the other instances, over the messaging layer.
    Context::InstallIPCInterface();
    // With the developer setting on, an instance serves its values and meters to a developer's tool
    // over the host's debug transport.
    Plugin::SetDebugTransportFactory(RKVCLite::MakeLiteDebugTransportFactory());
    // Every instance gets its usage analytics at post-initialisation.
    Analytics::InstallPluginAnalytics();
    // The vocals loudness meter separates whenever the runtime and the model are present.
    SourceSeparationTwo::InstallVocalSeparatorFactory();
    // Editors are canvas windows inside the host's window; the display is reached only when the
    // first editor opens.
    UI::InstallCanvasServices();
    // The plug-in factory makes the product's editor window.
    UI::InstallMainWindow();
    Plugin::SetEditorFactory([](Plugin& plugin, const PluginEditorPlacement& placement) {
        std::unique_ptr<PluginEditorWindow> editor = UI::MakePluginEditor(plugin, placement);
        CanvasIdleTimer::StartWaiting();
        return editor;
    });
    Plugin::SetEditorDpiQuery([] { return UI::PluginEditorDpi(); });
    Plugin::SetIdleTimerFactory([](std::uint32_t intervalMs, std::function<void()> tick) {
        return std::make_unique<CanvasIdleTimer>(intervalMs, std::move(tick));
    });
    // Only a flag: the first FFT set-up starts the background measuring.
    XqPlatform::Vector::FftEnableMeasuredPlans(true);
    // The canvas draws through Cairo, whose pixman keeps tables made at load time.
    Draw2D::KeepDrawingLibrariesLoaded();
}

} // namespace

void StartCoreSubsystems()
{
    // Not a load-time initialiser: those run under the host's loader lock, and a static library
    // drops objects that nothing references. A throw leaves it to be tried on the next call.
    static const bool started = [] {
        InstallSubsystems();
        return true;
    }();
    (void)started;
}

} // namespace XqPluginCore
