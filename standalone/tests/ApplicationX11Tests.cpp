#include "PluginCore/Plugin/FloatingPointMode.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Window.h"
#include "glass/core/tests/GlassOnX11.h"
#include "canvas/x11/HostWindowX11.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "controller/BoolParam.h"
#include "controller/KeyValueCoding.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/meters/CorrelationMeter.h"
#include "dsp/meters/CrestFactorMeter.h"
#include "dsp/meters/DataStreamResult.h"
#include "dsp/meters/LoudnessMeter.h"
#include "dsp/meters/SmoothAudioStreamer.h"
#include "dsp/meters/SmoothSpectrumCalculator.h"
#include "editor/main/SharedMainWindow.h"
#include "glass/controls/Button.h"
#include "glass/controls/LabelView.h"
#include "glass/controls/URLButton.h"
#include "glass/core/Pane.h"
#include "standalone/Application.h"
#include "standalone/MainWindow.h"
#include "targets/GenericReferenceCollection.h"
#include "targets/PlumblineTargetList.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/FakeOpener.h"
#include "tools/testsupport/PulseServer.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"
#include "tools/testsupport/WindowManager.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <sstream>
#include <algorithm>

namespace ApplicationX11Tests {

namespace {

using XqCore::Private::String;

// The application object of the program in the test process, on a display (1920 x 1080 at 96
// DPI) and a sound server of the test's own, with settings of its own (no saved window geometry).
class ApplicationOnX11Threaded : public GlassTest::GlassOnX11 {
protected:
    ApplicationOnX11Threaded() { serverScreen = "1920x1080x24"; }
    void SetUp() override
    {
        GlassOnX11::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pulse = std::make_unique<PulseTest::PulseServer>();
        XQ_SKIP_WITHOUT_PULSE(*pulse);
        pulseAddress = std::make_unique<XqTest::EnvScope>("PULSE_SERVER", pulse->Address());
        settings = std::make_unique<XqTest::EnvScope>("XQ_REGISTRY_USER_ROOT", folder.Join("settings"));
        // The usage-data question was answered in an earlier run, so no card covers the window.
        XqCore::Private::ConfigFileImpl(String("SOFTWARE/Korvane/VLT3APP")).SetBool(String("AnalyticsDecisionMade"), true);
        application = std::make_unique<Plumbline::Application>();
    }
    void Launch()
    {
        application->Launch();
        ASSERT_TRUE(application->IsLaunched());
        ASSERT_TRUE(application->GetMainWindow());
        ASSERT_TRUE(application->GetMainWindowContent());
    }
    void TearDown() override
    {
        application.reset();
        GlassOnX11::TearDown();
    }
    // Declared after what a block probe uses: the capture stops before that goes, also when an
    // assertion ends the test early.
    struct StopsCaptureFirst {
        std::unique_ptr<Plumbline::Application>& application;
        ~StopsCaptureFirst() { application.reset(); }
    };
    bool DispatchFor(const std::function<bool()>& done, std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            platform->WaitAndDispatch(20);
        }
        return true;
    }
    Glass::Window::Rect Content() const { return application->GetMainWindow()->GetContentRect(); }
    Controller::BoolParam* Switch(const char* path) const
    {
        return Controller::GetParam<Controller::BoolParam>(*application->GetCanvas(), String(path));
    }
    Plumbline::MainWindow& Main() const { return *application->GetMainWindowContent(); }
    // The shared content is laid out at the window's content size.
    bool HasSettledLayout() const
    {
        const auto shared = std::dynamic_pointer_cast<UI::SharedMainWindow>(Main().GetContent()->GetView());
        return shared && shared->GetFrame().size == application->GetMainWindow()->GetContentRect().size;
    }
    // Opens and closes the trays from the edges of the screen (below); the assistant's feature flag on.
    void CheckTrayOpeningsKeepTheWindowOnScreen();
    std::string ServerState(std::uint32_t window);
    // Clicks the middle of a tray button: the header's target button ("clickButton") or one of
    // the footer's.
    bool ClickTrayButton(const char* identifier)
    {
        const auto shared = std::dynamic_pointer_cast<UI::SharedMainWindow>(Main().GetContent()->GetView());
        auto* host = static_cast<UI::Native::HostWindowX11*>(application->GetMainWindow()->GetHostWindow());
        if (!shared || !host)
            return false;
        const std::shared_ptr<Glass::View> within = std::string_view(identifier) == "clickButton"
                                                        ? std::shared_ptr<Glass::View>(shared->GetHeaderAndBodyContainer())
                                                        : Main().GetFooter();
        auto* button = Glass::FindDescendantWithIdentifier<Glass::Button>(within, identifier);
        if (!button)
            return false;
        const Glass::View::Point at = button->GetOriginInWindow();
        const int x = static_cast<int>(at.x + button->GetFrame().size.width / 2);
        const int y = static_cast<int>(at.y + button->GetFrame().size.height / 2);
        return server->Xdotool("mousemove --window " + std::to_string(host->GetWindowId()) + " " + std::to_string(x) + " " +
                               std::to_string(y) + " click 1");
    }
    // `seconds` of stereo white noise at 48 kHz as a float WAV in the test's folder, from numpy.
    std::string WriteNoise(int seconds, int seed)
    {
        const std::string file = folder.Join("noise.wav");
        const XqTest::PythonResult made = XqTest::RunPython(R"PY(
import sys
import numpy as np
import soundfile
rng = np.random.default_rng(int(sys.argv[3]))
soundfile.write(sys.argv[1], (0.1 * rng.standard_normal((48000 * int(sys.argv[2]), 2))).astype(np.float32), 48000, subtype='FLOAT')
)PY",
                                                            {file, std::to_string(seconds), std::to_string(seed)});
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return made.exitCode == 0 ? file : std::string();
    }
    // Turns the assistant's feature flag on as the content is built, so its tray button shows.
    void FlagTheAssistant(bool& flagged)
    {
        application->SetContextProbe([&flagged](Context::AppContext& context) {
            if (auto* flag = Controller::GetParam<Controller::BoolParam>(*context.GetValueTree(),
                                                                         String("feature.OqAgentFeatureFlag"))) {
                flag->SetValue(true);
                flagged = true;
            }
        });
    }

    XqTest::TempFolder folder;
    std::unique_ptr<PulseTest::PulseServer> pulse;
    std::unique_ptr<XqTest::EnvScope> pulseAddress;
    std::unique_ptr<XqTest::EnvScope> settings;
    std::unique_ptr<Plumbline::Application> application;
};

