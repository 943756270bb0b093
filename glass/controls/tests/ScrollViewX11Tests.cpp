#include "canvas/x11/HostWindowX11.h"
#include "glass/controls/ScrollView.h"
#include "glass/core/Flex.h"
#include "glass/core/Window.h"

#include "glass/core/tests/GlassOnX11.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr float kRowHeight = 20.0f;
constexpr int kRows = 1000;

// Row i fills itself with a colour that names it: red i % 256, green i / 256, blue 40.
class NumberedRow : public Glass::View {
public:
    NumberedRow(MVTag tag, const Rect& frame, int index) : View(tag, frame), m_index(index) {}
    void Draw(const Rect& rect, Glass::DrawContext& context) override
    {
        context.fillColor = Glass::Color::FromRGB(static_cast<std::uint32_t>(((m_index % 256) << 16) |
                                                                             ((m_index / 256) << 8) | 40),
                                                  1.0f);
        context.FillRect(rect);
    }

private:
    int m_index;
};

// A 1,000-row list in a 200 by 100 scroll view filling a Glass window on a real X server; a user
// turns the wheel over it and drags its handle strip.
class ScrollViewOnX11 : public GlassTest::GlassOnX11 {
protected:
    void SetUp() override
    {
        GlassOnX11::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        window = std::make_shared<Glass::Window>(Glass::View::Rect(40, 30, 200, 100), canvas, nullptr,
                                                 Glass::Window::Options{});
        window->GetRootView()->SetFlexEnabled(false);
        scroll = Glass::View::Make<Glass::ScrollView>(Glass::View::Rect(0, 0, 200, 100));
        auto list = Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, 200, kRows * kRowHeight));
        list->GetFlex().SetWidth(200);
        list->GetFlex().SetHeight(kRows * kRowHeight);
        list->SetFlexEnabled(false);
        for (int i = 0; i < kRows; ++i)
            list->AddChild(
                Glass::View::Make<NumberedRow>(Glass::View::Rect(0, i * kRowHeight, 200, kRowHeight), i));
        scroll->SetContentView(list);
        window->GetRootView()->AddChild(scroll);
        window->Show();
        host = static_cast<UI::Native::HostWindowX11*>(window->GetHostWindow());
        owner = std::to_string(host->GetWindowId());
    }
    void TearDown() override
    {
        scroll.reset();
        GlassOnX11::TearDown();
    }
    // The row the server shows at (50, y), or -1 for a pixel that names none.
    int RowShownAt(int y)
    {
        const auto shot = Screenshot(host->GetWindowId(), 200, 100);
        if (shot.empty())
            return -1;
        const std::uint32_t p = shot[static_cast<std::size_t>(y) * 200 + 50];
        if ((p & 0xFF) != 40)
            return -1;
        return static_cast<int>(((p >> 16) & 0xFF) + 256 * ((p >> 8) & 0xFF));
    }
    // Waits until the screen shows, at the top and at y 90, the rows the scroll position puts there.
    bool ShowsScrollPosition()
    {
        return DispatchUntil([&] {
            const float position = scroll->GetScrollPosition();
            return RowShownAt(2) == static_cast<int>((position + 2) / kRowHeight) &&
                   RowShownAt(90) == static_cast<int>((position + 90) / kRowHeight);
        });
    }

    // Dispatches until the scroll position has stayed put for ten rounds of events.
    void Settle()
    {
        float last = scroll->GetScrollPosition();
        int still = 0;
        (void)DispatchUntil([&] {
            const float now = scroll->GetScrollPosition();
            still = now == last ? still + 1 : 0;
            last = now;
            return still >= 10;
        });
    }

    std::shared_ptr<Glass::ScrollView> scroll;
    UI::Native::HostWindowX11* host = nullptr;
    std::string owner;
};

TEST_F(ScrollViewOnX11, WheelClicksAndAHandleDragScrollTheRowsOnScreen)
{
    ASSERT_TRUE(DispatchUntil([&] { return RowShownAt(2) == 0; }));
    if (!server->Xdotool("mousemove --window " + owner + " 50 50 click --repeat 4 5"))
        GTEST_SKIP() << "xdotool is not available";
    ASSERT_TRUE(DispatchUntil([&] { return scroll->GetScrollPosition() > 0.0f; }));
    // Every click arrives before the position is read.
    Settle();
    const float wheeled = scroll->GetScrollPosition();
    EXPECT_GT(wheeled, 0.0f);
    EXPECT_TRUE(ShowsScrollPosition()) << wheeled;

    // The strip runs along the right edge (x 195 to 199); a press anywhere on it takes the bar.
    ASSERT_TRUE(server->Xdotool("mousemove --window " + owner + " 196 40 mousedown 1"));
    ASSERT_TRUE(server->Xdotool("mousemove --window " + owner + " 196 60"));
    ASSERT_TRUE(server->Xdotool("mouseup 1"));
    // Twenty points of a 99.5-point track move the content by a fifth of its 19,900-point range.
    ASSERT_TRUE(DispatchUntil([&] { return scroll->GetScrollPosition() > wheeled + 3000.0f; }));
    Settle();
    EXPECT_NEAR(scroll->GetScrollPosition(), wheeled + 4000.0f, 100.0f);
    EXPECT_TRUE(ShowsScrollPosition()) << scroll->GetScrollPosition();
    SaveForReview(Screenshot(host->GetWindowId(), 200, 100), 200, 100, 1, "scroll-view-dragged");
}

} // namespace
