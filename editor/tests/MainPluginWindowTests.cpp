#include "editor/MainPluginWindow.h"

#include "PluginCore/Plugin/tests/PluginObjectFixture.h"
#include "PluginCore/Plugin/PluginDefinition.h"
#include "PluginCore/ProcessObjects.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/native/FileDialogs.h"
#include "canvas/native/NativeTextEntry.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "controller/ParamConfigFile.h"
#include "controller/ParamMemory.h"
#include "XqBase/Util/FilePath.h"
#include "dsp/element/ElementDispatcherControllerSet.h"
#include "editor/DSPFrame.h"
#include "editor/PluginEditorHolder.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/TempFolder.h"
#include "tools/testsupport/WindowManager.h"
#include "tools/testsupport/XvfbServer.h"
#include "XqBase/common/ConfigFileImpl.h"

#include <sys/stat.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <optional>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

namespace MainPluginWindowTests {

using UI::Point;
using UI::Rect;
using XqCore::Private::String;

// Headless services that record the translucency asked for and the console prompts shown.
class RecordingPlatform : public UI::Native::PlatformSupportFactoryHeadless {
public:
    bool SetFloatingRootOpacity(UI::Native::NativeWindow, std::uint8_t alpha) override
    {
        opacities.push_back(alpha);
        return floating;
    }
    unsigned RunNativeTextEntry(UI::Native::NativeTextEntry& entry) override
    {
        prompts.push_back(entry);
        return UI::Native::TextEntryCancelled;
    }
    void HoldAlt(bool alt, bool super = false)
    {
        Keys keys;
        keys.alt = alt;
        keys.leftSuper = super;
        SetKeys(keys);
    }
    bool floating = true;
    std::vector<std::uint8_t> opacities;
    std::vector<UI::Native::NativeTextEntry> prompts;
};

// A product window that counts the hooks the creation and the custom message reach.
class CountingWindow : public UI::MainPluginWindow {
public:
    using MainPluginWindow::MainPluginWindow;
    void onInit() override { order.push_back("init"); }
    void refresh() override { order.push_back("refresh"); }
    void onEditorOpened() override { order.push_back("opened"); }
    void onProcessingActiveChanged(bool active, bool reset) override
    {
        activations.emplace_back(active, reset);
    }
    bool onCustomMessage(std::uint32_t code, std::uint32_t, std::intptr_t value) override
    {
        custom.emplace_back(code, value);
        return true;
    }
    std::vector<std::string> order;
    std::vector<std::pair<bool, bool>> activations;
    std::vector<std::pair<std::uint32_t, std::intptr_t>> custom;
};

class MainPluginWindowThreadedTest : public PluginObjectTest::Fixture {
protected:
    void SetUp() override
    {
        recording = new RecordingPlatform;
        previous = recording;
        UI::Native::SwapPlatformSupport(previous);
        plugin = Make();
    }
    void TearDown() override
    {
        plugin.reset();
        UI::Native::SwapPlatformSupport(previous);
        delete previous;
        PluginObjectTest::Fixture::TearDown();
    }
    PluginEditorPlacement Placement(std::shared_ptr<void> state = nullptr) const
    {
        PluginEditorPlacement placement;
        placement.parentWindow = reinterpret_cast<void*>(std::uintptr_t{0x2001});
        placement.width = 400;
        placement.height = 300;
        placement.nativeState = std::move(state);
        return placement;
    }
    std::unique_ptr<CountingWindow> MakeCounting(std::shared_ptr<UI::MainPluginWindowNativeState> state = nullptr)
    {
        return std::make_unique<CountingWindow>(&canvas, Placement().parentWindow, Point{0, 0}, plugin.get(), state,
                                                UI::Native::SmoothAnimationMode::OpenGL, UI::Size{400, 300});
    }

    RecordingPlatform* recording = nullptr;
    UI::Native::PlatformSupportFactoryImpl* previous = nullptr;
    std::unique_ptr<Plugin> plugin;
    UI::Canvas canvas;
};

class SizedDefinition : public XqPluginCore::PluginDefinitionImpl {
public:
    explicit SizedDefinition(bool resizable) : m_resizable(resizable) {}
    bool IsEditorResizable() const override { return m_resizable; }
    std::int32_t GetAlternateWidth() const override { return 1000; }
    std::int32_t GetAlternateHeight() const override { return 700; }

private:
    bool m_resizable;
};

TEST(MainPluginWindowSize, AResizableEditorTakesTheAlternateSizeUnlessTheHostAsksForTheDefault)
{
    struct Case {
        bool resizable, hostCanResize, traitD;
        UI::Size size;
    };
    const Case cases[] = {
        {true, false, false, {1000, 700}}, {true, false, true, {1000, 700}}, {true, true, false, {1000, 700}},
        {true, true, true, {800, 600}},    {false, false, false, {800, 600}}, {false, true, true, {800, 600}},
    };
    for (const Case& c : cases) {
        const UI::Size size = UI::MainPluginWindow::EditorSizeFor(SizedDefinition(c.resizable), c.hostCanResize, c.traitD);
        EXPECT_EQ(size.width, c.size.width) << c.resizable << c.hostCanResize << c.traitD;
        EXPECT_EQ(size.height, c.size.height) << c.resizable << c.hostCanResize << c.traitD;
    }
}

TEST_F(MainPluginWindowThreadedTest, ARecreatedEditorReusesItsHostWindowAndOnlyReplacesTheWindowTree)
{
    std::unique_ptr<UI::MainPluginWindow> first = UI::CreateMainPluginWindow(*plugin, Placement());
    ASSERT_NE(first, nullptr);
    UI::Native::HostWindow* host = first->GetHostWindow();
    void* handle = host->GetHandle();
    EXPECT_EQ(host->GetTitle(), plugin->GetDefinition().GetProductCodeText() + String(" HostWindow"));
    EXPECT_EQ(host->GetMinimumWidth(), 800);

    // As a re-creation does: the placement keeps the state while the old editor goes.
    const PluginEditorPlacement kept = first->GetPlacement();
    first.reset();
    std::unique_ptr<UI::MainPluginWindow> second = UI::CreateMainPluginWindow(*plugin, kept);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetHostWindow(), host);
    EXPECT_EQ(second->GetHostWindow()->GetHandle(), handle);
    EXPECT_NE(second->GetDSPFrame(), nullptr);
    EXPECT_EQ(second->GetDSPFrame()->GetMainWindow(), second.get());

