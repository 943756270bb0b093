#include "editor/main/MainWindow.h"
#include "editor/eq/EqualizerView.h"
#include "editor/eq/PlumblineEQView.h"
#include "glass/plot/AltSoloView.h"

#include "PluginCore/Context/PlumblineContextBase.h"
#include "PluginCore/Plugin/Plugin.h"
#include "PluginCore/Protocol/HookRecords.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/OverlayWindow.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/widgets/audio/MarigalToolTip.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "controller/BoolParam.h"
#include "controller/KeyValueCoding.h"
#include "editor/MainPluginWindow.h"
#include "editor/eqcontrol/EqualizerViewControllerBase.h"
#include "editor/main/PluginFooterView.h"
#include "editor/main/HeaderBar.h"
#include "editor/main/SharedMainWindow.h"
#include "editor/main/tests/FooterScene.h"
#include "glass/controls/Button.h"
#include "glass/controls/ButtonProperties.h"
#include "glass/controls/LabelView.h"
#include "glass/core/Pane.h"
#include "glass/core/ViewProperties.h"
#include "glass/core/Window.h"
#include "targets/ReferenceController.h"
#include "targets/PlumblineTargetList.h"
#include "targets/PlumblineViewController.h"
#include "targets/ReferenceError.h"
#include "tools/corehost/CoreHost.h"
#include "tools/testsupport/FakeOpener.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include <boost/core/demangle.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern "C" std::int32_t PluginCoreCallback(std::uint32_t version, std::uint32_t selector, std::uint32_t thread,
                                           PluginCoreInstance* instance, void* data);

namespace MainWindowTests {

namespace {

using XqCore::Private::String;
using Size = std::pair<int, int>;

// An instance made through the core's entry, as a host makes it, whose editor opens on headless
// services; the host answers whether it can resize the editor and records (and applies) every
// new size the editor asks for.
class MainWindowThreadedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        XqTest::IsolatedRegistryRoots();
        platform = new UI::Native::PlatformSupportFactoryHeadless;
        previous = platform;
        UI::Native::SwapPlatformSupport(previous);
        timersBefore = UI::GetTimerTickSource();
        UI::SetTimerTickSource(&timers);
        host = std::make_unique<CoreHost>(&PluginCoreCallback, "/opt/test/libVeltraneCore.so", log);
        host->answerFirst = [this](std::uint32_t selector, void* data) -> std::optional<std::int32_t> {
            switch (static_cast<HookCallbackSelector>(selector)) {
            case HookCallbackSelector::CanResizeEditor:
                static_cast<CanResizeEditorData*>(data)->canResize = canResize ? 1 : 0;
                return 0;
            case HookCallbackSelector::ResizeEditor: {
                const auto& asked = *static_cast<const ResizeEditorData*>(data);
                // As the module does: a size the editor has already is not passed on.
                if (editor) {
                    const UI::Size now = editor->GetFrame()->GetSize();
                    if (now.width == asked.width && now.height == asked.height)
                        return 0;
                }
                requests.emplace_back(asked.width, asked.height);
                if (editor && hostApplies)
                    editor->SetSize(asked.width, asked.height);
                return 0;
            }
            default:
                return std::nullopt;
            }
        };
        instance = std::make_unique<CoreHost::Instance>(*host, 48000.0f, 2);
        plugin = dynamic_cast<Plugin*>(FromCoreInstance(instance->Handle()));
        ASSERT_NE(plugin, nullptr);
        context = dynamic_cast<Context::PlumblineContextBase*>(plugin->GetContext());
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override
    {
        editor.reset();
        // The host window it keeps belongs to the headless services.
        nativeState.reset();
        instance.reset();
        host.reset();
        UI::SetTimerTickSource(timersBefore);
        UI::Native::SwapPlatformSupport(previous);
        delete previous;
    }
    UI::MainWindow& Open(int width = 800, int height = 600)
    {
        PluginEditorPlacement placement;
        placement.parentWindow = reinterpret_cast<void*>(std::uintptr_t{0x2001});
        placement.width = width;
        placement.height = height;
        placement.nativeState = nativeState;
        editor = UI::CreateMainPluginWindow(*plugin, placement);
        auto* window = dynamic_cast<UI::MainWindow*>(editor.get());
        EXPECT_NE(window, nullptr) << "the plug-in factory did not make the product's window";
        nativeState = editor->GetNativeState();
        LayOut();
        return *window;
    }
    void Close() { editor.reset(); }
    UI::MainWindow& Window() const { return dynamic_cast<UI::MainWindow&>(*editor); }
    UI::SharedMainWindow& Shared() const { return *Window().GetSharedMainWindow(); }
    void LayOut()
    {
        const std::function<void(const std::shared_ptr<Glass::View>&)> layOut = [&](const auto& view) {
            view->LayoutIfNeeded();
            for (const auto& child : view->GetChildren())
                layOut(child);
        };
        layOut(Window().GetGlassWindow()->GetRootView());
    }
    Controller::BoolParam& UIState(const char* name) const
    {
        auto* param = dynamic_cast<Controller::BoolParam*>(
            Controller::GetParam<Controller::KVCObject>(*context->GetUIStateHolder(), String(name)));
        EXPECT_NE(param, nullptr) << name;
        return *param;
    }
    Controller::BoolParam& Tree(const char* path) const
    {
        auto* param = dynamic_cast<Controller::BoolParam*>(
            Controller::GetParam<Controller::KVCObject>(*context->GetValueTree(), String(path)));
        EXPECT_NE(param, nullptr) << path;
        return *param;
    }
    Controller::BoolParam* BuiltInBypass() const
    {
        const Context::ConnectionInfo connection = context->GetConnectionInfo();
        auto* equalizer = dynamic_cast<Controller::EqualizerViewControllerBase*>(connection.controller.get());
        return equalizer ? equalizer->GetBypassController() : nullptr;
    }
    void Select(const char* id) { context->ApplySelection(String(id), String()); }
    Controller::ReferenceController& References() const
    {
        return dynamic_cast<Controller::ReferenceController&>(*context->GetReferenceController());
    }
    void Fail(const char* file)
    {
        References().ApplyImportOutcome(
            Referencing::ReferenceError(FileLoadError::LoadError, Util::String(file)));
    }
    bool ErrorShown() const { return Shared().GetErrorOverlay()->GetHostedWindow().IsVisible(); }
    // The editor's UI timer: one period of the master update.
    void Tick()
    {
        timers.Advance(40);
        timers.RunPosted();
    }

