#include "editor/eq/HUDScrubText.h"

#include "canvas/core/Frame.h"
#include "controller/ParamMemory.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/core/tests/GlassScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace HUDScrubTextTest {

using Glass::View;
namespace P = Glass::ScrubTextProperties;

// A field at (60, 50) of a headless window, its press and release logged beside the value the
// parameter holds when each is announced.
struct Field {
    explicit Field(bool bound, bool scrub = true)
    {
        Glass::RegisterControlsPropertyTypes();
        scene.window->GetRootView()->SetFlexEnabled(false);
        view = View::Make<Rodedo::HUDScrubText>(GlassTest::R(60, 50, 40, 20));
        scene.window->GetRootView()->AddChild(view);
        if (bound) {
            EXPECT_TRUE(Glass::SetProperty<P::Controller>(*view, &param));
        }
        EXPECT_TRUE(Glass::SetProperty<P::Sensitivity>(*view, 1.0f));
        EXPECT_TRUE(Glass::SetProperty<P::EnableScrub>(*view, scrub));
        (void)view->mouseDownSignal.Connect(token, [this] { log.push_back("down " + std::to_string(param.GetValue())); });
        (void)view->mouseUpSignal.Connect(token, [this] { log.push_back("up " + std::to_string(param.GetValue())); });
        scene.frame.LayoutGlassViewsIfNeeded();
    }
    void Mouse(UI::MouseMessage message, int x, int y, bool held)
    {
        scene.frame.HandleMouseMessage(message, {x, y}, held ? UI::LeftButtonModifier : 0u, 0.0f, 0.0f);
    }

    GlassTest::Scene scene{GlassTest::R(0, 0, 300, 200)};
    Controller::FloatParamMemory param{50.0f, {0.0f, 100.0f}};
    std::shared_ptr<Rodedo::HUDScrubText> view;
    std::vector<std::string> log;
    Trackable token;
};

// A drag: the press announced before the value moves, the release after the last value it set.
TEST(HUDScrubText, PressAndReleaseAreAnnouncedAroundADrag)
{
    Field f(true);
    f.Mouse(UI::LeftMouseDown, 80, 60, true);
    for (int step = 1; step <= 5; ++step)
        f.Mouse(UI::MouseMove, 80, 60 - 4 * step, true);
    const float dragged = f.param.GetValue();
    f.Mouse(UI::LeftMouseUp, 80, 40, false);
    EXPECT_GT(dragged, 50.0f);
    EXPECT_EQ(f.log, (std::vector<std::string>{"down " + std::to_string(50.0f), "up " + std::to_string(dragged)}));
}

// A double click is press, release, press, release; a field without a parameter still announces
// both.
TEST(HUDScrubText, EveryPressAndReleaseIsAnnounced)
{
    struct Case {
        bool bound, scrub;
    };
    for (const Case c : {Case{true, true}, Case{false, true}}) {
        Field f(c.bound, c.scrub);
        f.Mouse(UI::LeftMouseDown, 80, 60, true);
        f.Mouse(UI::LeftMouseUp, 80, 60, false);
        f.Mouse(UI::LeftMouseDoubleClick, 80, 60, true);
        f.Mouse(UI::LeftMouseUp, 80, 60, false);
        std::vector<std::string> kinds;
        for (const std::string& entry : f.log)
            kinds.push_back(entry.substr(0, entry.find(' ')));
        EXPECT_EQ(kinds, (std::vector<std::string>{"down", "up", "down", "up"})) << c.bound << c.scrub;
        EXPECT_EQ(f.param.GetValue(), 50.0f);
    }
}

} // namespace HUDScrubTextTest