    // Another editor without the state gets a host window of its own.
    std::unique_ptr<UI::MainPluginWindow> other = UI::CreateMainPluginWindow(*plugin, Placement());
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->GetHostWindow(), host);
    EXPECT_NE(other->GetHostWindow()->GetHandle(), handle);
}

// Inside the host's window the editor is a borderless child at the host's size, which wins over
// the size rule; a floating one has a sizing frame with both boxes and is fitted to its monitor.
TEST_F(MainPluginWindowThreadedTest, TheEditorsWindowTakesTheHostsSizeAndItsStyleFromWhereItLives)
{
    recording->SetMonitors({{0, 0, 1024, 768}});
    struct Case {
        const char* what;
        bool parent;
        UI::Size asked;
        Point position;
        Rect window;
    };
    const Case cases[] = {
        {"the host's size", true, {400, 300}, {0, 0}, {0, 399, 0, 299}},
        {"no size from the host", true, {0, 0}, {0, 0}, {0, 799, 0, 599}},
        {"floating, moved into the work area", false, {400, 300}, {900, 700}, {624, 1023, 468, 767}},
    };
    for (const Case& c : cases) {
        auto window = std::make_unique<CountingWindow>(&canvas, c.parent ? Placement().parentWindow : nullptr,
                                                       c.position, plugin.get(), nullptr,
                                                       UI::Native::SmoothAnimationMode::OpenGL, c.asked);
        UI::Native::HostWindow* host = window->GetHostWindow();
        ASSERT_NE(host, nullptr) << c.what;
        ASSERT_NE(host->GetHandle(), nullptr) << c.what;
        const UI::Native::HostWindowStyle& style = host->GetStyle();
        EXPECT_EQ(style.borderless, c.parent) << c.what;
        EXPECT_TRUE(style.resizable && style.minimizeBox && style.maximizeBox) << c.what;
        EXPECT_FALSE(style.toolWindow || style.layered || style.topmost) << c.what;
        EXPECT_EQ(host->GetWindowRect(), c.window) << c.what;
        // The frame fills the client area: all of a child, inside the decorations of a floating one.
        const UI::Size size = window->GetDSPFrame()->GetSize();
        EXPECT_EQ(size.width, host->GetClientRect().Width()) << c.what;
        EXPECT_EQ(size.height, host->GetClientRect().Height()) << c.what;
        if (c.parent) {
            const UI::Size expected = c.asked.width > 0 ? c.asked : window->getDefaultEditorSize();
            EXPECT_EQ(size.width, expected.width) << c.what;
            EXPECT_EQ(size.height, expected.height) << c.what;
        }
    }
}

TEST_F(MainPluginWindowThreadedTest, NothingPaintsUntilTheCreationIsDoneWhichRunsTheHooksInOrder)
{
    std::unique_ptr<CountingWindow> window = MakeCounting();
    UI::DSPFrame* frame = window->GetDSPFrame();
    ASSERT_NE(frame, nullptr);
    auto* content = new CanvasTest::TestWindow(frame, nullptr, "Content", Rect{0, 399, 0, 299}, 0xFF336699u);
    frame->InvalidateRectNow(frame->GetFrameRect());
    frame->Update();
    EXPECT_TRUE(window->IsPaintSuppressed());
    EXPECT_EQ(content->draws, 0);

    window->FinishCreation();
    frame->Update();
    EXPECT_FALSE(window->IsPaintSuppressed());
    EXPECT_GT(content->draws, 0);
    EXPECT_EQ(window->order, (std::vector<std::string>{"init", "refresh", "opened"}));
    EXPECT_EQ(window->getMasterUpdateTimerPeriod(), 33u);
}

TEST_F(MainPluginWindowThreadedTest, OpacityGoesToAFloatingRootOnlyWhenItChangesAndNeverBelowTheFloor)
{
    std::unique_ptr<CountingWindow> window = MakeCounting();
    struct Step {
        float percent;
        std::optional<std::uint8_t> applied;
        std::uint8_t stored;
    };
    const Step steps[] = {{0.0f, 51, 0}, {0.0f, std::nullopt, 0}, {100.0f, 255, 255}, {50.0f, 128, 128},
                          {250.0f, 255, 255}, {10.0f, 51, 26}};
    for (const Step& step : steps) {
        recording->opacities.clear();
        window->setOpacity(step.percent);
        if (step.applied)
            EXPECT_EQ(recording->opacities, std::vector<std::uint8_t>{*step.applied}) << step.percent;
        else
            EXPECT_TRUE(recording->opacities.empty()) << step.percent;
        EXPECT_EQ(window->GetOpacity(), step.stored) << step.percent;
    }
    // An embedded editor (no floating root) keeps the value all the same.
    recording->floating = false;
    window->setOpacity(70.0f);
    EXPECT_EQ(window->GetOpacity(), 179);
}

// Code 3 comes from the processing thread.
class MainPluginWindowThreaded : public MainPluginWindowThreadedTest {};

TEST_F(MainPluginWindowThreaded, CustomMessageCodesReachTheirHooksOnce)
{
    std::unique_ptr<CountingWindow> window = MakeCounting();
    window->FinishCreation();
    window->order.clear();
    std::thread processing([&] { window->PostEditorMessage(Plugin::kEditorMessageProcessingActive, 1); });
    processing.join();
    window->PostEditorMessage(Plugin::kEditorMessageHistory, 0);
    window->PostEditorMessage(7, 42);
    recording->DispatchPostedMessages();
    EXPECT_EQ(window->order, std::vector<std::string>{"refresh"});
    EXPECT_EQ(window->activations, (std::vector<std::pair<bool, bool>>{{true, false}}));
    EXPECT_EQ(window->custom, (std::vector<std::pair<std::uint32_t, std::intptr_t>>{{7u, 42}}));

    // A message still queued when the editor goes reaches nothing.
    window->PostEditorMessage(7, 43);
    window.reset();
    recording->DispatchPostedMessages();
}


