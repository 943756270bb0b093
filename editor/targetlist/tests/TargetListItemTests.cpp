/*
 * Tests single rows made by createMatchTargetItem, without the list around them. RowScene stacks
 * three rows that share one selection, one loading reporter and one resettable reporter, and
 * records the callbacks. The tests click or press keys through the window's frame, or set a
 * reporter, and then look at the children and properties of the row's button. Since the rows share
 * their selection, a change to it must update both the row that loses it and the row that gains
 * it.
 */
#include "editor/targetlist/TargetListItem.h"

#include "XqBase/Util/ResourceManager.h"
#include "controller/ParamMemory.h"
#include "controller/ParamMemoryStorage.h"
#include "controller/SettableValueReporter.h"
#include "glass/controls/Button.h"
#include "glass/controls/ButtonProperties.h"
#include "glass/controls/EditText.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/core/Pane.h"
#include "glass/core/tests/GlassScene.h"
#include "targets/TargetMetadata.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace TargetListItemTests {

namespace {

using namespace RodedoUI::TargetList;
using Box = Daraz::AnyEqualityComparable;
using Controller::ValueReporter_detail::SettableValueReporter;
namespace BP = Glass::ButtonProperties;
using M = Glass::Primitive::Button::Mode;
using S = Glass::Primitive::Button::State;

Box Factory(int index, const char* name)
{
    return Box(Plumbline::TargetMetadata(Plumbline::FactoryTargetMetadata{index, name}));
}
Box Custom(const char* name)
{
    return Box(Plumbline::TargetMetadata(Plumbline::ReferenceTargetMetadata{name, name}));
}

// Three rows stacked 43 high in a 300-wide window: a factory target, a custom target with a
// favourite flag and another custom target.
struct RowScene {
    GlassTest::Scene scene;
    std::shared_ptr<Controller::Param<Box>> selection = std::make_shared<Controller::Param<Box>>(
        std::make_unique<Controller::ParamMemoryStorage<Box>>(Box()));
    std::shared_ptr<SettableValueReporter<bool>> loading = std::make_shared<SettableValueReporter<bool>>(false);
    SettableValueReporter<bool> canReset{true};
    Controller::BoolParamMemory favourite{false};
    int resets = 0;
    std::vector<std::string> renames;
    std::vector<Box> ids{Factory(0, "Rock"), Custom("Mix"), Custom("Demo")};
    // A second reference to rows the root view also owns. To destroy a row, it must leave the
    // window and be dropped here too.
    std::vector<std::shared_ptr<Glass::View>> rows;
    // Watches the first row's reporter without owning it, so a test can tell when the row lets go
    // of it.
    std::weak_ptr<Controller::ValueReporter<bool>> firstCanDelete;

