/*
 * Checks the target list panel from the outside: the tests fill a definition with settable
 * reporters, have CreateTargetList build the panel in a test window, then change reporters or send
 * input and inspect the views. Model holds the reporters and counts callbacks, PanelScene owns the
 * window and the panel, and ModelPanel joins the two so the model keeps its address while
 * callbacks point at it. Visibility, text and scroll position are read right after a reporter
 * changes, while clicks need LayOut first because they are aimed by frames. The row tests judge
 * reuse by a row's address and filling by whether it has children.
 */
#include "editor/targetlist/TargetListBuilder.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/widgets/audio/AnimationPlayer.h"
#include "glass/core/HostingView.h"
#include "controller/ParamMemoryStorage.h"
#include "controller/SettableValueReporter.h"
#include "editor/targetlist/HeaderAndBodyPane.h"
#include "editor/targetlist/ListOfThingsPane.h"
#include "editor/targetlist/ProgressArc.h"
#include "glass/controls/Button.h"
#include "glass/controls/ButtonProperties.h"
#include "glass/controls/EditText.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/controls/ScrollView.h"
#include "glass/core/tests/GlassScene.h"
#include "targets/TargetMetadata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace TargetListBuilderTests {

namespace {

using namespace RodedoUI::TargetList;
using Box = Daraz::AnyEqualityComparable;
using Controller::ValueReporter_detail::SettableValueReporter;
using Plumbline::FactoryTargetMetadata;
using Plumbline::ReferenceTargetMetadata;
using Plumbline::TargetMetadata;

// The index goes into both the metadata and the name, so Factory(5) is named "Genre 5". Two boxes
// made from one index compare equal, which lets a test select or look up an entry with a freshly
// made box.
Box Factory(int index)
{
    return Box(TargetMetadata(FactoryTargetMetadata{index, "Genre " + std::to_string(index)}));
}
// One string fills both fields of the metadata, so boxes made from the same name compare equal.
// Tests that need distinct targets sharing a display name build the metadata themselves.
Box Custom(const std::string& name)
{
    return Box(TargetMetadata(ReferenceTargetMetadata{name, name}));
}
// Allocates a new list on each call, so the items reporter receives a different pointer even when
// the entries are equal. The first step of the row reuse test depends on that.
IdentifierList List(std::vector<Box> ids)
{
    return std::make_shared<const std::vector<Box>>(std::move(ids));
}

// A definition over settable reporters, as the target pane fills it: custom targets may be
// deleted and renamed.
struct Model {
    // Starts out holding an empty box, which stands for nothing selected and equals no entry of
    // the lists used here.
    std::shared_ptr<Controller::Param<Box>> selection = std::make_shared<Controller::Param<Box>>(
        std::make_unique<Controller::ParamMemoryStorage<Box>>(Box()));
    std::shared_ptr<SettableValueReporter<bool>> loading = std::make_shared<SettableValueReporter<bool>>(false);
    std::shared_ptr<SettableValueReporter<std::string>> title =
        std::make_shared<SettableValueReporter<std::string>>("Target");
    // The starting value is an empty list, not a null pointer, so the panel is first built in its
    // empty state.
    std::shared_ptr<SettableValueReporter<IdentifierList>> items =
        std::make_shared<SettableValueReporter<IdentifierList>>(List({}));
    std::shared_ptr<SettableValueReporter<bool>> adding = std::make_shared<SettableValueReporter<bool>>(false);
    std::shared_ptr<SettableValueReporter<float>> progress = std::make_shared<SettableValueReporter<float>>(0.0f);
    int deletes = 0;
    int adds = 0;

    TargetListDefinition Definition(bool withAdd = true)
    {
        TargetListDefinition d;
        d.selection = selection;
        d.isLoading = loading;
        d.title = title;
        d.items = items;
        // Derives the item from the identifier alone, so equal identifiers give equal names, tool
        // tips and flags. An identifier that holds no TargetMetadata gets an empty name and can be
        // neither renamed nor deleted.
        d.itemDefinitionGetter = [](const Box& id) {
            TargetListItemDefinition item;
            const auto* target = id.Get<TargetMetadata>();
            item.name = target ? Plumbline::GetDisplayName(*target) : "";
            item.toolTip = item.name;
            // Index 1 is the alternative that Custom fills with ReferenceTargetMetadata; a box
            // from Factory holds the other kind and so yields false.
            const bool custom = target && target->index() == 1;
            item.isRenamable = custom;
            // Each call makes a fresh reporter that the model does not keep, so its lifetime
            // depends on whoever holds the returned item or a copy of the pointer.
            item.canDelete = std::make_shared<SettableValueReporter<bool>>(custom);
            return item;
        };
        // The counting callbacks hold a plain pointer to this model. It must therefore neither
        // move nor be destroyed while one of them can still be called.
        d.onDelete = [this] { ++deletes; };
        if (withAdd)
            d.onAdd = [this] { ++adds; };
        d.onRename = [](std::string) {};
        d.isAdding = adding;
        d.addProgress = progress;
        return d;
    }
};

struct PanelScene {
    GlassTest::Scene scene;
    std::shared_ptr<Glass::Pane> panel;