TEST_F(MainPluginWindowThreadedTest, TheConsoleDelegateWritesThreeCrLfLinesAndOnlyItsFourIssueFields)
{
    std::unique_ptr<CountingWindow> window = MakeCounting();
    ASSERT_NE(window->GetConsole(), nullptr);
    EXPECT_EQ(window->GetConsole()->GetDelegate(), window.get());
    const std::string text = window->GetVersionText().StdString();
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << text;
    ASSERT_EQ(lines.size(), 3u) << text;
    for (const std::string& line : lines)
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_EQ(lines[0], (plugin->GetDefinition().GetProductCodeText() + String(" ") + plugin->GetVersionText()).StdString());
    EXPECT_EQ(lines[1].find("Standalone"), std::string::npos) << "a VST 3 editor names no standalone hook";
    EXPECT_EQ(lines[2].find('|'), std::string::npos) << "no bitness suffix";

    ConsoleCommand::Delegate::BugReportFields fields{{String("build"), String("old")}, {String("os"), String("kept")}};
    window->AddBugReportFields(fields);
    EXPECT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[String("build")], String("886"));
    EXPECT_EQ(fields[String("format")], String("VST3"));
    EXPECT_EQ(fields[String("version")], plugin->GetDefinition().GetVersionText());
    EXPECT_EQ(fields[String("os")], String("kept"));

    // The override folder is stored absolute and normalised, with '/'.
    Controller::StringParamConfigFile* folder = canvas.GetOverridePathSetting();
    ASSERT_NE(folder, nullptr);
    window->SetPathSetting(FilePath(String("skins/dark/../light")));
    const std::string current = FilePath::GetCurrentFolderText().StdString();
    EXPECT_EQ(folder->GetValue().StdString(), current + (current.ends_with('/') ? "" : "/") + "skins/light/");
    window->SetPathSetting(std::nullopt);
    EXPECT_TRUE(folder->GetValue().IsEmpty());

    std::vector<String> texts;
    window->ConsoleTextSignal.Connect(*window, [&](String t) { texts.push_back(t); });
    window->HandleUnrecognisedLine(String("hello"));
    EXPECT_EQ(texts, std::vector<String>{String("hello")});
}

// Windows that offer controllers at any point of theirs.
void Provide(UI::Window* window, std::vector<Object*> controllers)
{
    window->SetControllersProvider([controllers](Point) { return controllers; });
}

TEST_F(MainPluginWindowThreadedTest, ControllersAtAPointComeFromTheTopmostProvidingWindow)
{
    std::unique_ptr<CountingWindow> window = MakeCounting();
    UI::DSPFrame* frame = window->GetDSPFrame();
    DSP::DSPSet* set = frame->GetDSPSet();
    ASSERT_NE(set, nullptr);
    // The module of the first automatable parameter, which has more than one.
    ASSERT_FALSE(plugin->GetAutomatableParams().empty());
    const String elementName = plugin->GetAutomatableParams().front().moduleName;
    DSP::Element* element = set->FindElement(elementName).get();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(frame->GetElementFloatController(String("No Such Element"), String("Gain")), nullptr);

    // Two element parameters, by whatever kind the element has.
    std::vector<Object*> elementControllers;
    std::vector<String> names;
    for (const auto& automatable : plugin->GetAutomatableParams()) {
        if (automatable.moduleName != elementName || names.size() == 2)
            continue;
        Controller::FloatParam* f = frame->GetElementFloatController(elementName, automatable.paramName);
        Controller::BoolParam* b = f ? nullptr : frame->GetElementBoolController(elementName, automatable.paramName);
        Controller::EnumParam* e =
            f || b ? nullptr : frame->GetElementEnumController(elementName, automatable.paramName);
        Object* controller = f ? static_cast<Object*>(f) : b ? static_cast<Object*>(b) : static_cast<Object*>(e);
        if (!controller)
            continue;
        elementControllers.push_back(controller);
        names.push_back(automatable.paramName);
    }
    ASSERT_EQ(elementControllers.size(), 2u) ;
    Controller::FloatParamMemory plain(0.5f, {0.0f, 1.0f});

    auto* bottom = new CanvasTest::TestWindow(frame, nullptr, "Bottom", Rect{0, 199, 0, 199}, 0xFF000000u);
    auto* top = new CanvasTest::TestWindow(frame, nullptr, "Top", Rect{100, 299, 100, 299}, 0xFF000000u);
    auto* child = new CanvasTest::TestWindow(frame, top, "Child", Rect{50, 99, 50, 99}, 0xFF000000u);
    auto* plainWindow = new CanvasTest::TestWindow(frame, nullptr, "Plain", Rect{300, 399, 0, 99}, 0xFF000000u);
    auto* dialogWindow = new CanvasTest::TestWindow(frame, nullptr, "Dialog", Rect{300, 399, 200, 299}, 0xFF000000u);
    Provide(bottom, {elementControllers[0]});
    Provide(top, {elementControllers[1]});
    Provide(child, {elementControllers[0], &plain, elementControllers[1]});
    Provide(plainWindow, {&plain});
    Provide(dialogWindow, {elementControllers[1]});

    using Pairs = std::vector<UI::DSPFrame::ElementParameter>;
    const Pairs first{{element, names[0]}}, second{{element, names[1]}}, both{{element, names[0]}, {element, names[1]}};
    struct Case {
        const char* what;
        Point point;
        bool dialogShown;
        Pairs expected;
    };
    const Case cases[] = {
        {"only the bottom window", {10, 10}, false, first},
        {"the top one where both overlap", {120, 120}, false, second},
        {"a child over its parent, its plain controller skipped", {160, 160}, false, both},
        {"a provider of a plain parameter", {350, 50}, false, {}},
        {"no window", {250, 50}, false, {}},
        {"outside a shown dialog", {10, 10}, true, {}},
        {"inside a shown dialog", {350, 250}, true, second},
    };
    for (const Case& c : cases) {
        CanvasTest::TestDialog dialog(dialogWindow);
        if (c.dialogShown)
            frame->SetCurrentDialog(&dialog);
        EXPECT_EQ(frame->GetControllersAtPoint(c.point), c.expected) << c.what;
        EXPECT_EQ(window->FindParametersAt(c.point.x, c.point.y), c.expected) << c.what;
        if (c.dialogShown)
            frame->DialogClosed(&dialog);
    }

    // A right press over element parameters is offered to the host; over a plain one it is not.
    hook.Clear();
    EXPECT_FALSE(frame->InterceptMouseMessage(UI::RightMouseDown, {10, 10}, 0, 0.0f, 0.0f));
    EXPECT_FALSE(frame->InterceptMouseMessage(UI::RightMouseDown, {350, 50}, 0, 0.0f, 0.0f));
    EXPECT_EQ(hook.Selectors(),
              std::vector<std::uint32_t>{static_cast<std::uint32_t>(HookCallbackSelector::OfferMouseEvent)});
}

