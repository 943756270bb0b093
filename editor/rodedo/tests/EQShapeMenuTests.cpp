/*
 * Tests the shape menu through the objects it drives: the pop-up button that receives its
 * properties, the dispatcher that writes a choice to the shape and Q parameters, and the menu view
 * hosted in a canvas window. ShapeMenuScene builds a TestMenu either alone or three levels below a
 * root view; only the attached form gets a canvas menu. The last test sets the controllers from
 * text, by key path or through a reporter, and checks what is written back.
 */
#include "editor/rodedo/EQShapeMenu.h"

#include "XqBase/Util/ResourceManager.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "controller/ParamMemoryStorage.h"
#include "controller/Properties/PropertySerializer.h"
#include "controller/SettableValueReporter.h"
#include "glass/controls/ComboBox.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/tests/GlassScene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace EQShapeMenuTests {

namespace {

using namespace Rodedo;
using GlassTest::R;
using XqCore::Private::String;
namespace ShapeProps = EQShapeMenuProperties;
namespace PopUpProps = Glass::PopUpButtonProperties;

constexpr const char* kIcon = "UI/png/modules/eq/dropdown-level.png";

// Two groups: "Bell" alone and "Shelf" of shapes 4 and 5, each with an icon.
class TestMenu : public EQShapeMenu {
public:
    using EQShapeMenu::EQShapeMenu;
    // The numbers are shape parameter values, not positions: 0, 4 and 5. The icon checks rely on 1
    // being absent.
    ShapeGroups MakeShapeItems() override
    {
        // Counts the builds, so a test can tell a rebuilt menu from a kept one.
        ++made;
        const auto shape = [](const char* text, int value) {
            return Glass::View::Make<FilterShapeItem>(std::string(text), std::string(kIcon), value);
        };
        return {{Glass::View::Make<TypeItem>(std::string("Bell"), ""), {shape("Bell", 0)}},
                {Glass::View::Make<TypeItem>(std::string("Shelf"), ""), {shape("Analog", 4), shape("Resonant", 5)}}};
    }
    int made = 0;
};

// The colours a menu draws with.
struct MenuColours : Private::MultiLevelMenu {
    using Looks = Colors;
    // Naming GetColors through the derived struct gives access to it, while the member pointer's
    // type still belongs to the base class. It can therefore be applied to a menu that is not a
    // MenuColours.
    static Looks Of(const Private::MultiLevelMenu& menu) { return (menu.*(&MenuColours::GetColors))(); }
};
MenuColours::Looks Looked(MenuView& view) { return MenuColours::Of(view.GetHostedWindow()); }

// The shape menu three levels below the root view of a Glass window, so the root hosts its menu.
struct ShapeMenuScene {
    GlassTest::Scene scene;
    std::shared_ptr<TestMenu> menu;
    std::vector<std::string> reports;