    explicit PanelScene(TargetListDefinition definition, float height = 240)
    {
        // Property types and embedded resources are process-wide and are set up before the panel
        // is created, since building its controls uses them.
        Glass::RegisterControlsPropertyTypes();
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        // Flex is switched off on the root so that the panel's place comes from the SetFrame call
        // below. The default height of 240 leaves 200 points for the body under the 40-point
        // header.
        scene.window->GetRootView()->SetFlexEnabled(false);
        panel = CreateTargetList(scene.canvas, std::move(definition));
        scene.window->GetRootView()->AddChild(panel);
        panel->SetFrame(GlassTest::R(0, 0, 300, height));
        LayOut();
    }
    void LayOut() { LayOut(panel); }
    // Lays out a view before its children, because the parent's pass may give them new frames.
    // Going bottom-up would leave the children arranged for their old sizes.
    static void LayOut(const std::shared_ptr<Glass::View>& view)
    {
        view->LayoutIfNeeded();
        for (const auto& child : view->GetChildren())
            LayOut(child);
    }
    // The cast is to a reference, so a panel of another type ends the test with std::bad_cast
    // instead of handing back null.
    RodedoUI::HeaderAndBodyPane& Pane() const { return dynamic_cast<RodedoUI::HeaderAndBodyPane&>(*panel); }
    std::shared_ptr<Glass::View> Find(const std::string& id) const { return Find(panel, id); }
    // A click in the middle of the view, through the window's mouse input.
    void Click(const Glass::View& view)
    {
        float x = view.GetFrame().size.width / 2, y = view.GetFrame().size.height / 2;
        // Starts at the middle of the view in its own coordinates and adds the frame origin of the
        // view and of each ancestor to reach window coordinates. A view 20 wide at x 5 in a parent
        // at x 270 gives 10 + 5 + 270 = 285. The frames have to be current, so lay out before
        // clicking.
        for (const Glass::View* v = &view; v; v = v->GetParent().lock().get()) {
            x += v->GetFrame().origin.x;
            y += v->GetFrame().origin.y;
        }
        const UI::Point at{static_cast<int>(x), static_cast<int>(y)};
        // The messages go to the window frame, not to the view, so normal hit testing decides who
        // receives them. A hidden or disabled view can thus be shown not to react.
        scene.frame.HandleMouseMessage(UI::LeftMouseDown, at, 0, 0.0f, 0.0f);
        scene.frame.HandleMouseMessage(UI::LeftMouseUp, at, 0, 0.0f, 0.0f);
    }
    // Searches depth first, testing a view before its children, and returns the first match or
    // null. Hidden views are found as well, so finding one says nothing about its visibility.
    static std::shared_ptr<Glass::View> Find(const std::shared_ptr<Glass::View>& view, const std::string& id)
    {
        if (view->GetIdentifier() == id)
            return view;
        for (const auto& child : view->GetChildren())
            if (auto found = Find(child, id))
                return found;
        return nullptr;
    }
    // Same search order as Find, but by dynamic type. The result is a plain pointer owned by the
    // view tree and is valid only while that view stays in it.
    template <class T> static T* FindType(const std::shared_ptr<Glass::View>& view)
    {
        if (auto* t = dynamic_cast<T*>(view.get()))
            return t;
        for (const auto& child : view->GetChildren())
            if (auto* t = FindType<T>(child))
                return t;
        return nullptr;
    }
};

// The scene owns its model: the definition is made from the scene's own.
struct ModelPanel : PanelScene {
    // Edit needs a default type because a template parameter cannot be deduced from a default
    // argument. Callers that pass a lambda still get its own type deduced.
    template <class Edit = std::function<void(TargetListDefinition&)>>
    static std::unique_ptr<ModelPanel> Make(
        Edit edit = [](TargetListDefinition&) {}, float height = 240)
    {
        auto model = std::make_unique<Model>();
        TargetListDefinition d = model->Definition();
        // The edit has to come before construction: the base class builds the panel from the
        // definition, and later changes to this local object would have no effect.
        edit(d);
        // The constructor is private, so std::make_unique could not call it. Handing over the
        // model afterwards moves just the pointer; the Model itself stays where the callbacks
        // expect it.
        auto made = std::unique_ptr<ModelPanel>(new ModelPanel(std::move(d), height));
        made->owned = std::move(model);
        return made;
    }
    Model& M() { return *owned; }
    // Being a member of the derived class, the model is destroyed before the panel and the scene
    // in the base class. The panel's own shared pointers keep the bound reporters alive through
    // that gap.
    std::unique_ptr<Model> owned;

private:
    ModelPanel(TargetListDefinition d, float height) : PanelScene(std::move(d), height) {}
};

TEST(TargetListBuilder, TheDeleteButtonShowsOnlyForADeletableSelectionInTheList)
{
    auto s = ModelPanel::Make();
    Model& m = s->M();
    const auto remove = s->Find("delete_reference_button");
    ASSERT_NE(remove, nullptr);
    m.items->Set(List({Factory(0), Factory(1), Custom("Mix"), Custom("Demo")}));
    // The steps build on one another, with the list and the selection carried over. The last one
    // leaves "Demo" selected and takes it out of the list, so the button has to follow the items
    // as well as the selection.
    const struct {
        std::function<void()> step;
        bool shown;
        const char* what;
    } steps[] = {
        {[] {}, false, "nothing selected"},
        {[&] { m.selection->SetValue(Custom("Mix")); }, true, "a custom row"},
        {[&] { m.selection->SetValue(Factory(1)); }, false, "a factory row"},
        {[&] { m.selection->SetValue(Custom("Elsewhere")); }, false, "outside the list"},
        {[&] { m.selection->SetValue(Custom("Demo")); }, true, "another custom row"},
        {[&] { m.items->Set(List({Factory(0), Factory(1), Custom("Mix")})); }, false, "the selection removed"},
    };
    for (const auto& step : steps) {
        step.step();
        EXPECT_EQ(remove->IsVisible(), step.shown) << step.what;
    }
    // Pressing it while nothing may be deleted does nothing; while it may, it deletes.
    // Pressing it deletes; hidden, it takes no click.
    m.selection->SetValue(Custom("Mix"));
    // The button has just become visible, and Click computes its target from frames, so these must
    // be brought up to date first.
    s->LayOut();
    s->Click(*remove);
    EXPECT_EQ(m.deletes, 1);
    // Selecting a factory row hides the button again. The second click lands on the same spot, and
    // the count must stay at 1.
    m.selection->SetValue(Factory(0));
    s->Click(*remove);
    EXPECT_EQ(m.deletes, 1);
}

TEST(TargetListBuilder, SelectingARowScrollsItIntoViewByTheLeastMove)
{
    std::vector<Box> ids;
    for (int i = 0; i < 20; ++i)
        ids.push_back(Factory(i));
    // The body below the 40-point header, 200 visible.
    auto s = ModelPanel::Make([](TargetListDefinition&) {}, 240);
    Model& m = s->M();
    m.items->Set(List(ids));
    s->LayOut();
    auto* scroll = PanelScene::FindType<Glass::ScrollView>(s->panel);
    ASSERT_NE(scroll, nullptr);
    ASSERT_EQ(scroll->GetBounds().size.height, 200.0f);
    // With 43-point rows and 200 visible, row 10 ends at 473, so the offset becomes 473 - 200 =
    // 273. Row 2 starts at 86, above that, so the offset becomes 86. Row 5 spans 215 to 258 and
    // already lies within 86 to 286, so nothing moves. Row 19 ends at 860, which gives 660.
    const struct {
        int index;
        float offset;
    } steps[] = {{10, 273.0f}, {2, 86.0f}, {5, 86.0f}, {19, 860.0f - 200.0f}};
    for (const auto& step : steps) {
        m.selection->SetValue(ids[static_cast<std::size_t>(step.index)]);
        EXPECT_EQ(scroll->GetScrollPosition(), step.offset) << step.index;
    }
    // A selection without a row must not scroll back to the top; the offset of the previous step
    // has to survive.
    m.selection->SetValue(Custom("Elsewhere"));
    EXPECT_EQ(scroll->GetScrollPosition(), 660.0f) << "not in the list: left alone";
}

TEST(TargetListBuilder, TheAddBoxFollowsItsBusyReportersOnlyWhenItHasBoth)
{
    {
        auto s = ModelPanel::Make();
        Model& m = s->M();
        const auto add = s->Find("load_reference_button");
        ASSERT_NE(add, nullptr);
        auto* arc = PanelScene::FindType<Rodedo::ProgressArc>(s->panel);
        ASSERT_NE(arc, nullptr);
        // The button's parent is the box it shares with the arc, so it takes two steps up to reach
        // the container that the placement decides.
        EXPECT_EQ(add->GetParent().lock()->GetParent().lock(), s->Pane().GetHeaderAccessoryContainer());
        EXPECT_FALSE(arc->IsVisible());
        m.adding->Set(true);
        EXPECT_TRUE(arc->IsVisible());
        EXPECT_FALSE(add->GetBackingView()->IsEnabled());
        // The reporter may run outside 0 to 1. The arc is expected to hold the value limited to
        // that range, so 1.5 reads back as 1 and -0.2 as 0.
        m.progress->Set(1.5f);
        EXPECT_EQ(arc->GetProgress(), 1.0f);
        m.progress->Set(-0.2f);
        EXPECT_EQ(arc->GetProgress(), 0.0f);
        m.adding->Set(false);
        EXPECT_FALSE(arc->IsVisible());
        EXPECT_TRUE(add->GetBackingView()->IsEnabled());
        s->LayOut();
        s->Click(*add);
        EXPECT_EQ(m.adds, 1);
        // The click goes to the same place as the one that counted, so an unchanged count shows
        // that the disabled button swallowed it.
        m.adding->Set(true);
        s->Click(*add);
        EXPECT_EQ(m.adds, 1) << "no reaction while adding";
    }
    {
        // Two fallbacks in one case: without a progress reporter the busy state is ignored, and
        // placement 1 without a middle view leaves the button in the header.
        auto s = ModelPanel::Make([](TargetListDefinition& d) {
            d.addProgress = nullptr;
            d.addButtonPlacement = 1; // no middle view: stays in the header
        });
        s->M().adding->Set(true);
        const auto add = s->Find("load_reference_button");
        ASSERT_NE(add, nullptr);
        EXPECT_TRUE(add->GetBackingView()->IsEnabled()) << "adding alone never disables";
        // The arc exists even without a progress reporter but stays hidden. FindType must return
        // non-null here, as the result is dereferenced directly.
        EXPECT_FALSE(PanelScene::FindType<Rodedo::ProgressArc>(s->panel)->IsVisible());
        EXPECT_EQ(add->GetParent().lock()->GetParent().lock(), s->Pane().GetHeaderAccessoryContainer());
    }
    {
        auto middle = Glass::View::Make<Glass::LayoutContainer>(GlassTest::R(0, 0, 100, 30));
        // Placement 1 takes effect once a middle view is given: the shared box then hangs in that
        // view instead of the header.
        auto s = ModelPanel::Make([&](TargetListDefinition& d) {
            d.middleView = middle;
            d.addButtonPlacement = 1;
        });
        const auto add = s->Find("load_reference_button");
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->GetParent().lock()->GetParent().lock(), middle);
    }
    {
        // Without an add callback neither the button nor its arc is created, as opposed to being
        // created and hidden.
        auto s = ModelPanel::Make([](TargetListDefinition& d) { d.onAdd = nullptr; });
        EXPECT_EQ(s->Find("load_reference_button"), nullptr);
        EXPECT_EQ(PanelScene::FindType<Rodedo::ProgressArc>(s->panel), nullptr);
    }
}