TEST_F(MainPluginWindowThreadedTest, TheConsoleGestureIsADoubleClickWithCtrlShiftAltInTheTopLeftCorner)
{
    std::unique_ptr<CountingWindow> window = MakeCounting();
    UI::DSPFrame* frame = window->GetDSPFrame();
    constexpr unsigned kCtrlShift = UI::DSPFrame::kControlModifier | UI::DSPFrame::kShiftModifier;
    struct Case {
        UI::MouseMessage message;
        Point point;
        unsigned modifiers;
        bool alt;
        bool opens;
        // The EQ option modifier setting; Super stands in for Alt once it says so.
        const char* setting = nullptr;
        bool super = false;
    };
    const Case cases[] = {
        {UI::LeftMouseDoubleClick, {19, 19}, kCtrlShift, true, true},
        {UI::RightMouseDoubleClick, {0, 0}, kCtrlShift, true, true},
        {UI::LeftMouseDoubleClick, {20, 0}, kCtrlShift, true, false},
        {UI::LeftMouseDoubleClick, {0, 20}, kCtrlShift, true, false},
        {UI::LeftMouseDown, {5, 5}, kCtrlShift, true, false},
        {UI::LeftMouseDoubleClick, {5, 5}, kCtrlShift, false, false},
        {UI::LeftMouseDoubleClick, {5, 5}, UI::DSPFrame::kControlModifier, true, false},
        {UI::LeftMouseDoubleClick, {5, 5}, kCtrlShift, false, false, nullptr, true},
        {UI::LeftMouseDoubleClick, {5, 5}, kCtrlShift, false, true, "Super", true},
        {UI::LeftMouseDoubleClick, {5, 5}, kCtrlShift, true, false, "Super", false},
        {UI::LeftMouseDoubleClick, {5, 5}, kCtrlShift, true, true, "Ctrl+Alt", false},
    };
    XqTest::IsolatedRegistryRoots();
    const XqCore::Private::ConfigFileImpl settings(String("SOFTWARE/Korvane"));
    for (const Case& c : cases) {
        recording->prompts.clear();
        if (c.setting)
            ASSERT_TRUE(settings.SetString(String("EQ Option Modifier"), String(c.setting)));
        else
            (void)settings.DeleteValue(String("EQ Option Modifier"));
        recording->HoldAlt(c.alt, c.super);
        // A cancelled prompt still takes the gesture.
        EXPECT_EQ(frame->InterceptMouseMessage(c.message, c.point, c.modifiers, 0.0f, 0.0f), c.opens)
            << c.point.x << "," << c.point.y;
        ASSERT_EQ(recording->prompts.size(), c.opens ? 1u : 0u) << c.point.x << "," << c.point.y;
        if (c.opens) {
            EXPECT_EQ(recording->prompts[0].width, 150);
            EXPECT_TRUE(recording->prompts[0].text.IsEmpty());
        }
    }
    (void)settings.DeleteValue(String("EQ Option Modifier"));
}

} // namespace MainPluginWindowTests

