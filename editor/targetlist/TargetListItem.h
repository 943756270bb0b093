#pragma once

#include "editor/targetlist/TargetListDefinition.h"
#include "glass/core/Pane.h"
#include "glass/draw/Typeface.h"

#include <functional>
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
// a row that outlives the model does nothing on click. The row keeps the item's canDelete
// reporter alive. UI thread only.
namespace RodedoUI::TargetList {

// What every row of one panel has in common, made once for all of them.
struct RowStyle {
    UI::Canvas* canvas = nullptr;
    std::shared_ptr<Controller::Param<Identifier>> selection;
    std::shared_ptr<Controller::ValueReporter<bool>> isLoading;
    Controller::ValueReporter<bool>* canReset = nullptr;
    std::function<void()> onReset;
    std::function<void(std::string)> onRename;
    Glass::Color buttonActiveColor;
    std::optional<Glass::ColorOrGradient> itemHoverBackground;
    std::optional<Glass::Color> itemBorderColor;
    Glass::Typeface font;
    float itemFontSize = 13.0f;
    float itemHeight = 43.0f;
    std::optional<Glass::ColorOrGradient> itemBackground;
    std::optional<Glass::ColorOrGradient> itemSelectedBackground;
};

// The row pane. Made empty, at its full height, it gets its button, spinner, reset and favourite
// buttons on the first Realize: a long list fills only the rows that are shown.
class TargetListRow : public Glass::Pane {
public:
    TargetListRow(MVTag tag, const Rect& frame, std::shared_ptr<const RowStyle> style, TargetListItemDefinition item,
                  const Identifier& identifier);
    ~TargetListRow() override;

    void Realize();
    bool IsRealized() const { return m_realized; }
    const std::string& Name() const { return m_item.name; }
    bool Is(const Identifier& identifier) const { return identifier == *m_identifier; }
    // Whether this row shows `item` for `identifier` as a row made for them would.
    bool Shows(const Identifier& identifier, const TargetListItemDefinition& item) const;
    // An empty row shows another entry from then on; a filled one is never given another.
    void Assign(TargetListItemDefinition item, const Identifier& identifier);
    // A kept row takes the new definition's delete reporter.
    void KeepDeleteReporter(std::shared_ptr<Controller::ValueReporter<bool>> canDelete);

private:
    std::shared_ptr<const RowStyle> m_style;
    TargetListItemDefinition m_item;
    std::shared_ptr<const Identifier> m_identifier;
    bool m_realized = false;
};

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