TEST(TargetListBuilder, TitleRowsAndEmptyOverlayFollowTheirReporters)
{
    // The test keeps its own reference to the overlay so that it can read the visibility directly,
    // without searching the panel for it.
    auto overlay = Glass::View::Make<Glass::View>(GlassTest::R(0, 0, 10, 10));
    auto s = ModelPanel::Make([&](TargetListDefinition& d) { d.emptyListView = overlay; });
    Model& m = s->M();
    EXPECT_EQ(s->Pane().GetTitleLabel()->GetText(), "Target");
    m.title->Set("Targets");
    EXPECT_EQ(s->Pane().GetTitleLabel()->GetText(), "Targets");
    // The model starts with an empty list, so the overlay must show from the start and not just
    // after a first change.
    EXPECT_TRUE(overlay->IsVisible());
    auto* list = PanelScene::FindType<RodedoUI::ListOfThingsPane>(s->panel);
    ASSERT_NE(list, nullptr);
    m.items->Set(List({Factory(0), Custom("Mix")}));
    EXPECT_FALSE(overlay->IsVisible());
    // The list holds one child view per entry, filled or not, so its child count is the number of
    // entries.
    EXPECT_EQ(list->GetChildren().size(), 2u);
    m.items->Set(List({}));
    EXPECT_TRUE(overlay->IsVisible());
    EXPECT_TRUE(list->GetChildren().empty());
}