    std::ostringstream log;
    UI::Native::PlatformSupportFactoryImpl* platform = nullptr;
    UI::Native::PlatformSupportFactoryImpl* previous = nullptr;
    UI::ManualTimerTickSource timers;
    UI::TimerTickSource* timersBefore = nullptr;
    bool canResize = true;
    bool hostApplies = true; // a host may take a resize request and keep its size
    std::vector<Size> requests;
    std::unique_ptr<CoreHost> host;
    std::unique_ptr<CoreHost::Instance> instance;
    Plugin* plugin = nullptr;
    Context::PlumblineContextBase* context = nullptr;
    std::shared_ptr<void> nativeState;
    std::unique_ptr<UI::MainPluginWindow> editor;
};

// One line per view, indented by depth: class, view name, identifier and whether it is hidden.
// The target menu tray, the header and the footer are their own components: only their roots show.
std::string Dump(const std::shared_ptr<Glass::View>& view, const std::vector<const Glass::View*>& stops, int depth = 0)
{
    std::string name = boost::core::demangle(typeid(*view).name());
    for (const char* prefix : {"Glass::", "UI::", "Vuzizi::"})
        for (std::size_t at; (at = name.find(prefix)) != std::string::npos;)
            name.erase(at, std::string_view(prefix).size());
    std::string line = std::string(static_cast<std::size_t>(depth) * 2, ' ') + name;
    if (!view->GetDebugName().empty())
        line += " \"" + view->GetDebugName() + "\"";
    if (!view->GetIdentifier().empty())
        line += " #" + view->GetIdentifier();
    if (!view->GetBackingView()->IsVisible())
        line += " hidden";
    line += "\n";
    if (std::find(stops.begin(), stops.end(), view.get()) == stops.end())
        for (const auto& child : view->GetChildren())
            line += Dump(child, stops, depth + 1);
    return line;
}

} // namespace