// The launch builds the seven analysis modules, the window at its place and size, and starts the
// capture; blocks arrive on the capture thread with flush-to-zero and denormals-are-zero set.
TEST_F(ApplicationOnX11Threaded, TheLaunchBuildsTheAnalysisSetAndCapturedBlocksRunInProcessingMode)
{
    std::atomic<int> blocks{0};
    std::atomic<std::uint32_t> insideMode{0};
    application->SetBlockProbe([&](const DSP::MultichannelBufferRef<float>& block) {
        if (block.ChannelCount() == 2 && block.frames > 0) {
            insideMode.store(FloatingPointMode::Read());
            blocks.fetch_add(1);
        }
    });
    const StopsCaptureFirst stop{application};
    Launch();
    const auto& elements = application->GetDSPSet()->GetElements();
    for (const char* name : {"Analysis Circular Audio Recorder", "System Audio Recorder", "Smooth Audio Streamer",
                             "Crest Factor Meter", "Vocals LUFS Detector", "Loudness Meter", "Phase Meter"})
        EXPECT_EQ(elements.count(String(name)), 1u) << name;
    for (const char* name : {"Alt Solo", "Band Solo", "EQ", "Simple Gain"})
        EXPECT_EQ(elements.count(String(name)), 0u) << name;

    const Glass::Window::Rect content = Content();
    EXPECT_EQ(content.origin.x, 560.0f);
    EXPECT_EQ(content.origin.y, 240.0f);
    EXPECT_EQ(content.size.width, 800.0f);
    EXPECT_EQ(content.size.height, 600.0f);
    EXPECT_EQ(application->GetMainWindow()->GetTitle(), String("Korvane Veltrane 3"));

    EXPECT_TRUE(DispatchUntil([&] {
        if (blocks.load() < 5)
            pulse->Wake("s48");
        return blocks.load() >= 5;
    }));
    constexpr std::uint32_t bits = FloatingPointMode::kFlushToZero | FloatingPointMode::kDenormalsAreZero;
    EXPECT_EQ(insideMode.load() & bits, bits);
    EXPECT_EQ(insideMode.load() & FloatingPointMode::kExceptionMasks, FloatingPointMode::kExceptionMasks);
}

// The processing mode is the block's only: the calling thread's register comes back as it was,
// also for a block without channels (the modules get no channel table).
TEST_F(ApplicationOnX11Threaded, ABlockLeavesTheCallersFloatingPointModeAsItWas)
{
    // Only the blocks of this thread; the capture thread's run through the same probe.
    const std::thread::id self = std::this_thread::get_id();
    std::atomic<std::uint32_t> inside{0};
    std::atomic<std::uint32_t> channelCount{99};
    application->SetBlockProbe([&](const DSP::MultichannelBufferRef<float>& block) {
        if (std::this_thread::get_id() != self)
            return;
        inside = FloatingPointMode::Read();
        channelCount = block.ChannelCount();
    });
    const StopsCaptureFirst stop{application};
    Launch();
    const std::uint32_t before = FloatingPointMode::Read();
    FloatingPointMode::Write(before & ~(FloatingPointMode::kFlushToZero | FloatingPointMode::kDenormalsAreZero));
    const std::uint32_t plain = FloatingPointMode::Read();
    std::vector<float> left(256, 1e-39f), right(256, -1e-39f);
    float* channels[2] = {left.data(), right.data()};
    application->ProcessCapturedBlock(DSP::MultichannelBufferRef<float>(2, 256, channels));
    EXPECT_EQ(FloatingPointMode::Read(), plain);
    EXPECT_EQ(inside & FloatingPointMode::kProcessingBits, FloatingPointMode::kProcessingBits);
    application->ProcessCapturedBlock(DSP::MultichannelBufferRef<float>(0, 256, channels));
    EXPECT_EQ(channelCount.load(), 0u);
    EXPECT_EQ(FloatingPointMode::Read(), plain);
    FloatingPointMode::Write(before);
}

// The developer override shows the notice of its status at once (2 and 3, one at a time) and
// hands back to the device's status with 4.
TEST_F(ApplicationOnX11Threaded, TheLoadStatusOverrideShowsItsNotice)
{
    Launch();
    Controller::EnumParamMemory& override = application->GetAppContext()->GetLoadStatusOverride();
    ASSERT_TRUE(DispatchUntil([&] {
        return application->GetAudioDevice()->getLoadStatus().GetValue() == Plumbline::SystemAudioDeviceLoadStatus::Success;
    }));
    EXPECT_FALSE(Main().IsShowingLoadStatusNotice());
    for (unsigned value : {2u, 3u, 2u}) {
        override.SetValue(value);
        EXPECT_TRUE(Main().IsShowingLoadStatusNotice()) << value;
        // One at a time: the modal layer holds a single overlay.
        EXPECT_EQ(application->GetMainWindow()->GetModalLayer()->GetChildren().size(), 1u) << value;
    }
    override.SetValue(4u);
    EXPECT_FALSE(Main().IsShowingLoadStatusNotice());
}

// Status 2 and 3 show their notice over the whole window as the screen shows it (goldens; text
// drawn with the archive's fonts, so a looser tolerance); 4 shows the program's content again.
TEST_F(ApplicationOnX11Threaded, TheNoticesCoverTheWindowAsTheirGoldensShow)
{
    Launch();
    const std::uint32_t id =
        static_cast<UI::Native::HostWindowX11*>(application->GetMainWindow()->GetHostWindow())->GetWindowId();
    Controller::EnumParamMemory& override = application->GetAppContext()->GetLoadStatusOverride();
    // Drawn once it stays the same over a few dispatches.
    auto settled = [&](const std::vector<std::uint32_t>& unlike) {
        std::vector<std::uint32_t> last;
        int same = 0;
        DispatchUntil([&] {
            std::vector<std::uint32_t> shot = Screenshot(id, 800, 600);
            same = shot == last && shot != unlike ? same + 1 : 0;
            last = std::move(shot);
            return same >= 5;
        });
        return last;
    };
    const std::vector<std::uint32_t> content = settled({});
    struct Case {
        unsigned status;
        const char* golden;
    };
    for (const Case& c : {Case{2, "program-capture-permission@1x.png"}, Case{3, "program-capture-failure@1x.png"}}) {
        override.SetValue(c.status);
        const std::vector<std::uint32_t> shot = settled(content);
        ASSERT_EQ(shot.size(), 800u * 600u);
        UI::BaseMemoryDrawContext image{String("shot")};
        image.Resize({800, 600}, 1.0f);
        UI::Native::DIBSection& pixels = *image.GetBuffer();
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                pixels.bits[y * pixels.stride + x] = shot[static_cast<std::size_t>(y) * 800 + x];
        XqTest::CompareWithGolden(c.golden, image, 24);
    }
    override.SetValue(4u);
    EXPECT_EQ(settled({}), content);
}