TEST(TargetListBuilder, TheReturnedPanelKeepsTheReportersItWasBoundTo)
{
    // Weak pointers watch the reporters without keeping them alive; a shared pointer here would
    // hide whether the panel holds them.
    std::weak_ptr<Controller::ValueReporter<std::string>> title;
    std::weak_ptr<Controller::ValueReporter<IdentifierList>> items;
    std::shared_ptr<Glass::Pane> panel;
    {
        GlassTest::Scene scene;
        Glass::RegisterControlsPropertyTypes();
        {
            // The model ends with this inner block, and the definition was a temporary. From then
            // on the panel alone can keep the title and items reporters alive.
            Model m;
            title = m.title;
            items = m.items;
            panel = CreateTargetList(scene.canvas, m.Definition());
        }
        EXPECT_FALSE(title.expired());
        EXPECT_FALSE(items.expired());
        // The panel is declared outside the scene's block, so it is released here by hand, before
        // the scene with the canvas it was built on goes away.
        panel.reset();
    }
    EXPECT_TRUE(title.expired());
    EXPECT_TRUE(items.expired());
}

// Returns shared pointers, so a stored result keeps removed rows alive. Tests that check for
// release must drop it first. The panel must contain a list, since the search result is not
// checked.
std::vector<std::shared_ptr<Glass::View>> Rows(const PanelScene& s)
{
    return PanelScene::FindType<RodedoUI::ListOfThingsPane>(s.panel)->GetChildren();
}

