#pragma once

#include "editor/targetlist/TargetListDefinition.h"

#include <memory>
#include <optional>
#include <string>

namespace UI {
class Canvas;
}

// One row of the target list: a button with the target's name that selects it when clicked, an
// editable name on the selected row of a renamable target, a loading spinner and an optional reset
// button over its right end, and an optional favourite toggle beside it. Each binding is tracked
// by the view it changes and ends with it; the row holds `selection` weakly where it writes it, so
// a row that outlives the model does nothing on click. The returned view keeps the item's
// canDelete reporter alive. UI thread only.
namespace RodedoUI::TargetList {

std::shared_ptr<Glass::View> createMatchTargetItem(
    UI::Canvas& canvas, const TargetListItemDefinition& item, const Identifier& identifier,
    const std::shared_ptr<Controller::Param<Identifier>>& selection,
    const std::shared_ptr<Controller::ValueReporter<bool>>& isLoading, Controller::ValueReporter<bool>* canReset,
    const std::function<void()>& onReset, const std::function<void(std::string)>& onRename,
    const Glass::Color& buttonActiveColor, const std::optional<Glass::ColorOrGradient>& itemHoverBackground,
    const std::optional<Glass::Color>& itemBorderColor, const std::string& itemFontPath, float itemFontSize,
    float itemHeight, const std::optional<Glass::ColorOrGradient>& itemBackground,
    const std::optional<Glass::ColorOrGradient>& itemSelectedBackground);

} // namespace RodedoUI::TargetList