// Without a sound server the failure notice comes up, and it goes once the server is back.
TEST_F(ApplicationOnX11Threaded, TheFailureNoticeFollowsTheSoundServer)
{
    Launch();
    ASSERT_TRUE(DispatchUntil([&] {
        return application->GetAudioDevice()->getLoadStatus().GetValue() == Plumbline::SystemAudioDeviceLoadStatus::Success;
    }));
    EXPECT_FALSE(Main().IsShowingLoadStatusNotice());
    pulse->Stop();
    EXPECT_TRUE(DispatchFor([&] { return Main().IsShowingLoadStatusNotice(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(pulse->Start());
    EXPECT_TRUE(DispatchFor([&] { return !Main().IsShowingLoadStatusNotice(); }, std::chrono::seconds(20)));
}

// The failure notice says why capture does not run, and standard error says it once per cause:
// started with no sound server, none runs; with the server stopped while capturing, the connection
// was lost, and so it stays while the retries find no server.
TEST_F(ApplicationOnX11Threaded, TheFailureNoticeNamesTheCauseInTheWindowAndOnStandardError)
{
    // The notice's message: the label of the modal layer whose text has two lines.
    const std::function<std::string(const Glass::View&)> messageIn = [&](const Glass::View& view) -> std::string {
        if (const auto* label = dynamic_cast<const Glass::Label*>(&view)) {
            const std::string text = label->GetPropertyValue<Glass::LabelProperties::LabelText>();
            if (text.find('\n') != std::string::npos)
                return text;
        }
        for (const std::shared_ptr<Glass::View>& child : view.GetChildren())
            if (std::string found = messageIn(*child); !found.empty())
                return found;
        return {};
    };
    const auto message = [&] {
        const std::shared_ptr<Glass::View> layer = application->GetMainWindow()->GetModalLayer();
        return layer ? messageIn(*layer) : std::string();
    };
    const auto count = [](const std::string& text, const std::string& line) {
        std::size_t n = 0;
        for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    };
    const std::string noServer = "VeltraneApp: cannot capture system audio: no sound server is running\n";
    const std::string lost = "VeltraneApp: cannot capture system audio: the connection to the sound server was lost\n";

    pulse->Stop();
    ::testing::internal::CaptureStderr();
    Launch();
    EXPECT_TRUE(DispatchFor([&] { return message().rfind("No sound server is running", 0) == 0; }, std::chrono::seconds(20)))
        << message();
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(said, noServer), 1u) << said;

    ASSERT_TRUE(pulse->Start());
    EXPECT_TRUE(DispatchFor([&] { return !Main().IsShowingLoadStatusNotice(); }, std::chrono::seconds(20)));

    ::testing::internal::CaptureStderr();
    pulse->Stop();
    EXPECT_TRUE(DispatchFor([&] { return message().rfind("The connection to the sound server was lost", 0) == 0; },
                            std::chrono::seconds(20)))
        << message();
    // Two retries later the cause is still the lost connection.
    (void)DispatchFor([] { return false; }, std::chrono::seconds(5));
    EXPECT_EQ(message().rfind("The connection to the sound server was lost", 0), 0u) << message();
    said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(said, lost), 1u) << said;
    EXPECT_EQ(count(said, noServer), 0u) << said;
}

// The link of the usage-data question, asked at a first start, opens the maker's privacy page
// with the desktop's opener (started with an argument vector, never through a shell).
TEST_F(ApplicationOnX11Threaded, TheUsageQuestionsPrivacyLinkOpensWithTheDesktopsOpener)
{
    XqCore::Private::ConfigFileImpl(String("SOFTWARE/Korvane/VLT3APP")).DeleteValue(String("AnalyticsDecisionMade"));
    const XqTest::FakeOpener opener;
    Launch();
    Glass::URLButton* link = nullptr;
    const std::function<Glass::URLButton*(const std::shared_ptr<Glass::View>&)> find =
        [&](const std::shared_ptr<Glass::View>& view) -> Glass::URLButton* {
        if (auto* button = dynamic_cast<Glass::URLButton*>(view.get()))
            return button;
        for (const std::shared_ptr<Glass::View>& child : view->GetChildren())
            if (Glass::URLButton* found = find(child))
                return found;
        return nullptr;
    };
    ASSERT_TRUE(DispatchUntil([&] {
        const std::shared_ptr<Glass::View> layer = application->GetMainWindow()->GetModalLayer();
        link = layer ? find(layer) : nullptr;
        return link && link->GetFrame().size.width > 0.0f;
    })) << "the question's card with its link";
    auto* host = static_cast<UI::Native::HostWindowX11*>(application->GetMainWindow()->GetHostWindow());
    // Drawn before it is clicked, as a user sees it.
    (void)DispatchFor([] { return false; }, std::chrono::seconds(1));
    const Glass::View::Point at = link->GetOriginInWindow();
    ASSERT_TRUE(server->Xdotool("mousemove --window " + std::to_string(host->GetWindowId()) + " " +
                                std::to_string(static_cast<int>(at.x + link->GetFrame().size.width / 2)) + " " +
                                std::to_string(static_cast<int>(at.y + link->GetFrame().size.height / 2)) + " click 1"));
    std::string opened;
    EXPECT_TRUE(DispatchFor(
        [&] {
            opened = opener.Read();
            return !opened.empty();
        },
        std::chrono::seconds(10)));
    EXPECT_EQ(opened, "https://www.korvane.com/privacy\n");
}

// The window shows the editor's shared content: the header, and the spectrum pane with the current
// target's band, which the window's animation draws (a window without it leaves the pane empty).
TEST_F(ApplicationOnX11Threaded, TheWindowShowsTheSpectrumPaneWithTheTargetsBand)
{
    Launch();
    const auto shared = std::dynamic_pointer_cast<UI::SharedMainWindow>(Main().GetContent()->GetView());
    ASSERT_TRUE(shared && shared->GetHeader() && shared->GetSpectrumView());
    EXPECT_EQ(Main().GetContent()->GetWebViewHostMode(), 0) << "the assistant's page runs in the program";
    const std::uint32_t id =
        static_cast<UI::Native::HostWindowX11*>(application->GetMainWindow()->GetHostWindow())->GetWindowId();
    // The band's teal inside the pane (below the header, above the footer).
    const auto banded = [&] {
        const std::vector<std::uint32_t> shot = Screenshot(id, 800, 600);
        int count = 0;
        for (std::size_t i = 0; i < shot.size(); ++i) {
            const int y = static_cast<int>(i / 800);
            const int r = (shot[i] >> 16) & 0xFF, g = (shot[i] >> 8) & 0xFF, b = shot[i] & 0xFF;
            if (y > 60 && y < 520 && g > r + 30 && b > r + 40)
                ++count;
        }
        return count;
    };
    EXPECT_TRUE(DispatchUntil([&] { return banded() > 20000; })) << banded() << " pixels of the band";
    SaveForReview(Screenshot(id, 800, 600), 800, 600, 1, "program-window");
}

// The trays through their buttons: the header's target button grows the window to its left (the
// right edge stays), the footer's extra-meters and assistant buttons (the assistant's feature flag
// on) to the right and downwards (the origin stays); each closing gives back what its opening took,
// and the minimum size follows the trays shown.
TEST_F(ApplicationOnX11Threaded, TraysResizeTheWindowKeepingTheirEdge)
{
    bool flagged = false;
    FlagTheAssistant(flagged);
    Launch();
    ASSERT_TRUE(flagged);
    Glass::Window& window = *application->GetMainWindow();
    window.SetContentRect(Glass::Window::Rect(300.0f, 200.0f, 1000.0f, 600.0f));
    const auto shared = std::dynamic_pointer_cast<UI::SharedMainWindow>(Main().GetContent()->GetView());
    ASSERT_TRUE(shared);
    // Laid out at the window's size, as a user sees it before clicking.
    const auto settled = [&](const Glass::Window::Rect& content) {
        return DispatchUntil([&] { return Content() == content && shared->GetFrame().size == content.size; });
    };
    ASSERT_TRUE(settled(Glass::Window::Rect(300.0f, 200.0f, 1000.0f, 600.0f)));

    const auto click = [&](const char* identifier) { return ClickTrayButton(identifier); };

    struct Step {
        const char* button;
        const char* path;
        bool on;
        Glass::Window::Rect content;
        Glass::Window::Size minimum;
    };
    const char* target = "clickButton";
    const char* meters = "MetersTray Button";
    const char* chat = "Oq Agent Toggle Button";
    const std::vector<Step> steps = {
        {target, "Plumb Line UI.Show Target Menu", true, {80.0f, 200.0f, 1220.0f, 600.0f}, {1020.0f, 600.0f}},
        {meters, "Plumb Line UI.Show Extra Meters Tray", true, {80.0f, 200.0f, 1220.0f, 675.0f}, {1020.0f, 675.0f}},
        {chat, "oqagent.show-oqagent", true, {80.0f, 200.0f, 1570.0f, 675.0f}, {1370.0f, 675.0f}},
        {meters, "Plumb Line UI.Show Extra Meters Tray", false, {80.0f, 200.0f, 1570.0f, 600.0f}, {1370.0f, 600.0f}},
        {chat, "oqagent.show-oqagent", false, {80.0f, 200.0f, 1220.0f, 600.0f}, {1020.0f, 600.0f}},
        {target, "Plumb Line UI.Show Target Menu", false, {300.0f, 200.0f, 1000.0f, 600.0f}, {800.0f, 600.0f}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        ASSERT_TRUE(click(step.button)) << "step " << i << ": " << step.button;
        EXPECT_TRUE(DispatchUntil([&] { return Switch(step.path)->GetValue() == step.on; })) << "step " << i;
        EXPECT_TRUE(settled(step.content)) << "step " << i;
        EXPECT_EQ(Content(), step.content) << "step " << i;
        ASSERT_TRUE(window.GetMinimumContentSize()) << "step " << i;
        EXPECT_EQ(*window.GetMinimumContentSize(), step.minimum) << "step " << i;
    }
}

// The same program under a reparenting window manager, which frames its window.
class ApplicationUnderOpenboxThreaded : public ApplicationOnX11Threaded {
protected:
    void SetUp() override
    {
        ApplicationOnX11Threaded::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        manager = std::make_unique<X11Test::WindowManager>(server->Display(), folder.Join("wm"));
        ASSERT_TRUE(manager->Running()) << "openbox did not start";
    }
    void TearDown() override
    {
        ApplicationOnX11Threaded::TearDown();
        manager.reset();
    }
    std::unique_ptr<X11Test::WindowManager> manager;
};

// Whether the window is shown, in a frame, and the frame's extents as the manager gave them.
std::string ApplicationOnX11Threaded::ServerState(std::uint32_t window)
{
    std::string state;
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(peer, xcb_get_window_attributes(peer, window), nullptr);
    state += !a ? "is gone" : a->map_state == XCB_MAP_STATE_VIEWABLE ? "is shown" : "is not shown";
    std::free(a);
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(peer, xcb_query_tree(peer, window), nullptr);
    state += tree && tree->parent != tree->root ? ", in a frame" : ", in no frame";
    std::free(tree);
    const char name[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(peer, xcb_intern_atom(peer, 1, sizeof name - 1, name), nullptr);
    xcb_get_property_reply_t* p =
        atom ? xcb_get_property_reply(peer, xcb_get_property(peer, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr)
             : nullptr;
    if (p && xcb_get_property_value_length(p) == 16) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(p));
        state += ", extents " + std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]) + " " +
                 std::to_string(v[3]);
    } else {
        state += ", no extents";
    }
    std::free(p);
    std::free(atom);
    return state;
}

void ApplicationOnX11Threaded::CheckTrayOpeningsKeepTheWindowOnScreen()
{
    using Rect = Glass::Window::Rect;
    Glass::Window& window = *application->GetMainWindow();
    auto* host = static_cast<UI::Native::HostWindowX11*>(window.GetHostWindow());
    ASSERT_TRUE(host);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(peer)).data->root;
    // The client area as the server has it.
    const auto onServer = [&] {
        xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(peer, xcb_get_geometry(peer, host->GetWindowId()), nullptr);
        xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
            peer, xcb_translate_coordinates(peer, host->GetWindowId(), root, 0, 0), nullptr);
        Rect r(-1.0f, -1.0f, -1.0f, -1.0f);
        if (size && at)
            r = Rect(at->dst_x, at->dst_y, size->width, size->height);
        std::free(size);
        std::free(at);
        return r;
    };
    struct Step {
        const char* button;
        Rect from; // empty: where the step before left it
        std::function<bool(const Rect&)> expected;
        const char* what;
    };
    const char* target = "clickButton";
    const char* meters = "MetersTray Button";
    const char* chat = "Oq Agent Toggle Button";
    const std::vector<Step> steps = {
        {target, Rect(100.0f, 200.0f, 800.0f, 600.0f),
         [](const Rect& r) { return r == Rect(100.0f, 200.0f, 1020.0f, 600.0f); }, "no room on the left: grows right"},
        {target, Rect(), [](const Rect& r) { return r == Rect(100.0f, 200.0f, 800.0f, 600.0f); }, "closes on the right"},
        {target, Rect(600.0f, 200.0f, 800.0f, 600.0f),
         [](const Rect& r) { return r == Rect(380.0f, 200.0f, 1020.0f, 600.0f); }, "room on the left: grows left"},
        {target, Rect(), [](const Rect& r) { return r == Rect(600.0f, 200.0f, 800.0f, 600.0f); }, "closes on the left"},
        {chat, Rect(1000.0f, 200.0f, 800.0f, 600.0f),
         [](const Rect& r) { return r.size.width == 1150.0f && r.origin.x < 1000.0f && r.origin.x + 1150.0f <= 1920.0f; },
         "the assistant's tray near the right edge"},
        {chat, Rect(), [](const Rect& r) { return r.size.width == 800.0f; }, "the assistant's tray closes"},
        {meters, Rect(300.0f, 450.0f, 800.0f, 600.0f),
         [](const Rect& r) { return r.size.height == 675.0f && r.origin.y < 450.0f && r.origin.y + 675.0f <= 1080.0f; },
         "the meters tray near the bottom"},
        {meters, Rect(), [](const Rect& r) { return r.size.height == 600.0f; }, "the meters tray closes"},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        if (step.from.size.width > 0.0f) {
            window.SetContentRect(step.from);
            ASSERT_TRUE(DispatchUntil([&] { return Content() == step.from && onServer() == step.from; }))
                << "step " << i << " starts at " << Content().origin.x << ", " << Content().origin.y;
            // Laid out at that size, as a user sees it before clicking.
            ASSERT_TRUE(DispatchUntil([&] { return HasSettledLayout(); })) << "step " << i;
        }
        ASSERT_TRUE(ClickTrayButton(step.button)) << "step " << i;
        EXPECT_TRUE(DispatchUntil([&] { return step.expected(Content()) && onServer() == Content(); }))
            << "step " << i << " (" << step.what << "): " << Content().origin.x << ", " << Content().origin.y << " "
            << Content().size.width << "x" << Content().size.height;
        const UI::Native::HostWindow::FrameExtents extents = host->GetFrameExtents();
        const Rect r = onServer();
        EXPECT_GE(r.origin.x - static_cast<float>(extents.left), 0.0f) << "step " << i;
        EXPECT_GE(r.origin.y - static_cast<float>(extents.top), 0.0f) << "step " << i;
        EXPECT_LE(r.origin.x + r.size.width + static_cast<float>(extents.right), 1920.0f) << "step " << i;
        EXPECT_LE(r.origin.y + r.size.height + static_cast<float>(extents.bottom), 1080.0f) << "step " << i;
    }
}