TEST(MainWindowHostMode, FollowsTheFormatAndTheHost)
{
    struct Case {
        std::uint32_t format;
        int host;
        int mode;
    };
    // Formats: 11 VST3, 6 and 7 the two AAX forms, 9 AU. Hosts: 29, 11, 14, 15, 36 and two others.
    const Case cases[] = {{11, 29, 2}, {11, 11, 4}, {11, 14, 6}, {11, 15, 6}, {11, 36, 5}, {11, 20, 1}, {11, 39, 1},
                          {6, 29, 3},  {7, 39, 3},  {9, 29, 1},  {2, 11, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(UI::MainWindow::HostModeFor(c.format, c.host), c.mode) << c.format << " " << c.host;
}

TEST_F(MainWindowThreadedTest, TheViewTreeAfterOpeningAndAfterEachConnectionChange)
{
    Select("__builtin__");
    UI::MainWindow& window = Open();
    // The EQ pane's display is rebuilt at every change and has tests of its own: only its roots show.
    const auto stops = [&] {
        const auto eq = std::dynamic_pointer_cast<UI::PlumblineEQView>(window.GetEQView());
        std::vector<const Glass::View*> views{Shared().GetTargetMenuTray().get(), Shared().GetHeader()->GetHeader().get(),
                                              window.GetFooterView().get()};
        if (eq && eq->GetEQView())
            views.push_back(eq->GetEQView().get());
        if (eq && eq->GetAltSoloView())
            views.push_back(eq->GetAltSoloView().get());
        return views;
    };
    const std::string builtIn = Dump(window.GetRootView(), stops());
    const std::string eqLines = R"(          PlumblineEQView "EQ View"
            EqualizerView
            AltSoloView
)";
    EXPECT_EQ(builtIn, R"(View<Window>
  SharedMainWindow "SharedMainWindow"
    Pane "Header and Body Container"
      LayoutContainer
      Pane "Meter Border Pane"
        View<PlumblineSpectrumView> "Plumb Line Spectrum View" #Plumb Line Spectrum View
          View<OverlayWindow> "Bypass Overlay" #Bypass Overlay
            Pane "Bypass Pane" hidden
)" + eqLines + R"(          View<OverlayWindow> "Error Overlay" #Error Overlay hidden
            Pane "Error Backdrop"
              Pane "Layout_ErrorView"
                Pane #Error Dialog
                  ImageView #Background Image
                  ImageView #Error Icon
                  Label #Error Title
                  Label #Error Detail
                  Label #Error Detail
                  Label #Error Detail
                  Button #OK Button
                    Primitive::Button
                      Primitive::Label
      PluginFooterView "Footer"
)");
    // None: the EQ view is hidden and its display goes (the alt-solo view stays); the bypass pane stays
    // hidden.
    Select("");
    std::string expectedNone = builtIn;
    if (const auto at = expectedNone.find(eqLines); at != std::string::npos)
        expectedNone.replace(at, eqLines.size(), "          PlumblineEQView \"EQ View\" hidden\n            AltSoloView\n");
    EXPECT_EQ(Dump(window.GetRootView(), stops()), expectedNone);
    Select("__builtin__");
    EXPECT_EQ(Dump(window.GetRootView(), stops()), builtIn);
    EXPECT_EQ(Shared().GetHeaderAndBodyContainer()->GetParent().lock().get(), &Shared());
    // The target menu tray is built when first shown, then kept; it enters at the left only while shown.
    EXPECT_FALSE(Shared().GetTargetMenuTray());
    UIState("Show Target Menu").SetValue(true);
    ASSERT_TRUE(Shared().GetTargetMenuTray());
    ASSERT_EQ(Shared().GetChildren().size(), 2u);
    EXPECT_EQ(Shared().GetChildren()[0], Shared().GetTargetMenuTray());
    EXPECT_EQ(Shared().GetTargetMenuTray()->GetDebugName(), "Target Menu Tray");
    const Glass::Pane* const built = Shared().GetTargetMenuTray().get();
    UIState("Show Target Menu").SetValue(false);
    EXPECT_EQ(Dump(window.GetRootView(), stops()), builtIn);
    UIState("Show Target Menu").SetValue(true);
    ASSERT_EQ(Shared().GetChildren().size(), 2u);
    EXPECT_EQ(Shared().GetChildren()[0].get(), built);
    UIState("Show Target Menu").SetValue(false);
}

TEST_F(MainWindowThreadedTest, TheMinimumSizeFollowsTheTraysOnEveryTick)
{
    Tree("feature.OqAgentFeatureFlag").SetValue(true);
    Open();
    // The first tick asks for the kept size (800 x 600 in a fresh instance).
    Tick();
    requests.clear();
    struct Case {
        bool targetMenu, assistant, meters;
        Size minimum;
    };
    const Case cases[] = {
        {false, false, false, {800, 600}},
        {true, false, false, {1020, 600}},
        {true, true, false, {1370, 600}},
        {true, true, true, {1370, 675}},
        {false, false, true, {800, 675}},
    };
    for (const Case& c : cases) {
        UIState("Show Target Menu").SetValue(c.targetMenu);
        Tree("oqagent.show-oqagent").SetValue(c.assistant);
        UIState("Show Extra Meters Tray").SetValue(c.meters);
        Tick();
        EXPECT_EQ(Window().GetMinimumEditorSize(), c.minimum) << c.targetMenu << c.assistant << c.meters;
        const UI::WindowResizeState state = Shared().MakeResizeState(0, 0);
        EXPECT_EQ(state.targetMenuWidth, c.targetMenu ? 220 : 0);
        EXPECT_EQ(state.assistantWidth, c.assistant ? 350 : 0);
        EXPECT_EQ(state.extraMetersHeight, c.meters ? 75 : 0);
    }
    // Each larger minimum grew the editor to it once; the target menu and the assistant closing
    // narrowed it by their trays.
    EXPECT_EQ(requests, (std::vector<Size>{{1020, 600}, {1370, 600}, {1370, 675}, {1150, 675}, {800, 675}}));

    // With the feature flag off the assistant's switch, still on from a session that had it, takes
    // no room: its tray never opens.
    Close();
    Tree("feature.OqAgentFeatureFlag").SetValue(false);
    Tree("oqagent.show-oqagent").SetValue(true);
    UIState("Show Extra Meters Tray").SetValue(false);
    Open();
    Tick();
    Tick();
    EXPECT_EQ(Window().GetMinimumEditorSize(), Size(800, 600));
    EXPECT_EQ(Shared().MakeResizeState(0, 0).assistantWidth, 0);
    UIState("Show Target Menu").SetValue(true);
    Tick();
    EXPECT_EQ(Window().GetMinimumEditorSize(), Size(1020, 600));
    EXPECT_EQ(Shared().MakeResizeState(0, 0).assistantWidth, 0);
}

// A host that takes the request but keeps the editor's size is asked once, not on every tick;
// once the editor's size changes the minimum is asked for again.
TEST_F(MainWindowThreadedTest, AHostThatKeepsItsSizeIsNotAskedAgainOnEveryTick)
{
    Open();
    Tick();
    requests.clear();
    hostApplies = false;
    UIState("Show Extra Meters Tray").SetValue(true);
    Tick();
    const std::size_t asked = requests.size();
    EXPECT_GE(asked, 1u);
    for (int i = 0; i < 20; ++i)
        Tick();
    EXPECT_EQ(requests.size(), asked);
    hostApplies = true;
    editor->SetSize(810, 600);
    Tick();
    EXPECT_EQ(requests.back(), Size(810, 675));
}

TEST_F(MainWindowThreadedTest, ATrayChangeSetsTheMinimumAndAsksTheHostForTheRequestedSize)
{
    Open(900, 650);
    Tick();
    requests.clear();
    // As the target menu's handler sends it when its tray opens.
    Window().OnTraysResized({1120, 650, 220, 0, 0});
    EXPECT_EQ(Window().GetMinimumEditorSize(), Size(1020, 600));
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back(), Size(1120, 650));
    // Below the new minimum, the editor grows to it first.
    requests.clear();
    Window().OnTraysResized({1370, 700, 220, 350, 75});
    EXPECT_EQ(Window().GetMinimumEditorSize(), Size(1370, 675));
    EXPECT_EQ(requests, (std::vector<Size>{{1370, 675}, {1370, 700}}));
    // While the grip is hidden only the minimum changes.
    Window().SetResizeHandleVisible(false);
    requests.clear();
    Window().OnTraysResized({800, 600, 0, 0, 0});
    EXPECT_EQ(Window().GetMinimumEditorSize(), Size(800, 600));
    EXPECT_TRUE(requests.empty());
}

