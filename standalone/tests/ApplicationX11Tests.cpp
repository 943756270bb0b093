#include "PluginCore/Plugin/FloatingPointMode.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Window.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "canvas/x11/HostWindowX11.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "controller/BoolParam.h"
#include "controller/KeyValueCoding.h"
#include "dsp/chain/DSPSet.h"
#include "glass/controls/Button.h"
#include "standalone/Application.h"
#include "standalone/MainWindow.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/PulseServer.h"
#include "tools/testsupport/TempFolder.h"
#include "tools/testsupport/XvfbServer.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

namespace ApplicationX11Tests {

namespace {

using XqCore::Private::String;

// The application object of the program in the test process, on a display and a sound server of
// the test's own, with settings of its own (no saved window geometry).
class ApplicationOnX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<X11Test::XvfbServer>(96, "1920x1080x24");
        if (server->Display().empty())
            GTEST_SKIP() << "Xvfb is not available or did not start";
        pulse = std::make_unique<PulseTest::PulseServer>();
        XQ_SKIP_WITHOUT_PULSE(*pulse);
        pulseAddress = std::make_unique<XqTest::EnvScope>("PULSE_SERVER", pulse->Address());
        settings = std::make_unique<XqTest::EnvScope>("XQ_REGISTRY_USER_ROOT", folder.Join("settings"));
        auto x11 = UI::Native::PlatformSupportFactoryX11::Connect(server->Display().c_str());
        ASSERT_TRUE(x11);
        platform = x11.get();
        UI::Native::SetPlatformSupport(std::move(x11));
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
        if (platform)
            UI::Native::SetPlatformSupport(std::make_unique<UI::Native::PlatformSupportFactoryHeadless>());
    }
    bool DispatchUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(10))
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

    XqTest::TempFolder folder;
    std::unique_ptr<X11Test::XvfbServer> server;
    std::unique_ptr<PulseTest::PulseServer> pulse;
    std::unique_ptr<XqTest::EnvScope> pulseAddress;
    std::unique_ptr<XqTest::EnvScope> settings;
    UI::Native::PlatformSupportFactoryX11* platform = nullptr;
    std::unique_ptr<Plumbline::Application> application;
};