namespace MainPluginWindowX11Tests {

using UI::Point;
using XqCore::Private::String;

// The editor inside windows of a peer client on an Xvfb of the test's own.
class MainPluginWindowX11Threaded : public PluginObjectTest::Fixture {
protected:
    static void SetUpTestSuite()
    {
        PluginObjectTest::Fixture::SetUpTestSuite();
        server = new X11Test::XvfbServer();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        if (server->Display().empty())
            GTEST_SKIP() << "Xvfb is not available or did not start; the editor's X11 window is not tested";
        auto x11 = UI::Native::PlatformSupportFactoryX11::Connect(server->Display().c_str());
        ASSERT_NE(x11, nullptr);
        previous = x11.release();
        UI::Native::SwapPlatformSupport(previous);
        peer = xcb_connect(server->Display().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(peer));
        plugin = Make();
    }
    void TearDown() override
    {
        plugin.reset();
        if (previous) {
            UI::Native::SwapPlatformSupport(previous);
            delete previous;
        }
        if (peer)
            xcb_disconnect(peer);
        PluginObjectTest::Fixture::TearDown();
    }
    std::uint32_t MakeTopLevel(int x, std::uint32_t owner = 0)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(peer)).data;
        const std::uint32_t id = xcb_generate_id(peer);
        xcb_create_window(peer, XCB_COPY_FROM_PARENT, id, screen->root, static_cast<std::int16_t>(x), 0, 400, 300, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (owner)
            xcb_change_property(peer, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                                &owner);
        xcb_map_window(peer, id);
        std::free(xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr));
        return id;
    }
    // The window's _NET_WM_WINDOW_OPACITY, when it has one.
    std::optional<std::uint32_t> Opacity(std::uint32_t window)
    {
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(peer, xcb_intern_atom(peer, 0, 22, "_NET_WM_WINDOW_OPACITY"), nullptr);
        std::optional<std::uint32_t> value;
        if (atom) {
            xcb_get_property_reply_t* r = xcb_get_property_reply(
                peer, xcb_get_property(peer, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            if (r && xcb_get_property_value_length(r) == 4)
                value = *static_cast<const std::uint32_t*>(xcb_get_property_value(r));
            std::free(r);
        }
        std::free(atom);
        return value;
    }
    std::unique_ptr<UI::MainPluginWindow> Open(std::uint32_t parent)
    {
        PluginEditorPlacement placement;
        placement.parentWindow = UI::Native::ToNative(parent);
        placement.width = 400;
        placement.height = 300;
        return UI::CreateMainPluginWindow(*plugin, placement);
    }

    static X11Test::XvfbServer* server;
    UI::Native::PlatformSupportFactoryImpl* previous = nullptr;
    xcb_connection_t* peer = nullptr;
    std::unique_ptr<Plugin> plugin;
};

X11Test::XvfbServer* MainPluginWindowX11Threaded::server = nullptr;

TEST_F(MainPluginWindowX11Threaded, AFloatingEditorsTopLevelWindowTakesItsOpacityAnEmbeddedOneNever)
{
    const std::uint32_t owner = MakeTopLevel(0);
    const std::uint32_t floating = MakeTopLevel(400, owner);
    std::unique_ptr<UI::MainPluginWindow> editor = Open(floating);
    ASSERT_NE(editor, nullptr);
    editor->setOpacity(0.0f);
    EXPECT_EQ(Opacity(floating), 51u * 0x01010101u);
    editor->setOpacity(100.0f);
    EXPECT_EQ(Opacity(floating), std::nullopt);
    editor.reset();

    const std::uint32_t embedded = MakeTopLevel(0);
    editor = Open(embedded);
    ASSERT_NE(editor, nullptr);
    editor->setOpacity(0.0f);
    EXPECT_EQ(editor->GetOpacity(), 0);
    EXPECT_EQ(Opacity(embedded), std::nullopt);
}


// The console gesture as a user makes it: the prompt opens and the typed line reaches the console.
class ConsoleLineWindow : public UI::MainPluginWindow {
public:
    using MainPluginWindow::MainPluginWindow;
    void executeConsoleCommand(const String& line) override { lines.push_back(line); }
    std::vector<String> lines;
};

TEST_F(MainPluginWindowX11Threaded, TheConsoleGestureWithTheRealKeyboardOpensThePrompt)
{
    const std::uint32_t parent = MakeTopLevel(0);
    UI::Canvas canvas;
    ConsoleLineWindow editor(&canvas, UI::Native::ToNative(parent), Point{0, 0}, plugin.get(), nullptr,
                             UI::Native::SmoothAnimationMode::OpenGL, UI::Size{400, 300});
    ASSERT_NE(editor.GetHostWindow(), nullptr);
    editor.FinishCreation();
    auto* x11 = static_cast<UI::Native::PlatformSupportFactoryX11*>(UI::Native::GetPlatformSupport());
    for (int i = 0; i < 10; ++i)
        x11->WaitAndDispatch(10);
    const std::string command = "DISPLAY=" + server->Display() +
                                " xdotool mousemove 5 5 keydown ctrl keydown shift keydown alt click --repeat 2 "
                                "--delay 80 1 keyup alt keyup shift keyup ctrl sleep 0.5 type cv && DISPLAY=" +
                                server->Display() + " xdotool key Return";
    std::thread user([&] { (void)std::system(command.c_str()); });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (editor.lines.empty() && std::chrono::steady_clock::now() < end)
        x11->WaitAndDispatch(20);
    user.join();
    EXPECT_EQ(editor.lines, std::vector<String>{String("cv")});
}

// The parent's mapping as a host that hides and shows its editor window changes it, and a pump of
// the editor's events until a condition holds (false when it did not within a minute).
class MainPluginWindowHoldingX11Threaded : public MainPluginWindowX11Threaded {
protected:
    void SetMapped(std::uint32_t parent, bool mapped)
    {
        if (mapped)
            xcb_map_window(peer, parent);
        else
            xcb_unmap_window(peer, parent);
        std::free(xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr));
    }
    bool PumpUntil(const std::function<bool()>& done)
    {
        auto* x11 = static_cast<UI::Native::PlatformSupportFactoryX11*>(UI::Native::GetPlatformSupport());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end)
            x11->WaitAndDispatch(10);
        return done();
    }
    static PluginEditorPlacement InParent(std::uint32_t parent)
    {
        PluginEditorPlacement placement;
        placement.parentWindow = UI::Native::ToNative(parent);
        placement.width = 400;
        placement.height = 300;
        return placement;
    }
    // Shown inside a frame of the window manager's; false when not within a minute.
    bool Framed(std::uint32_t window)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(peer, xcb_query_tree(peer, window), nullptr);
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(peer, xcb_get_window_attributes(peer, window), nullptr);
            const bool framed = tree && tree->parent != tree->root && a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(tree);
            std::free(a);
            if (framed || std::chrono::steady_clock::now() > end)
                return framed;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::uint32_t FrameOf(std::uint32_t window)
    {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(peer, xcb_query_tree(peer, window), nullptr);
        const std::uint32_t frame = tree ? tree->parent : 0;
        std::free(tree);
        return frame;
    }
    // Asks the window manager to show desktop `desktop`, as a pager does.
    void ShowDesktop(std::uint32_t desktop)
    {
        const char name[] = "_NET_CURRENT_DESKTOP";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(peer, xcb_intern_atom(peer, 0, sizeof name - 1, name), nullptr);
        ASSERT_NE(atom, nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(peer)).data->root;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = root;
        event.type = atom->atom;
        event.data.data32[0] = desktop;
        std::free(atom);
        xcb_send_event(peer, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&event));
        std::free(xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr));
    }
    // A finished tree of the test's own at a placement.
    template <class Tree>
    std::unique_ptr<Tree> MakeTree(UI::Canvas& canvas, const PluginEditorPlacement& at)
    {
        auto state = std::static_pointer_cast<UI::MainPluginWindowNativeState>(at.nativeState);
        auto tree = std::make_unique<Tree>(&canvas, at.parentWindow, Point{0, 0}, plugin.get(), state,
                                           UI::Native::SmoothAnimationMode::OpenGL, UI::Size{at.width, at.height});
        tree->FinishCreation();
        return tree;
    }
    int Children(std::uint32_t parent)
    {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(peer, xcb_query_tree(peer, parent), nullptr);
        const int count = tree ? xcb_query_tree_children_length(tree) : -1;
        std::free(tree);
        return count;
    }
};

