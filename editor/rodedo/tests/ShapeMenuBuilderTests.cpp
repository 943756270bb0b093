/*
 * Follows a filter shape from its menu row to the parameter it sets. Shape and type rows are
 * grouped, MakeCanvasMenu turns the groups into a menu with sub-menus, and an item's chosen signal
 * ends in the SelectionDispatcher, which writes the shape parameter. The dispatcher and the row
 * layout are tested alone first, then the whole chain. Tests that build rows create a Shapes
 * object beforehand so that the module's resources are loaded.
 */
#include "editor/rodedo/ShapeMenuBuilder.h"

#include "XqBase/Util/ResourceManager.h"
#include "controller/ParamMemory.h"
#include "controller/ParamMemoryStorage.h"
#include "glass/core/tests/GlassScene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ShapeMenuBuilderTests {

namespace {

using namespace Rodedo;
using GlassTest::R;
using XqCore::Private::String;

// The resource manager is shared by the whole process, so the constructor loads the module's
// resources only if no earlier test has. The factories are static and do not load anything
// themselves.
struct Shapes {
    Shapes()
    {
        if (!Util::ResourceManager::Instance().IsLoaded())
            Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
    }
    // An empty icon path gives a row without an image view, with the label as its only child.
    static std::shared_ptr<FilterShapeItem> Shape(const char* text, int value, std::string icon = {})
    {
        return Glass::View::Make<FilterShapeItem>(std::string(text), std::move(icon), value);
    }
    static std::shared_ptr<TypeItem> Type(const char* text) { return Glass::View::Make<TypeItem>(std::string(text), ""); }
};

TEST(FilterShape, SixteenShapesNamedInOrder)
{
    EXPECT_EQ(XqCore::EnumNames<FilterShape>().size(), 16u);
    EXPECT_STREQ(XqCore::EnumName(FilterShape::Analog_High_Shelf), "Analog_High_Shelf");
    // The numbers matter as much as the names, because rows carry their shape as a plain int. With
    // 16 names, 15 is the last value when counting from 0.
    EXPECT_EQ(static_cast<int>(FilterShape::Baxandall_Treble), 15);
    EXPECT_EQ(static_cast<int>(FilterShape::Flat_Lowpass), 10);
}

// The shape parameter takes the value, Q goes back to its default every time, and the value is
// reported in decimal; each part is optional.
TEST(SelectionDispatcher, WritesTheShapeResetsQAndReports)
{
    // Values 0 to 22 inclusive need 23 names, one for each value.
    Controller::EnumParamMemory shape(0, value_range<unsigned>{0, 22}, std::vector<String>(23, String("s")));
    // The start value 3.0 differs from the default 0.7 set below, so a reset can be told from a Q
    // that was left alone.
    Controller::FloatParam q(std::make_unique<Controller::ParamMemoryStorage<float>>(3.0f));
    q.SetValueRange({0.1f, 10.0f});
    q.SetDefaultValue(0.7f);
    std::vector<std::string> reports;
    SelectionDispatcher d;
    // Nothing is attached yet, so this call must pass without effect. It does not turn up in the
    // reports either: four calls to Select, three reports.
    d.Select(7);
    d.SetShapeParam(&shape);
    d.SetQParam(&q);
    d.SetInteractionCallback([&](const std::string& text) { reports.push_back(text); });
    d.Select(7);
    EXPECT_EQ(shape.GetValue(), 7u);
    EXPECT_FLOAT_EQ(q.GetValue(), 0.7f);
    // Q is moved off its default again so that the second choice of 7 has something to reset,
    // although the shape itself does not change.
    q.SetValue(4.0f);
    d.Select(7);
    EXPECT_FLOAT_EQ(q.GetValue(), 0.7f) << "also for the shape the band has";
    // Null detaches the shape parameter. The next choice leaves it at 7, while Q is still reset
    // and "12" still reported.
    d.SetShapeParam(nullptr);
    q.SetValue(4.0f);
    d.Select(12);
    EXPECT_EQ(shape.GetValue(), 7u);
    EXPECT_FLOAT_EQ(q.GetValue(), 0.7f);
    EXPECT_EQ(reports, (std::vector<std::string>{"7", "7", "12"}));
}

// A row is icon then text, the text 8 units in without an icon; a type row ends in the arrow 10
// units from its right edge; the label font re-fonts the label.
TEST(ShapeMenuItem, RowsLayIconTextAndArrowOut)
{
    Shapes shapes;
    const auto plain = Shapes::Shape("Bell", 0);
    // Positions are read only after a layout pass, here and for the other rows.
    plain->LayoutIfNeeded();
    EXPECT_EQ(plain->GetFrame(), R(0, 0, 127, 30));
    EXPECT_EQ(plain->GetChildren(), (std::vector<std::shared_ptr<Glass::View>>{plain->GetLabel()}));
    EXPECT_EQ(plain->GetLabel()->GetFrame().origin.x, 8.0f);
    EXPECT_EQ(plain->GetShape(), 0);

    const auto withIcon = Shapes::Shape("Bell", 0, "UI/png/modules/eq/dropdown-level.png");
    ASSERT_EQ(withIcon->GetChildren().size(), 2u);
    EXPECT_EQ(withIcon->GetChildren().front(), withIcon->GetImageView());
    EXPECT_TRUE(withIcon->GetImageView()->GetImage());
    withIcon->LayoutIfNeeded();
    EXPECT_EQ(withIcon->GetImageView()->GetFrame().origin.x, 8.0f);
    // The label starts at 22, which is 14 right of the icon's left edge; without an icon it starts
    // at 8.
    EXPECT_EQ(withIcon->GetLabel()->GetFrame().origin.x, 8.0f + 6.0f + 8.0f);

    const auto type = Shapes::Type("Low Shelf");
    ASSERT_EQ(type->GetChildren().back(), type->GetArrowView());
    ASSERT_TRUE(type->GetArrowView()->GetImage());
    type->LayoutIfNeeded();
    const auto arrow = type->GetArrowView()->GetFrame();
    // The row is 127 wide, so the arrow's right edge is at 117.
    EXPECT_EQ(arrow.origin.x + arrow.size.width, 127.0f - 10.0f);

    const Glass::Typeface big(Glass::FontType::SansSerif, 20.0f);
    EXPECT_TRUE(Glass::SetProperty<ShapeMenuItemProperties::LabelFont>(*plain, big));
    EXPECT_EQ(plain->GetLabel()->GetFont(), big);
    // A row made afterwards still has the default font, so setting the property changed that one
    // row only.
    EXPECT_EQ(Shapes::Shape("x", 1)->GetLabel()->GetFont(),
              Glass::Typeface(Glass::FontResource{"UI/fonts/Roboto-Regular.ttf"}, 12.0f));
}

// A group of one shape is that shape's row; a group of five its type row with a sub-menu of the
// five (the type row selects the first); an empty group is skipped.
TEST(ShapeMenuBuilder, GroupsBecomeRowsAndSubMenusThatReachTheDispatcher)
{
    Shapes shapes;
    GlassTest::Scene scene;
    auto anchor = Glass::View::Make<Glass::View>(R(0, 0, 400, 400));
    anchor->SetFlexEnabled(false);
    scene.window->GetRootView()->AddChild(anchor);
    Controller::EnumParamMemory shape(0, value_range<unsigned>{0, 22}, std::vector<String>(23, String("s")));
    SelectionDispatcher d;
    d.SetShapeParam(&shape);
    // Covers the three cases in one menu: a single shape, no shape and several. The shape values
    // are out of step with the row positions, so a mix-up of index and value would show.
    ShapeGroups groups = {
        {Shapes::Type("Bell"), {Shapes::Shape("Bell", 0)}},
        {Shapes::Type("Empty"), {}},
        {Shapes::Type("Low Shelf"),
         {Shapes::Shape("Analog", 4), Shapes::Shape("Resonant", 5), Shapes::Shape("Vintage", 6),
          Shapes::Shape("Baxandall", 14), Shapes::Shape("Band", 3)}},
    };
    const std::shared_ptr<MenuView> host = MakeCanvasMenu(&scene.canvas, anchor, d, groups, {});
    Private::MultiLevelMenu& menu = host->GetHostedWindow();
    EXPECT_EQ(host->GetParent().lock(), anchor);
    ASSERT_EQ(menu.GetItems().size(), 2u);
    EXPECT_EQ(menu.Width(), 127);
    // Two rows of 30 and one extra unit make 61; the empty group adds no height.
    EXPECT_EQ(menu.Height(), 61);
    // For a group of one, the item shows the shape's own row, and the group's type row is not
    // used.
    EXPECT_EQ(menu.GetItems()[0].text, groups[0].second[0]->GetBackingView());
    EXPECT_EQ(menu.GetItems()[0].submenu, nullptr);
    EXPECT_EQ(menu.GetItems()[1].text, groups[2].first->GetBackingView());
    UI::Menu* sub = menu.GetItems()[1].submenu;
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->Width(), 135);
    ASSERT_EQ(sub->GetItems().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(sub->GetItems()[i].text, groups[2].second[i]->GetBackingView());
    EXPECT_EQ(anchor->GetChildren().size(), 2u) << "the menu and the sub-menu";

    // Emitting the signal stands for the user's choice. The type row gives 4, the value of its
    // first shape, and index 3 of the sub-menu gives 14. The single row comes last because the
    // parameter started at 0, and only after 14 does a 0 prove a write.
    menu.GetItems()[1].chosen->Emit();
    EXPECT_EQ(shape.GetValue(), 4u);
    sub->GetItems()[3].chosen->Emit();
    EXPECT_EQ(shape.GetValue(), 14u);
    menu.GetItems()[0].chosen->Emit();
    EXPECT_EQ(shape.GetValue(), 0u);

    // Built again, the new menu reaches the same dispatcher.
    host->RemoveFromParent();
    // The same groups are used again, so the row views that were in the first menu now serve the
    // second. The parameter stands at 0 here, so the 4 below must come from the new menu.
    const std::shared_ptr<MenuView> again = MakeCanvasMenu(&scene.canvas, anchor, d, groups, {});
    again->GetHostedWindow().GetItems()[1].chosen->Emit();
    EXPECT_EQ(shape.GetValue(), 4u);
}

} // namespace

} // namespace ShapeMenuBuilderTests