TEST_F(MainWindowThreadedTest, NothingIsAskedOfAHostThatCannotResize)
{
    canResize = false;
    Open(800, 600);
    UIState("Show Target Menu").SetValue(true);
    UIState("Show Extra Meters Tray").SetValue(true);
    for (int i = 0; i < 3; ++i)
        Tick();
    Window().OnTraysResized({1020, 675, 220, 0, 75});
    EXPECT_EQ(Window().GetMinimumEditorSize(), Size(0, 0));
    EXPECT_TRUE(requests.empty());
}

TEST_F(MainWindowThreadedTest, TheBypassPaneShowsExactlyWhileTheConnectedEqualizerIsBypassed)
{
    Select("__builtin__");
    UI::MainWindow& window = Open();
    Controller::BoolParam* bypass = BuiltInBypass();
    ASSERT_NE(bypass, nullptr);
    Controller::BoolParam& mainBypass = UIState("Main Bypass");
    const auto shown = [&] { return window.GetBypassPane()->GetBackingView()->IsVisible(); };
    struct Case {
        const char* connection;
        bool bypassed;
        bool pane;
    };
    const Case cases[] = {{"__builtin__", true, true}, {"__builtin__", false, false}, {"", true, false},
                          {"", false, false}};
    for (const Case& c : cases) {
        Select("__builtin__");
        bypass->SetValue(c.bypassed);
        Select(c.connection);
        // The footer mirrors the equalizer's bypass into "Main Bypass": the trigger, not the test.
        mainBypass.SetValue(!c.bypassed);
        mainBypass.SetValue(c.bypassed);
        EXPECT_EQ(shown(), c.pane) << "\"" << c.connection << "\" " << c.bypassed;
    }
    // A connection change alone re-reads the new equalizer's bypass.
    Select("__builtin__");
    bypass->SetValue(true);
    Select("");
    EXPECT_FALSE(shown());
    Select("__builtin__");
    EXPECT_TRUE(shown());
    // The pane's look.
    const auto colour = window.GetBypassPane()->GetPropertyValue<Glass::PaneProperties::BackgroundColor>();
    ASSERT_TRUE(colour.has_value());
    ASSERT_TRUE(std::holds_alternative<Glass::Color>(*colour));
    EXPECT_EQ(std::get<Glass::Color>(*colour).ToARGB(), 0x9913161Au);
}

