#pragma once

#include "editor/rodedo/EQShapeMenu.h"
#include "glass/core/UIControl.h"

#include <optional>
#include <set>

// The product's filter-shape menu in the heads-up display: five groups of shapes with their icons,
// keeping only the shapes the bound equalizer supports. Each menu keeps the set it was given, so
// two editors with different equalizers offer each its own shapes; the last set given to any menu
// is also kept for the whole process and serves menus that were given none. UI thread only.
namespace UI {

class VltEQShapeMenu : public Rodedo::EQShapeMenu, public Glass::HasToolTip {
public:
    VltEQShapeMenu(MVTag tag, const Rect& frame);
    ~VltEQShapeMenu() override;

    // New rows on every call; nothing before a set is known or for an empty one.
    Rodedo::ShapeGroups MakeShapeItems() override;
    // The set this menu offers (and the process-wide one); rebuilds this menu at once.
    void SetAvailableShapes(std::set<int> shapes);

    // The process-wide set; none before any menu was given one.
    static const std::optional<std::set<int>>& GetProcessAvailableShapes();

private:
    std::optional<std::set<int>> m_shapes;
};

} // namespace UI
