#include "editor/main/tests/HeaderScene.h"

#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/DefaultFonts.h"
#include "canvas/core/Font.h"
#include "canvas/native/ToolTipHostWindow.h"
#include "canvas/widgets/audio/MarigalToolTip.h"
#include "canvas/x11/HostWindowX11.h"
#include "glass/core/tests/GlassOnX11.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A header button's tool tip, shown as a user's pointer rests on it: its own popup window has the
// header's scale, and its text is drawn at that scale (its ink as tall as the font's at that scale,
// not the height of the text at scale 1).
TEST_P(HeaderOnX11, TheToolTipOpensAtTheHeadersScale)
{
    const int scale = GetParam();
    UI::Native::ToolTipHostWindow::Install();
    struct Uninstall {
        ~Uninstall() { UI::Canvas::SetToolTipHostFactory(nullptr); }
    } uninstall;
    HeaderScene s({}, 860, 38, false);
    UI::Canvas& canvas = s.scene->canvas;
    canvas.SetupDefaultFonts(UI::FontSet::System);
    UI::Frame* tips = canvas.GetToolTipFrame();
    ASSERT_NE(tips, nullptr);
    auto tip = std::make_unique<UI::MarigalToolTip>(tips);
    tip->SetMaximumWidth(400);
    tip->SetWrap(true);
    canvas.SetToolTipWindow(tip.get());
    struct Detach {
        UI::Canvas& canvas;
        ~Detach() { canvas.SetToolTipWindow(nullptr); }
    } detach{canvas};
    auto* tipHost = static_cast<UI::Native::ToolTipHostWindow*>(canvas.GetToolTipHost());
    ASSERT_NE(tipHost, nullptr);

    s.Settle();
    auto* host = static_cast<UI::Native::HostWindowX11*>(s.scene->window->GetHostWindow());
    const Glass::View& options = s.Button("Options Button");
    const Glass::View::Point at = options.GetOriginInWindow();
    const int x = static_cast<int>(at.x + options.GetFrame().size.width / 2) * scale;
    const int y = static_cast<int>(at.y + options.GetFrame().size.height / 2) * scale;
    if (!server->Xdotool("mousemove --window " + std::to_string(host->GetWindowId()) + " " + std::to_string(x) + " " +
                         std::to_string(y)))
        GTEST_SKIP() << "xdotool is not available";
    // The canvas checks its tool tips and paints at each of its ticks, which the test gives here.
    ASSERT_TRUE(DispatchUntil([&] {
        canvas.MasterUpdate();
        return tipHost->IsVisible();
    })) << "no tool tip";
    EXPECT_EQ(tip->GetText(), XqCore::Private::String("Opens Veltrane options"));

    auto* tipWindow = static_cast<UI::Native::HostWindowX11*>(tipHost->GetHostWindow());
    EXPECT_EQ(tipWindow->GetScaleFactor(), static_cast<float>(scale));
    const UI::Rect logical = tip->GetRect();
    const int w = (logical.right - logical.left) * scale, h = (logical.bottom - logical.top) * scale;
    UI::Font* font = canvas.GetFont(XqCore::Private::checked_value<int>(0));
    ASSERT_NE(font, nullptr);
    // The ink's rows: dark text on the light face, once the face is on the screen.
    int top = h, bottom = -1;
    const bool drawn = DispatchUntil([&] {
        canvas.MasterUpdate();
        const std::vector<std::uint32_t> shot = Screenshot(tipWindow->GetWindowId(), w, h);
        top = h;
        bottom = -1;
        int light = 0;
        for (int row = 2; row < h - 2 && !shot.empty(); ++row)
            for (int column = 2; column < w - 2; ++column) {
                const std::uint32_t blue = shot[static_cast<std::size_t>(row * w + column)] & 0xFFu;
                light += blue > 0xC0u;
                if (blue < 0x80u) {
                    top = std::min(top, row);
                    bottom = std::max(bottom, row);
                }
            }
        return light > (w - 4) * (h - 4) / 2 && bottom >= top;
    });
    SaveForReview(Screenshot(tipWindow->GetWindowId(), w, h), w, h, scale, "header-tooltip-x11");
    ASSERT_TRUE(drawn) << "no text in the tool tip";
    // Capitals and descenders of "Opens Veltrane options" span most of the ascent plus descent.
    const int ink = bottom - top + 1;
    EXPECT_GE(ink, font->GetAscent() * scale * 3 / 4) << "ink " << ink << " ascent " << font->GetAscent();
    EXPECT_LE(ink, font->GetHeight() * scale + scale) << "ink " << ink << " height " << font->GetHeight();
}

INSTANTIATE_TEST_SUITE_P(AtScale, HeaderOnX11, ::testing::Values(1, 2));

} // namespace

} // namespace HeaderX11Tests
