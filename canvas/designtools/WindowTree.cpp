/*
 * Shows the target frame's windows as rows of a tree list and keeps the row selection and the
 * design selection in step. rebuild walks the frame's windows and fills two maps, row to window
 * and window to row, which the handlers use to translate in both directions. A row selection goes
 * out through the target frame's design mode, and the aid's signal brings the result back as rows.
 * Structural changes rebuild the whole list, while a removal takes out one subtree in place. Both
 * maps must change together, since each handler trusts the one it reads.
 */
#include "canvas/designtools/WindowTree.h"
#include "PluginCore/CanvasConstants.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/composite/TreeList.h"
#include "canvas/composite/TreeListItem.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/DesignInterface.h"
#include "canvas/core/Frame.h"
#include "canvas/design/Design.h"
#include "canvas/designtools/DesignAid.h"
#include "canvas/designtools/ToolSupport.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/CheckBox.h"
#include "canvas/widgets/SimpleEdit.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/audio/Legend.h"
#include "controller/ParamConfigFile.h"

#include <algorithm>

namespace UI {

using XqCore::Private::checked_value;
using XqCore::Private::String;
using DI = Vuzizi::DesignInterface;

namespace {

constexpr int kBoxSide = 14;

// The first matching test decides; nullopt keeps the list's own label colour.
std::optional<std::uint32_t> RowColour(DI& window)
{
    // Earlier tests hide later ones: a window that has a layout key and is also hidden gets
    // kLayoutColour, and a hidden, disabled one gets kHiddenColour.
    if (window.GetLayoutKey().has_value())
        return WindowTree::kLayoutColour;
    if (!window.IsVisible())
        return WindowTree::kHiddenColour;
    if (!window.IsEnabled())
        return WindowTree::kDisabledColour;
    if (window.IsCreatedByLayout())
        return WindowTree::kDynamicColour;
    return std::nullopt;
}

Design* DesignOf(Frame* frame)
{
    return frame ? dynamic_cast<Design*>(frame->GetDesignObserver()) : nullptr;
}

// The tool's host window: a resizable tool window at its saved geometry or 650 x 400.
void ConfigureHostWindow(Frame* frame)
{
    auto* host = frame ? dynamic_cast<Native::HostWindow*>(frame->GetHostWindow()) : nullptr;
    if (!host)
        return;
    const Native::HostWindowStyle style = Native::ToolHostWindowStyle();
    // The rectangle is left, right, top, bottom with inclusive ends: 75 to 724 is 650 wide and 200
    // to 599 is 400 high.
    const Rect outer = Native::PlatformSupport::GetWindowRectForClientRect({75, 724, 200, 599}, false, style, nullptr);
    const String title("Window Tree");
    host->LoadGeometry(nullptr, title, outer, false, style, false);
    // Sets a minimum of 320 x 200 and passes the host's own maximums back unchanged.
    host->SetSizeLimits(320, 200, host->GetSizeLimits().maxWidth, host->GetSizeLimits().maxHeight);
    host->SetTitle(title, false);
}

} // namespace

WindowTree::WindowTree(Frame* frame, DesignAid* aid)
    : Window(frame, nullptr, String("WindowTree")), designAid(aid)
{
    const Trackable& self = *this;

    treeList = new TreeList(frame, this, String("TreeList"));
    treeList->SelectionChanged.Connect(self, [this](const std::vector<unsigned>& rows) { onTreeSelectionChanged(rows); });

    legend = new Legend(frame, this, String("Legend"));
    const checked_value<std::uint32_t> black(kToolBlack);
    legend->AddItem(kHiddenColour, String("Hidden"), black);
    legend->AddItem(kDisabledColour, String("Disabled"), black);
    legend->AddItem(kDynamicColour, String("Created dynamically"), black);
    legend->AddItem(kLayoutColour, String("Has Layout"), black);

    searchLabel = new Text(frame, this, String("Search Label"), String("Show items containing:"));
    searchLabel->SetColor(kToolBlack);

    searchEdit = new SimpleEdit(frame, this, String("Search Edit"), String());
    searchEdit->editCommitted.Connect(self, [this] { onSearchEdited(); });

    // Without a frame or a canvas, settings stays empty and the parameter below is built on a null
    // store.
    if (Canvas* canvas = frame ? frame->GetCanvas() : nullptr)
        settings = canvas->GetSettings();
    // Has to exist before the check box, which is constructed with a pointer to it.
    lineageParam = std::make_unique<Controller::BoolParamConfigFile>(
        false, settings.get(), PluginCore::kWindowTreeSelectionKey, Controller::WriteOnChange);

    lineageCheckBox = new CheckBox(frame, this, String("Show Selection Only CheckBox"),
                                   String("Show lineage of selected windows only"), lineageParam.get());
    lineageParam->GetValueChangedSignal().Connect(self, [this](const bool& on) { onLineageChanged(on); });

    // The signal above covers later changes; the value the parameter starts with is applied by
    // hand. lineageOnly is a plain field, so Relayout is needed to make it show.
    treeList->lineageOnly = lineageParam->GetValue();
    treeList->Relayout();
    searchEdit->SetEnabled(!lineageParam->GetValue());

    propertyLabel = new Text(frame, this, String("Property Label"), String("Show Only With Property Named:"));
    propertyLabel->SetColor(kToolBlack);

    propertyEdit = new SimpleEdit(frame, this, String("Property Edit"), String());
    propertyEdit->editCommitted.Connect(self, [this] { onPropertyNameEdited(); });

    valueFilterCheckBox = new CheckBox(frame, this, String("Filter Property Value CheckBox"),
                                       String("Filter on this property value:"), nullptr);
    // The check box and the value field share one handler, which reads both, so a change to either
    // sends the complete filter.
    valueFilterCheckBox->UserChanged.Connect(self, [this] { onValueFilterChanged(); });

    valueFilterEdit = new SimpleEdit(frame, this, String("Property Value Filter Edit"), String());
    valueFilterEdit->editCommitted.Connect(self, [this] { onValueFilterChanged(); });

    ConfigureHostWindow(frame);

    if (Design* design = DesignOf(frame))
        design->SetNever(true);

    if (frame) {
        frame->EnablePainting();
        frame->SetRootWindow(this);
        frame->SetBackgroundColor(checked_value<std::uint32_t>(0xFFFFFEFFu));
    }

    if (designAid) {
        // Four of these signals can change which windows exist or where they hang, and they
        // rebuild the list. Removal, selection and property edits have lighter handlers that keep
        // the existing rows.
        designAid->SelectionChangedSignal().Connect(self, [this] { onDesignSelectionChanged(); });
        designAid->PlacementFinishedSignal().Connect(self, [this] { rebuild(); });
        designAid->WindowsReparentedSignal().Connect(self, [this] { rebuild(); });
        designAid->WindowRemovedSignal().Connect(self, [this](Window* window) { onWindowRemoved(window); });
        designAid->TargetFrameChangedSignal().Connect(self, [this] { rebuild(); });
        designAid->LayoutReloadedSignal().Connect(self, [this] { rebuild(); });
        designAid->PropertiesEditedSignal().Connect(self, [this] { onPropertiesEdited(); });
    }

    rebuild();
    // rebuild returns early when there is no target frame and then skips this step, so it is run
    // here for that case too.
    onDesignSelectionChanged();
}

WindowTree::~WindowTree()
{
    windowToRow.clear();
    rowToWindow.clear();
    // The check box rebinds to a private parameter when this one goes.
    lineageParam.reset();
}

void WindowTree::OnResized()
{
    // The order matters, because several positions are read from controls placed just before. In a
    // 650 x 400 client area the tree is 630 x 320, the legend sits at y 336, the search field at
    // 356 and the check boxes at 376. The search field ends at x 309, so the property label starts
    // at 349.
    const int w = Width();
    const int h = Height();
    treeList->SetGeometry(10, 10, w - 20, h - 80);
    searchLabel->SetPosition(10, h - 42);
    searchEdit->SetGeometry(144, h - 44, 166, 18);
    propertyLabel->SetPosition(searchEdit->GetRect().right + 40, h - 42);
    propertyEdit->SetGeometry(propertyLabel->GetRect().right + 5, h - 44, 166, 18);
    legend->SetGeometry(10, h - 64, w - 20, 14);
    lineageCheckBox->SetGeometry(10, h - 24, kBoxSide, kBoxSide);
    valueFilterCheckBox->SetGeometry(propertyLabel->GetRect().left, lineageCheckBox->GetRect().top, kBoxSide, kBoxSide);
    // A check box widens itself over its label; the field goes 160 beyond the box alone.
    const int boxRight = valueFilterCheckBox->GetRect().left + kBoxSide - 1;
    // With the property label at x 349 the box ends at 362 and the field starts at 522.
    valueFilterEdit->SetGeometry(boxRight + 160, valueFilterCheckBox->GetRect().top, 166, 18);
}

DI* WindowTree::WindowOfRow(unsigned row) const
{
    const auto found = rowToWindow.find(row);
    return found == rowToWindow.end() ? nullptr : found->second;
}

unsigned WindowTree::RowOfWindow(DI* window) const
{
    const auto found = windowToRow.find(window);
    return found == windowToRow.end() ? 0u : found->second;
}

void WindowTree::rebuild()
{
    // Rows and both maps are emptied together, so with no target frame the tool shows nothing and
    // finds nothing.
    treeList->Clear();
    rowToWindow.clear();
    windowToRow.clear();

    Frame* target = designAid ? designAid->GetTargetFrame() : nullptr;
    if (!target)
        return;

    // Children go in right after their parent, so the list ends in depth-first pre-order.
    std::vector<DI*> windows;
    for (Window* top : target->GetTopLevelWindows())
        if (top && top->GetDesignInterface())
            windows.push_back(top->GetDesignInterface());
    // Uses an index because the insertion can reallocate the vector. With top windows A and B,
    // where A has children C and D, the list grows from A, B to A, C, D, B, and C is expanded
    // next.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        std::vector<DI*> children = windows[i]->GetChildren();
        // Null children are dropped here, as null top-level windows are above, so the maps never
        // get a null window.
        children.erase(std::remove(children.begin(), children.end(), nullptr), children.end());
        windows.insert(windows.begin() + static_cast<std::ptrdiff_t>(i + 1), children.begin(), children.end());
    }