    RowScene()
    {
        Glass::RegisterControlsPropertyTypes();
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        scene.window->GetRootView()->SetFlexEnabled(false);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            TargetListItemDefinition item;
            // The names must match those in ids, because the row gets its name from the item and
            // its identity from the identifier. Position 0 is the factory target, hence the i != 0
            // tests below.
            item.name = i == 0 ? "Rock" : i == 1 ? "Mix" : "Demo";
            item.toolTip = item.name;
            item.isRenamable = i != 0;
            // The item is local to this pass of the loop, so once it ends the reporter lives on
            // through the row alone.
            item.canDelete = std::make_shared<SettableValueReporter<bool>>(i != 0);
            item.favorite = i == 1 ? &favourite : nullptr;
            if (i == 0)
                firstCanDelete = item.canDelete;
            auto row = createMatchTargetItem(
                scene.canvas, item, ids[i], selection, loading, &canReset, [this] { ++resets; },
                [this](std::string name) { renames.push_back(std::move(name)); }, Glass::Color::FromRGB(0x2F3948, 1),
                std::nullopt, Glass::Color::FromRGB(0x112233, 1), "UI/fonts/Roboto-Regular.ttf", 13.0f, 43.0f,
                std::nullopt, Glass::ColorOrGradient(Glass::Color::FromRGB(0x0D4A54, 1)));
            scene.window->GetRootView()->AddChild(row);
            // Row i covers y from 43 * i to 43 * (i + 1), so row 1 takes clicks from 43 up to 86.
            row->SetFrame(GlassTest::R(0, 43.0f * static_cast<float>(i), 300, 43));
            rows.push_back(row);
        }
        LayOut();
    }
    void LayOut()
    {
        for (const auto& row : rows)
            LayOut(row);
    }
    static void LayOut(const std::shared_ptr<Glass::View>& view)
    {
        view->LayoutIfNeeded();
        for (const auto& child : view->GetChildren())
            LayOut(child);
    }
    Glass::Button& RowButton(std::size_t i) const
    {
        return dynamic_cast<Glass::Button&>(*rows[i]->GetChildren().at(0));
    }
    // Looks at the button's direct children only and returns the first that satisfies the test, or
    // null.
    std::shared_ptr<Glass::View> Child(std::size_t i, const std::function<bool(Glass::View&)>& is) const
    {
        for (const auto& child : RowButton(i).GetChildren())
            if (is(*child))
                return child;
        return nullptr;
    }
    bool HasLabel(std::size_t i) const
    {
        return Child(i, [](Glass::View& v) { return dynamic_cast<Glass::Primitive::EditText*>(&v) != nullptr; }) !=
               nullptr;
    }
    // The spinner box and the reset button are the button's children after its primitive.
    bool SpinnerShown(std::size_t i) const
    {
        const auto children = RowButton(i).GetChildren();
        // A Glass::Button may pass the cast to LayoutContainer as well, so buttons are ruled out
        // to avoid taking the reset button for the spinner box. If there is no such box, the
        // spinner counts as not shown.
        for (const auto& child : children)
            if (dynamic_cast<Glass::LayoutContainer*>(child.get()) && !dynamic_cast<Glass::Button*>(child.get()))
                return child->IsVisible();
        return false;
    }
    bool ResetShown(std::size_t i) const
    {
        const auto reset = Child(i, [](Glass::View& v) { return dynamic_cast<Glass::Button*>(&v) != nullptr; });
        // The reset button counts as shown only if it exists, is visible and can be pressed; a
        // visible but disabled one gives false.
        return reset && reset->IsVisible() && reset->GetBackingView()->IsEnabled();
    }
    // Holds no value while the editor stands in for the text, which is different from an empty
    // string.
    std::optional<std::string> Text(std::size_t i) const { return RowButton(i).GetPropertyValue<BP::Text>(); }
    void Click(int x, int y)
    {
        scene.frame.HandleMouseMessage(UI::LeftMouseDown, {x, y}, 0, 0.0f, 0.0f);
        scene.frame.HandleMouseMessage(UI::LeftMouseUp, {x, y}, 0, 0.0f, 0.0f);
        // A click may change the selection and with it a row's children, so the frames are
        // refreshed before the next click or check.
        LayOut();
    }
};

TEST(TargetListItem, AClickSelectsTheRowAndOnlyARenamableSelectedRowShowsTheEditor)
{
    RowScene s;
    EXPECT_EQ(s.Text(0), "Rock");
    EXPECT_EQ(s.Text(1), "Mix");
    EXPECT_FALSE(s.HasLabel(1));

    s.Click(40, 20); // the factory row
    EXPECT_EQ(s.selection->GetValue(), s.ids[0]);
    EXPECT_TRUE(s.RowButton(0).GetPrimitive()->IsActive());
    EXPECT_EQ(s.Text(0), "Rock");
    EXPECT_FALSE(s.HasLabel(0)) << "a factory row never shows the editor";

    s.Click(40, 43 + 20); // the custom row
    EXPECT_EQ(s.selection->GetValue(), s.ids[1]);
    EXPECT_FALSE(s.RowButton(0).GetPrimitive()->IsActive());
    EXPECT_TRUE(s.RowButton(1).GetPrimitive()->IsActive());
    EXPECT_FALSE(s.Text(1)) << "the label takes the text's place";
    EXPECT_TRUE(s.HasLabel(1));

    // Selecting from outside must have the same effect as a click: row 1 gets its text back and
    // row 2 swaps its text for the editor.
    s.selection->SetValue(s.ids[2]);
    EXPECT_EQ(s.Text(1), "Mix");
    EXPECT_FALSE(s.HasLabel(1));
    EXPECT_TRUE(s.HasLabel(2));
    EXPECT_FALSE(s.Text(2));
}