std::string NameOf(const Box& id)
{
    const auto* target = id.Get<TargetMetadata>();
    return target ? Plumbline::GetDisplayName(*target) : "";
}

// The button is a filled row's first child. An unfilled row has no children, and at(0) then throws
// std::out_of_range, so check the children before calling this where a row may be empty.
Glass::Button& RowButton(const Glass::View& row)
{
    return dynamic_cast<Glass::Button&>(*row.GetChildren().at(0));
}

// A new list keeps the row of every entry whose identifier and shown definition are unchanged and
// makes one only for the others (an empty row left out by an earlier list may serve), also among
// entries of one name; the filled rows it no longer needs go, the empty ones kept are never more
// than the longest list had, and all go with the panel.
TEST(TargetListBuilder, ARowIsMadeAgainOnlyWhereItsEntryChanged)
{
    // Tool tips by display name, which lets a step change what a row shows while its identifier
    // stays equal. Declared before the scene because the getter refers to it.
    std::map<std::string, std::string> tips;
    auto s = ModelPanel::Make([&tips](TargetListDefinition& d) {
        // The capture copies the model's getter before the assignment replaces it; calling
        // d.itemDefinitionGetter from inside would recurse into this lambda.
        d.itemDefinitionGetter = [inner = d.itemDefinitionGetter, &tips](const Box& id) {
            TargetListItemDefinition item = inner(id);
            if (const auto tip = tips.find(item.name); tip != tips.end())
                item.toolTip = tip->second;
            return item;
        };
    });
    Model& m = s->M();
    std::vector<Box> genres;
    for (int i = 0; i < 20; ++i)
        genres.push_back(Factory(i));
    m.items->Set(List(genres));
    s->LayOut();
    std::vector<Box> renamed = genres;
    // The index stays 5 and only the name differs, which is enough to make the identifier unequal
    // and to require another row.
    renamed[5] = Box(TargetMetadata(FactoryTargetMetadata{5, "Genre 5b"}));
    std::vector<Box> halved;
    // Takes the even positions, so the renamed entry at 5 drops out and ten remain, from Genre 0
    // to Genre 18.
    for (std::size_t i = 0; i < renamed.size(); i += 2)
        halved.push_back(renamed[i]);
    const std::vector<Box> reversed(halved.rbegin(), halved.rend());
    // The reversed entries run from Genre 18 down to Genre 0, so Genre 8 comes before the appended
    // Mix. The expected names are in list order.
    std::vector<Box> joined = reversed;
    joined.push_back(Custom("Mix"));
    // Targets of one name: their rows differ in what selecting them selects.
    const auto mix = [](const std::string& path) { return Box(TargetMetadata(ReferenceTargetMetadata{path, "Mix"})); };
    std::vector<Box> fresh;
    std::vector<std::string> freshNames;
    for (int i = 0; i < 20; ++i) {
        fresh.push_back(Custom("Stem " + std::to_string(i)));
        freshNames.push_back("Stem " + std::to_string(i));
    }
    const std::vector<Box> three(fresh.begin(), fresh.begin() + 3);

    // Each step starts from the rows the previous one left. "before" runs just ahead of the new
    // list, and "made" names the entries, in list order, that must not get the row which showed
    // them until then.
    const struct {
        std::vector<Box> list;
        std::function<void()> before;
        std::vector<std::string> made;
        const char* what;
    } steps[] = {
        {genres, [] {}, {}, "an equal list of other objects"},
        {renamed, [] {}, {"Genre 5b"}, "one renamed"},
        {halved, [] {}, {}, "every other one gone"},
        {halved, [] {}, {}, "the same again"},
        {reversed, [] {}, {}, "reversed"},
        {joined, [&tips] { tips["Genre 8"] = "Another tip"; }, {"Genre 8", "Mix"}, "a tool tip changed, one added"},
        {{Custom("A"), Custom("B"), Custom("C")}, [] {}, {"A", "B", "C"}, "all new"},
        {{mix("a"), mix("b")}, [&m, &mix] { m.selection->SetValue(mix("b")); }, {"Mix", "Mix"}, "two of one name"},
        {{mix("b"), mix("a")}, [] {}, {}, "those two swapped"},
        {{mix("b"), mix("c")}, [] {}, {"Mix"}, "one of them another of that name"},
        {fresh, [] {}, freshNames, "as many as the longest, all new"},
        {three, [] {}, {}, "shrunk to three of them"},
        {{}, [] {}, {}, "emptied"},
    };
    std::vector<Box> shown = genres;
    std::vector<std::weak_ptr<Glass::View>> everRow;
    std::size_t longest = genres.size();
    for (const auto& step : steps) {
        // Holding the old rows alive during the update keeps their addresses from being used
        // again. Otherwise a new row could land on a freed row's address and pass for a reused
        // one.
        std::vector<std::shared_ptr<Glass::View>> before = Rows(*s);
        std::map<const Glass::View*, Box> showed;
        std::vector<std::weak_ptr<Glass::View>> filledBefore;
        for (std::size_t i = 0; i < before.size(); ++i) {
            // Maps each row on display to the entry it shows, which works because rows and list
            // entries stand in the same order.
            showed.emplace(before[i].get(), shown[i]);
            everRow.push_back(before[i]);
            if (!before[i]->GetChildren().empty())
                filledBefore.push_back(before[i]);
        }
        step.before();
        m.items->Set(List(step.list));
        s->LayOut();
        shown = step.list;
        const std::vector<std::shared_ptr<Glass::View>> after = Rows(*s);
        ASSERT_EQ(after.size(), step.list.size()) << step.what;
        std::vector<std::string> made;
        for (std::size_t i = 0; i < after.size(); ++i) {
            const auto was = showed.find(after[i].get());
            // An entry counts as made if its row was not on display before or showed a different
            // entry. A spare row taken up again therefore counts as made too.
            if (was == showed.end() || !(was->second == step.list[i]))
                made.push_back(NameOf(step.list[i]));
            if (!after[i]->GetChildren().empty()) {
                // A selected custom target shows its name in the editable label instead.
                const bool selected = m.selection->GetValue() == step.list[i];
                // The active state is checked for each filled row, so of two rows named "Mix" just
                // the one whose whole identifier is selected may be active.
                EXPECT_EQ(RowButton(*after[i]).GetPrimitive()->IsActive(), selected) << step.what << ", row " << i;
                if (!selected) {
                    EXPECT_EQ(RowButton(*after[i]).GetPropertyValue<Glass::ButtonProperties::Text>(),
                              std::optional<std::string>(NameOf(step.list[i])))
                        << step.what << ", row " << i;
                }
            }
        }
        EXPECT_EQ(made, step.made) << step.what;
        // Drops this test's own references first; with them in place, none of the filled rows left
        // out could be seen to expire.
        before.clear();
        for (const auto& row : filledBefore) {
            const auto alive = row.lock();
            EXPECT_TRUE(!alive || std::find(after.begin(), after.end(), alive) != after.end())
                << step.what << ": a filled row left out is released";
        }
        // The rows shown and the spares kept for a later list.
        longest = std::max(longest, step.list.size());
        // Joins the rows on display with earlier ones still alive. The set counts a row once
        // however often it was recorded. After shrinking from twenty to three entries, at most
        // twenty may remain in all.
        std::set<const Glass::View*> kept;
        for (const auto& row : after)
            kept.insert(row.get());
        for (const auto& row : everRow)
            if (const auto alive = row.lock())
                kept.insert(alive.get());
        EXPECT_LE(kept.size(), longest) << step.what << ": more rows kept than the longest list had";
    }
    // The last step emptied the list, so each row displayed after an earlier step has been
    // recorded in everRow by now. Destroying the scene must release them, spares included.
    s.reset();
    for (const auto& row : everRow)
        EXPECT_TRUE(row.expired()) << "no row outlives the panel";
}