// The launch builds the seven analysis modules, the window at its place and size, and starts the
// capture; blocks arrive on the capture thread with flush-to-zero and denormals-are-zero set.
TEST_F(ApplicationOnX11, TheLaunchBuildsTheAnalysisSetAndCapturedBlocksRunInProcessingMode)
{
    std::atomic<int> blocks{0};
    std::atomic<std::uint32_t> insideMode{0};
    application->SetBlockProbe([&](const DSP::MultichannelBufferRef<float>& block) {
        if (block.ChannelCount() == 2 && block.frames > 0) {
            insideMode.store(FloatingPointMode::Read());
            blocks.fetch_add(1);
        }
    });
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
TEST_F(ApplicationOnX11, ABlockLeavesTheCallersFloatingPointModeAsItWas)
{
    Launch();
    std::uint32_t inside = 0;
    std::uint32_t channelCount = 99;
    application->SetBlockProbe([&](const DSP::MultichannelBufferRef<float>& block) {
        inside = FloatingPointMode::Read();
        channelCount = block.ChannelCount();
    });
    const std::uint32_t before = FloatingPointMode::Read();
    FloatingPointMode::Write(before & ~(FloatingPointMode::kFlushToZero | FloatingPointMode::kDenormalsAreZero));
    const std::uint32_t plain = FloatingPointMode::Read();
    std::vector<float> left(256, 1e-39f), right(256, -1e-39f);
    float* channels[2] = {left.data(), right.data()};
    application->ProcessCapturedBlock(DSP::MultichannelBufferRef<float>(2, 256, channels));
    EXPECT_EQ(FloatingPointMode::Read(), plain);
    EXPECT_EQ(inside & FloatingPointMode::kProcessingBits, FloatingPointMode::kProcessingBits);
    application->ProcessCapturedBlock(DSP::MultichannelBufferRef<float>(0, 256, channels));
    EXPECT_EQ(channelCount, 0u);
    EXPECT_EQ(FloatingPointMode::Read(), plain);
    FloatingPointMode::Write(before);
}

// The developer override shows the notice of its status at once (2 and 3, one at a time) and
// hands back to the device's status with 4.
TEST_F(ApplicationOnX11, TheLoadStatusOverrideShowsItsNotice)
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

// Without a sound server the failure notice comes up, and it goes once the server is back.
TEST_F(ApplicationOnX11, TheFailureNoticeFollowsTheSoundServer)
{
    Launch();
    ASSERT_TRUE(DispatchUntil([&] {
        return application->GetAudioDevice()->getLoadStatus().GetValue() == Plumbline::SystemAudioDeviceLoadStatus::Success;
    }));
    EXPECT_FALSE(Main().IsShowingLoadStatusNotice());
    pulse->Stop();
    EXPECT_TRUE(DispatchUntil([&] { return Main().IsShowingLoadStatusNotice(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(pulse->Start());
    EXPECT_TRUE(DispatchUntil([&] { return !Main().IsShowingLoadStatusNotice(); }, std::chrono::seconds(20)));
}

// The target menu grows the window to its left (the right edge stays), the chat tray and the
// meters tray to the right and downwards (the origin stays); each closing gives back what its
// opening took, and the minimum size follows the trays shown.
TEST_F(ApplicationOnX11, TraysResizeTheWindowKeepingTheirEdge)
{
    Launch();
    Glass::Window& window = *application->GetMainWindow();
    window.SetContentRect(Glass::Window::Rect(300.0f, 200.0f, 1000.0f, 600.0f));
    ASSERT_TRUE(DispatchUntil([&] { return Content().origin.x == 300.0f && Content().size.width == 1000.0f; }));

    Controller::BoolParam* targetMenu = Switch("Plumb Line UI.Show Target Menu");
    Controller::BoolParam* meters = Switch("Plumb Line UI.Show Extra Meters Tray");
    Controller::BoolParam* chat = Switch("oqagent.show-oqagent");
    ASSERT_TRUE(targetMenu && meters && chat);

    struct Step {
        Controller::BoolParam* param;
        bool on;
        Glass::Window::Rect content;
        Glass::Window::Size minimum;
    };
    const std::vector<Step> steps = {
        {targetMenu, true, {80.0f, 200.0f, 1220.0f, 600.0f}, {1020.0f, 600.0f}},
        {meters, true, {80.0f, 200.0f, 1220.0f, 675.0f}, {1020.0f, 675.0f}},
        {chat, true, {80.0f, 200.0f, 1570.0f, 675.0f}, {1370.0f, 675.0f}},
        {meters, false, {80.0f, 200.0f, 1570.0f, 600.0f}, {1370.0f, 600.0f}},
        {chat, false, {80.0f, 200.0f, 1220.0f, 600.0f}, {1020.0f, 600.0f}},
        {targetMenu, false, {300.0f, 200.0f, 1000.0f, 600.0f}, {800.0f, 600.0f}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        step.param->SetValue(step.on);
        DispatchUntil([&] { return Content() == step.content; });
        EXPECT_EQ(Content(), step.content) << "step " << i;
        ASSERT_TRUE(window.GetMinimumContentSize()) << "step " << i;
        EXPECT_EQ(*window.GetMinimumContentSize(), step.minimum) << "step " << i;
    }
}

// The footer shows the extra-meters button; the assistant's stays hidden while its feature flag is
// off.
TEST_F(ApplicationOnX11, TheFooterShowsTheAssistantButtonOnlyWithItsFeatureFlag)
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

} // namespace

} // namespace ApplicationX11Tests