// A tray opens toward the side of the window that has room on the 1920 x 1080 screen, so the
// window and its frame stay on it: the target menu takes its 220 points on the left only when
// they fit there, else on the right (and closing gives them back on that side); the assistant's
// tray near the right edge and the meters tray near the bottom move the window in by what would
// not fit. What the server shows is what the program holds.
TEST_F(ApplicationOnX11Threaded, TrayOpeningsKeepTheWindowOnScreen)
{
    bool flagged = false;
    FlagTheAssistant(flagged);
    Launch();
    ASSERT_TRUE(flagged);
    CheckTrayOpeningsKeepTheWindowOnScreen();
}

TEST_F(ApplicationUnderOpenboxThreaded, TrayOpeningsKeepTheFramedWindowOnScreen)
{
    bool flagged = false;
    FlagTheAssistant(flagged);
    Launch();
    ASSERT_TRUE(flagged);
    // The manager frames the window once it has read its configuration and theme, which an empty
    // font cache (its own, in the test's home) takes tens of seconds to build on a machine loaded
    // far past its cores.
    auto* host = static_cast<UI::Native::HostWindowX11*>(application->GetMainWindow()->GetHostWindow());
    ASSERT_TRUE(DispatchFor([&] { return host->GetFrameExtents().top > 0; }, std::chrono::seconds(120)))
        << "openbox framed no window; on the server the window " << ServerState(host->GetWindowId());
    CheckTrayOpeningsKeepTheWindowOnScreen();
}

