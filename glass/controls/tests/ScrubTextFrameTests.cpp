#include "canvas/core/Frame.h"
#include "canvas/native/NativeTextEntry.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "controller/ParamMemory.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/controls/ScrubText.h"
#include "glass/core/tests/GlassScene.h"

#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ScrubTextFrameTests {

using namespace Glass;
using GlassTest::R;

// The headless platform with a fixed clock that plays the user of the in-place entry: it records
// the start text and types what the test says (nothing: cancelled).
class TypingPlatform : public UI::Native::PlatformSupportFactoryHeadless {
public:
    TypingPlatform() { SetTickCount(10'000); }
    unsigned RunNativeTextEntry(UI::Native::NativeTextEntry& entry) override
    {
        started.push_back(entry.text.StdString());
        if (typed.empty())
            return 0;
        entry.text = typed;
        return 1;
    }
    std::string typed;
    std::vector<std::string> started;
};

// A 40 by 20 scrub text at (60, 50) of a headless window, its input delivered by the window's
// frame as the host's messages arrive; the keys held come from the platform.
struct FrameScene {
    TypingPlatform* platform = new TypingPlatform;
    UI::Native::PlatformSupportFactoryImpl* previous = platform;
    std::unique_ptr<GlassTest::Scene> scene;
    std::shared_ptr<ScrubText> view;
    Controller::FloatParamMemory param{0.0f, {0.0f, 100.0f}};
    std::vector<std::string> reports;

    FrameScene()
    {
        RegisterControlsPropertyTypes();
        UI::Native::SwapPlatformSupport(previous);
        scene = std::make_unique<GlassTest::Scene>(R(0, 0, 300, 200));
        scene->window->GetRootView()->SetFlexEnabled(false);
        view = View::Make<ScrubText>(R(60, 50, 40, 20));
        scene->window->GetRootView()->AddChild(view);
        param.SetDefaultValue(25.0f);
        EXPECT_TRUE(SetProperty<ScrubTextProperties::Controller>(*view, &param));
        EXPECT_TRUE(SetProperty<ScrubTextProperties::Sensitivity>(*view, 1.0f));
        view->SetInteractionName("Gain");
        view->SetInteractionFinishedWithDesc([this](const std::string& text) { reports.push_back(text); });
        scene->frame.LayoutGlassViewsIfNeeded();
    }
    ~FrameScene()
    {
        view.reset();
        scene.reset();
        UI::Native::SwapPlatformSupport(previous);
        delete previous;
    }
    bool Mouse(UI::MouseMessage message, int x, int y, float wheel = 0.0f)
    {
        const bool held = message == UI::LeftMouseDown || message == UI::LeftMouseDoubleClick ||
                          (message == UI::MouseMove && dragging);
        if (message == UI::LeftMouseDown || message == UI::LeftMouseDoubleClick)
            dragging = true;
        if (message == UI::LeftMouseUp)
            dragging = false;
        return scene->frame.HandleMouseMessage(message, {x, y}, held ? UI::LeftButtonModifier : 0u, 0.0f, wheel);
    }
    bool Key(unsigned code)
    {
        const bool down = scene->frame.handleKeyboardMessage(UI::KeyDown, code, "", 0, false);
        (void)scene->frame.handleKeyboardMessage(UI::KeyUp, code, "", 0, false);
        return down;
    }
    void Hold(bool alt, bool shift = false)
    {
        UI::Native::PlatformSupportFactoryHeadless::Keys keys;
        keys.alt = alt;
        keys.shift = shift;
        platform->SetKeys(keys);
    }
    float Position() const { return view->GetNormalizedPosition(); }

    bool dragging = false;
};

// A drag pressed inside the field and carried above the window's top: the position follows the
// frame's pointer as numpy's float32 arithmetic does, and the scrub reports once.
TEST(ScrubTextOnAFrame, DragsFollowTheFramesPointerBeyondTheFieldAndReportOnce)
{
    FrameScene s;
    const std::vector<int> ys{60, 40, 41, 10, -30, -45, 0, 35};
    ASSERT_TRUE(s.Mouse(UI::LeftMouseDown, 80, ys[0]));
    std::vector<float> got;
    for (std::size_t i = 1; i < ys.size(); ++i) {
        s.Mouse(UI::MouseMove, 80 + static_cast<int>(i) * 30, ys[i]);
        got.push_back(s.Position());
        EXPECT_EQ(s.param.GetValue(), s.Position() * 100.0f) << i;
    }
    EXPECT_TRUE(s.reports.empty()) << "nothing before the release";
    s.Mouse(UI::LeftMouseUp, 250, 35);
    EXPECT_EQ(s.reports, (std::vector<std::string>{"Gain : " + s.view->GetText()}));

    std::ostringstream args;
    for (const int y : ys)
        args << y << " ";
    const XqTest::PythonResult r = XqTest::RunPython(
        "import sys, numpy as np\nf = np.float32\nys = [f(v) for v in sys.argv[1].split()]\n"
        "p = f(0); a = ys[0]\n"
        "for y in ys[1:]:\n"
        "    p = np.clip(p + f(1) * ((a - y) * f(0.01)), f(0), f(1)); a = y\n"
        "    print(repr(float(p)))\n",
        {args.str()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> want = XqTest::OutputLines(r.out);
    ASSERT_EQ(want.size(), got.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], std::stof(want[i])) << "move " << i;
    EXPECT_FLOAT_EQ(got[0], 0.2f);
    EXPECT_EQ(got[4], 1.0f) << "clamped at the end";

    // Moves after the release scrub nothing.
    s.Mouse(UI::MouseMove, 80, -100);
    EXPECT_EQ(s.reports.size(), 1u);
    EXPECT_EQ(s.Position(), got.back());
}

// Alt held on the platform's keyboard: a press resets to the default and reports nothing. The
// wheel over the field steps by 0.15 a notch at the default sensitivity, ten times that with
// Shift; double clicks open the inline editor on the rounded readout.
TEST(ScrubTextOnAFrame, AltClicksWheelNotchesAndDoubleClicksReachTheField)
{
    FrameScene s;
    ASSERT_TRUE(SetProperty<ScrubTextProperties::Sensitivity>(*s.view, 0.4f));
    s.param.SetValue(70.0f);
    s.Hold(true);
    s.Mouse(UI::LeftMouseDown, 70, 55);
    s.Mouse(UI::LeftMouseUp, 70, 55);
    s.Hold(false);
    EXPECT_EQ(s.param.GetValue(), 25.0f);
    EXPECT_TRUE(s.reports.empty()) << "a reset reports nothing";

    EXPECT_FALSE(s.Mouse(UI::MouseWheel, 20, 20, 120.0f)) << "outside the field";
    EXPECT_EQ(s.param.GetValue(), 25.0f);
    EXPECT_TRUE(s.Mouse(UI::MouseWheel, 70, 55, 120.0f));
    EXPECT_NEAR(s.param.GetValue(), 40.0f, 1e-4f);
    s.Hold(false, true);
    EXPECT_TRUE(s.Mouse(UI::MouseWheel, 70, 55, -60.0f));
    s.Hold(false);
    EXPECT_NEAR(s.param.GetValue(), 0.0f, 1e-4f) << "Shift: half a notch down by 0.75, clamped";
    EXPECT_EQ(s.reports.size(), 2u) << "one report per wheel step";

    s.param.SetValue(3.14159f);
    s.platform->typed = "3 .14";
    s.Mouse(UI::LeftMouseDown, 70, 55);
    s.Mouse(UI::LeftMouseUp, 70, 55);
    s.Mouse(UI::LeftMouseDoubleClick, 70, 55);
    s.Mouse(UI::LeftMouseUp, 70, 55);
    ASSERT_EQ(s.platform->started, (std::vector<std::string>{"3.14"}));
    EXPECT_EQ(s.param.GetValue(), 3.14159f) << "the start text again, blanks aside: unchanged";
    const std::size_t before = s.reports.size();
    s.platform->typed = "3.2";
    s.Mouse(UI::LeftMouseDoubleClick, 70, 55);
    s.Mouse(UI::LeftMouseUp, 70, 55);
    EXPECT_EQ(s.param.GetValue(), 3.2f);
    ASSERT_EQ(s.reports.size(), before + 1);
    EXPECT_EQ(s.reports.back(), "Gain : " + s.view->GetText());
}

// A click gives the field the frame's keyboard focus; the arrow keys then step it.
TEST(ScrubTextOnAFrame, AClickTakesTheKeyboardAndArrowKeysStep)
{
    FrameScene s;
    s.param.SetValue(50.0f);
    EXPECT_FALSE(s.Key(38)) << "no focus yet";
    EXPECT_EQ(s.param.GetValue(), 50.0f);
    s.Mouse(UI::LeftMouseDown, 70, 55);
    s.Mouse(UI::LeftMouseUp, 70, 55);
    EXPECT_EQ(s.scene->frame.GetFocusWindow(), s.view->GetBackingView());
    EXPECT_TRUE(s.Key(38));
    EXPECT_NEAR(s.param.GetValue(), 52.5f, 1e-4f);
    EXPECT_TRUE(s.Key(34));
    EXPECT_NEAR(s.param.GetValue(), 27.5f, 1e-4f);
}

} // namespace ScrubTextFrameTests
