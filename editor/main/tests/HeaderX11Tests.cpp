#include "editor/main/tests/HeaderScene.h"

#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/x11/HostWindowX11.h"
#include "glass/core/tests/GlassOnX11.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace HeaderX11Tests {

namespace {

using HeaderTest::HeaderScene;

// The header with a real context in a window of a virtual X server at scale 1 and 2: the server
// shows what the offscreen drawing shows, and a user's clicks (xdotool) choose a view mode and
// start a capture.
class HeaderOnX11 : public GlassTest::GlassOnX11, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        ServeAtScale(GetParam());
        // Wide enough for the header at scale 2.
        serverScreen = "1800x1200x24";
        GlassOnX11::SetUp();
    }
    // Clicks a view's middle, in the window's logical units.
    bool Click(HeaderScene& s, const Glass::View& view)
    {
        s.Settle();
        auto* host = static_cast<UI::Native::HostWindowX11*>(s.scene->window->GetHostWindow());
        const Glass::View::Point at = view.GetOriginInWindow();
        const int scale = GetParam();
        const int x = static_cast<int>(at.x + view.GetFrame().size.width / 2) * scale;
        const int y = static_cast<int>(at.y + view.GetFrame().size.height / 2) * scale;
        return server->Xdotool("mousemove --window " + std::to_string(host->GetWindowId()) + " " + std::to_string(x) +
                               " " + std::to_string(y) + " click 1");
    }
};

TEST_P(HeaderOnX11, ShowsTheOffscreenPixelsAndTakesClicks)
{
    const int scale = GetParam();
    constexpr int kWidth = 860;
    constexpr int kHeight = 38;
    HeaderScene s({}, kWidth, kHeight, false);
    s.Model().GetPrimaryTargetParam()->SetValue(Plumbline::FactoryTargetMetadata{0, "Acoustic"});
    auto* host = static_cast<UI::Native::HostWindowX11*>(s.scene->window->GetHostWindow());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->GetScaleFactor(), static_cast<float>(scale));
    s.Settle();

    UI::BaseMemoryDrawContext expected{XqCore::Private::String("expected")};
    expected.Resize({kWidth, kHeight}, static_cast<float>(scale));
    UI::DrawWindow(expected, s.scene->window->GetRootView()->GetBackingView());
    const UI::Native::DIBSection& e = *expected.GetBuffer();
    const int w = kWidth * scale, h = kHeight * scale;
    const auto differing = [&](const std::vector<std::uint32_t>& shot) {
        return HeaderTest::PixelsApart(shot, w, h, e, 0, 0, w, h);
    };
    const bool same = DispatchUntil([&] { return differing(Screenshot(host->GetWindowId(), w, h)) == 0; });
    SaveForReview(Screenshot(host->GetWindowId(), w, h), w, h, scale, "header-x11");
    EXPECT_TRUE(same) << differing(Screenshot(host->GetWindowId(), w, h)) << " pixels differ";

    if (!Click(s, s.Button("Broad Button")))
        GTEST_SKIP() << "xdotool is not available";
    EXPECT_TRUE(DispatchUntil([&] { return s.Mode().GetValue() == 1u; })) << "Broad is the ranges mode";
    ASSERT_TRUE(Click(s, s.Button("Capture Button")));
    EXPECT_TRUE(DispatchUntil([&] { return s.State() == 1u; })) << "waiting for audio";
    ASSERT_TRUE(Click(s, s.Button("Capture Button")));
    EXPECT_TRUE(DispatchUntil([&] { return s.State() == 0u; })) << "cancelled";
    ASSERT_TRUE(Click(s, *HeaderTest::Find<Glass::Button>(s.root, "clickButton")));
    EXPECT_TRUE(DispatchUntil([&] { return s.ShowTargetMenu().GetValue(); }));
    ASSERT_FALSE(s.resizes.empty());
    EXPECT_EQ(s.resizes.back().targetMenuWidth, 220);
}

INSTANTIATE_TEST_SUITE_P(AtScale, HeaderOnX11, ::testing::Values(1, 2));

} // namespace

} // namespace HeaderX11Tests
