#pragma once

#include "editor/eq/VltEQShapeMenu.h"
#include "glass/core/Flex.h"
#include "glass/core/View.h"

#include <memory>
#include <set>

namespace EQTest {

// Puts `menu` three levels below `root` (as the heads-up display does), so that the root hosts
// its canvas menu over itself, and offers every shape of the product table.
inline void PlaceShapeMenu(const std::shared_ptr<Glass::View>& root, const std::shared_ptr<UI::VltEQShapeMenu>& menu)
{
    const Glass::View::Rect all = root->GetFrame();
    auto outer = Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, all.size.width, all.size.height));
    auto inner = Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, all.size.width, all.size.height));
    outer->GetFlex().SetFlexPosition(Glass::FlexPosition::Absolute);
    for (const auto edge : {Glass::FlexEdge::Left, Glass::FlexEdge::Top, Glass::FlexEdge::Right, Glass::FlexEdge::Bottom})
        outer->GetFlex().SetPosition(edge, 0.0f);
    outer->SetFlexEnabled(false);
    inner->SetFlexEnabled(false);
    inner->AddChild(menu);
    outer->AddChild(inner);
    root->AddChild(outer);
    std::set<int> shapes;
    for (int v = 0; v <= 22; ++v)
        shapes.insert(v);
    menu->SetAvailableShapes(shapes);
}

} // namespace EQTest
