/*
 * Assembles the plug-in's editor window around the shared main window, then keeps the bypass
 * overlay, the EQ view and the minimum size current. The constructor makes only the shared main
 * window and the root view; onInit builds the content, and onEditorOpened ties the tray switches
 * to the timer. Tray sizes arrive by two routes: a switch starts a timer whose tick recomputes the
 * minimum, while the trays' resize callback sets the minimum from reported sizes and may ask the
 * host for a new size. Signal connections hang on `tracking`, which the destructor ends before it
 * releases any view.
 */
#include "editor/main/MainWindow.h"

#include "PluginCore/Context/PlumblineContextBase.h"
#include "PluginCore/Plugin/HostApplication.h"
#include "PluginCore/Plugin/Plugin.h"
#include "PluginCore/Plugin/PluginFactory.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/OverlayWindow.h"
#include "canvas/widgets/audio/AudioCanvas.h"
#include "controller/AppliedFunctionValueReporter.h"
#include "controller/BoolParam.h"
#include "controller/KeyValueCoding.h"
#include "editor/GlassEditorView.h"
#include "editor/eq/PlumblineEQView.h"
#include "editor/eqcontrol/EqualizerViewControllerBase.h"
#include "editor/main/PluginFooterView.h"
#include "editor/main/SharedMainWindow.h"
#include "editor/main/detail/MainViews.h"
#include "editor/screens/BramblecapMenu.h"
#include "glass/core/Flex.h"
#include "glass/core/Pane.h"
#include "glass/core/ViewProperties.h"
#include "glass/core/Window.h"

#include <fmt/format.h>

#include <cstdio>
#include <tuple>
#include <utility>