// Hosts often only hide a closed editor and keep it. Kept hidden, the editor lets go of its window
// tree and keeps its host window inside the host's; shown again, it gets a new tree in that window
// at the scale the host named. A short hiding keeps the tree.
TEST_F(MainPluginWindowHoldingX11Threaded, AnEditorKeptHiddenLetsGoOfItsTreeAndIsMadeAgainWhenShown)
{
    const std::uint32_t parent = MakeTopLevel(0);
    PluginEditorPlacement placement = InParent(parent);
    placement.hostDpi = 192;
    std::unique_ptr<PluginEditorWindow> editor = UI::MakePluginEditor(*plugin, placement);
    auto* holder = dynamic_cast<UI::PluginEditorHolder*>(editor.get());
    ASSERT_NE(holder, nullptr);
    UI::MainPluginWindow* first = holder->GetWindow();
    ASSERT_NE(first, nullptr);
    void* handle = holder->GetMessageWindow();
    ASSERT_NE(handle, nullptr);
    EXPECT_FLOAT_EQ(first->GetDSPFrame()->GetScaleFactor(), 2.0f) << "the host's scale was not taken";

    // A delay no loaded machine outlasts between the hiding and the showing.
    holder->SetReleaseDelay(3600 * 1000);
    SetMapped(parent, false);
    ASSERT_TRUE(PumpUntil([&] { return holder->IsReleaseScheduled(); })) << "the hiding was not seen";
    SetMapped(parent, true);
    ASSERT_TRUE(PumpUntil([&] { return !holder->IsReleaseScheduled(); })) << "the showing was not seen";
    EXPECT_EQ(holder->GetWindow(), first) << "a short hiding made the editor again";

    holder->SetReleaseDelay(50);
    SetMapped(parent, false);
    ASSERT_TRUE(PumpUntil([&] { return holder->GetWindow() == nullptr; })) << "the hidden editor kept its tree";
    EXPECT_EQ(holder->GetMessageWindow(), nullptr);
    EXPECT_EQ(Children(parent), 1) << "the host window went with the tree";

    SetMapped(parent, true);
    ASSERT_TRUE(PumpUntil([&] { return holder->GetWindow() != nullptr; })) << "the shown editor was not made again";
    EXPECT_EQ(holder->GetMessageWindow(), handle);
    EXPECT_EQ(Children(parent), 1);
    ASSERT_NE(holder->GetWindow()->GetDSPFrame(), nullptr);
    EXPECT_FLOAT_EQ(holder->GetWindow()->GetDSPFrame()->GetScaleFactor(), 2.0f);

    // Closed for good while without a tree, the editor takes its host window with it.
    SetMapped(parent, false);
    ASSERT_TRUE(PumpUntil([&] { return holder->GetWindow() == nullptr; }));
    editor.reset();
    EXPECT_EQ(Children(parent), 0);
}

// An editor made again while the host keeps it hidden (as after an audio reconfiguration) lets go
// of its new tree too; and a minimized window, hidden but not closed, keeps its tree.
TEST_F(MainPluginWindowHoldingX11Threaded, ATreeMadeWhileHiddenGoesAndAMinimizedOneStays)
{
    const std::uint32_t parent = MakeTopLevel(0);
    std::unique_ptr<PluginEditorWindow> editor = UI::MakePluginEditor(*plugin, InParent(parent));
    auto* holder = dynamic_cast<UI::PluginEditorHolder*>(editor.get());
    ASSERT_NE(holder, nullptr);
    holder->SetReleaseDelay(50);
    SetMapped(parent, false);
    ASSERT_TRUE(PumpUntil([&] { return holder->IsReleaseScheduled(); }));

    const PluginEditorPlacement kept = editor->GetPlacement();
    editor.reset();
    editor = UI::MakePluginEditor(*plugin, kept);
    holder = dynamic_cast<UI::PluginEditorHolder*>(editor.get());
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(holder->GetWindow(), nullptr);
    EXPECT_TRUE(holder->IsReleaseScheduled()) << "a tree made in a hidden window stays";
    holder->SetReleaseDelay(50);

    // The window manager's mark of a minimized window, on the host's window: the tree stays.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(peer, xcb_intern_atom(peer, 0, 8, "WM_STATE"), nullptr);
    ASSERT_NE(atom, nullptr);
    const std::uint32_t iconic[2] = {3, 0};
    xcb_change_property(peer, XCB_PROP_MODE_REPLACE, parent, atom->atom, atom->atom, 32, 2, iconic);
    std::free(atom);
    std::free(xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr));
    // Two countdowns ended while minimized: the tree was asked for twice and stayed.
    unsigned checks = holder->GetReleaseChecks();
    ASSERT_TRUE(PumpUntil([&] { return holder->GetReleaseChecks() >= checks + 2 || !holder->GetWindow(); }));
    EXPECT_NE(holder->GetWindow(), nullptr) << "a minimized editor lost its tree";
    ASSERT_TRUE(holder->IsReleaseScheduled()) << "the tree would never go";

    // Closed, but a modal loop of the editor's (a text entry, a menu, a box) still runs over it:
    // the tree stays until the loop ends.
    {
        auto* x11 = static_cast<UI::Native::PlatformSupportFactoryX11*>(UI::Native::GetPlatformSupport());
        const UI::Native::PlatformSupportFactoryX11::ModalLoop modal(*x11);
        const std::uint32_t withdrawn[2] = {0, 0};
        atom = xcb_intern_atom_reply(peer, xcb_intern_atom(peer, 0, 8, "WM_STATE"), nullptr);
        xcb_change_property(peer, XCB_PROP_MODE_REPLACE, parent, atom->atom, atom->atom, 32, 2, withdrawn);
        std::free(atom);
        std::free(xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr));
        checks = holder->GetReleaseChecks();
        ASSERT_TRUE(
            PumpUntil([&] { return holder->GetReleaseChecks() >= checks + 2 || !holder->GetWindow(); }));
        EXPECT_NE(holder->GetWindow(), nullptr) << "the tree went under a modal loop";
    }
    EXPECT_TRUE(PumpUntil([&] { return holder->GetWindow() == nullptr; })) << "the closed editor kept its tree";
}