// Another instance's equalizer connected: the pane follows that equalizer's bypass, whichever
// side changes it, and leaves with the connection.
TEST_F(MainWindowThreadedTest, TheBypassPaneFollowsAnotherInstancesEqualizer)
{
    // This instance sees one other that publishes an equalizer.
    const auto peer = std::make_shared<FooterTest::PeerIPC>();
    const Context::ContextSubsystems before = Context::GetContextSubsystems();
    Context::ContextSubsystems subsystems = before;
    subsystems.makeIPCInterface = [peer](auto, auto, auto, auto) { return peer; };
    Context::InstallContextSubsystems(subsystems);
    struct Restore {
        Context::ContextSubsystems subsystems;
        ~Restore() { Context::InstallContextSubsystems(subsystems); }
    } restore{before};
    instance = std::make_unique<CoreHost::Instance>(*host, 48000.0f, 2);
    plugin = dynamic_cast<Plugin*>(FromCoreInstance(instance->Handle()));
    ASSERT_NE(plugin, nullptr);
    context = dynamic_cast<Context::PlumblineContextBase*>(plugin->GetContext());
    ASSERT_NE(context, nullptr);

    UI::MainWindow& window = Open();
    const auto shown = [&] { return window.GetBypassPane()->GetBackingView()->IsVisible(); };
    context->ApplySelection(Util::UuidToString(peer->id), String());
    ASSERT_EQ(context->GetConnectionInfo().mode, 1);
    EXPECT_FALSE(shown());
    for (const bool bypassed : {true, false, true}) {
        peer->Bypass().SetValue(bypassed);
        EXPECT_EQ(shown(), bypassed) << "the other instance's bypass " << bypassed;
    }
    // Back to the built-in equalizer, not bypassed: the pane goes; to the other one again: back.
    Select("__builtin__");
    ASSERT_NE(BuiltInBypass(), nullptr);
    EXPECT_FALSE(BuiltInBypass()->GetValue());
    EXPECT_FALSE(shown());
    context->ApplySelection(Util::UuidToString(peer->id), String());
    EXPECT_TRUE(shown());
    Close();
}