// The target chosen in one run is the target of the next, a built-in one as a custom one, with
// the blend between the primary and the secondary target, as the plug-in's session state gives
// them back.
TEST_F(ApplicationOnX11Threaded, TheChosenTargetComesBackAtTheNextStart)
{
    const XqTest::EnvScope documents("XDG_DOCUMENTS_DIR", folder.Join("documents"));
    {
        auto record = std::make_shared<Referencing::ReferenceData>();
        record->targetCurve.emplace().frequencies = {100.0f, 1000.0f};
        record->targetCurve->magnitudesSmoothed = {-3.0f, -6.0f};
        ASSERT_EQ(Referencing::MakeUserReferenceCollection()->Add("Bright Mix", record), "Bright Mix");
    }
    const auto model = [&]() -> Controller::PlumblineViewController& {
        auto* list = dynamic_cast<Controller::PlumblineTargetList*>(application->GetAppContext()->GetViewController());
        EXPECT_TRUE(list);
        return list->GetViewController();
    };
    Launch();
    // A built-in target other than the one a first start chooses, and the custom one.
    std::vector<Plumbline::TargetMetadata> chosen;
    for (const Plumbline::TargetMetadata& target : model().GetAllTargets())
        if (std::holds_alternative<Plumbline::FactoryTargetMetadata>(target) &&
            target != model().GetPrimaryTargetParam()->GetValue() && chosen.empty())
            chosen.push_back(target);
    ASSERT_EQ(chosen.size(), 1u);
    chosen.push_back(Plumbline::ReferenceTargetMetadata{"Bright Mix", "Bright Mix"});
    for (const Plumbline::TargetMetadata& target : chosen) {
        const std::string name = Plumbline::MakeTargetPath(target);
        if (!application->IsLaunched()) {
            application = std::make_unique<Plumbline::Application>();
            Launch();
        }
        model().GetPrimaryTargetParam()->SetValue(target);
        model().GetBlendAmountParam()->SetValue(0.25f);
        ASSERT_EQ(model().GetPrimaryTargetParam()->GetValue(), target) << name;
        // Closing the window ends the run.
        application.reset();
        application = std::make_unique<Plumbline::Application>();
        Launch();
        EXPECT_EQ(Plumbline::MakeTargetPath(model().GetPrimaryTargetParam()->GetValue()), name);
        EXPECT_EQ(model().GetBlendAmountParam()->GetValue(), 0.25f) << name;
        model().GetBlendAmountParam()->SetValue(0.0f);
    }
}

// The footer shows the extra-meters button; the assistant's stays hidden while its feature flag is
// off.
TEST_F(ApplicationOnX11Threaded, TheFooterShowsTheAssistantButtonOnlyWithItsFeatureFlag)
{
    Launch();
    const std::shared_ptr<Glass::View> footer = Main().GetFooter();
    ASSERT_TRUE(footer);
    auto* meters = Glass::FindDescendantWithIdentifier<Glass::Button>(footer, "MetersTray Button");
    auto* agent = Glass::FindDescendantWithIdentifier<Glass::Button>(footer, "Oq Agent Toggle Button");
    ASSERT_TRUE(meters && agent);
    ASSERT_TRUE(meters->GetBackingView() && agent->GetBackingView());
    EXPECT_TRUE(meters->GetBackingView()->IsVisible());
    EXPECT_FALSE(agent->GetBackingView()->IsVisible());

    auto* flag = Controller::GetParam<Controller::BoolParam>(*application->GetCanvas(), String("feature.OqAgentFeatureFlag"));
    ASSERT_TRUE(flag);
    flag->SetValue(true);
    Plumbline::MainWindow::ConfigureFooter(*footer);
    EXPECT_TRUE(agent->GetBackingView()->IsVisible());
}


// What the capture hands the modules, kept on the capture thread in memory reserved before it
// starts; the results the UI side receives are placed by how many frames had arrived then.
struct CaptureRecording {
    static constexpr std::size_t kCapacity = 48000 * 40;
    std::vector<float> left = std::vector<float>(kCapacity), right = std::vector<float>(kCapacity);
    std::atomic<std::size_t> frames{0};

    void Add(const DSP::MultichannelBufferRef<float>& block)
    {
        const std::size_t at = frames.load(std::memory_order_relaxed);
        if (block.ChannelCount() < 2 || at + block.frames > kCapacity)
            return;
        std::copy_n(block.ChannelPointers()[0], block.frames, left.data() + at);
        std::copy_n(block.ChannelPointers()[1], block.frames, right.data() + at);
        frames.store(at + block.frames, std::memory_order_release);
    }
};

// Where in the capture a result was made, as far as its delivery tells: a batch holds what was
// posted after the batch before last reached the UI (the shuttle that carries them goes back to the
// processing thread only once the UI has taken its batch), and no later than its own arrival. A UI
// thread that stalls thus widens the span rather than moving a result made in silence into music.
struct Made {
    std::size_t earliest = 0, latest = 0;
};

