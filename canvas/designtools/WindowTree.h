#pragma once

#include "XqBase/common/String.h"
#include "canvas/core/Window.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Controller {
class BoolParamConfigFile;
}

namespace Vuzizi {
class DesignInterface;
}

namespace XqCore::Private {
class ConfigFileImpl;
}

namespace UI {

class CheckBox;
class DesignAid;
class Legend;
class SimpleEdit;
class Text;
class TreeList;

// The design tool that shows the window hierarchy of the design aid's target frame as a tree of
// window names, coloured by visibility, enabled state, factory origin and layout key, with name,
// property and lineage filters. Selecting rows selects the windows through the target frame's
// design mode, and the aid's selection selects rows again. It becomes the root window of the frame
// it is given and keeps that frame out of design mode. UI thread only.
class WindowTree : public Window {
public:
    static constexpr std::uint32_t kHiddenColour = 0xFF777777u;
    static constexpr std::uint32_t kDisabledColour = 0xFFBB0000u;
    static constexpr std::uint32_t kDynamicColour = 0xFF0000BBu;
    static constexpr std::uint32_t kLayoutColour = 0xFF00BB00u;

    WindowTree(Frame* frame, DesignAid* designAid);
    ~WindowTree() override;

    void OnResized() override;

    // The row after (before) the selected one among the rows shown becomes the only selection.
    void SelectNextWindow();
    void SelectPreviousWindow();
    // Expands or collapses every selected row, shown or not.
    void ShowChildrenOfSelection(bool show);

    TreeList* GetTreeList() const { return treeList; }
    // The window of a row and the row of a window; 0 and null when there is none.
    Vuzizi::DesignInterface* WindowOfRow(unsigned row) const;
    unsigned RowOfWindow(Vuzizi::DesignInterface* window) const;
    std::size_t RowCount() const { return rowToWindow.size(); }

private:
    void rebuild();
    void onDesignSelectionChanged();
    void onTreeSelectionChanged(const std::vector<unsigned>& rows);
    void onWindowRemoved(Window* window);
    void onPropertiesEdited();
    void onSearchEdited();
    void onPropertyNameEdited();
    void onLineageChanged(bool lineageOnly);
    void onValueFilterChanged();

    DesignAid* designAid;
    TreeList* treeList = nullptr;
    Legend* legend = nullptr;
    Text* searchLabel = nullptr;
    SimpleEdit* searchEdit = nullptr;
    Text* propertyLabel = nullptr;
    SimpleEdit* propertyEdit = nullptr;
    CheckBox* lineageCheckBox = nullptr;
    String propertyNameFilter;
    CheckBox* valueFilterCheckBox = nullptr;
    SimpleEdit* valueFilterEdit = nullptr;
    // The store stays while the parameter that writes to it lives.
    std::shared_ptr<XqCore::Private::ConfigFileImpl> settings;
    std::unique_ptr<Controller::BoolParamConfigFile> lineageParam;
    std::map<unsigned, Vuzizi::DesignInterface*> rowToWindow;
    std::map<Vuzizi::DesignInterface*, unsigned> windowToRow;
};

} // namespace UI