TEST_F(MainWindowThreadedTest, TheEQViewShowsWhileAnEqualizerIsConnectedAndShowEQIsOn)
{
    Select("__builtin__");
    UI::MainWindow& window = Open();
    const auto shown = [&] { return window.GetEQView()->GetBackingView()->IsVisible(); };
    EXPECT_TRUE(shown());
    UIState("Show EQ").SetValue(false);
    EXPECT_FALSE(shown());
    EXPECT_FALSE(window.GetBypassPane()->GetBackingView()->IsVisible());
    UIState("Show EQ").SetValue(true);
    EXPECT_TRUE(shown());
    Select("");
    EXPECT_FALSE(shown());
}

// While a capture runs, its header (the processing animation and the state's text) sits over the
// lower left of the spectrum above the frequency ruler, which takes the display's bottom 30 points,
// so it hides none of the ruler's labels; with the extra meters tray shown too.
TEST_F(MainWindowThreadedTest, TheCaptureHeaderStaysAboveTheFrequencyRuler)
{
    Open(1370, 675);
    auto* capture = Controller::GetParam<std::function<void()>>(*context->GetValueTree(), String("capture.capture"));
    ASSERT_TRUE(capture && *capture);
    (*capture)();
    const std::shared_ptr<Glass::View> header = Shared().GetCaptureStatusView();
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "tray shown" : "tray hidden");
        UIState("Show Extra Meters Tray").SetValue(tray);
        LayOut();
        ASSERT_TRUE(header->GetParent().lock()) << "no capture under way";
        const Glass::View& display = *Shared().GetSpectrumView();
        const float displayTop = display.GetOriginInWindow().y;
        const float rulerTop = displayTop + display.GetBounds().size.height - 30.0f;
        const float top = header->GetOriginInWindow().y;
        const float bottom = top + header->GetBounds().size.height;
        EXPECT_GT(header->GetBounds().size.height, 0.0f);
        EXPECT_LE(bottom, rulerTop);
        EXPECT_GE(top, displayTop);
    }
}

