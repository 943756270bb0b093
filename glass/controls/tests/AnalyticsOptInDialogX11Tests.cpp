#include "XqBase/Util/ResourceManager.h"
#include "canvas/x11/HostWindowX11.h"
#include "glass/controls/AnalyticsOptInDialog.h"
#include "glass/controls/Button.h"
#include "glass/core/Window.h"

#include "glass/core/tests/GlassOnX11.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Glass;

// The card shown as the shared main window shows it, in a native-window overlay of a Glass window
// of 600 by 460 at screen (20, 10). The card's corner is at about (100, 36) of the window, so
// "Share" spans x 299 to 481 and y 365 to 405.
class OptInOnX11 : public GlassTest::GlassOnX11 {};

TEST_F(OptInOnX11, AClickOnShareClosesTheCardAndCallsTheShareCallbackOnce)
{
    if (!Util::ResourceManager::Instance().IsLoaded())
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
    window = std::make_shared<Glass::Window>(View::Rect(20, 10, 600, 460), canvas, nullptr, Glass::Window::Options{});
    window->Show();
    auto* host = static_cast<UI::Native::HostWindowX11*>(window->GetHostWindow());
    int shares = 0, refusals = 0;
    bool closedFirst = false;
    ShowAnalyticsOptInDialog(
        window,
        [&] {
            ++shares;
            closedFirst = !window->GetTopModal();
        },
        [&] { ++refusals; }, 0.8f, OptInModalHost::NativeWindow);
    ASSERT_TRUE(window->GetTopModal());
    // The second button of the card's last row.
    std::shared_ptr<View> share;
    VisitHierarchy(window->GetTopModal(), [&](const std::shared_ptr<View>& v) {
        if (auto* button = dynamic_cast<Button*>(v.get()))
            if (button->GetPrimitive()->GetText() == std::optional<std::string>("Share"))
                share = v;
    });
    ASSERT_TRUE(share);
    // Laid out and painted before the click.
    ASSERT_TRUE(DispatchUntil([&] { return host->IsVisible() && share->GetFrame().size.width == 182; }));
    const View::Point at = share->GetOriginInWindow();
    EXPECT_NEAR(at.x, 299, 1);
    EXPECT_NEAR(at.y, 365, 1);
    SaveForReview(Screenshot(host->GetWindowId(), 600, 460), 600, 460, 1, "analytics-opt-in-x11");

    const std::string owner = std::to_string(host->GetWindowId());
    if (!server->Xdotool("mousemove --window " + owner + " 390 385 click 1"))
        GTEST_SKIP() << "xdotool is not available";
    ASSERT_TRUE(DispatchUntil([&] { return shares + refusals > 0; }));
    EXPECT_EQ(shares, 1);
    EXPECT_EQ(refusals, 0);
    EXPECT_TRUE(closedFirst);
    EXPECT_FALSE(window->GetTopModal());
    // A second click where the card was reaches nothing of it.
    ASSERT_TRUE(server->Xdotool("mousemove --window " + owner + " 390 385 click 1"));
    for (int i = 0; i < 10; ++i)
        platform->WaitAndDispatch(20);
    EXPECT_EQ(shares, 1);
}

} // namespace
