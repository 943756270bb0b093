/*
 * Drives a button through a real layout file and simulated mouse clicks, checking that its
 * interaction, the bound context value and the displayed image stay in step. Each test builds its
 * own scene, writes a small XML layout to a temporary folder and loads it into the button's
 * backing view. Clicks then enter at the window frame, and results are read back from the
 * parameter, the primitive and the property serializer. Loading has to come before clicking, since
 * the layout supplies both the binding and the images.
 */
#include "PluginCore/Context/PlumblineUIState.h"
#include "XqBase/Util/ResourceManager.h"
#include "controller/BoolParam.h"
#include "editor/CanvasServices.h"
#include "editor/PluginEditorCanvas.h"
#include "glass/controls/Button.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/tests/GlassScene.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace ButtonLayoutTests {

namespace {

using XqCore::Private::String;
namespace BP = Glass::ButtonProperties;
using Mode = Glass::Primitive::Button::Mode;
using State = Glass::Primitive::Button::State;

// The two images differ in size, so a test can tell which one is showing from its dimensions
// alone.
constexpr const char* kInactiveImage = "UI/png/ComboBox/ICO DropDown.png";            // 9 x 5
constexpr const char* kActiveImage = "UI/png/MarigalProperMenu_RightArrowSelected.png"; // 5 x 8

// A button whose layout file binds it to the context's "Show Blender" with images for both
// states, in an editor canvas whose key-value tree holds the context's UI state as the context
// publishes it when an editor opens.
struct LayoutButtonScene {
    XqTest::TempFolder folder;
    // Declared before the scene, so it is destroyed after it: members go in reverse order, and the
    // scene's tree is given a raw pointer to this object.
    std::unique_ptr<Context::PlumblineUIState> ui = std::make_unique<Context::PlumblineUIState>("Plumb Line UI", nullptr);
    std::optional<GlassTest::Scene> scene;
    std::shared_ptr<Glass::Button> button;
    Controller::BoolParam* showBlender = nullptr;