class BatchArrivals {
public:
    Made Next(std::size_t arrived)
    {
        const Made made{m_beforeLast, arrived};
        m_beforeLast = m_last;
        m_last = arrived;
        return made;
    }

private:
    std::size_t m_last = 0, m_beforeLast = 0;
};

struct TaggedResult {
    float value;
    bool valid;
    Made made;

    bool Within(double onset, double fromSeconds, double toSeconds) const
    {
        return static_cast<double>(made.earliest) >= onset + fromSeconds * 48000.0 &&
               static_cast<double>(made.latest) <= onset + toSeconds * 48000.0;
    }
    double At(double onset) const { return (static_cast<double>(made.latest) - onset) / 48000.0; }
};

void WriteFloats(const std::string& path, const std::vector<float>& values)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * 4));
}

// The crest factor values the UI received (value, where it was made) and the smooth audio stream
// (interleaved) against numpy on the captured samples: each crest value is one that numpy computes
// for an analysis block ending where it was made, within 0.01 dB (single-precision
// smoothing over a 0.6 s time constant strays by less than that), and over the sine it reads
// 0 dB. The program's spectrum calculator, fed the stream's blocks as the spectrum views are,
// averaging without end, has numpy's peak bin over the sine (bin 43 of 2048 points), the noise
// and the inverted noise's side signal, and every bin within 40 dB of the peak agrees within
// 0.01 dB; the inverted noise has no mid signal.
void CheckCrestFactorAndSpectrum(const CaptureRecording& recording, std::size_t captured, std::size_t onset,
                                 const std::vector<std::pair<float, Made>>& crest,
                                 const std::vector<float>& stream)
{
    using Method = DSP::SmoothSpectrumCalculatorConstants::ProcessingMethod;
    XqTest::TempFolder work;
    {
        std::vector<float> interleaved;
        interleaved.reserve(captured * 2);
        for (std::size_t i = 0; i < captured; ++i)
            interleaved.insert(interleaved.end(), {recording.left[i], recording.right[i]});
        WriteFloats(work.Join("recorded.f32"), interleaved);
        WriteFloats(work.Join("stream.f32"), stream);
        std::ofstream out(work.Join("crest.txt"));
        out.precision(9);
        for (const auto& [value, made] : crest)
            out << value << ' ' << made.earliest << ' ' << made.latest << '\n';
    }

    constexpr std::size_t kBlock = 1024, kSpanBlocks = 140; // three seconds
    const std::size_t streamFrames = stream.size() / 2;
    std::size_t streamOnset = 0;
    while (streamOnset < streamFrames && std::fabs(stream[2 * streamOnset]) < 0.01f)
        ++streamOnset;
    struct Span {
        const char* name;
        Method method;
        double from; // seconds after the onset
    };
    const Span spans[] = {{"sine", Method::MidOrSum, 0.5}, {"noise", Method::MidOrSum, 4.5}, {"inverted", Method::Side, 8.5}};
    std::ofstream list(work.Join("spans.txt"));
    for (const Span& span : spans) {
        const std::size_t first = streamOnset / kBlock + static_cast<std::size_t>(std::ceil(span.from * 48000.0 / kBlock));
        ASSERT_LE(first + kSpanBlocks, streamFrames / kBlock) << span.name;
        std::vector<Method> methods{span.method};
        if (span.method == Method::Side)
            methods.push_back(Method::MidOrSum);
        for (const Method method : methods) {
            DSP::SmoothSpectrumCalculator calculator(48000.0f, 2);
            calculator.SetAverageWindowSize(DSP::SmoothSpectrumCalculatorConstants::AverageWindowSize::SIZE_INFINITE);
            calculator.SetProcessingMethod(method);
            std::vector<float> left(kBlock), right(kBlock);
            for (std::size_t b = first; b < first + kSpanBlocks; ++b) {
                for (std::size_t i = 0; i < kBlock; ++i) {
                    left[i] = stream[2 * (b * kBlock + i)];
                    right[i] = stream[2 * (b * kBlock + i) + 1];
                }
                const float* channels[] = {left.data(), right.data()};
                calculator.Process(DSP::MultichannelBufferView<const float>(2, kBlock, channels));
            }
            const std::vector<float>& spectrum = calculator.GetSpectrum();
            if (method != span.method) {
                // Left minus left: nothing but the calculator's dither.
                EXPECT_LT(*std::max_element(spectrum.begin(), spectrum.end()), 1e-6f) << span.name;
                continue;
            }
            WriteFloats(work.Join(std::string("spectrum-") + span.name + ".f32"), spectrum);
            list << span.name << ' ' << (method == Method::Side ? "side" : "mid") << ' ' << first << ' ' << kSpanBlocks
                 << ' ' << calculator.GetEffectiveFFTLength() << '\n';
        }
    }
    list.close();

    const XqTest::PythonResult oracle =
        XqTest::RunPythonFile(std::string(XqTest::SourceDir()) + "/standalone/tests/played_meters_oracle.py",
                              {work.Path(), std::to_string(onset)});
    ASSERT_EQ(oracle.exitCode, 0) << oracle.err;
    std::size_t spansSeen = 0;
    for (const std::string& line : XqTest::OutputLines(oracle.out)) {
        std::istringstream in(line);
        std::string kind, name;
        in >> kind;
        if (kind == "crest") {
            std::size_t checked = 0;
            double worst = 1e9, sineLow = 1e9, sineHigh = -1e9;
            in >> checked >> worst >> sineLow >> sineHigh;
            EXPECT_GT(checked, 200u);
            EXPECT_LT(worst, 0.01) << line;
            EXPECT_NEAR(sineLow, 0.0, 0.1) << line;
            EXPECT_NEAR(sineHigh, 0.0, 0.1) << line;
        } else if (kind == "span") {
            std::size_t located = 0;
            double seconds = 0.0, margin = 0.0, worst = 1e9;
            int programPeak = -1, numpyPeak = -2;
            in >> name >> located >> seconds >> programPeak >> numpyPeak >> margin >> worst;
            const Span* span = nullptr;
            for (const Span& s : spans)
                if (name == s.name)
                    span = &s;
            ASSERT_TRUE(span) << line;
            ++spansSeen;
            // Every block of the span is the captured audio, inside its part of the file.
            EXPECT_EQ(located, kSpanBlocks) << line;
            EXPECT_GE(seconds, span->from - 0.03) << line;
            EXPECT_LE(seconds, span->from + 0.5) << line;
            if (margin > 0.01) {
                EXPECT_EQ(programPeak, numpyPeak) << line;
            }
            if (std::string(span->name) == "sine") {
                EXPECT_EQ(numpyPeak, 43) << line;
            }
            EXPECT_LT(worst, 0.01) << line;
        }
    }
    EXPECT_EQ(spansSeen, std::size(spans)) << oracle.out;
}