// Of a long list only the rows in view, the selected one and those beside a focused one get their
// controls; the others follow when they are scrolled to, drawn with their names.
TEST(TargetListBuilder, OnlyTheRowsShownSelectedOrBesideTheFocusAreFilled)
{
    auto s = ModelPanel::Make();
    Model& m = s->M();
    std::vector<Box> ids;
    for (int i = 0; i < 20; ++i)
        ids.push_back(Factory(i));
    ids.push_back(Custom("Mix"));
    // Selected before it is listed: the list does not scroll to it.
    m.selection->SetValue(Custom("Mix"));
    m.items->Set(List(ids));
    s->LayOut();
    auto* scroll = PanelScene::FindType<Glass::ScrollView>(s->panel);
    ASSERT_NE(scroll, nullptr);
    ASSERT_EQ(scroll->GetBounds().size.height, 200.0f);
    // Lists the indices of the rows that have children, which is how a filled row differs from an
    // empty placeholder.
    const auto filled = [&s] {
        std::vector<int> rows;
        const auto all = Rows(*s);
        for (std::size_t i = 0; i < all.size(); ++i)
            if (!all[i]->GetChildren().empty())
                rows.push_back(static_cast<int>(i));
        return rows;
    };
    // 200 points of 43-point rows: 0 to 4 are in view.
    EXPECT_EQ(filled(), (std::vector<int>{0, 1, 2, 3, 4, 20}));
    EXPECT_NE(PanelScene::FindType<Glass::Primitive::EditText>(Rows(*s)[20]), nullptr) << "the selected row's editor";

    // Tab steps from the last row in view to the next one, and on.
    const auto key = [&s](UI::KeyboardMessage message, unsigned code) {
        return s->scene.frame.handleKeyboardMessage(message, code, "", 0, message == UI::KeyDown);
    };
    // Focusing row 4 is what gets row 5 its controls. Without them, Tab would find nothing below
    // the visible rows to move to.
    RowButton(*Rows(*s)[4]).GetPrimitive()->RequestFocus();
    ASSERT_TRUE(RowButton(*Rows(*s)[4]).GetPrimitive()->HasFocus());
    for (const std::size_t next : {5u, 6u}) {
        key(UI::KeyDown, 9);
        key(UI::KeyUp, 9);
        ASSERT_FALSE(Rows(*s)[next]->GetChildren().empty()) << next;
        EXPECT_TRUE(RowButton(*Rows(*s)[next]).GetPrimitive()->HasFocus()) << next;
    }
    // Focus on row 6 fills both neighbours, hence 7. Row 20 has its controls from being selected,
    // although it is far out of view.
    EXPECT_EQ(filled(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 20}));

    // Moved without a layout pass, as a drag of the handle does: the drawing fills and lays out
    // rows 10 to 14 before they are drawn.
    scroll->SetScrollPosition(430.0f);
    UI::BaseMemoryDrawContext target{XqCore::Private::String("panel")};
    target.Resize({300, 240}, 1.0f);
    // An opaque black ground, so that light pixels counted later come from the drawing. The
    // rectangle names its last column and row, 299 and 239, for a 300 by 240 target.
    target.FillRect({0, 299, 0, 239}, UI::DrawContext::DrawMode::Fill, 0xFF000000u, 255);
    UI::DrawWindow(target, s->panel->GetBackingView());
    EXPECT_EQ(filled(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 20}));
    // The first and the last row in view at offset 430: row 10 starts at 10 * 43 = 430, and row 14
    // covers 602 to 645, across the lower edge at 630.
    for (const int i : {10, 14}) {
        const Glass::View& row = *Rows(*s)[static_cast<std::size_t>(i)];
        ASSERT_FALSE(row.GetChildren().empty()) << i;
        EXPECT_EQ(RowButton(row).GetFrame().size.height, 43.0f) << i;
        // The name's light pixels lie in the row's band.
        const Glass::View::Point at = row.GetOriginInWindow();
        const auto& buffer = *target.GetBuffer();
        int light = 0;
        // Row 14 starts at 40 + (602 - 430) = 212 and would end at 255, so the band is cut at the
        // target's height of 240. Scale 1 lets points serve as pixel indices.
        for (int y = std::max(0, static_cast<int>(at.y)); y < std::min(240, static_cast<int>(at.y + 43.0f)); ++y)
            for (int x = 0; x < 150; ++x)
                light += ((buffer.bits[y * buffer.stride + x] >> 8) & 255u) > 0x80u ? 1 : 0;
        EXPECT_GT(light, 20) << "row " << i << " drawn with its name";
    }

    // Selecting a row further down scrolls it into view (offset 574: rows 13 to 17).
    m.selection->SetValue(ids[17]);
    EXPECT_EQ(scroll->GetScrollPosition(), 574.0f);
    // Rows keep their controls after scrolling out of view or losing the selection, so the set
    // only grows here. Rows 8 and 9 were neither in view nor beside the focus and stay empty.
    EXPECT_EQ(filled(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17, 20}));
}