    // Order matters here: the parameter is registered before it is looked up, and the scene exists
    // before its serializer and tree are filled.
    LayoutButtonScene()
    {
        UI::InstallCanvasServices();
        Glass::RegisterControlsPropertyTypes();
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        ui->RegisterBoolParam("Show Blender", false);
        showBlender = Controller::GetParam<Controller::BoolParam>(*ui, "Show Blender");
        scene.emplace();
        Glass::Private::GlobalPropertyData::RegisterAllTypes(scene->canvas.GetPropertySerializer());
        // The key given here is the part of the interaction path before the dot; "Show Blender"
        // after it names the parameter registered on the context. The cast makes the stored value
        // a base-class pointer.
        UI::PluginEditorCanvas(scene->canvas)
            .AddValue(String("Plumb Line UI"), Controller::KVCAny(static_cast<Controller::KVCObject*>(ui.get())));
        scene->window->GetRootView()->SetFlexEnabled(false);
        button = Glass::View::Make<Glass::Button>(GlassTest::R(100, 50, 80, 30));
        scene->window->GetRootView()->AddChild(button);
        button->LayoutIfNeeded();
    }
    // Writes the layout with the given interaction text and returns the loader's result. Repeated
    // calls reuse one path, and opening the stream truncates the previous content.
    bool Load(const std::string& interaction)
    {
        const std::string path = folder.Path() + "/button.layout";
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before it is loaded below.
        std::ofstream(path) << "<?xml version=\"1.0\" standalone=\"yes\" ?>\n"
                            << "<XqCanvasLayout-1>\n"
                            << "    <Property Name=\"Interaction\" Type=\"Optional: Glass::ButtonInteraction\" Value=\""
                            << interaction << "\" />\n"
                            << "    <Property Name=\"Normal Inactive Image\" Type=\"Optional: Glass::Image\" Value=\""
                            << kInactiveImage << "\" />\n"
                            << "    <Property Name=\"Normal Active Image\" Type=\"Optional: Glass::Image\" Value=\""
                            << kActiveImage << "\" />\n"
                            << "</XqCanvasLayout-1>\n";
        return button->GetBackingView()->LoadLayoutFromFile(String(path));
    }
    // Press and release share one point, 20 right of and 10 below the button's origin at (100,
    // 50), so both land on the button.
    void Click()
    {
        scene->frame.HandleMouseMessage(UI::LeftMouseDown, {120, 60}, 0, 0.0f, 0.0f);
        scene->frame.HandleMouseMessage(UI::LeftMouseUp, {120, 60}, 0, 0.0f, 0.0f);
    }
    // The size of the image the button shows now.
    Glass::Geometry::SizeType<float> Shown() const
    {
        // With no image the result is 0 x 0, which matches neither test image.
        const auto& image = button->GetPrimitive()->GetImageView()->GetImage();
        return image ? image->size : Glass::Geometry::SizeType<float>{0, 0};
    }
    std::string Written() const
    {
        const auto text = scene->canvas.GetPropertySerializer().SerializePropertyByName(*button->GetPropertyHolder(),
                                                                                        String("Interaction"));
        return text ? std::get<2>(*text).StdString() : "<none>";
    }
};

TEST(ButtonLayout, AToggleReadFromALayoutFileFlipsTheContextValueAndShowsItsActiveImage)
{
    LayoutButtonScene s;
    ASSERT_TRUE(s.Load("toggle: Plumb Line UI.Show Blender"));
    ASSERT_TRUE(s.button->GetAppliedInteraction());
    EXPECT_EQ(s.Written(), "toggle: Plumb Line UI.Show Blender");
    EXPECT_EQ(s.Shown(), (Glass::Geometry::SizeType<float>{9, 5}));

    // The value starts false, so the first click makes it true with the 5 x 8 image, and the
    // second restores false and 9 x 5.
    s.Click();
    EXPECT_TRUE(s.showBlender->GetValue());
    EXPECT_TRUE(s.button->GetPrimitive()->IsActive());
    EXPECT_EQ(s.Shown(), (Glass::Geometry::SizeType<float>{5, 8}));
    s.Click();
    EXPECT_FALSE(s.showBlender->GetValue());
    EXPECT_EQ(s.Shown(), (Glass::Geometry::SizeType<float>{9, 5}));

    // Changed elsewhere, the look follows.
    s.showBlender->SetValue(true);
    // No click precedes this check, so the active state can only have come from the parameter
    // change.
    EXPECT_TRUE(s.button->GetPrimitive()->IsActive());
    EXPECT_EQ(s.Shown(), (Glass::Geometry::SizeType<float>{5, 8}));
}

TEST(ButtonLayout, NulloptReadsAsNoInteractionAndWritesBackTheSame)
{
    LayoutButtonScene s;
    ASSERT_TRUE(s.Load("toggle: Plumb Line UI.Show Blender"));
    // A key path the tree lacks is refused and leaves the interaction as it was.
    s.Load("toggle: Plumb Line UI.No Such Value");
    EXPECT_EQ(s.Written(), "toggle: Plumb Line UI.Show Blender");
    ASSERT_TRUE(s.button->GetAppliedInteraction());

    // Unlike the unknown path, "nullopt" must load successfully and clear the binding set earlier.
    ASSERT_TRUE(s.Load("nullopt"));
    EXPECT_FALSE(s.button->GetAppliedInteraction());
    EXPECT_FALSE(s.button->GetPropertyValue<BP::Interaction>());
    EXPECT_EQ(s.Written(), "nullopt");
    // The value is still false from registration, so a leftover toggle would turn it true here.
    s.Click();
    EXPECT_FALSE(s.showBlender->GetValue());
    EXPECT_FALSE(s.button->GetPrimitive()->IsActive());
}

} // namespace

} // namespace ButtonLayoutTests
