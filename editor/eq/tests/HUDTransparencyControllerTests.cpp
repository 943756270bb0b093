#include "PluginCore/Context/tests/ContextFixture.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/core/Window.h"
#include "editor/eq/HUDTransparencyController.h"
#include "glass/core/tests/GlassScene.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Rodedo::HUDTransparencyController;

class HostWindow : public UI::Window {
public:
    HostWindow(UI::Frame* frame, UI::Window* parent) : Window(frame, parent, XqCore::Private::String("HUD"))
    {
    }
};

// A heads-up display's canvas window, starting translucent as a new display does, the canvas's
// clock moved by the test, and the display's three inputs and its shape menu's open state.
struct Fade {
    UI::ManualTimerTickSource clock;
    UI::TimerTickSource* previousClock = UI::GetTimerTickSource();
    std::shared_ptr<UI::CanvasUICodeToken> token = ContextTest::MakeToken();
    GlassTest::Scene scene{GlassTest::R(0, 0, 300, 200)};
    HostWindow* window = new HostWindow(&scene.frame, scene.frame.GetRootWindow());
    HUDTransparencyController controller;
    HUDTransparencyController::Settings settings;
    bool menuOpen = false;
    int conditionCalls = 0;

    Fade()
    {
        UI::SetTimerTickSource(&clock);
        window->SetOwnAlpha(153);
    }
    ~Fade() { UI::SetTimerTickSource(previousClock); }

    void Update(bool inside, bool focus = false, bool ignore = false)
    {
        controller.Update(
            settings, inside, focus, ignore,
            [this] {
                ++conditionCalls;
                return menuOpen;
            },
            *window, token);
    }
    int Alpha() const { return window->GetOwnAlpha(); }
};

} // namespace

// Entering shows at once; leaving waits one full delay, then fades at the first tick. Focus holds
// like the pointer does.
TEST(HUDTransparency, EnteringShowsAtOnceAndLeavingFadesAtTheFirstTick)
{
    Fade f;
    f.Update(true);
    EXPECT_EQ(f.Alpha(), 255);
    EXPECT_FALSE(f.controller.IsWaiting());
    EXPECT_EQ(f.conditionCalls, 0) << "the flags come first";

    f.Update(false);
    EXPECT_TRUE(f.controller.IsWaiting());
    f.clock.Advance(249);
    EXPECT_EQ(f.Alpha(), 255);
    f.clock.Advance(1);
    EXPECT_EQ(f.Alpha(), 153);
    EXPECT_FALSE(f.controller.IsWaiting());
    EXPECT_EQ(f.clock.CountTickers(), 0u);

    f.Update(false, true);
    EXPECT_EQ(f.Alpha(), 255);
    f.clock.Advance(1000);
    EXPECT_EQ(f.Alpha(), 255);
    f.Update(false, false);
    f.clock.Advance(250);
    EXPECT_EQ(f.Alpha(), 153);
}

// Every update restarts the full delay, so updates closer together than the delay never fade.
TEST(HUDTransparency, EveryUpdateRestartsTheDelay)
{
    Fade f;
    f.Update(true);
    for (int i = 0; i < 5; ++i) {
        f.Update(false);
        f.clock.Advance(200);
        EXPECT_EQ(f.Alpha(), 255) << i;
    }
    EXPECT_EQ(f.clock.CountTickers(), 1u) << "the replaced timers stopped";
    f.clock.Advance(50);
    EXPECT_EQ(f.Alpha(), 153);
}

// An open shape menu holds the display opaque: at once when it is open at the update, and tick
// after tick while it stays open during the wait; the first tick after it closes fades. With the
// conditions ignored, an open menu does not hold it.
TEST(HUDTransparency, AnOpenShapeMenuHoldsUnlessConditionsAreIgnored)
{
    Fade f;
    f.menuOpen = true;
    f.Update(false);
    EXPECT_EQ(f.Alpha(), 255);
    EXPECT_FALSE(f.controller.IsWaiting());

    f.menuOpen = false;
    f.Update(false);
    f.menuOpen = true;
    f.clock.Advance(250 * 4);
    EXPECT_EQ(f.Alpha(), 255);
    EXPECT_TRUE(f.controller.IsWaiting());
    f.menuOpen = false;
    f.clock.Advance(250);
    EXPECT_EQ(f.Alpha(), 153);

    Fade ignoring;
    ignoring.menuOpen = true;
    ignoring.Update(true);
    ignoring.Update(false, false, true);
    EXPECT_TRUE(ignoring.controller.IsWaiting());
    const int calls = ignoring.conditionCalls;
    ignoring.clock.Advance(250);
    EXPECT_EQ(ignoring.Alpha(), 153);
    EXPECT_EQ(ignoring.conditionCalls, calls) << "not even asked";
}

// The tick asks the conditions before the flags; the first update's condition is the only one
// kept; the settings come with every update, a delay it cannot wait becomes the shortest.
TEST(HUDTransparency, ConditionsAndSettings)
{
    Fade f;
    f.Update(false);
    f.Update(true);
    f.Update(false);
    int later = 0;
    f.controller.Update(
        f.settings, false, false, false, [&later] { return ++later > 0; }, *f.window, f.token);
    EXPECT_EQ(f.controller.GetConditionCount(), 1u);
    EXPECT_EQ(later, 0);
    EXPECT_TRUE(f.controller.IsWaiting()) << "the first condition answered false";

    // Idle at 255 stays opaque; the timer runs once and stops.
    f.settings.idleAlpha = 255;
    f.settings.fadeDelayMs = 40;
    f.Update(false);
    f.clock.Advance(40);
    EXPECT_EQ(f.Alpha(), 255);
    EXPECT_FALSE(f.controller.IsWaiting());

    f.settings = {100, 200, 0};
    f.Update(true);
    EXPECT_EQ(f.Alpha(), 200);
    f.Update(false);
    f.clock.Advance(1);
    EXPECT_EQ(f.Alpha(), 100);
    EXPECT_EQ(f.controller.GetSettings().activeAlpha, 200);
}

// The window goes while the display waits: the timer goes with it and no tick reaches it.
TEST(HUDTransparency, AWindowThatGoesTakesTheTimerWithIt)
{
    Fade f;
    f.Update(false);
    ASSERT_TRUE(f.controller.IsWaiting());
    delete f.window;
    f.window = nullptr;
    EXPECT_FALSE(f.controller.IsWaiting());
    f.clock.Advance(1000);
}
