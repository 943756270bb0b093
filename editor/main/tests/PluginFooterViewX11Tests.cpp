#include "editor/main/tests/FooterScene.h"

#include "canvas/x11/HostWindowX11.h"
#include "glass/core/tests/GlassOnX11.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace FooterTest {

namespace {

// The footer over the product's context in a Glass window on an X server of the test's own, at
// scale 1 or 2; a user clicks its bypass button with the pointer.
template <int Scale> class FooterOnX11 : public GlassTest::GlassOnX11 {
protected:
    void SetUp() override
    {
        ServeAtScale(Scale);
        // The whole window on the screen, which the server's image requests need.
        serverScreen = "1800x400x24";
        GlassOnX11::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        scene.emplace([](std::shared_ptr<UI::Canvas> canvas) {
            return std::make_shared<Glass::Window>(R(40, 30, 800, 44), canvas, nullptr, Glass::Window::Options{});
        });
        scene->Open();
        host = static_cast<UI::Native::HostWindowX11*>(scene->window->GetHostWindow());
        ASSERT_EQ(host->GetScaleFactor(), static_cast<float>(Scale));
    }
    void TearDown() override
    {
        scene.reset();
        GlassOnX11::TearDown();
    }

    // The colour the server shows at a point of the view, in its own logical coordinates, once it
    // is `want`; what it showed last.
    std::uint32_t AwaitPixel(const Glass::View& view, float x, float y, std::uint32_t want)
    {
        const Glass::View::Point origin = view.GetOriginInWindow();
        const int px = static_cast<int>((origin.x + x) * Scale);
        const int py = static_cast<int>((origin.y + y) * Scale);
        std::uint32_t seen = 0;
        DispatchUntil([&] {
            const auto shot = Screenshot(host->GetWindowId(), 800 * Scale, 44 * Scale);
            seen = shot.empty() ? 0 : shot[py * 800 * Scale + px];
            return seen == want;
        });
        return seen;
    }
    bool ClickCentre(const Glass::View& view)
    {
        const Glass::View::Point origin = view.GetOriginInWindow();
        const int x = static_cast<int>((origin.x + view.GetFrame().size.width / 2) * Scale);
        const int y = static_cast<int>((origin.y + view.GetFrame().size.height / 2) * Scale);
        return server->Xdotool("mousemove --window " + std::to_string(host->GetWindowId()) + " " + std::to_string(x) +
                               " " + std::to_string(y) + " click 1");
    }

    void AClickBypassesTheBuiltInEqualizer();

    std::optional<FooterScene> scene;
    UI::Native::HostWindowX11* host = nullptr;
};

template <int Scale> void FooterOnX11<Scale>::AClickBypassesTheBuiltInEqualizer()
{
    // The element's own parameter, as the core's value tree holds it.
    auto* bypass = ::Controller::GetParam<::Controller::BoolParam>(*scene->context->GetValueTree(), String("dsp.EQ.Bypass"));
    ASSERT_NE(bypass, nullptr);
    ASSERT_FALSE(bypass->GetValue());
    Controller::BoolParam& main = scene->UIBool("Main Bypass");
    const Glass::Button& button = *scene->Find<Glass::Button>("Bypass Button");
    // The button's round background beside its image: teal while the equalizer runs, grey bypassed.
    constexpr std::uint32_t kRunning = 0xFF0D4C56, kBypassed = 0xFF3D4653;
    // Away from the button first, so that the hover colours play no part.
    ASSERT_EQ(AwaitPixel(button, 3, 12, kRunning), kRunning);

    if (!ClickCentre(button))
        GTEST_SKIP() << "xdotool is not available";
    EXPECT_TRUE(DispatchUntil([&] { return bypass->GetValue(); }));
    EXPECT_TRUE(main.GetValue());
    ASSERT_TRUE(server->Xdotool("mousemove --window " + std::to_string(host->GetWindowId()) + " 5 5"));
    EXPECT_EQ(AwaitPixel(button, 3, 12, kBypassed), kBypassed);
    SaveForReview(Screenshot(host->GetWindowId(), 800 * Scale, 44 * Scale), 800 * Scale, 44 * Scale, Scale,
                  "footer-bypassed-on-x11");

    ASSERT_TRUE(ClickCentre(button));
    EXPECT_TRUE(DispatchUntil([&] { return !bypass->GetValue(); }));
    EXPECT_FALSE(main.GetValue());

    // Changed without the button, as the host's automation does: the button shows it.
    ASSERT_TRUE(server->Xdotool("mousemove --window " + std::to_string(host->GetWindowId()) + " 5 5"));
    EXPECT_EQ(AwaitPixel(button, 3, 12, kRunning), kRunning);
    bypass->SetValue(true);
    EXPECT_TRUE(main.GetValue());
    EXPECT_EQ(AwaitPixel(button, 3, 12, kBypassed), kBypassed);
}

using FooterOnX11AtScaleOneThreaded = FooterOnX11<1>;
using FooterOnX11AtScaleTwoThreaded = FooterOnX11<2>;

TEST_F(FooterOnX11AtScaleOneThreaded, AClickOnTheBypassButtonBypassesTheBuiltInEqualizerAndMainBypassFollows)
{
    AClickBypassesTheBuiltInEqualizer();
}

TEST_F(FooterOnX11AtScaleTwoThreaded, AClickOnTheBypassButtonBypassesTheBuiltInEqualizerAndMainBypassFollows)
{
    AClickBypassesTheBuiltInEqualizer();
}

} // namespace

} // namespace FooterTest