    for (DI* w : windows) {
        // The parent is passed along with the window; thanks to the pre-order it has been offered
        // to the list before its children.
        const checked_value<unsigned> row = treeList->AddItem(w->GetDisplayName(), w->GetParent(), w);
        // A window the list gives no row stays out of both maps, and later lookups treat it as
        // unknown.
        if (!row.valid)
            continue;
        if (const std::optional<std::uint32_t> colour = RowColour(*w))
            if (TreeListItem* item = treeList->FindItem(row.value))
                item->SetColor(*colour);
        rowToWindow[row.value] = w;
        windowToRow[w] = row.value;
    }

    treeList->Relayout();
    // The rows are new, so the aid's selection has to be translated again with the fresh maps.
    onDesignSelectionChanged();
}

void WindowTree::onDesignSelectionChanged()
{
    if (!designAid)
        return;
    const DesignAid::Selection selection = designAid->GetSelection();
    std::vector<unsigned> rows;
    for (DI* window : selection) {
        // A selected window without a row is skipped; the others are still selected.
        const auto found = windowToRow.find(window);
        if (found != windowToRow.end())
            rows.push_back(found->second);
    }
    treeList->SetSelection(rows);
    treeList->RevealSelection();
}

void WindowTree::onTreeSelectionChanged(const std::vector<unsigned>& rows)
{
    Design::WindowList windows;
    // Rows missing from the map are skipped. An empty result is still passed on, which clears the
    // design selection.
    for (unsigned row : rows) {
        const auto found = rowToWindow.find(row);
        if (found != rowToWindow.end())
            windows.push_back(found->second);
    }
    Design* design = DesignOf(designAid ? designAid->GetTargetFrame() : nullptr);
    if (!design)
        return;
    // Records first-selected geometry, completes an armed re-parent and hands the selection to
    // the aid, whose signal brings it back here as rows.
    design->SetSelection(windows);
}