TEST(TargetListItem, AFocusedRowIsSelectedBySpaceReturnOrKeypadEnter)
{
    RowScene s;
    const auto key = [&s](UI::KeyboardMessage message, unsigned code) {
        return s.scene.frame.handleKeyboardMessage(message, code, "", 0, message == UI::KeyDown);
    };
    const struct {
        std::size_t row;
        // Codes for space (32), return (13) and keypad enter (4096). Successive cases use
        // different rows, so each key press has to change the selection to pass. The last case
        // leaves row 1 selected, which the check after the loop relies on.
        unsigned key;
    } cases[] = {{1, 32}, {2, 13}, {0, 4096}, {1, 13}};
    for (const auto& c : cases) {
        const auto& primitive = s.RowButton(c.row).GetPrimitive();
        primitive->RequestFocus();
        ASSERT_TRUE(primitive->HasFocus());
        EXPECT_TRUE(key(UI::KeyDown, c.key)) << c.key;
        EXPECT_TRUE(key(UI::KeyUp, c.key)) << c.key;
        EXPECT_EQ(s.selection->GetValue(), s.ids[c.row]) << "row " << c.row << ", key " << c.key;
        EXPECT_TRUE(primitive->IsActive());
    }
    // Other keys leave the selection alone.
    s.RowButton(2).GetPrimitive()->RequestFocus();
    // The key press must also be reported as unhandled, so that it remains available to others.
    EXPECT_FALSE(key(UI::KeyDown, 'A'));
    key(UI::KeyUp, 'A');
    EXPECT_EQ(s.selection->GetValue(), s.ids[1]);
}

TEST(TargetListItem, SpinnerAndResetShowOnTheSelectedRowByLoadingAndResettability)
{
    RowScene s;
    s.selection->SetValue(s.ids[1]);
    EXPECT_FALSE(s.SpinnerShown(1));
    EXPECT_TRUE(s.ResetShown(1));
    EXPECT_FALSE(s.ResetShown(0));
    s.loading->Set(true);
    EXPECT_TRUE(s.SpinnerShown(1));
    EXPECT_FALSE(s.SpinnerShown(0)) << "only on the selected row";
    EXPECT_FALSE(s.ResetShown(1)) << "nothing to reset while loading";
    s.loading->Set(false);
    s.canReset.Set(false);
    EXPECT_FALSE(s.SpinnerShown(1));
    EXPECT_FALSE(s.ResetShown(1));
    s.canReset.Set(true);
    EXPECT_TRUE(s.ResetShown(1));
    // Moving the selection alone must take the reset button from row 1 to row 0, with the
    // reporters unchanged.
    s.selection->SetValue(s.ids[0]);
    EXPECT_FALSE(s.ResetShown(1));
    EXPECT_TRUE(s.ResetShown(0));
}

TEST(TargetListItem, TheFavouriteTogglesWithoutSelectingAndTheBorderGoesToTheRowOrItsButton)
{
    RowScene s;
    // The favourite button: 30 wide with a right margin of 10, at the right end of row 1.
    s.Click(300 - 10 - 15, 43 + 21);
    EXPECT_TRUE(s.favourite.GetValue());
    EXPECT_TRUE(s.selection->GetValue().IsEmpty()) << "not selected by the favourite";
    // A second click at the same spot returns the flag to false, so the button toggles and does
    // not merely set it.
    s.Click(300 - 10 - 15, 43 + 21);
    EXPECT_FALSE(s.favourite.GetValue());

    const Glass::Color border = Glass::Color::FromRGB(0x112233, 1);
    // Without a favourite button the row's button carries the border itself, in the inactive as
    // well as the active state. The extra parentheses keep the commas in the template arguments
    // from splitting the macro's arguments.
    EXPECT_EQ((s.RowButton(0).GetPropertyValue<BP::BorderColor<M::Normal, S::Inactive>>()), border);
    EXPECT_EQ((s.RowButton(0).GetPropertyValue<BP::BorderColor<M::HoverPressed, S::Active>>()), border);
    EXPECT_FALSE((s.RowButton(1).GetPropertyValue<BP::BorderColor<M::Normal, S::Inactive>>()));
    // With a favourite button beside it, the border belongs to the pane around both, and row 1's
    // button has none.
    EXPECT_EQ(dynamic_cast<Glass::Pane&>(*s.rows[1]).GetPropertyValue<Glass::PaneProperties::BorderColor>(), border);
    EXPECT_EQ(s.rows[1]->GetChildren().size(), 2u);
    EXPECT_EQ(s.rows[1]->GetChildren()[1]->GetIdentifier(), "favorite_reference_button");
    EXPECT_EQ(s.rows[0]->GetChildren().size(), 1u);
}

TEST(TargetListItem, TheRowKeepsItsDeleteReporterAndClicksAfterTheModelHasGoneDoNothing)
{
    RowScene s;
    EXPECT_FALSE(s.firstCanDelete.expired());
    s.selection.reset();
    // Must come before rows[0] is reset, because Click lays out the rows afterwards and would
    // dereference the null entry. With the selection pointer gone, the click merely has to run
    // through.
    s.Click(40, 20);
    // The root view and the rows vector each hold the row, so both references have to go before it
    // is destroyed and its reporter expires.
    s.rows[0]->RemoveFromParent();
    s.rows[0].reset();
    EXPECT_TRUE(s.firstCanDelete.expired());
}

} // namespace

} // namespace TargetListItemTests
