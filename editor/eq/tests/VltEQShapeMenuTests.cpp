/*
 * Checks which rows the shape menu offers for a given set of shape numbers, and how its opened
 * two-level form is drawn. The first test flattens the menu's groups to text with Table and
 * compares whole lists; it starts from a process-wide set that nobody has filled yet. The second
 * test fills that set through PlaceShapeMenu, so it has to run after the first when both share a
 * process. It then clicks the menu open, highlights a row and compares the drawing with stored
 * images.
 */
#include "editor/eq/VltEQShapeMenu.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "glass/core/tests/GlassScene.h"

#include "ShapeMenuPlacement.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using GlassTest::R;

std::shared_ptr<UI::VltEQShapeMenu> Menu()
{
    if (!Util::ResourceManager::Instance().IsLoaded())
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
    return Glass::View::Make<UI::VltEQShapeMenu>(R(0, 0, 127, 20));
}

// "group: shape shape ..." per group, with the labels the rows show.
std::vector<std::string> Table(const Rodedo::ShapeGroups& groups)
{
    std::vector<std::string> rows;
    for (const auto& [type, shapes] : groups) {
        std::string row = type->GetLabel()->GetText() + ":";
        for (const auto& shape : shapes)
            row += " " + shape->GetLabel()->GetText() + "=" + std::to_string(shape->GetShape());
        rows.push_back(row);
    }
    return rows;
}

// One process: the unset state first, then the sets.
TEST(VltEQShapeMenu, OffersTheShapesOfItsOwnSetInTheProductTable)
{
    const auto first = Menu();
    // Fails if anything earlier in the process has called SetAvailableShapes, so this test does
    // not stand reordering.
    EXPECT_FALSE(UI::VltEQShapeMenu::GetProcessAvailableShapes());
    EXPECT_TRUE(first->GetItems().empty());
    first->SetAvailableShapes({});
    EXPECT_TRUE(first->GetItems().empty());

    // The 99 matches no row and is dropped without an error. Groups left with no shape disappear
    // as well: no High Shelf or Highpass row is expected here.
    first->SetAvailableShapes({0, 4, 10, 99});
    EXPECT_EQ(Table(first->GetItems()), (std::vector<std::string>{"Bell: Bell=0", "Low Shelf: Analog=4", "Lowpass: Flat=10"}));

    std::set<int> all;
    for (int v = 0; v <= 22; ++v)
        all.insert(v);
    const auto second = Menu();
    EXPECT_EQ(Table(second->GetItems()).size(), 3u) << "a menu given no set takes the process's";
    second->SetAvailableShapes(all);
    EXPECT_EQ(Table(second->GetItems()),
              (std::vector<std::string>{
                  "Bell: Bell=0 Proportional Q=1 Vintage=2 Band Shelf=3 Surgical=18",
                  "Low Shelf: Analog=4 Resonant=5 Vintage=6 Baxandall=14 Surgical=19",
                  "High Shelf: Analog=7 Resonant=8 Vintage=9 Baxandall=15 Surgical=20",
                  "Lowpass: Flat=10 Resonant=11 Brickwall=16 Surgical=21",
                  "Highpass: Flat=12 Resonant=13 Brickwall=17 Surgical=22",
              }));
    const auto& bell = second->GetItems()[0];
    EXPECT_EQ(bell.first->GetImagePath(), "UI/png/modules/eq/shapes/bell/bell.png");
    // The index counts rows within the group, not shape numbers: row 4 of Bell is Surgical, shape
    // 18.
    EXPECT_EQ(bell.second[4]->GetImagePath(), "UI/png/modules/eq/shapes/bell/prop-q.png");

    // Each menu keeps its own set through a rebuild.
    first->Rebuild();
    EXPECT_EQ(Table(first->GetItems()).size(), 3u);
    // The process keeps the set given last, all 23 shapes; rebuilding the first menu must not put
    // its own smaller set back.
    EXPECT_EQ(UI::VltEQShapeMenu::GetProcessAvailableShapes(), std::optional<std::set<int>>(all));
}

// The open menu with the "Low Shelf" sub-menu, in a window where the menu sits three levels below
// the root, against images kept beside the tests (scripts/regen-canvas-goldens).
TEST(VltEQShapeMenu, TheOpenTwoLevelMenuMatchesItsGoldenAtScaleOneAndTwo)
{
    GlassTest::Scene scene(R(0, 0, 320, 260));
    const auto menu = Menu();
    menu->SetFrame(R(10, 10, 127, 20));
    EQTest::PlaceShapeMenu(scene.window->GetRootView(), menu);
    scene.frame.LayoutGlassViewsIfNeeded();
    // The point lies on the menu's face, which covers x 10 to 137 and y 10 to 30 of the root.
    scene.frame.HandleMouseMessage(UI::LeftMouseDown, {20, 20}, 0, 0.0f, 0.0f);
    ASSERT_TRUE(menu->GetMenuOpenFlag().GetValue());
    Rodedo::Private::MultiLevelMenu& top = menu->GetCanvasMenu()->GetHostedWindow();
    // The menu opens at the face's lower edge: 10 + 20 = 30.
    ASSERT_EQ(top.GetFramePosition(), (UI::Point{10, 30}));
    top.SetHighlight(1u);
    ASSERT_NE(top.GetOpenSubmenu(), nullptr);
    // The sub-menu starts at the right edge of the 127 wide menu, level with row 1, which begins
    // one 30 high row below the top.
    EXPECT_EQ(top.GetOpenSubmenu()->GetFramePosition(), (UI::Point{10 + 127, 30 + 30}));
    scene.frame.LayoutGlassViewsIfNeeded();
    for (const float scale : {1.0f, 2.0f}) {
        UI::BaseMemoryDrawContext target{XqCore::Private::String("shape menu")};
        target.Resize({320, 260}, scale);
        // An opaque ground gives the same pixels wherever the views draw nothing. The ends are
        // inclusive, hence 319 and 259 for a 320 by 260 target.
        target.FillRect({0, 319, 0, 259}, UI::DrawContext::DrawMode::Fill, 0xFF202020u, 255);
        UI::DrawWindow(target, scene.window->GetRootView()->GetBackingView());
        XqTest::CompareWithGolden(scale == 1.0f ? "shape-menu@1x.png" : "shape-menu@2x.png", target, 24);
    }
}

} // namespace