TEST_F(MainWindowThreadedTest, TheErrorOverlayShowsTheLatestErrorUntilOKAndADismissedOneStaysDismissed)
{
    Open();
    EXPECT_FALSE(ErrorShown());
    Fail("kick.wav");
    ASSERT_TRUE(ErrorShown());
    Fail("snare.wav");
    ASSERT_NE(Shared().GetErrorTitleLabel(), nullptr);
    const std::string title = Shared().GetErrorTitleLabel()->GetPropertyValue<Glass::LabelProperties::LabelText>();
    EXPECT_NE(title.find("snare.wav"), std::string::npos) << title;
    EXPECT_EQ(*References().GetStatusMessage(), String(title));

    // "OK", as a click on the button does.
    auto* ok = Glass::FindDescendantWithIdentifier<Glass::Button>(Window().GetRootView(), "OK Button");
    ASSERT_NE(ok, nullptr);
    const auto interaction = ok->GetPropertyValue<Glass::ButtonProperties::Interaction>();
    ASSERT_TRUE(interaction.has_value());
    const auto* push = std::get_if<Glass::ButtonInteraction::PushButton>(&*interaction);
    ASSERT_NE(push, nullptr);
    push->action();
    EXPECT_FALSE(ErrorShown());
    // The message stays the controller's; the instance remembers it was dismissed.
    EXPECT_TRUE(References().GetStatusMessage().has_value());

    Close();
    Open();
    EXPECT_FALSE(ErrorShown());
    Fail("snare.wav");
    EXPECT_TRUE(ErrorShown());
}

// Help with a desktop that has no browser: the opener starts and ends with a failure, as the
// desktop's opener does, and the window says so in its error view until OK; an opener that opens
// the page says nothing.
TEST_F(MainWindowThreadedTest, HelpThatNoBrowserOpensIsSaidInTheWindow)
{
    Open();
    auto* help = Glass::FindDescendantWithIdentifier<Glass::Button>(Window().GetRootView(), "Help Button");
    ASSERT_NE(help, nullptr);
    const auto click = [&](Glass::Button& button) {
        const auto interaction = button.GetPropertyValue<Glass::ButtonProperties::Interaction>();
        ASSERT_TRUE(interaction.has_value());
        const auto* push = std::get_if<Glass::ButtonInteraction::PushButton>(&*interaction);
        ASSERT_NE(push, nullptr);
        push->action();
    };
    for (const int status : {0, 3}) {
        const XqTest::FakeOpener opener(status);
        click(*help);
        // Its end is told on another thread and reaches the window at a later turn of its loop.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const std::string line = std::string(UI::HeaderBar::kDefaultHelpAddress) + "\n";
        while (opener.Read().find(line) == std::string::npos && std::chrono::steady_clock::now() < deadline)
            Tick();
        ASSERT_NE(opener.Read().find(line), std::string::npos) << "the opener was not given the help address";
        // A failure arrives the way the second case shows; a success is given half a second to
        // show nothing.
        const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while ((status != 0 ? !ErrorShown() : std::chrono::steady_clock::now() < settled) &&
               std::chrono::steady_clock::now() < deadline)
            Tick();
        EXPECT_EQ(ErrorShown(), status != 0) << status;
    }
    ASSERT_NE(Shared().GetErrorTitleLabel(), nullptr);
    const auto lines = [&] {
        std::string text;
        for (const auto& label : Shared().GetErrorDetailLabels())
            text += label->GetPropertyValue<Glass::LabelProperties::LabelText>() + "\n";
        return text;
    };
    EXPECT_NE(lines().find(std::string(UI::HeaderBar::kDefaultHelpAddress) + "\n"), std::string::npos) << lines();
    EXPECT_EQ(lines().find(".wav"), std::string::npos) << lines();
    auto* ok = Glass::FindDescendantWithIdentifier<Glass::Button>(Window().GetRootView(), "OK Button");
    ASSERT_NE(ok, nullptr);
    click(*ok);
    EXPECT_FALSE(ErrorShown());
    // A reference error after it is shown as before, with the layout's words on the files the
    // references accept: OK on the help's message dismissed nothing there.
    Fail("kick.wav");
    EXPECT_TRUE(ErrorShown());
    EXPECT_NE(lines().find(".wav"), std::string::npos) << lines();
}