// Lays the first frame of every shown animation over the target, as the frame's layer compositing
// does on screen (premultiplied over).
void CompositeAnimations(const std::shared_ptr<Glass::View>& view, UI::BaseMemoryDrawContext& target, float scale)
{
    if (auto* player = dynamic_cast<Vuzizi::View<UI::AnimationPlayer>*>(view.get())) {
        UI::AnimationPlayer& window = player->GetHostedWindow();
        // A player that is hidden, itself or through an ancestor, adds nothing. Without this test
        // the idle spinner would appear in the goldens.
        if (!window.IsShownInTree())
            return;
        const UI::Rect r = window.GetFrameRect();
        // The frame is drawn into a layer of its own first, because blending needs its alpha
        // separately from the pixels already in the target.
        UI::OffscreenMemoryDrawContext layer{XqCore::Private::String("layer")};
        layer.Resize({r.Width(), r.Height()}, scale);
        window.DrawAnimationFrame(layer, 0.0f, UI::SmoothAnimationWindow::DontSkip);
        const auto& from = *layer.GetBuffer();
        auto& to = *target.GetBuffer();
        const int x0 = static_cast<int>(static_cast<float>(r.left) * scale);
        const int y0 = static_cast<int>(static_cast<float>(r.top) * scale);
        for (int y = 0; y < from.size.height; ++y)
            for (int x = 0; x < from.size.width; ++x) {
                // Moves from layer to target pixels and skips what falls outside, so a player
                // partly beyond the panel's edge neither reads nor writes past the buffer.
                const int tx = x0 + x, ty = y0 + y;
                if (tx < 0 || ty < 0 || tx >= to.size.width || ty >= to.size.height)
                    continue;
                const std::uint32_t src = from.bits[y * from.stride + x];
                std::uint32_t& dst = to.bits[ty * to.stride + tx];
                const std::uint32_t a = src >> 24;
                std::uint32_t out = 0;
                // Handles the four 8-bit channels alike: source plus target times (255 - alpha) /
                // 255, where adding 127 rounds to nearest. With source 100, alpha 128 and target
                // 200 this gives 100 + 100 = 200. An opaque target stays opaque, and the limit
                // keeps a channel from spilling into the next.
                for (int shift = 0; shift < 32; shift += 8) {
                    const std::uint32_t s = (src >> shift) & 255u, d = (dst >> shift) & 255u;
                    out |= std::min(255u, s + (d * (255u - a) + 127u) / 255u) << shift;
                }
                dst = out;
            }
        return;
    }
    // Children are visited in order, so where animations overlap, a later sibling is laid over an
    // earlier one.
    for (const auto& child : view->GetChildren())
        CompositeAnimations(child, target, scale);
}