    // Without attach the menu has no parent, which is enough for tests of properties and the
    // dispatcher.
    explicit ShapeMenuScene(bool attach = true)
    {
        // Several scenes are made in one process, so the archive is loaded only if no earlier one
        // did it.
        if (!Util::ResourceManager::Instance().IsLoaded())
            Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        // Covers x 20 to 147 and y 20 to 40 in the window, as both wrappers start at 0, 0; the
        // click at 30, 30 lands inside.
        menu = Glass::View::Make<TestMenu>(R(20, 20, 127, 20));
        if (!attach)
            return;
        auto outer = Glass::View::Make<Glass::View>(R(0, 0, 600, 600));
        auto inner = Glass::View::Make<Glass::View>(R(0, 0, 600, 600));
        scene.window->GetRootView()->SetFlexEnabled(false);
        outer->SetFlexEnabled(false);
        inner->SetFlexEnabled(false);
        inner->AddChild(menu);
        outer->AddChild(inner);
        // The chain is menu, inner, outer, root. Taking out a wrapper would leave the root only
        // two levels up and the menu without a host.
        scene.window->GetRootView()->AddChild(outer);
    }
    // Returns whether the property was accepted; tests assert it where later checks depend on the
    // value.
    template <class Tag> bool Set(typename Tag::ValueType value) { return Glass::SetProperty<Tag>(*menu, std::move(value)); }
    Glass::PopUpButton& popUp() { return *menu->GetPopUpButton(); }
    void Name(const char* name) { (void)Set<Glass::UIControlProperties::InteractionName>(name); }
    void Report()
    {
        // The callback captures this scene, so the scene must stay in place while the menu can
        // still report.
        menu->GetPropertyHolder()->SetValue<std::function<void(const std::string&)>>(
            String("InteractionFinishedWithDesc"), [this](const std::string& t) { reports.push_back(t); });
    }
};

TEST(EQShapeMenu, DefaultsAreForwardedToThePopUpButtonAndTheBaseOffersNoShapes)
{
    ShapeMenuScene s(false);
    EXPECT_EQ(s.menu->GetPropertyValue<ShapeProps::LeftMargin>(), std::optional<int>(8));
    EXPECT_EQ(s.menu->GetPropertyValue<ShapeProps::ArrowXPadding>(), std::optional<int>(8));
    EXPECT_EQ(s.menu->GetPropertyValue<ShapeProps::ImageTextMargin>(), std::optional<int>(5));
    EXPECT_EQ(s.menu->GetPropertyValue<ShapeProps::DrawButtonBorder>(), std::optional<bool>(true));
    // These two have no default, so they read as empty rather than as false or null.
    EXPECT_FALSE(s.menu->GetPropertyValue<ShapeProps::DrawShapeIconInPopUpButton>());
    EXPECT_FALSE(s.menu->GetPropertyValue<ShapeProps::ShapeController>());
    ASSERT_TRUE(s.Set<ShapeProps::LeftMargin>(3));
    EXPECT_EQ(s.popUp().GetPropertyValue<PopUpProps::LeftMargin>(), std::optional<int>(3));
    // Clearing the margin clears it on the button too; it does not bring back the default of 8.
    ASSERT_TRUE(s.Set<ShapeProps::LeftMargin>(std::nullopt));
    EXPECT_FALSE(s.popUp().GetPropertyValue<PopUpProps::LeftMargin>());
    ASSERT_TRUE(s.Set<Glass::AccessibilityProperties::Name>(std::string("Shape")));
    EXPECT_EQ(s.popUp().GetPropertyValue<Glass::AccessibilityProperties::Name>(), std::optional<std::string>("Shape"));

    const auto base = Glass::View::Make<EQShapeMenu>(R(0, 0, 127, 20));
    EXPECT_TRUE(base->GetItems().empty());
    // Comparing vectors fixes the order as well: the pop-up button first, then the menu button.
    EXPECT_EQ(base->GetChildren(), (std::vector<std::shared_ptr<Glass::View>>{base->GetPopUpButton(), base->GetMenuButton()}));
}

// The report is "name : value" with the name read when it is made; the name alone going leaves
// the value; the callback going stops the reports. Shape and Q follow their properties.
TEST(EQShapeMenu, ChoicesWriteTheShapeResetQAndReportTheValue)
{
    ShapeMenuScene s(false);
    // The range 0 to 22 has 23 values, one text for each. The texts are all "s", so a number in a
    // report cannot have come from them.
    Controller::EnumParamMemory shape(0, value_range<unsigned>{0, 22}, std::vector<String>(23, String("s")));
    // Starts at 3, away from the default of 0.7 set below, so that the reset can be seen.
    Controller::FloatParam q(std::make_unique<Controller::ParamMemoryStorage<float>>(3.0f));
    q.SetValueRange({0.1f, 10.0f});
    q.SetDefaultValue(0.7f);
    ASSERT_TRUE(s.Set<ShapeProps::ShapeController>(&shape));
    ASSERT_TRUE(s.Set<ShapeProps::QController>(&q));
    s.Name("Shape");
    s.Report();
    s.menu->GetDispatcher().Select(3);
    EXPECT_EQ(shape.GetValue(), 3u);
    EXPECT_FLOAT_EQ(q.GetValue(), 0.7f);
    s.Name("Type");
    s.menu->GetDispatcher().Select(7);
    s.Name("");
    // Chooses 7 a second time: the shape does not change, yet a report is made.
    s.menu->GetDispatcher().Select(7);
    EXPECT_EQ(s.reports, (std::vector<std::string>{"Shape : 3", "Type : 7", "7"}));
    s.menu->GetPropertyHolder()->SetValue<std::function<void(const std::string&)>>(
        String("InteractionFinishedWithDesc"), {});
    s.menu->GetDispatcher().Select(4);
    // The choice of 4 was still written, as the later check of the shape shows; only its report is
    // gone.
    EXPECT_EQ(s.reports.size(), 3u);

    const auto bound = s.popUp().GetPropertyValue<PopUpProps::Controller>();
    ASSERT_TRUE(bound);
    EXPECT_EQ(boost::get<Controller::EnumParam*>(*bound), &shape);
    ASSERT_TRUE(s.Set<ShapeProps::ShapeController>(std::nullopt));
    EXPECT_FALSE(s.popUp().GetPropertyValue<PopUpProps::Controller>());
    // Q is moved off its default again. With no shape parameter bound, choosing 5 leaves the shape
    // at 4 but still resets Q.
    q.SetValue(5.0f);
    s.menu->GetDispatcher().Select(5);
    EXPECT_EQ(shape.GetValue(), 4u);
    EXPECT_FLOAT_EQ(q.GetValue(), 0.7f);
}

// In a canvas window the root, three levels up, holds the anchor with the menu; the menu button
// opens it; only the three menu colours rebuild it; the icons follow their switch without one.
TEST(EQShapeMenu, TheCanvasMenuIsBuiltInTheWindowAndRebuiltForItsColours)
{
    ShapeMenuScene s;
    const std::shared_ptr<MenuView> first = s.menu->GetCanvasMenu();
    ASSERT_TRUE(first);
    // One item for each group; "Shelf", with two shapes, opens a submenu.
    EXPECT_EQ(first->GetHostedWindow().GetItems().size(), 2u);
    EXPECT_NE(first->GetHostedWindow().GetItems()[1].submenu, nullptr);
    // The click is matched against laid-out frames, so layout has to come first.
    s.scene.window->GetRootView()->LayoutIfNeeded();
    s.scene.frame.HandleMouseMessage(UI::LeftMouseDown, {30, 30}, 0, 0.0f, 0.0f);
    EXPECT_TRUE(s.menu->GetMenuOpenFlag().GetValue());
    EXPECT_TRUE(first->GetHostedWindow().IsVisible());
    first->GetHostedWindow().Dismiss();
    EXPECT_FALSE(s.menu->GetMenuOpenFlag().GetValue());

    // Read before both colour changes: the text colour must add no build and the border colour
    // exactly one.
    const int made = s.menu->made;
    ASSERT_TRUE(s.Set<ShapeProps::PopUpTextColor>(Glass::Color{1, 0, 0, 1}));
    EXPECT_EQ(s.menu->GetCanvasMenu(), first);
    ASSERT_TRUE(s.Set<ShapeProps::BorderColor>(Glass::Color{1, 0.5f, 0, 1}));
    const std::shared_ptr<MenuView> second = s.menu->GetCanvasMenu();
    EXPECT_NE(second, first);
    EXPECT_EQ(s.menu->made, made + 1);
    // The test still owns the old view through first, so its missing parent shows that it was
    // taken out, not merely destroyed.
    EXPECT_FALSE(first->GetParent().lock()) << "the old menu left the anchor";
    ASSERT_TRUE(s.Set<ShapeProps::PopUpFillColor>(Glass::Color{0, 0, 1, 1}));
    ASSERT_TRUE(s.Set<ShapeProps::PopUpHighlightColor>(Glass::Color{0, 1, 0, 1}));
    // Colours are packed as alpha, red, green, blue: 1, 0.5, 0 with alpha 1 becomes FF FF 80 00,
    // as 0.5 * 255 rounds to 128. The menu is fetched anew each time because every colour change
    // may have replaced it.
    EXPECT_EQ(Looked(*s.menu->GetCanvasMenu()).frame, 0xFFFF8000u);
    EXPECT_EQ(Looked(*s.menu->GetCanvasMenu()).unselected, 0xFF0000FFu);
    EXPECT_EQ(Looked(*s.menu->GetCanvasMenu()).selected, 0xFF00FF00u);

    // Taken after the last rebuild, so the comparison below sees only the effect of the icon
    // switch.
    const std::shared_ptr<MenuView> current = s.menu->GetCanvasMenu();
    Vuzizi::ComboBox* box = s.popUp().GetComboBox();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->GetItemImage(4));
    ASSERT_TRUE(s.Set<ShapeProps::DrawShapeIconInPopUpButton>(true));
    for (unsigned value : {0u, 4u, 5u})
        EXPECT_TRUE(box->GetItemImage(value)) << value;
    // No shape in TestMenu has the value 1, so that entry stays without an image even with icons
    // on.
    EXPECT_FALSE(box->GetItemImage(1));
    EXPECT_EQ(s.menu->GetCanvasMenu(), current) << "no rebuild for the icons";
    ASSERT_TRUE(s.Set<ShapeProps::DrawShapeIconInPopUpButton>(false));
    EXPECT_FALSE(box->GetItemImage(4));

