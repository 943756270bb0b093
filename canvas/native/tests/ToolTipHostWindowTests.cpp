/*
 * Drives a canvas's tool tip from mouse move to display and dismissal on the headless platform,
 * with a clock set by hand. The fixture installs the tool tip host before creating the canvas; the
 * test then supplies a tip of fixed size and a main window whose pane carries the text. A mouse
 * move, a clock step and a call to ProcessToolTips bring the host up, and a button press hides it.
 */
#include "canvas/native/ToolTipHostWindow.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/ToolTip.h"
#include "canvas/core/Window.h"
#include "canvas/native/tests/HeadlessFixture.h"

#include <gtest/gtest.h>

using UI::Point;
using UI::Rect;
using UI::Native::HostWindowStyle;
using UI::Native::PlatformSupport;
using XqCore::Private::String;

namespace {

class FixedToolTip : public UI::ToolTip {
public:
    explicit FixedToolTip(UI::Frame* frame) : ToolTip(frame) {}
    void Draw(UI::DrawContext&) override {}
    // A fixed 120 x 20 keeps the expected window rectangle independent of text and font.
    void FitToText() override { SetGeometry(0, 0, 120, 20); }
};

class Pane : public UI::Window {
public:
    Pane(UI::Frame* frame, Rect r) : UI::Window(frame, nullptr, String("Pane"))
    {
        SetGeometry(r.left, r.top, r.Width(), r.Height());
        SetValue("ToolTip", "Hello");
    }
};

class ToolTipHostWindowTest : public NativeTest::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        UI::Native::ToolTipHostWindow::Install();
        canvas = std::make_unique<UI::Canvas>();
        // The lambda reads now at each call, so adding to now moves the canvas's time without
        // waiting.
        canvas->SetClock([this] { return now; });
    }
    void TearDown() override
    {
        // The canvas goes while the platform fixture still stands; the factory is static and would
        // otherwise carry over into later tests.
        canvas.reset();
        UI::Canvas::SetToolTipHostFactory(nullptr);
        HeadlessTest::TearDown();
    }

    std::uint64_t now = 10000;
    std::unique_ptr<UI::Canvas> canvas;
};

// The pointer rests near the right edge of a 1024 x 738 work area: the tool tip opens below it,
// moved left to stay on the screen, in a borderless host that does not take the activation.
TEST_F(ToolTipHostWindowTest, ShowsFittedBelowThePointerWithoutActivating)
{
    platform->SetMonitors({{0, 0, 1024, 738}});
    UI::Frame* tipFrame = canvas->GetToolTipFrame();
    ASSERT_NE(tipFrame, nullptr);
    EXPECT_TRUE(tipFrame->IsAttached());
    auto* host = static_cast<UI::Native::ToolTipHostWindow*>(canvas->GetToolTipHost());
    EXPECT_EQ(host->GetHostWindow()->GetName(), String("ToolTip HostWindow"));
    EXPECT_TRUE(host->GetHostWindow()->GetStyle().borderless);
    EXPECT_FALSE(host->IsVisible());
    auto* tip = new FixedToolTip(tipFrame);
    canvas->SetToolTipWindow(tip);

    auto main = PlatformSupport::CreateHostWindow(canvas.get(), String("Main"), nullptr, nullptr);
    HostWindowStyle style;
    style.borderless = true;
    main->Create(nullptr, nullptr, String("Main"), {600, 999, 100, 399}, true, style, false);
    new Pane(main->GetFrame(), {0, 399, 0, 299});
    platform->SetActiveWindow(main->GetHandle());

    // Both positions must name the same spot: main starts at (600, 100), so (380, 100) in its
    // frame is (980, 200) on the screen.
    platform->SetCursorPosition(Point{980, 200});
    main->GetFrame()->HandleMouseMessage(UI::MouseMove, {380, 100}, 0, 0.0f, 0.0f);
    now += 750;
    canvas->ProcessToolTips();
    ASSERT_TRUE(host->IsVisible());
    EXPECT_EQ(tip->GetText(), String("Hello"));
    // Edges are inclusive: the right one is held at 1023, so the left is 1023 - 120 + 1 = 904; the
    // top is the pointer's 200 plus 20.
    EXPECT_EQ(host->GetHostWindow()->GetWindowRect(), (Rect{904, 1023, 220, 239}));
    EXPECT_EQ(PlatformSupport::GetActiveNativeWindow(), main->GetHandle());

    main->GetFrame()->HandleMouseMessage(UI::LeftMouseDown, {380, 100}, 0, 0.0f, 0.0f);
    EXPECT_FALSE(host->IsVisible());
}

} // namespace