// A tree that records the sizes the host gives it (and takes them) and the history notices that
// reach it. One whose placement is asked for as it goes finds the history changed just then, so the
// notice posted to it is never handled.
class SizeRecordingWindow : public UI::MainPluginWindow {
public:
    using MainPluginWindow::MainPluginWindow;
    void SetSize(std::int32_t width, std::int32_t height) override
    {
        sizes.emplace_back(width, height);
        MainPluginWindow::SetSize(width, height);
    }
    void refresh() override { ++refreshes; }
    PluginEditorPlacement GetPlacement() const override
    {
        if (historyChangesWith)
            historyChangesWith->HistoryChanged();
        return MainPluginWindow::GetPlacement();
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> sizes;
    int refreshes = 0;
    Plugin* historyChangesWith = nullptr;
};

// The tree that goes leaves its placement as it was then (a size the host gave it), and the next
// tree is made there; a size the host gives while the editor has no tree goes to the next tree, as
// the host gave it; a console line finds no window to take it; and a history notice the tree that
// went never handled keeps no later notice from the next tree.
TEST_F(MainPluginWindowHoldingX11Threaded, TheNextTreeGetsTheLastPlacementTheSizeGivenMeanwhileAndHistoryNotices)
{
    const std::uint32_t parent = MakeTopLevel(0);
    UI::Canvas canvas;
    std::vector<SizeRecordingWindow*> made;
    std::vector<std::pair<std::int32_t, std::int32_t>> madeAt;
    const auto maker = [&](const PluginEditorPlacement& at) -> std::unique_ptr<UI::MainPluginWindow> {
        auto window = MakeTree<SizeRecordingWindow>(canvas, at);
        made.push_back(window.get());
        madeAt.emplace_back(at.width, at.height);
        return window;
    };
    // The plug-in's own editor, which its history notices reach.
    Plugin::SetEditorFactory(
        [&](Plugin& owner, const PluginEditorPlacement& at) -> std::unique_ptr<PluginEditorWindow> {
            return std::make_unique<UI::PluginEditorHolder>(owner, at, maker(at), maker, canvas.GetUICodeToken(), 50);
        });
    ASSERT_TRUE(plugin->instantiateUI(UI::Native::ToNative(parent), 400, 300, 0, false, nullptr, false));
    // Its trees go before their canvas.
    const struct Close {
        Plugin& plugin;
        ~Close() { plugin.closeEditor(false); }
    } close{*plugin};
    auto& holder = dynamic_cast<UI::PluginEditorHolder&>(*plugin->GetEditor());
    const auto placedAt = [&](std::int32_t width, std::int32_t height) {
        const PluginEditorPlacement placement = holder.GetPlacement();
        return placement.width == width && placement.height == height;
    };

    // Sizes within the host's window, which an editor's window does not outgrow.
    holder.SetSize(360, 280);
    ASSERT_TRUE(PumpUntil([&] { return placedAt(360, 280); })) << "the tree did not take the host's size";
    made[0]->historyChangesWith = plugin.get();
    SetMapped(parent, false);
    ASSERT_TRUE(PumpUntil([&] { return holder.GetWindow() == nullptr; }));
    EXPECT_TRUE(placedAt(360, 280)) << "the tree that went left an older placement";
    EXPECT_FALSE(holder.ExecuteConsoleCommand(String("cv"))) << "a line no window took";
    holder.SetSize(640, 480);
    // What a re-creation by the plug-in reads meanwhile.
    EXPECT_EQ(holder.GetPlacement().width, 640);
    EXPECT_EQ(holder.GetPlacement().height, 480);
    SetMapped(parent, true);
    ASSERT_TRUE(PumpUntil([&] { return holder.GetWindow() != nullptr; }));
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1]->sizes, (std::vector<std::pair<std::int32_t, std::int32_t>>{{640, 480}}));
    const int refreshed = made[1]->refreshes;
    plugin->HistoryChanged();
    EXPECT_TRUE(PumpUntil([&] { return made[1]->refreshes > refreshed; })) << "the new tree got no history notice";

    // Resized with a tree, which then goes: the next tree is made at that size.
    holder.SetSize(380, 260);
    ASSERT_TRUE(PumpUntil([&] { return placedAt(380, 260); })) << "the tree did not take the host's size";
    SetMapped(parent, false);
    ASSERT_TRUE(PumpUntil([&] { return holder.GetWindow() == nullptr; }));
    SetMapped(parent, true);
    ASSERT_TRUE(PumpUntil([&] { return holder.GetWindow() != nullptr; }));
    ASSERT_EQ(madeAt.size(), 3u);
    EXPECT_EQ(madeAt[2], (std::pair<std::int32_t, std::int32_t>{380, 260}));
}

// A tree whose handlers wait in a loop nested in its code, as a button's handler waits for a file
// dialog: a message posted to it runs inside the loop's dispatch, a key the host passes outside any.
// The handler and what it touches after the wait belong to the tree.
class WaitingWindow : public UI::MainPluginWindow {
public:
    using MainPluginWindow::MainPluginWindow;
    bool onCustomMessage(std::uint32_t, std::uint32_t, std::intptr_t) override { return Wait(); }
    bool onKeyboardMessage(UI::KeyboardMessage message, unsigned, std::string_view, unsigned, bool) override
    {
        return message == UI::KeyDown && Wait();
    }
    bool Wait()
    {
        wait();
        ++waitsEnded;
        return true;
    }
    std::function<void()> wait;
    int waitsEnded = 0;
};

