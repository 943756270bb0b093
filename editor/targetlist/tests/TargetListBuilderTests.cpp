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
#include "glass/controls/ImagePropertyType.h"
#include "glass/controls/ScrollView.h"
#include "glass/core/tests/GlassScene.h"
#include "targets/TargetMetadata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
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

Box Factory(int index)
{
    return Box(TargetMetadata(FactoryTargetMetadata{index, "Genre " + std::to_string(index)}));
}
Box Custom(const std::string& name)
{
    return Box(TargetMetadata(ReferenceTargetMetadata{name, name}));
}
IdentifierList List(std::vector<Box> ids)
{
    return std::make_shared<const std::vector<Box>>(std::move(ids));
}

// A definition over settable reporters, as the target pane fills it: custom targets may be
// deleted and renamed.
struct Model {
    std::shared_ptr<Controller::Param<Box>> selection = std::make_shared<Controller::Param<Box>>(
        std::make_unique<Controller::ParamMemoryStorage<Box>>(Box()));
    std::shared_ptr<SettableValueReporter<bool>> loading = std::make_shared<SettableValueReporter<bool>>(false);
    std::shared_ptr<SettableValueReporter<std::string>> title =
        std::make_shared<SettableValueReporter<std::string>>("Target");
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
        d.itemDefinitionGetter = [](const Box& id) {
            TargetListItemDefinition item;
            const auto* target = id.Get<TargetMetadata>();
            item.name = target ? Plumbline::GetDisplayName(*target) : "";
            item.toolTip = item.name;
            const bool custom = target && target->index() == 1;
            item.isRenamable = custom;
            item.canDelete = std::make_shared<SettableValueReporter<bool>>(custom);
            return item;
        };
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
        Glass::RegisterControlsPropertyTypes();
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        scene.window->GetRootView()->SetFlexEnabled(false);
        panel = CreateTargetList(scene.canvas, std::move(definition));
        scene.window->GetRootView()->AddChild(panel);
        panel->SetFrame(GlassTest::R(0, 0, 300, height));
        LayOut();
    }
    void LayOut() { LayOut(panel); }
    static void LayOut(const std::shared_ptr<Glass::View>& view)
    {
        view->LayoutIfNeeded();
        for (const auto& child : view->GetChildren())
            LayOut(child);
    }
    RodedoUI::HeaderAndBodyPane& Pane() const { return dynamic_cast<RodedoUI::HeaderAndBodyPane&>(*panel); }
    std::shared_ptr<Glass::View> Find(const std::string& id) const { return Find(panel, id); }
    // A click in the middle of the view, through the window's mouse input.
    void Click(const Glass::View& view)
    {
        float x = view.GetFrame().size.width / 2, y = view.GetFrame().size.height / 2;
        for (const Glass::View* v = &view; v; v = v->GetParent().lock().get()) {
            x += v->GetFrame().origin.x;
            y += v->GetFrame().origin.y;
        }
        const UI::Point at{static_cast<int>(x), static_cast<int>(y)};
        scene.frame.HandleMouseMessage(UI::LeftMouseDown, at, 0, 0.0f, 0.0f);
        scene.frame.HandleMouseMessage(UI::LeftMouseUp, at, 0, 0.0f, 0.0f);
    }
    static std::shared_ptr<Glass::View> Find(const std::shared_ptr<Glass::View>& view, const std::string& id)
    {
        if (view->GetIdentifier() == id)
            return view;
        for (const auto& child : view->GetChildren())
            if (auto found = Find(child, id))
                return found;
        return nullptr;
    }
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
    template <class Edit = std::function<void(TargetListDefinition&)>>
    static std::unique_ptr<ModelPanel> Make(
        Edit edit = [](TargetListDefinition&) {}, float height = 240)
    {
        auto model = std::make_unique<Model>();
        TargetListDefinition d = model->Definition();
        edit(d);
        auto made = std::unique_ptr<ModelPanel>(new ModelPanel(std::move(d), height));
        made->owned = std::move(model);
        return made;
    }
    Model& M() { return *owned; }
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
    s->LayOut();
    s->Click(*remove);
    EXPECT_EQ(m.deletes, 1);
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
    const struct {
        int index;
        float offset;
    } steps[] = {{10, 273.0f}, {2, 86.0f}, {5, 86.0f}, {19, 860.0f - 200.0f}};
    for (const auto& step : steps) {
        m.selection->SetValue(ids[static_cast<std::size_t>(step.index)]);
        EXPECT_EQ(scroll->GetScrollPosition(), step.offset) << step.index;
    }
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
        EXPECT_EQ(add->GetParent().lock()->GetParent().lock(), s->Pane().GetHeaderAccessoryContainer());
        EXPECT_FALSE(arc->IsVisible());
        m.adding->Set(true);
        EXPECT_TRUE(arc->IsVisible());
        EXPECT_FALSE(add->GetBackingView()->IsEnabled());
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
        m.adding->Set(true);
        s->Click(*add);
        EXPECT_EQ(m.adds, 1) << "no reaction while adding";
    }
    {
        auto s = ModelPanel::Make([](TargetListDefinition& d) {
            d.addProgress = nullptr;
            d.addButtonPlacement = 1; // no middle view: stays in the header
        });
        s->M().adding->Set(true);
        const auto add = s->Find("load_reference_button");
        ASSERT_NE(add, nullptr);
        EXPECT_TRUE(add->GetBackingView()->IsEnabled()) << "adding alone never disables";
        EXPECT_FALSE(PanelScene::FindType<Rodedo::ProgressArc>(s->panel)->IsVisible());
        EXPECT_EQ(add->GetParent().lock()->GetParent().lock(), s->Pane().GetHeaderAccessoryContainer());
    }
    {
        auto middle = Glass::View::Make<Glass::LayoutContainer>(GlassTest::R(0, 0, 100, 30));
        auto s = ModelPanel::Make([&](TargetListDefinition& d) {
            d.middleView = middle;
            d.addButtonPlacement = 1;
        });
        const auto add = s->Find("load_reference_button");
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->GetParent().lock()->GetParent().lock(), middle);
    }
    {
        auto s = ModelPanel::Make([](TargetListDefinition& d) { d.onAdd = nullptr; });
        EXPECT_EQ(s->Find("load_reference_button"), nullptr);
        EXPECT_EQ(PanelScene::FindType<Rodedo::ProgressArc>(s->panel), nullptr);
    }
}

