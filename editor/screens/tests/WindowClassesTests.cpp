#include "canvas/controls/Box.h"
#include "canvas/controls/ControlClasses.h"
#include "canvas/controls/TaskListBox.h"
#include "canvas/core/WindowFactory.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/meters/LevelIndicator.h"
#include "canvas/widgets/MouseCaptureWindow.h"
#include "canvas/widgets/SimpleSliderGroup.h"
#include "canvas/widgets/StandardWidgets.h"
#include "canvas/widgets/XYPad.h"
#include "canvas/widgets/audio/AudioWidgetClasses.h"
#include "canvas/widgets/audio/MarigalDivider.h"
#include "canvas/widgets/audio/MarigalScrubText.h"
#include "editor/screens/BramblecapMenu.h"
#include "editor/screens/BramblecapWindowClasses.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using XqCore::Private::String;

const bool kStandardClasses = [] {
    UI::InstallStandardControls();
    UI::InstallStandardWidgets();
    UI::InstallAudioWidgets();
    return true;
}();

template <class T> bool Is(UI::Window* w)
{
    return dynamic_cast<T*>(w) != nullptr;
}

TEST(WindowClasses, EveryNameResolvesOnAFreshFactoryAndASecondCallChangesNothing)
{
    ASSERT_TRUE(kStandardClasses);
    CanvasTest::Scene s;
    UI::WindowFactory factory;
    UI::Bramblecap::RegisterWindowClasses(factory);
    struct Row {
        const char* name;
        std::function<bool(UI::Window*)> made;
    };
    const Row rows[] = {
        {"Menu", &Is<UI::BramblecapMenu>},
        {"Box", &Is<UI::Box>},
        {"MouseCaptureWindow", &Is<UI::MouseCaptureWindow>},
        {"Marigal Scrub Text", &Is<UI::MarigalScrubText>},
        {"Marigal Divider", &Is<UI::MarigalDivider>},
        {"Threshold Slider Group", &Is<UI::SimpleSliderGroup>},
        {"Options Slider", &Is<OptionsSlider>},
        {"LevelIndicator", &Is<UI::LevelIndicator>},
        {"XYPad", &Is<UI::XYPad>},
        {"TaskListBox", &Is<UI::TaskListBox>},
    };
    auto* root = new CanvasTest::TestWindow(&s.frame, nullptr, "root");
    s.frame.SetRootWindow(root);
    for (const Row& row : rows) {
        UI::Window* made = factory.CreateWindow(String(row.name), &s.frame, root, String("made"));
        ASSERT_NE(made, nullptr) << row.name;
        EXPECT_TRUE(row.made(made)) << row.name;
        EXPECT_EQ(made->GetName(), String("made")) << row.name;
    }
    // The skinned menu is filed under the framework's menu class, so it has no name of its own.
    UI::Window* menu = factory.CreateWindow(String("Menu"), &s.frame, root, String("m"));
    EXPECT_FALSE(factory.GetTypeName(menu->GetDesignInterface()).has_value());
    // "Box" is the standard class's, with the standard construction.
    UI::Window* box = factory.CreateWindow(String("Box"), &s.frame, root, String("b"));
    EXPECT_EQ(factory.GetTypeName(box->GetDesignInterface()).value_or(String()), String("Box"));
    // The family's slider group is a vertical one labelled with its own name.
    auto* group = dynamic_cast<UI::SimpleSliderGroup*>(
        factory.CreateWindow(String("Threshold Slider Group"), &s.frame, root, String("Threshold")));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetLabelText(), String("Threshold"));

    const std::vector<String> before = factory.GetTypeNames();
    UI::Bramblecap::RegisterWindowClasses(factory);
    EXPECT_EQ(factory.GetTypeNames(), before);
    // The standard classes came along.
    EXPECT_TRUE(factory.IsRegistered("ImageSliderGroup"));
}

TEST(WindowClasses, ANameTheFactoryHeldKeepsItsCreator)
{
    CanvasTest::Scene s;
    struct Mine : UI::Window {
        Mine(UI::Frame* f, UI::Window* p, const String& n) : UI::Window(f, p, n) {}
    };
    UI::WindowFactory factory;
    factory.Register<Mine>("XYPad", [](UI::Frame* f, UI::Window* p, const String& n) -> UI::Window* {
        return new Mine(f, p, n);
    });
    UI::Bramblecap::RegisterWindowClasses(factory);
    auto* root = new CanvasTest::TestWindow(&s.frame, nullptr, "root");
    s.frame.SetRootWindow(root);
    EXPECT_TRUE(Is<Mine>(factory.CreateWindow(String("XYPad"), &s.frame, root, String("pad"))));
}

} // namespace
