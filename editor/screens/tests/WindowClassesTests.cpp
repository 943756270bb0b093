/*
 * Exercises the registration that teaches a window factory to make widgets from class names. One
 * test builds a window for each name in a table and checks its concrete type, then registers again
 * to show that the list of names stays the same. Another registers a creator of its own first and
 * expects it to survive. The last writes a layout file to a temporary folder and loads it with and
 * without the registration, so the same names are also resolved through the layout loader.
 */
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
#include "editor/screens/BramblecapCombobox.h"
#include "editor/screens/BramblecapComboboxPopup.h"
#include "editor/screens/BramblecapMenu.h"
#include "XqBase/Util/ResourceManager.h"
#include "canvas/layout/LayoutFileLoader.h"
#include "tools/testsupport/TempFolder.h"
#include "editor/screens/BramblecapWindowClasses.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using XqCore::Private::String;

// Runs once as a namespace-scope initialiser, so the standard classes are installed before a test
// body builds its factory. The tests that depend on this assert the flag first.
const bool kStandardClasses = [] {
    UI::InstallStandardControls();
    UI::InstallStandardWidgets();
    UI::InstallAudioWidgets();
    return true;
}();

// True for T and for classes derived from it, and false for null, so a match does not prove the
// exact type.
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
        // A std::function lets instantiations of Is for different types share one table.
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
        {"Bramblecap Combobox", &Is<UI::BramblecapCombobox>},
    };
    auto* root = new CanvasTest::TestWindow(&s.frame, nullptr, "root");
    s.frame.SetRootWindow(root);
    for (const Row& row : rows) {
        UI::Window* made = factory.CreateWindow(String(row.name), &s.frame, root, String("made"));
        // Stops the test on null, because the checks below dereference the window. The streamed
        // name shows which row failed.
        ASSERT_NE(made, nullptr) << row.name;
        EXPECT_TRUE(row.made(made)) << row.name;
        EXPECT_EQ(made->GetName(), String("made")) << row.name;
    }
    // The skinned menu is filed under the framework's menu class, so it has no name of its own.
    UI::Window* menu = factory.CreateWindow(String("Menu"), &s.frame, root, String("m"));
    EXPECT_FALSE(factory.GetTypeName(menu->GetDesignInterface()).has_value());
    // "Box" is the standard class's, with the standard construction.
    UI::Window* box = factory.CreateWindow(String("Box"), &s.frame, root, String("b"));
    // value_or turns a missing name into a failed comparison instead of a read from an empty
    // optional.
    EXPECT_EQ(factory.GetTypeName(box->GetDesignInterface()).value_or(String()), String("Box"));
    // The family's slider group is a vertical one labelled with its own name.
    auto* group = dynamic_cast<UI::SimpleSliderGroup*>(
        factory.CreateWindow(String("Threshold Slider Group"), &s.frame, root, String("Threshold")));
    ASSERT_NE(group, nullptr);
    // The label comes from the window name given to CreateWindow, "Threshold", and not from the
    // class name "Threshold Slider Group".
    EXPECT_EQ(group->GetLabelText(), String("Threshold"));

    const std::vector<String> before = factory.GetTypeNames();
    UI::Bramblecap::RegisterWindowClasses(factory);
    // Comparing whole vectors catches an added, lost or reordered name, but does not look at the
    // creators behind the names.
    EXPECT_EQ(factory.GetTypeNames(), before);
    // The standard classes came along.
    EXPECT_TRUE(factory.IsRegistered("ImageSliderGroup"));
}

TEST(WindowClasses, ANameTheFactoryHeldKeepsItsCreator)
{
    CanvasTest::Scene s;
    // A local type that only this test's creator makes, so finding it proves which creator ran.
    struct Mine : UI::Window {
        Mine(UI::Frame* f, UI::Window* p, const String& n) : UI::Window(f, p, n) {}
    };
    UI::WindowFactory factory;
    factory.Register<Mine>("XYPad", [](UI::Frame* f, UI::Window* p, const String& n) -> UI::Window* {
        return new Mine(f, p, n);
    });
    // Must come after the Register call above: the test is about a name that is already taken when
    // the family arrives.
    UI::Bramblecap::RegisterWindowClasses(factory);
    auto* root = new CanvasTest::TestWindow(&s.frame, nullptr, "root");
    s.frame.SetRootWindow(root);
    EXPECT_TRUE(Is<Mine>(factory.CreateWindow(String("XYPad"), &s.frame, root, String("pad"))));
}

// A layout of the options page's kind: the combo boxes come with their properties where the
// factory knows the family's classes; without them the rest of the layout still loads.
TEST(WindowClasses, ALayoutNamingTheComboBoxLoadsWithOrWithoutTheFamilysClasses)
{
    ASSERT_TRUE(kStandardClasses);
    UI::LayoutFileLoader::Install();
    XqTest::TempFolder folder;
    const auto path = std::filesystem::path(folder.Path()) / "UI" / "Layout" / "Page.layout";
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything loads it.
    std::ofstream(path) << R"(<XqCanvasLayout-1 Width="300" Height="200">
    <NewChild Name="Frequency Scale CB" Type="Bramblecap Combobox" X="120" Y="30" Width="110" Height="18">
        <Property Name="Draw Background" Type="Bool" Value="true" />
        <Property Name="Popup Item Height Override" Type="Checked UInt" Value="24" />
        <Property Name="Font" Type="Font" Value="DEFAULTFONT_NORMAL" />
    </NewChild>
    <NewChild Name="Divider" Type="Box" X="0" Y="60" Width="300" Height="1" />
</XqCanvasLayout-1>
)";
    // The resource manager is a process-wide singleton, so an earlier test may already have loaded
    // the module.
    if (!Util::ResourceManager::Instance().IsLoaded())
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
    for (bool family : {true, false}) {
        // A new scene for each pass keeps the classes registered in the first pass out of the
        // second one's factory.
        CanvasTest::Scene s;
        // After the canvas, which points the override folders at its own settings.
        Util::ResourceManager::Instance().SetOverrideFolder(String(folder.Path().c_str()));
        if (family)
            UI::Bramblecap::RegisterWindowClasses(s.canvas.GetWindowFactory());
        auto* root = new CanvasTest::TestWindow(&s.frame, nullptr, "root");
        s.frame.SetRootWindow(root);
        ASSERT_TRUE(root->LoadLayout(String("Page"))) << family;
        EXPECT_NE(root->FindChild(String("Divider")), nullptr) << family;
        auto* box = dynamic_cast<UI::BramblecapCombobox*>(root->FindChild(String("Frequency Scale CB")));
        // Expects the combo box in the first pass and none in the second, where the remaining
        // checks are skipped.
        EXPECT_EQ(box != nullptr, family);
        if (!box)
            continue;
        // The order is left, right, top, bottom, with inclusive far edges: 120 + 110 - 1 = 229 and
        // 30 + 18 - 1 = 47.
        EXPECT_EQ(box->GetRect(), (UI::Rect{120, 229, 30, 47}));
        EXPECT_TRUE(box->GetValue<bool>(String("Draw Background")).value);
        EXPECT_EQ(box->GetValue<UI::DefaultFont>(String("Font")).value, UI::DEFAULTFONT_NORMAL);
        // The 24 is the layout's "Popup Item Height Override", so this shows that the property
        // reaches the popup as well as the box.
        EXPECT_EQ(box->GetSkinnedPopup()->GetItemHeight(), 24u);
    }
    // The manager outlives this test, so its override must not keep pointing at this test's
    // folder.
    Util::ResourceManager::Instance().SetOverrideFolder(String());
}

} // namespace