    // Without three ancestors and no host set, there is nowhere to open a menu.
    ShapeMenuScene alone(false);
    // Here the menu is a direct child of the root, so it has one ancestor instead of three.
    alone.scene.window->GetRootView()->AddChild(alone.menu);
    EXPECT_FALSE(alone.menu->GetCanvasMenu());
}

// A reporter of shape parameters, as "$react(" key path ")" names one.
class ShapeReporter : public Controller::ValueReporter<std::optional<Controller::EnumParam*>> {
public:
    ShapeReporter() : ValueReporter("shapes") {}
    Connectable<const std::optional<Controller::EnumParam*>&>& GetValueChangedSignal() override { return changed; }
    std::optional<Controller::EnumParam*> GetValue() const override { return value; }
    // Stores the value before emitting, so a listener that calls GetValue already gets the new
    // one.
    void Set(std::optional<Controller::EnumParam*> v)
    {
        value = v;
        changed.Emit(value);
    }
    std::optional<Controller::EnumParam*> value;
    Signal<const std::optional<Controller::EnumParam*>&> changed;
};

TEST(EQShapeMenu, TheControllerTypesReadKeyPathsAndFollowReporters)
{
    ShapeMenuScene s(false);
    Util::PropertyHolder& holder = *s.menu->GetPropertyHolder();
    Controller::EnumParamMemory shape(0, value_range<unsigned>{0, 22}, std::vector<String>(23, String("s")));
    Controller::FloatParam q(std::make_unique<Controller::ParamMemoryStorage<float>>(1.0f));
    // Held by pointer so that the test can destroy the reporter while the menu still follows it.
    auto shapes = std::make_unique<ShapeReporter>();
    Controller::KeyValueCodingMap root;
    // The map holds base class pointers and owns nothing; the cast gives parameters and reporter
    // the same stored type, and the real type is sorted out when a path is read.
    root.emplace("shape", Controller::KVCAny(static_cast<Controller::KVCObject*>(&shape)));
    root.emplace("q", Controller::KVCAny(static_cast<Controller::KVCObject*>(&q)));
    root.emplace("shapes", Controller::KVCAny(static_cast<Controller::KVCObject*>(shapes.get())));
    Util::PropertySerializer serializer;
    Glass::RegisterControlsPropertyTypes();
    Glass::Private::GlobalPropertyData::RegisterAllTypes(serializer);
    // Key paths such as "shape" are looked up from this root, so it must be set before the first
    // read.
    serializer.SetContext<Controller::KeyValueCoding*>(&root);
    const auto read = [&](const char* name, const char* type, const char* text) {
        return serializer.DeserializeProperty(holder, name, type, text).IsValid();
    };
    // Passes the scratch space along with the value, since the text of a property read from a key
    // path cannot be told from the pointer alone.
    const auto written = [&](const char* name) {
        const auto* p = holder.FindProperty(String(name));
        const auto text = serializer.SerializeValue(p->second.typeName.value, p->second.value, p->second.scratchSpace);
        return text.valid ? text.value.StdString() : std::string("<none>");
    };
    const char* enumType = "Optional: EnumController";
    const char* floatType = "Optional: FloatController";

    EXPECT_EQ(written("ShapeController"), "nullopt");
    EXPECT_TRUE(read("ShapeController", enumType, "shape"));
    EXPECT_EQ(s.menu->GetDispatcher().GetShapeParam(), &shape);
    EXPECT_EQ(written("ShapeController"), "shape");
    // Refused in turn for upper case, for a leading space, and because q is a float parameter
    // where an enum one is needed.
    for (const char* text : {"NULLOPT", " nullopt", "q"})
        EXPECT_FALSE(read("ShapeController", enumType, text)) << text;
    EXPECT_TRUE(read("ShapeController", enumType, "nullopt"));
    EXPECT_EQ(written("ShapeController"), "nullopt");
    EXPECT_TRUE(read("QController", floatType, "q"));
    EXPECT_EQ(s.menu->GetDispatcher().GetQParam(), &q);
    EXPECT_FALSE(read("QController", floatType, "shape"));
    ASSERT_TRUE(s.Set<ShapeProps::ShapeController>(&shape));
    // The pointer is the one that "shape" gave before, but set directly it has no key path to
    // write.
    EXPECT_EQ(written("ShapeController"), "<none>") << "set in code";

    // The null pointer points at no object; its static type picks the property type to register.
    const auto floatRecord =
        Glass::Private::OptionalControllerRegistration(static_cast<Glass::FloatControllerPropertyType*>(nullptr));
    const auto& floatAid = std::get<Util::PropertySerializer::DesignAidKVCPathInfo>(floatRecord.designAidInfo);
    EXPECT_TRUE(floatAid.acceptsValue(root.at(String("q"))));
    EXPECT_FALSE(floatAid.acceptsValue(root.at(String("shape"))));

    EXPECT_TRUE(read("ShapeController", enumType, "$react(shapes)"));
    // The reporter has no value yet, so binding to it clears the parameter set in code just
    // before.
    EXPECT_FALSE(s.menu->GetDispatcher().GetShapeParam());
    shapes->Set(&shape);
    EXPECT_EQ(s.menu->GetDispatcher().GetShapeParam(), &shape);
    shapes.reset();
    // The end of the reporter stops further updates but leaves the last parameter in place.
    EXPECT_EQ(s.menu->GetDispatcher().GetShapeParam(), &shape);
    // The path names a parameter itself, and $react needs a reporter of the right type.
    EXPECT_FALSE(read("QController", floatType, "$react(shape)"));
}

} // namespace

} // namespace EQShapeMenuTests