// The panel in four states, each at scale 1 and 2 (scripts/regen-glass-goldens writes them afresh):
// an empty list, a selected custom row showing its editable name, the selected row loading, and
// an addition in progress with its arc over the add button.
TEST(TargetListBuilder, MatchesItsGoldensAtScaleOneAndTwo)
{
    const struct {
        const char* name;
        std::function<void(Model&)> state;
    } states[] = {
        {"target-list-empty", [](Model&) {}},
        {"target-list-renamable",
         [](Model& m) {
             m.items->Set(List({Factory(0), Factory(1), Custom("My Mix"), Custom("A very long reference name")}));
             m.selection->SetValue(Custom("My Mix"));
         }},
        {"target-list-loading",
         [](Model& m) {
             m.items->Set(List({Factory(0), Factory(1), Custom("My Mix")}));
             m.selection->SetValue(Factory(1));
             m.loading->Set(true);
         }},
        {"target-list-adding",
         [](Model& m) {
             m.items->Set(List({Factory(0), Custom("My Mix")}));
             m.adding->Set(true);
             m.progress->Set(0.4f);
         }},
    };
    for (const auto& state : states) {
        auto s = ModelPanel::Make(
            [](TargetListDefinition& d) {
                d.itemSelectedBackground = Glass::ColorOrGradient(Glass::Color::FromRGB(0x0D4A54, 1.0f));
                d.itemHoverBackground = Glass::ColorOrGradient(Glass::Color::FromRGB(0x1E252F, 1.0f));
            },
            220);
        // The state is applied after the panel is built, so the pictures also depend on the
        // reporters' changes reaching the views.
        state.state(s->M());
        // Make gives a width of 300; the pictures are 260 wide, so the panel is resized and laid
        // out again before drawing.
        s->panel->SetFrame(GlassTest::R(0, 0, 260, 220));
        s->LayOut();
        for (const float scale : {1.0f, 2.0f}) {
            UI::BaseMemoryDrawContext target{XqCore::Private::String("panel")};
            target.Resize({260, 220}, scale);
            target.FillRect({0, 259, 0, 219}, UI::DrawContext::DrawMode::Fill, 0xFF1B2126u, 255);
            UI::DrawWindow(target, s->panel->GetBackingView());
            // Must follow DrawWindow: the animations go on top of the finished panel, and the
            // window drawing would otherwise cover them.
            CompositeAnimations(s->panel, target, scale);
            XqTest::CompareWithGolden(std::string(state.name) + (scale == 1.0f ? "@1x.png" : "@2x.png"), target, 24);
        }
    }
}

} // namespace

} // namespace TargetListBuilderTests
