#pragma once

#include "editor/eq/VltEQShapeMenu.h"
#include "glass/core/Flex.h"
#include "glass/core/View.h"

#include <memory>
#include <set>

namespace EQTest {

// Puts `menu` three levels below a host (as the heads-up display does), so that the host holds
// its canvas menu over itself, and offers every shape of the product table. The host is `root`
// itself, or a view at `hostAt` in it that reaches the root's bottom-right corner.
inline void PlaceShapeMenu(const std::shared_ptr<Glass::View>& root, const std::shared_ptr<UI::VltEQShapeMenu>& menu,
                           Glass::View::Point hostAt = {})
{
    std::shared_ptr<Glass::View> host = root;
    if (hostAt.x != 0 || hostAt.y != 0) {
        const Glass::View::Rect whole = root->GetFrame();
        host = Glass::View::Make<Glass::View>(
            Glass::View::Rect(hostAt.x, hostAt.y, whole.size.width - hostAt.x, whole.size.height - hostAt.y));
        host->GetFlex().SetFlexPosition(Glass::FlexPosition::Absolute);
        host->GetFlex().SetPosition(Glass::FlexEdge::Left, hostAt.x);
        host->GetFlex().SetPosition(Glass::FlexEdge::Top, hostAt.y);
        host->GetFlex().SetPosition(Glass::FlexEdge::Right, 0.0f);
        host->GetFlex().SetPosition(Glass::FlexEdge::Bottom, 0.0f);
        root->AddChild(host);
    }
    const Glass::View::Rect all = host->GetFrame();
    auto outer = Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, all.size.width, all.size.height));
    auto inner = Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, all.size.width, all.size.height));
    outer->GetFlex().SetFlexPosition(Glass::FlexPosition::Absolute);
    for (const auto edge : {Glass::FlexEdge::Left, Glass::FlexEdge::Top, Glass::FlexEdge::Right, Glass::FlexEdge::Bottom})
        outer->GetFlex().SetPosition(edge, 0.0f);
    outer->SetFlexEnabled(false);
    inner->SetFlexEnabled(false);
    inner->AddChild(menu);
    outer->AddChild(inner);
    host->AddChild(outer);
    std::set<int> shapes;
    for (int v = 0; v <= 22; ++v)
        shapes.insert(v);
    menu->SetAvailableShapes(shapes);
}

} // namespace EQTest
