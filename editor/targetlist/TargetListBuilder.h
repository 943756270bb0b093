#pragma once

#include "editor/targetlist/TargetListDefinition.h"
#include "glass/core/Pane.h"

#include <memory>

namespace UI {
class Canvas;
}

// The target list panel built from its definition: a header with the optional icon, the title, the
// add button with its progress arc and the delete button, over a body with the optional middle,
// leading and list-header views and the scrolling list of rows. After building it follows the
// definition's reporters by itself (list, title, delete button, add progress, scroll position,
// empty-list overlay). The returned pointer is never null and keeps alive the reporters the panel
// was bound to or derived. UI thread only.
namespace RodedoUI::TargetList {

std::shared_ptr<Glass::Pane> CreateTargetList(UI::Canvas& canvas, TargetListDefinition definition);

} // namespace RodedoUI::TargetList