// A generated file played to the default output reaches the analysis: a 1 kHz sine at -20 dBFS,
// then pink noise, then the same noise with the right channel inverted, 4 s each. The captured
// samples are the file's (its first second compared exactly, a tenth at a time); the loudness
// meter's reading over the sine agrees with libebur128 on those samples within 0.2 LU; the
// correlation reads +1 over the noise and -1 over the inverted noise; the crest factor and the
// spectrum agree with numpy.
TEST_F(ApplicationOnX11Threaded, PlayedAudioReachesTheMetersAsTheOraclesMeasureIt)
{
    auto recording = std::make_unique<CaptureRecording>();
    application->SetBlockProbe([&recording](const DSP::MultichannelBufferRef<float>& block) { recording->Add(block); });
    const StopsCaptureFirst stop{application};
    Launch();
    const std::string file = folder.Join("played.wav");
    const XqTest::PythonResult made = XqTest::RunPython(R"PY(
import sys
import numpy as np
import soundfile
rate, seconds = 48000, 4
n = rate * seconds
t = np.arange(n) / rate
sine = 0.1 * np.sin(2 * np.pi * 1000 * t)
rng = np.random.default_rng(7)
spectrum = np.fft.rfft(rng.standard_normal(n))
f = np.fft.rfftfreq(n, 1 / rate)
spectrum[1:] /= np.sqrt(f[1:])
spectrum[0] = 0
pink = np.fft.irfft(spectrum, n)
pink *= 0.1 / np.sqrt(np.mean(pink ** 2))
left = np.concatenate([sine, pink, pink])
right = np.concatenate([sine, pink, -pink])
soundfile.write(sys.argv[1], np.stack([left, right], axis=1).astype(np.float32), rate, subtype='FLOAT')
)PY",
                                                        {file});
    ASSERT_EQ(made.exitCode, 0) << made.err;

    std::vector<TaggedResult> loudness, correlation;
    Trackable tracker;
    auto collect = [&](DSP::Meter::MeterResultDelegate<Plumbline::ExtendedSingleValueResult>& delegate,
                       std::vector<TaggedResult>& into) {
        delegate.resultsSignal.Connect(
            tracker, [&recording, &into, arrivals = BatchArrivals()](
                         boost::any*, const std::vector<Plumbline::ExtendedSingleValueResult*>& batch) mutable {
                const Made span = arrivals.Next(recording->frames.load(std::memory_order_acquire));
                for (const Plumbline::ExtendedSingleValueResult* r : batch)
                    into.push_back({r->fValue, r->isValid, span});
            });
        delegate.AddSubscriber();
    };
    DSP::DSPSet& set = *application->GetDSPSet();
    collect(set.GetLoudnessMeter()->GetResultDelegate(), loudness);
    collect(set.GetPhaseMeter()->GetResultDelegate(), correlation);
    // The crest factor of the full band, which numpy can follow without the crossover's filters.
    ASSERT_TRUE(set.GetCrestFactorMeter()->SetParamValueByID(DSP::UIThread, String("Use Crossover"), DSP::ParamValue(false)));
    std::vector<std::pair<float, Made>> crest;
    set.GetCrestFactorMeter()->GetResultDelegate().resultsSignal.Connect(
        tracker, [&recording, &crest, arrivals = BatchArrivals()](
                     boost::any*, const std::vector<DSP::Meter::SingleValueResult*>& batch) mutable {
            const Made span = arrivals.Next(recording->frames.load(std::memory_order_acquire));
            for (const DSP::Meter::SingleValueResult* r : batch)
                crest.emplace_back(r->fValue, span);
        });
    set.GetCrestFactorMeter()->GetResultDelegate().AddSubscriber();
    std::vector<float> stream; // interleaved, as the spectrum views receive it
    set.GetSmoothAudioStreamer()->GetResultDelegate()->resultsSignal.Connect(
        tracker, [&stream](boost::any*, const std::vector<DSP::Meter::DataStreamResult*>& batch) {
            for (DSP::Meter::DataStreamResult* r : batch) {
                const DSP::MultichannelBufferView<float> v = r->GetStreamView(String("SmoothAudioDataStream"));
                if (v.ChannelCount() == 2)
                    for (std::uint32_t i = 0; i < v.frames; ++i)
                        stream.insert(stream.end(), {v.ChannelPointers()[0][i], v.ChannelPointers()[1][i]});
            }
        });
    set.GetSmoothAudioStreamer()->GetResultDelegate()->AddSubscriber();

    ASSERT_TRUE(DispatchUntil([&] {
        return application->GetAudioDevice()->getLoadStatus().GetValue() == Plumbline::SystemAudioDeviceLoadStatus::Success;
    }));
    pulse->Wake("s48");
    const std::size_t before = recording->frames.load();
    {
        PulseTest::PulseServer::Playback playback(pulse->Address(), file, "s48");
        ASSERT_TRUE(playback.Started());
        ASSERT_TRUE(DispatchFor([&] { return recording->frames.load() >= before + 48000 * 14; },
                                  std::chrono::seconds(40)));
    }
    set.GetLoudnessMeter()->GetResultDelegate().RemoveSubscriber();
    set.GetPhaseMeter()->GetResultDelegate().RemoveSubscriber();
    set.GetCrestFactorMeter()->GetResultDelegate().RemoveSubscriber();
    set.GetSmoothAudioStreamer()->GetResultDelegate()->RemoveSubscriber();

    const std::size_t captured = recording->frames.load();
    std::size_t onset = before;
    while (onset < captured && std::fabs(recording->left[onset]) < 0.01f)
        ++onset;
    ASSERT_LT(onset + 48000 * 12, captured);

    // The captured audio is the file's, once aligned.
    const std::string raw = folder.Join("captured.f32");
    {
        std::ofstream out(raw, std::ios::binary);
        for (std::size_t i = onset - std::min<std::size_t>(onset, 4800); i < onset + 48000 * 12; ++i) {
            out.write(reinterpret_cast<const char*>(&recording->left[i]), 4);
            out.write(reinterpret_cast<const char*>(&recording->right[i]), 4);
        }
    }
    const XqTest::PythonResult fidelity = XqTest::RunPython(R"PY(
import sys
import numpy as np
import soundfile
played, _ = soundfile.read(sys.argv[1], dtype='float32')
captured = np.fromfile(sys.argv[2], dtype=np.float32).reshape(-1, 2)
head = played[:4800, 0]
lags = [int(np.argmax(np.correlate(captured[:9600, 0], head, mode='valid')))]
lag = lags[0]
# The first second, sample for sample, in tenths: each found exactly near its place (a loaded
# machine may drop a fragment, which shifts what follows and spoils the tenth it falls in).
matched = 0
for k in range(10):
    piece = played[k * 4800:(k + 1) * 4800]
    lo = max(0, lag + k * 4800 - 4800)
    hi = min(len(captured), lag + (k + 2) * 4800)
    if hi - lo < 4800:
        continue
    c = np.correlate(captured[lo:hi, 0], piece[:, 0], mode='valid')
    for j in np.nonzero(c >= c.max() - 1e-3 * abs(c.max()))[0]:
        if np.max(np.abs(captured[lo + j:lo + j + 4800] - piece)) < 1e-6:
            matched += 1
            break
print('%d' % matched)
)PY",
                                                            {file, raw});
    ASSERT_EQ(fidelity.exitCode, 0) << fidelity.err;
    std::istringstream answer(fidelity.out);
    int matched = 0;
    answer >> matched;
    EXPECT_GE(matched, 9) << "tenths of the first second captured exactly";

    // Over the sine, once the meter's 3 s windows lie inside it.
    ebur128_state* oracle = ebur128_init(2, 48000, EBUR128_MODE_M | EBUR128_MODE_S);
    std::vector<float> interleaved;
    const std::size_t from = onset + 48000 / 2, to = onset + 48000 * 7 / 2;
    float peak = 0.0f;
    for (std::size_t i = from; i < to; ++i) {
        interleaved.push_back(recording->left[i]);
        interleaved.push_back(recording->right[i]);
        peak = std::max({peak, std::fabs(recording->left[i]), std::fabs(recording->right[i])});
    }
    ebur128_add_frames_float(oracle, interleaved.data(), to - from);
    double momentary = 0.0, shortTerm = 0.0;
    ebur128_loudness_momentary(oracle, &momentary);
    ebur128_loudness_shortterm(oracle, &shortTerm);
    ebur128_destroy(&oracle);
    const double expected = 20.0 * std::log10(peak) - std::max(momentary, shortTerm);
    int checked = 0;
    for (const TaggedResult& r : loudness)
        if (r.Within(static_cast<double>(onset), 3.3, 3.9)) {
            EXPECT_TRUE(r.valid);
            EXPECT_NEAR(r.value, expected, 0.2) << "at " << r.At(static_cast<double>(onset)) << " s";
            ++checked;
        }
    EXPECT_GT(checked, 3);

    struct Span {
        double from, to, expected;
    };
    // The meter's window takes about 2.5 s to turn from +1 to -1 within 0.02.
    for (const Span& s : {Span{1.0, 7.9, 1.0}, Span{10.8, 11.9, -1.0}}) {
        int seen = 0;
        for (const TaggedResult& r : correlation) {
            if (r.Within(static_cast<double>(onset), s.from, s.to)) {
                EXPECT_NEAR(r.value, s.expected, 0.02) << "at " << r.At(static_cast<double>(onset)) << " s";
                ++seen;
            }
        }
        EXPECT_GT(seen, 5) << s.expected;
    }

    CheckCrestFactorAndSpectrum(*recording, captured, onset, crest, stream);
}