TEST(TargetListBuilder, TitleRowsAndEmptyOverlayFollowTheirReporters)
{
    auto overlay = Glass::View::Make<Glass::View>(GlassTest::R(0, 0, 10, 10));
    auto s = ModelPanel::Make([&](TargetListDefinition& d) { d.emptyListView = overlay; });
    Model& m = s->M();
    EXPECT_EQ(s->Pane().GetTitleLabel()->GetText(), "Target");
    m.title->Set("Targets");
    EXPECT_EQ(s->Pane().GetTitleLabel()->GetText(), "Targets");
    EXPECT_TRUE(overlay->IsVisible());
    auto* list = PanelScene::FindType<RodedoUI::ListOfThingsPane>(s->panel);
    ASSERT_NE(list, nullptr);
    m.items->Set(List({Factory(0), Custom("Mix")}));
    EXPECT_FALSE(overlay->IsVisible());
    EXPECT_EQ(list->GetChildren().size(), 2u);
    m.items->Set(List({}));
    EXPECT_TRUE(overlay->IsVisible());
    EXPECT_TRUE(list->GetChildren().empty());
}

TEST(TargetListBuilder, TheReturnedPanelKeepsTheReportersItWasBoundTo)
{
    std::weak_ptr<Controller::ValueReporter<std::string>> title;
    std::weak_ptr<Controller::ValueReporter<IdentifierList>> items;
    std::shared_ptr<Glass::Pane> panel;
    {
        GlassTest::Scene scene;
        Glass::RegisterControlsPropertyTypes();
        {
            Model m;
            title = m.title;
            items = m.items;
            panel = CreateTargetList(scene.canvas, m.Definition());
        }
        EXPECT_FALSE(title.expired());
        EXPECT_FALSE(items.expired());
        panel.reset();
    }
    EXPECT_TRUE(title.expired());
    EXPECT_TRUE(items.expired());
}

// Lays the first frame of every shown animation over the target, as the frame's layer compositing
// does on screen (premultiplied over).
void CompositeAnimations(const std::shared_ptr<Glass::View>& view, UI::BaseMemoryDrawContext& target, float scale)
{
    if (auto* player = dynamic_cast<Vuzizi::View<UI::AnimationPlayer>*>(view.get())) {
        UI::AnimationPlayer& window = player->GetHostedWindow();
        if (!window.IsShownInTree())
            return;
        const UI::Rect r = window.GetFrameRect();
        UI::OffscreenMemoryDrawContext layer{XqCore::Private::String("layer")};
        layer.Resize({r.Width(), r.Height()}, scale);
        window.DrawAnimationFrame(layer, 0.0f, UI::SmoothAnimationWindow::DontSkip);
        const auto& from = *layer.GetBuffer();
        auto& to = *target.GetBuffer();
        const int x0 = static_cast<int>(static_cast<float>(r.left) * scale);
        const int y0 = static_cast<int>(static_cast<float>(r.top) * scale);
        for (int y = 0; y < from.size.height; ++y)
            for (int x = 0; x < from.size.width; ++x) {
                const int tx = x0 + x, ty = y0 + y;
                if (tx < 0 || ty < 0 || tx >= to.size.width || ty >= to.size.height)
                    continue;
                const std::uint32_t src = from.bits[y * from.stride + x];
                std::uint32_t& dst = to.bits[ty * to.stride + tx];
                const std::uint32_t a = src >> 24;
                std::uint32_t out = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const std::uint32_t s = (src >> shift) & 255u, d = (dst >> shift) & 255u;
                    out |= std::min(255u, s + (d * (255u - a) + 127u) / 255u) << shift;
                }
                dst = out;
            }
        return;
    }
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
        state.state(s->M());
        s->panel->SetFrame(GlassTest::R(0, 0, 260, 220));
        s->LayOut();
        for (const float scale : {1.0f, 2.0f}) {
            UI::BaseMemoryDrawContext target{XqCore::Private::String("panel")};
            target.Resize({260, 220}, scale);
            target.FillRect({0, 259, 0, 219}, UI::DrawContext::DrawMode::Fill, 0xFF1B2126u, 255);
            UI::DrawWindow(target, s->panel->GetBackingView());
            CompositeAnimations(s->panel, target, scale);
            XqTest::CompareWithGolden(std::string(state.name) + (scale == 1.0f ? "@1x.png" : "@2x.png"), target, 24);
        }
    }
}

} // namespace

} // namespace TargetListBuilderTests