namespace UI {

namespace {

using XqCore::Private::String;
using namespace MainDetail;

} // namespace

// The format decides first, and the host code counts only for VST3: (6, 14) gives 3 and (11, 14)
// gives 6. The two arguments are separate numberings, so (11, 11) is VST3 in host 11 and gives 4.
// Unlisted hosts and other formats fall back to 1.
int MainWindow::HostModeFor(std::uint32_t pluginFormat, int hostApplication)
{
    constexpr std::uint32_t kAAXRealTime = 6, kAAXAudioSuite = 7, kVST3 = 11;
    if (pluginFormat == kAAXRealTime || pluginFormat == kAAXAudioSuite)
        return 3;
    if (pluginFormat != kVST3)
        return 1;
    switch (hostApplication) {
    case 29:
        return 2;
    case 11:
        return 4;
    case 14:
    case 15:
        return 6;
    case 36:
        return 5;
    default:
        return 1;
    }
}

// The base class is initialized before the members, so it gets its copy of the pointer before the
// member moves it away. In the body `canvasIn` is empty and `canvas` is the one to use.
MainWindow::MainWindow(std::shared_ptr<Canvas> canvasIn, void* parentWindow, const Point& position, Plugin* plugin,
                       const std::shared_ptr<MainPluginWindowNativeState>& nativeState, Size size)
    : Glass::MainPluginWindow(canvasIn, parentWindow, position, plugin, nativeState,
                              Native::SmoothAnimationMode::OpenGL, size),
      canvas(std::move(canvasIn))
{
    tracking.emplace();
    hostCanResize = plugin && plugin->HostCanResizeEditor();
    // Null for a missing plug-in or a context of another type; onInit then builds no content.
    context = plugin ? dynamic_cast<Context::PlumblineContextBase*>(plugin->GetContext()) : nullptr;
    // Made ahead of the early return, so the pointer is set even in a window without glass window
    // or canvas; onEditorOpened uses it without a test.
    sharedMainWindow = Glass::View::Make<SharedMainWindow>(kInitialFrame);
    if (!glassWindow || !canvas)
        return;
    rootView = Vuzizi::MakeView<Window>(canvas.get());
    glassWindow->SetRootView(rootView);
    mainBypass = BoolAt(*canvas, String(fmt::format("{}.{}", "Plumb Line UI", "Main Bypass")));
}

MainWindow::~MainWindow()
{
    // The handlers use the footer, the EQ view and the bypass pane, so the connections end before
    // any of these is released. The canvas goes last in this sequence because the views above were
    // made on it.
    tracking.reset();
    sharedMainWindow.reset();
    bypassPane.reset();
    rootView.reset();
    eqView.reset();
    footerView.reset();
    audioCanvas.reset();
    canvas.reset();
}

void MainWindow::onInit()
{
    Frame* frame = GetFrame();
    // The editor's content needs the product's context and a window to live in.
    if (!context || !glassWindow || !frame || !rootView)
        return;

    frame->SetContextMenu(new BramblecapMenu(frame, nullptr, String("Shared Context Menu")));
    // Created ahead of Initialize, which receives a raw pointer to it; this window remains the
    // owner.
    audioCanvas = std::make_unique<AudioCanvas>(GetPlugin()->GetSamplingRate());
    rootView->AddChild(sharedMainWindow);

    footerView = Glass::View::Make<Glass::PluginFooterView>(kInitialFrame);
    footerView->SetDebugName("Footer");
    Glass::Flex& footerFlex = footerView->GetFlex();
    // With no shrinking, the footer keeps its height of 44 when space runs short and the other
    // content gives way.
    footerFlex.SetFlexShrink(0.0f);
    footerFlex.SetHeight(44.0f);
    footerFlex.SetWidthPercent(100.0f);

    Controller::BoolParam* analyticsEnabled =
        BoolAt(*canvas, String(fmt::format("{}.{}", "options", "analyticsEnabled")));
    const String version = GetPlugin()->GetVersionText();
    // The footer and audio canvas handed over must exist by now. The steps that follow reach into
    // the shared main window for its spectrum view, so they come after this call.
    sharedMainWindow->Initialize(canvas.get(), frame, context, audioCanvas.get(), GetPlugin()->GetSettingsStore().get(),
                                 version, footerView, glassWindow, analyticsEnabled);

    auto editorView = std::shared_ptr<Context::EditorView>(std::make_shared<GlassEditorView>(glassWindow));
    // The context keeps a weak reference; the window's own keeps the view alive with it.
    m_editorView = editorView;
    context->SetEditorWindow(editorView);

    hostMode = HostModeFor(GetPlugin()->GetPluginFormat(), static_cast<int>(XqPluginCore::GetHostApplication()));

    setupBypassOverlay();

    // One handler serves all three trays, since a state carries the sizes of every tray and not
    // just of the one that moved.
    const auto resized = [this](const WindowResizeState& state) { OnTraysResized(state); };
    sharedMainWindow->assistantResizeCallback = resized;
    sharedMainWindow->metersTrayResizeCallback = resized;
    sharedMainWindow->targetMenuResizeCallback = resized;

    eqView = makeEQView();
    Glass::Flex& eqFlex = eqView->GetFlex();
    eqFlex.SetWidthPercent(100.0f);
    eqFlex.SetMargin(Glass::FlexEdge::Left, 1.0f);
    eqFlex.SetMargin(Glass::FlexEdge::Top, 25.0f);
    eqFlex.SetMargin(Glass::FlexEdge::Right, 1.0f);
    eqFlex.SetMargin(Glass::FlexEdge::Bottom, 5.0f);
    eqFlex.SetFlexDirection(Glass::FlexDirection::Column);
    sharedMainWindow->GetSpectrumView()->AddChild(eqView);

    footerView->Initialize(canvas.get(), context);

    // A new connection can change both what is shown and whose bypass counts, so both are
    // refreshed; the footer's signal concerns visibility alone.
    context->ConnectionChanged().Connect(*tracking, [this](const Context::ConnectionInfo&) {
        updateContentVisibility();
        updateBypassOverlay();
    });
    footerView->showEQChanged.Connect(*tracking, [this] { updateContentVisibility(); });
    // The signals report only later changes, so the first state is set by hand. This needs the
    // footer initialized and the EQ view made.
    updateContentVisibility();
}

void MainWindow::onEditorOpened()
{
    // A switch starts the timer and leaves the size alone; the tick reads all the switches afresh,
    // so it sees their state at that moment.
    for (Controller::BoolParam* tray : {sharedMainWindow->GetShowTargetMenu(), sharedMainWindow->GetShowAssistant(),
                                        sharedMainWindow->GetShowExtraMetersTray()})
        if (tray)
            tray->GetValueChangedSignal().Connect(*tracking, [this](const bool&) { StartPeriodicUpdates(); });
    if (!sharedMainWindow->GetSpectrumView())
        return;
    sharedMainWindow->initMetersTray();
    sharedMainWindow->initErrorView();
}

void MainWindow::onTimerTick()
{
    // Stopping first makes each start good for one tick, and a start requested by the calls below
    // is not cancelled by this one.
    StopPeriodicUpdates();
    updateMinimumSize();
    if (pendingRestore) {
        // Cleared before the resize, so that a tray callback raised by it already finds the
        // restore done. The minimum has been updated above, so the kept size is asked for under
        // the current limit.
        pendingRestore = false;
        ResizeTo(savedSize);
    }
}

// Works from the switches and fixed tray sizes. With the target menu and the extra meters open,
// the minimum is 800 + kTargetMenuTrayWidth by 600 + kExtraMetersTrayHeight.
void MainWindow::updateMinimumSize()
{
    if (!hostCanResize)
        return;
    const Controller::BoolParam* targetMenu = sharedMainWindow->GetShowTargetMenu();
    const int width = (IsOn(targetMenu) ? kBaseWidth + kTargetMenuTrayWidth : kBaseWidth) +
                      (IsOn(sharedMainWindow->GetShowAssistant()) ? kAssistantTrayWidth : 0);
    const int height = kBaseHeight + (IsOn(sharedMainWindow->GetShowExtraMetersTray()) ? kExtraMetersTrayHeight : 0);
    SetMinimumSize(width, height);
}

// Uses the sizes the trays report, not the constants: a target menu of 100, no assistant and
// meters of 50 give a minimum of 900 by 650. The size asked of the host is the separately
// requested one.
void MainWindow::OnTraysResized(const WindowResizeState& state)
{
    SetMinimumSize(kBaseWidth + state.targetMenuWidth + state.assistantWidth, kBaseHeight + state.extraMetersHeight);
    // A host that cannot resize the editor is asked nothing; until the kept size has been asked
    // for (at the first tick) a tray that applies its switch at opening changes only the minimum.
    if (hostCanResize && !pendingRestore && resizeOverlay && resizeOverlay->IsVisible() && !resizing)
        ResizeTo(SizeF{static_cast<float>(state.requestedWidth), static_cast<float>(state.requestedHeight)});
}

void MainWindow::setupBypassOverlay()
{
    const std::shared_ptr<SharedMainWindow::SpectrumView>& spectrum = sharedMainWindow->GetSpectrumView();
    auto overlay = Vuzizi::MakeView<OverlayWindow>(canvas.get(), String("Bypass Overlay"));
    overlay->SetDebugName("Bypass Overlay");
    // Absolute position with all edges at 0 stretches the overlay across the spectrum and keeps it
    // out of the layout of the other children.
    overlay->GetFlex().SetFlexPosition(Glass::FlexPosition::Absolute);
    overlay->GetFlex().SetPosition(Glass::FlexEdge::All, 0.0f);
    spectrum->AddChild(overlay);

    bypassPane = Glass::View::Make<Glass::Pane>(kInitialFrame);
    bypassPane->SetDebugName("Bypass Pane");
    // An opacity of 0.6 lets 40 percent of the spectrum show through, so it is dimmed and not
    // hidden.
    Glass::SetProperty<Glass::PaneProperties::BackgroundColor>(
        *bypassPane, Glass::ColorOrGradient(Glass::Color{0.07450981f, 0.08627451f, 0.101960786f, 0.6f}));
    bypassPane->GetFlex().SetFlexPosition(Glass::FlexPosition::Absolute);
    bypassPane->GetFlex().SetPosition(Glass::FlexEdge::All, 0.0f);
    overlay->AddChild(bypassPane);
    // The EQ view joins the spectrum after this overlay, so the layer order is set explicitly
    // instead of being left to the order of adding.
    overlay->GetHostedWindow().SetLayerZOrder(100.0f);

    if (mainBypass) {
        auto alive = std::make_shared<bool>(true);
        // The new value is ignored: a change of Main Bypass only triggers another look at the
        // connected equalizer's own bypass.
        auto callback = std::make_shared<std::function<void(const bool&)>>([this](const bool&) { updateBypassOverlay(); });
        Controller::ValueReporter_detail::hookUpValueReportersTrackable(
            *tracking, alive, callback, std::tuple<Controller::ValueReporter<bool>*>(mainBypass), mainBypass);
    } else {
        std::fprintf(stderr, "Veltrane: \"Main Bypass\" is missing from \"Plumb Line UI\"; the bypass overlay "
                             "follows only the equalizer connection\n");
    }
    updateBypassOverlay();
}

// Every gap counts as not bypassed: mode 0, no controller, a controller of another type, or an
// equalizer without a bypass parameter. The pane is then hidden.
void MainWindow::updateBypassOverlay()
{
    if (!bypassPane)
        return;
    const Context::ConnectionInfo connection = context->GetConnectionInfo();
    bool bypassed = false;
    if (connection.mode != 0 && connection.controller)
        if (auto* equalizer = dynamic_cast<Controller::EqualizerViewControllerBase*>(connection.controller.get()))
            if (Controller::BoolParam* bypass = equalizer->GetBypassController())
                bypassed = bypass->GetValue();
    if (bypassed)
        bypassPane->GetBackingView()->Show();
    else
        bypassPane->GetBackingView()->Hide();
}

// The spectrum is shown in either case; only the EQ view over it comes and goes. Callers need the
// footer and the EQ view to exist, which is why onInit connects the signals after making both.
void MainWindow::updateContentVisibility()
{
    sharedMainWindow->GetSpectrumView()->GetHostedWindow().Show();
    footerView->UpdateGainControl();
    if (footerView->ShouldShowEQ())
        eqView->GetBackingView()->Show();
    else
        eqView->GetBackingView()->Hide();
}

// The EQ pane over the spectrum comes with its own component; until then an empty pane in its
// place.
std::shared_ptr<Glass::Pane> MainWindow::makeEQView()
{
    auto view = Glass::View::Make<PlumblineEQView>(kInitialFrame);
    view->SetDebugName("EQ View");
    // The curve lies over the spectrum, so both share one frequency axis.
    std::shared_ptr<FreqScale> freqScale;
    // Without a spectrum view the scale stays null and is passed on as such.
    if (const auto& spectrum = sharedMainWindow->GetSpectrumView())
        freqScale = spectrum->GetHostedWindow().GetSharedFreqScale();
    view->Initialize(context, std::move(freqScale), canvas.get(), GetFrame());
    return view;
}

void InstallMainWindow()
{
    // The factory hands over a raw canvas pointer; shared_from_this turns it into shared
    // ownership, which the window holds until its destructor. The hook must be set before the
    // first editor is created.
    XqPluginCore::PluginFactory::SetMainWindowHook(
        [](Canvas* canvas, void* parent, const Point& position, Plugin* plugin,
           const std::shared_ptr<MainPluginWindowNativeState>& state, const Size& size) -> MainPluginWindow* {
            // Throws std::bad_weak_ptr for a canvas that no shared pointer holds.
            return new MainWindow(canvas->shared_from_this(), parent, position, plugin, state, size);
        });
}

} // namespace UI