void WindowTree::onWindowRemoved(Window* window)
{
    DI* design = window ? window->GetDesignInterface() : nullptr;
    // A null window, or one without a design interface, ends here as well: the maps hold no null
    // key, so the lookup fails.
    const auto found = windowToRow.find(design);
    if (found == windowToRow.end())
        return;
    const unsigned row = found->second;
    // The list drops the rows below too; a window that was not reported must not keep one.
    std::vector<unsigned> gone{row};
    if (TreeListItem* item = treeList->FindItem(row))
        if (TreeNode* node = item->GetNode()) {
            // An explicit stack walks the subtree. If row 4 has children 5 and 6, and 6 has child
            // 7, gone becomes 4, 5, 6, 7.
            std::vector<TreeNode*> pending{node};
            while (!pending.empty()) {
                TreeNode* n = pending.back();
                pending.pop_back();
                for (const TreeNode::Ptr& child : n->Children()) {
                    gone.push_back(child->GetId());
                    pending.push_back(child.get());
                }
            }
        }
    for (unsigned id : gone) {
        const auto entry = rowToWindow.find(id);
        if (entry == rowToWindow.end())
            continue;
        // The window is the key of the other map and is read from this entry, so the entry itself
        // has to go second.
        windowToRow.erase(entry->second);
        rowToWindow.erase(entry);
    }
    // Comes last, because the walk above still needs the row's node and its children.
    treeList->RemoveItem(row);
}

void WindowTree::onPropertiesEdited()
{
    treeList->InvalidateSelected();
}

void WindowTree::onSearchEdited()
{
    treeList->SetNameFilter(searchEdit->GetText());
}

void WindowTree::onPropertyNameEdited()
{
    const String name = propertyEdit->GetText();
    // A commit that leaves the name as it was does not reach the list.
    if (name.StdString() == propertyNameFilter.StdString())
        return;
    propertyNameFilter = name;
    treeList->SetPropertyName(name);
}

void WindowTree::onValueFilterChanged()
{
    treeList->SetPropertyValueFilter(valueFilterCheckBox->GetValue(), valueFilterEdit->GetText());
}

void WindowTree::onLineageChanged(bool lineageOnly)
{
    // Name search and lineage view exclude each other. Switching lineage on clears both the field
    // and the list's filter, so an old search cannot narrow the lineage; switching it off does not
    // bring the search back.
    searchEdit->SetEnabled(!lineageOnly);
    if (lineageOnly) {
        searchEdit->SetText(String());
        treeList->SetNameFilter(String());
    }
    treeList->lineageOnly = lineageOnly;
    treeList->Relayout();
    treeList->RevealSelection();
}

void WindowTree::SelectNextWindow()
{
    treeList->SelectAdjacent(true);
    treeList->RevealSelection();
}

void WindowTree::SelectPreviousWindow()
{
    treeList->SelectAdjacent(false);
    treeList->RevealSelection();
}

void WindowTree::ShowChildrenOfSelection(bool show)
{
    treeList->SetSelectedExpanded(show);
}

} // namespace UI