// 30 s of capture of played noise while the UI thread opens and closes the trays, switches the
// notices and changes a module's parameter at every master update (a race test under TSan).
TEST_F(ApplicationOnX11Threaded, CaptureRunsWhileTheUIWorks)
{
    std::atomic<std::uint64_t> blocks{0};
    application->SetBlockProbe([&](const DSP::MultichannelBufferRef<float>&) { blocks.fetch_add(1); });
    const StopsCaptureFirst stop{application};
    Launch();
    const std::string file = WriteNoise(40, 3);
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(DispatchUntil([&] {
        return application->GetAudioDevice()->getLoadStatus().GetValue() == Plumbline::SystemAudioDeviceLoadStatus::Success;
    }));
    pulse->Wake("s48");
    PulseTest::PulseServer::Playback playback(pulse->Address(), file, "s48");
    Controller::BoolParam* meters = Switch("Plumb Line UI.Show Extra Meters Tray");
    Controller::BoolParam* chat = Switch("oqagent.show-oqagent");
    ASSERT_TRUE(meters && chat);
    Controller::EnumParamMemory& override = application->GetAppContext()->GetLoadStatusOverride();
    DSP::DSPSet& set = *application->GetDSPSet();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::optional<std::uint64_t> halfway;
    int step = 0;
    DispatchFor(
        [&] {
            ++step;
            if (!halfway && std::chrono::steady_clock::now() >= end - std::chrono::seconds(15))
                halfway = blocks.load();
            if (step % 7 == 0)
                meters->SetValue(!meters->GetValue());
            if (step % 11 == 0)
                chat->SetValue(!chat->GetValue());
            if (step % 13 == 0)
                override.SetValue(override.GetValue() == 4u ? 3u : 4u);
            set.GetCrestFactorMeter()->SetParamValueByID(DSP::UIThread, String("Crossover Frequency"),
                                                         DSP::ParamValue(100.0f + static_cast<float>(step % 50)));
            return std::chrono::steady_clock::now() >= end;
        },
        std::chrono::seconds(40));
    // Blocks in both halves of the work, however few a loaded machine delivers: none in one
    // would mean the capture stopped.
    ASSERT_TRUE(halfway);
    EXPECT_GT(*halfway, 0u);
    EXPECT_GT(blocks.load(), *halfway);
}

// Once the capture has its longer fragments of a settled silence and the window has nothing to
// animate, the master update slows; the first block with sound brings it back at once. The idle
// interval is stretched to an hour here, so that only the capture's call can bring it back before
// the test's limit, and only after a block with sound went through the modules.
TEST_F(ApplicationOnX11Threaded, ASettledSilenceSlowsTheMasterUpdateAndTheFirstSoundBringsItBack)
{
    std::atomic<bool> sound{false};
    application->SetBlockProbe([&](const DSP::MultichannelBufferRef<float>& block) {
        for (std::uint32_t c = 0; c < block.ChannelCount(); ++c)
            for (std::uint32_t i = 0; i < block.frames; ++i)
                if (block.ChannelPointers()[c][i] != 0.0f)
                    sound.store(true);
    });
    application->SetCaptureQuietAfterMs(300);
    const StopsCaptureFirst stop{application};
    Launch();
    const std::string file = WriteNoise(20, 4);
    ASSERT_FALSE(file.empty());
    UI::Canvas& canvas = *application->GetCanvas();
    Plumbline::SystemAudioDevice& device = *application->GetAudioDevice();
    // The null sink's clock runs only while woken now and then.
    auto nextWake = std::chrono::steady_clock::now();
    const auto settled = [&] {
        if (std::chrono::steady_clock::now() > nextWake) {
            pulse->Wake("s48");
            nextWake = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        }
        return device.IsQuiet() && canvas.IsMasterUpdateSlowed();
    };
    ASSERT_TRUE(DispatchFor(settled, std::chrono::seconds(60)));
    EXPECT_FALSE(sound.load());
    canvas.SetMasterUpdateIdleInterval(3600 * 1000);
    ASSERT_TRUE(DispatchFor(settled, std::chrono::seconds(20)));
    {
        PulseTest::PulseServer::Playback playback(pulse->Address(), file, "s48");
        ASSERT_TRUE(DispatchFor([&] { return !canvas.IsMasterUpdateSlowed(); }, std::chrono::seconds(30)));
        EXPECT_TRUE(sound.load());
        EXPECT_FALSE(device.IsQuiet());
        // While the music plays, the usual pace stays.
        for (int i = 0; i < 20; ++i)
            platform->WaitAndDispatch(20);
        EXPECT_FALSE(canvas.IsMasterUpdateSlowed());
    }
    // The capture's pace again, once the silence has settled.
    sound.store(false);
    ASSERT_TRUE(DispatchFor(settled, std::chrono::seconds(60)));
}

} // namespace

} // namespace ApplicationX11Tests