// While a wait nested in the tree's code runs (a file dialog's, a loop of the tree's own), the window
// stops being viewable past the delay: the countdowns end inside the wait and the tree stays for the
// handler the wait returns into; after the wait it goes. Hidden by the host (its window unmapped) or
// by a window manager (its frame above the host's window unmapped).
TEST_F(MainPluginWindowHoldingX11Threaded, ATreeStaysWhileAWaitNestedInItsCodeRuns)
{
    enum class Wait { FileDialog, OwnLoop };
    enum class Opener { Message, HostKey };
    enum class Hider { Host, WindowManager };
    const struct {
        const char* name;
        Wait wait;
        Opener opener;
        Hider hider;
    } cases[] = {
        {"a file dialog from a message handler, the host hiding", Wait::FileDialog, Opener::Message, Hider::Host},
        {"a file dialog from a key the host passes, the host hiding", Wait::FileDialog, Opener::HostKey, Hider::Host},
        {"the tree's own loop from a message handler, the host hiding", Wait::OwnLoop, Opener::Message, Hider::Host},
        {"a file dialog from a message handler, the window manager hiding", Wait::FileDialog, Opener::Message,
         Hider::WindowManager},
        {"the tree's own loop from a message handler, the window manager hiding", Wait::OwnLoop, Opener::Message,
         Hider::WindowManager},
    };
    // The dialog program waits until the test lets it answer, then the user cancels; no portal answers.
    XqTest::TempFolder folder;
    const std::string bin = folder.Join("bin"), go = folder.Join("go");
    ASSERT_EQ(::mkdir(bin.c_str(), 0700), 0);
    std::ofstream(bin + "/zenity") << "#!/bin/sh\n"
                                      "n=0\n"
                                      "while [ ! -e \"$XQ_DIALOG_GO\" ] && [ $n -lt 6000 ]; do\n"
                                      "  /bin/sleep 0.02; n=$((n + 1))\n"
                                      "done\n"
                                      "exit 1\n";
    ASSERT_EQ(::chmod((bin + "/zenity").c_str(), 0700), 0);
    const char* path = std::getenv("PATH");
    const XqTest::EnvScope programs("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));
    const XqTest::EnvScope noBus("DBUS_SESSION_BUS_ADDRESS", "");
    const XqTest::EnvScope letGoFile("XQ_DIALOG_GO", go);
    auto* x11 = static_cast<UI::Native::PlatformSupportFactoryX11*>(UI::Native::GetPlatformSupport());
    std::unique_ptr<X11Test::WindowManager> manager;
    UI::Canvas canvas;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.hider == Hider::WindowManager && !manager) {
            manager = std::make_unique<X11Test::WindowManager>(server->Display(), folder.Join("wm"));
            ASSERT_TRUE(manager->Running()) << "openbox did not start";
        }
        std::remove(go.c_str());
        const std::uint32_t parent = MakeTopLevel(0);
        if (manager) {
            ASSERT_TRUE(Framed(parent)) << "the window manager did not show the host's window";
        }
        // The window manager's frame is unmapped as managers hide the windows of another desktop
        // (openbox itself marks those minimized, which keeps their trees anyway); it shows it again
        // when its desktop is shown.
        const auto hide = [&](bool hidden) {
            if (c.hider == Hider::Host) {
                SetMapped(parent, !hidden);
            } else if (hidden) {
                SetMapped(FrameOf(parent), false);
            } else {
                ShowDesktop(1);
                ShowDesktop(0);
            }
        };
        bool waiting = false, letGo = false, hidden = false;
        unsigned checks = 0;
        std::function<void()> wait = [&] {
            waiting = true;
            (void)UI::Native::ShowOpenFileDialog(FolderPath(), String(), String(), String(), nullptr, {}, {},
                                                 String(), String("Open"), nullptr);
        };
        if (c.wait == Wait::OwnLoop)
            wait = [&] {
                waiting = true;
                while (!letGo)
                    x11->WaitAndDispatch(10);
            };
        WaitingWindow* tree = nullptr;
        const auto maker = [&](const PluginEditorPlacement& at) -> std::unique_ptr<UI::MainPluginWindow> {
            auto window = MakeTree<WaitingWindow>(canvas, at);
            window->wait = wait;
            tree = window.get();
            return window;
        };
        {
            const PluginEditorPlacement placement = InParent(parent);
            UI::PluginEditorHolder holder(*plugin, placement, maker(placement), maker, canvas.GetUICodeToken(), 50);
            // Runs in the wait's dispatch: hides the window once the wait began, and lets the wait end
            // two countdowns later (or once the tree went, or after a minute).
            const auto began = std::chrono::steady_clock::now();
            UI::SimpleTimer director(
                [&] {
                    if (!waiting || letGo)
                        return;
                    if (!hidden) {
                        hidden = true;
                        checks = holder.GetReleaseChecks();
                        hide(true);
                    } else if (holder.GetReleaseChecks() >= checks + 2 || !holder.GetWindow() ||
                               std::chrono::steady_clock::now() - began > std::chrono::seconds(60)) {
                        letGo = true;
                        std::ofstream(go).close();
                    }
                },
                5, canvas.GetUICodeToken(), 1);
            ASSERT_TRUE(director.IsStarted());
            if (c.opener == Opener::Message) {
                holder.PostEditorMessage(7, 0);
                ASSERT_TRUE(PumpUntil([&] { return letGo; })) << "the handler did not run";
            } else {
                EXPECT_TRUE(holder.OnKey(UI::KeyDown, 'A', 'a', 0, false));
            }
            EXPECT_TRUE(hidden) << "the wait did not begin";
            EXPECT_GE(holder.GetReleaseChecks(), checks + 2) << "the countdowns did not end inside the wait";
            ASSERT_NE(holder.GetWindow(), nullptr) << "the tree went under the wait";
            EXPECT_EQ(tree->waitsEnded, 1);
            EXPECT_TRUE(PumpUntil([&] { return holder.GetWindow() == nullptr; })) << "the tree stayed after the wait";
            hide(false);
            EXPECT_TRUE(PumpUntil([&] { return holder.GetWindow() != nullptr; })) << "the tree was not made again";
        }
        xcb_destroy_window(peer, parent);
        std::free(xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr));
    }
}

} // namespace MainPluginWindowX11Tests