// The product tool tip follows "Tooltips Enabled", and its host window goes with the editor.
TEST_F(MainWindowThreadedTest, TheToolTipFollowsItsSwitchAndItsHostWindowGoesWithTheEditor)
{
    Open();
    UI::Canvas* canvas = Window().GetCanvas();
    ASSERT_NE(canvas->GetToolTipHost(), nullptr);
    ASSERT_NE(Shared().GetToolTip(), nullptr);
    EXPECT_EQ(Shared().GetToolTip()->GetMaximumWidth(), 400);
    EXPECT_TRUE(Shared().GetToolTip()->GetWrap());
    EXPECT_EQ(canvas->GetToolTipWindow(), Shared().GetToolTip());
    UIState("Tooltips Enabled").SetValue(false);
    EXPECT_EQ(canvas->GetToolTipWindow(), nullptr);
    UIState("Tooltips Enabled").SetValue(true);
    EXPECT_EQ(canvas->GetToolTipWindow(), Shared().GetToolTip());
    Close();
    EXPECT_EQ(canvas->GetToolTipHost(), nullptr);
    EXPECT_EQ(canvas->GetToolTipWindow(), nullptr);
}

// The window's one-run initialisers (header, target button, meters tray, error view) ran when their
// views first joined the editor and do not run again when the content leaves the editor's window
// and comes back; once the editor has closed, no change of a value its handlers followed reaches
// them (nothing is asked of the host, and nothing touches what the editor freed).
TEST_F(MainWindowThreadedTest, ItsInitialisersRunOnceAndNothingReachesItsHandlersAfterItClosed)
{
    UIState("Show Extra Meters Tray").SetValue(true);
    Open();
    const auto views = [&] {
        std::vector<int> counts(4, 0);
        Glass::VisitHierarchy(Window().GetRootView(), [&](const std::shared_ptr<Glass::View>& v) {
            counts[0] += v->GetIdentifier() == "targetMenuPane";
            counts[1] += v->GetIdentifier() == "Capture Button";
            counts[2] += v->GetDebugName() == "Vocal Tooltip Overlay";
            counts[3] += v->GetIdentifier() == "OK Button";
        });
        return counts;
    };
    ASSERT_EQ(views(), (std::vector<int>{1, 1, 1, 1}));
    const std::shared_ptr<Glass::Label> title = Shared().GetErrorTitleLabel();
    ASSERT_NE(title, nullptr);
    ASSERT_NE(Shared().GetHeader(), nullptr);
    UI::Dialog::OptionsDialog* dialog = Shared().GetHeader()->GetOptionsDialog();
    UI::ExtendedSingleValueMeterUI* vocal = Shared().GetMetersTray()->GetMeter(UI::ExtraMeter::VocalBalance);
    ASSERT_NE(vocal, nullptr);

    {
        const std::shared_ptr<Glass::View> content = Shared().shared_from_this();
        const std::shared_ptr<Glass::View> parent = content->GetParent().lock();
        ASSERT_NE(parent, nullptr);
        for (int round = 0; round < 2; ++round) {
            content->RemoveFromParent();
            parent->AddChild(content);
            LayOut();
        }
    }
    EXPECT_EQ(views(), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(Shared().GetErrorTitleLabel(), title);
    EXPECT_EQ(Shared().GetHeader()->GetOptionsDialog(), dialog);
    EXPECT_EQ(Shared().GetMetersTray()->GetMeter(UI::ExtraMeter::VocalBalance), vocal);

    const std::weak_ptr<UI::SharedMainWindow> content = Window().GetSharedMainWindow();
    Close();
    EXPECT_TRUE(content.expired());
    requests.clear();
    for (const bool on : {true, false, true}) {
        UIState("Show Target Menu").SetValue(on);
        UIState("Show Blender").SetValue(on);
        UIState("Show Extra Meters Tray").SetValue(!on);
        UIState("Tooltips Enabled").SetValue(!on);
        Tree("oqagent.show-oqagent").SetValue(on);
    }
    for (const char* action : {"capture", "cancel"}) {
        auto* run = Controller::GetParam<std::function<void()>>(*context->GetValueTree(), String(std::string("capture.") + action));
        ASSERT_NE(run, nullptr) << action;
        (*run)();
    }
    auto& targets = dynamic_cast<Controller::PlumblineTargetList&>(*context->GetViewController()).GetViewController();
    targets.GetPrimaryTargetParam()->SetValue(Plumbline::FactoryTargetMetadata{1, "Acoustic"});
    Fail("after.wav");
    Tick();
    EXPECT_TRUE(requests.empty());
}

} // namespace MainWindowTests
