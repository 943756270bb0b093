/*
 * Keeps the layout-file controls in step with the selected windows and carries out their commands.
 * updateLayoutSection reads the targets and sets the captions, the key and m_hasLayoutKey;
 * updateSaveButton combines that flag with the override folder state. Typing a key and browsing
 * for a file both end in onLayoutKeyEdited, which relies on a target snapshot taken beforehand.
 * Each command fetches the current targets again when it runs, and quietly does nothing if the
 * selection does not suit it.
 */
#include "canvas/designtools/PropertyEditor.h"

#include "canvas/controls/SimplePushButton.h"
#include "canvas/core/Canvas.h"
#include "canvas/designtools/DesignAid.h"
#include "canvas/designtools/ToolSupport.h"
#include "canvas/designtools/detail/PropertyEditorDetail.h"
#include "canvas/widgets/SimpleEdit.h"
#include "canvas/widgets/Text.h"

#include <algorithm>

// The layout-file controls: save mode, layout key, loading and saving, parents.
namespace UI {

using namespace PropertyEditorDetail;

namespace {

struct SaveModeText {
    const char* caption;
    const char* description;
};
// Indexed by DynamicLayoutMode, so the entries must stay in the order of the enum values: mode 2,
// SaveChildrenSeparately, gives "Save children separately".
constexpr SaveModeText kSaveModes[] = {
    {"Save", "This window serializes the geometry of all its children to a layout file."},
    {"Save with root geometry",
     "This window serializes its own geometry and the geometry of all its children to a layout file."},
    {"Save children separately",
     "This window serializes its children's geometries to a different layout file than its own."},
    {"Save children only", "This window serializes its children's geometries, but not its own."},
    {"No save", "This window never serializes its geometry."},
};

} // namespace

String PropertyEditor::DynamicLayoutCaption(int mode)
{
    // The limit 5 is the length of kSaveModes and must grow with it. Modes such as -1 or 5 give an
    // empty string instead of reading outside the table.
    return mode >= 0 && mode < 5 ? String(kSaveModes[mode].caption) : String();
}

String PropertyEditor::DynamicLayoutDescription(int mode)
{
    return mode >= 0 && mode < 5 ? String(kSaveModes[mode].description) : String();
}

// The first target serves as the reference: the others are compared with its parent and,
// separately, with its save mode. Several windows can thus share a parent and still differ in
// mode, or the reverse.
void PropertyEditor::updateLayoutSection()
{
    const std::vector<DI*> targets = currentTargets();
    // The button only ever grows. At a current width of 120, a caption needing 90 leaves it at
    // 120, and one needing 150 makes it 152.
    auto sizeParentText = [this](const String& caption) {
        m_parentText->SetCaption(caption);
        const Rect r = m_parentText->GetRect();
        m_parentText->SetGeometry(r.left, r.top, std::max(PreferredButtonWidth(m_parentText) + 2, r.Width()),
                                  r.Height());
    };
    if (targets.empty()) {
        m_parentText->SetCaption(String());
        Disable(m_parentText);
        m_dynamicLayoutText->SetText(String());
        // With no target the function returns before the save mode part, so the button stays
        // hidden until a later call with targets shows it again.
        m_reparentButton->Hide();
        m_layoutKeyEdit->SetText(String());
        Disable(m_layoutKeyEdit);
        Disable(m_loadLayoutButton);
        m_hasLayoutKey = false;
        m_saveToolTip = String("No Window selected");
        updateSaveButton();
        return;
    }

    DI* parent = targets.front()->GetParent();
    // Windows without a parent all compare equal to null, so a selection of only such windows
    // counts as having one parent, captioned "none".
    const bool sameParent =
        std::all_of(targets.begin(), targets.end(), [parent](DI* target) { return target->GetParent() == parent; });
    if (!sameParent) {
        sizeParentText(String("Multiple parents"));
        Disable(m_parentText);
        m_layoutKeyEdit->SetText(String());
        Disable(m_layoutKeyEdit);
        Disable(m_loadLayoutButton);
        m_hasLayoutKey = false;
        m_saveToolTip = String("Cannot Save layout with multiple windows selected");
        updateSaveButton();
    } else {
        sizeParentText(String("Select Parent: ") + (parent ? parent->GetIdentifier() : String("none")));
        m_parentText->SetEnabled(true);
        const std::optional<String> key = targets.front()->GetLayoutKey();
        m_layoutKeyEdit->SetText(key ? *key : String());
        m_layoutKeyEdit->SetEnabled(true);
        // A missing key and an empty key are treated alike: there is no layout file to load or
        // save.
        m_hasLayoutKey = key && !key->IsEmpty();
        if (m_hasLayoutKey) {
            m_loadLayoutButton->SetEnabled(true);
            m_saveToolTip = String("Save Layout File");
        } else {
            Disable(m_loadLayoutButton);
            m_saveToolTip = String("Set Layout Key to save layout file");
        }
        updateSaveButton();
    }

    const int mode = targets.front()->GetDynamicLayout();
    const bool sameMode =
        std::all_of(targets.begin(), targets.end(), [mode](DI* target) { return target->GetDynamicLayout() == mode; });
    // Stays false when the modes differ, so a mixed selection leaves the button visible but
    // disabled, with a tooltip saying what to select.
    bool reparentAllowed = false;
    if (!sameMode) {
        m_dynamicLayoutText->SetText(String("Multiple dynamic layouts"));
    } else {
        const bool fromLayout = targets.front()->IsCreatedByLayout();
        String caption = DynamicLayoutCaption(mode);
        if (fromLayout)
            caption += " : Created From Layout";
        m_dynamicLayoutText->SetText(String("Dynamic layout: ") + caption);
        SetToolTip(m_dynamicLayoutText, DynamicLayoutDescription(mode));
        reparentAllowed = fromLayout;
    }
    m_reparentButton->Show();
    if (reparentAllowed) {
        m_reparentButton->SetEnabled(true);
        SetToolTip(m_reparentButton, String("Reparent the chosen windows"));
    } else {
        Disable(m_reparentButton);
        SetToolTip(m_reparentButton, String("Select one or more dynamically created windows to reparent them"));
    }
}

// Saving needs both a folder to write to and a layout key. If the folder is missing, its message
// wins over m_saveToolTip, even when the key is missing too. Call this after changing either flag
// or the tooltip.
void PropertyEditor::updateSaveButton()
{
    if (m_overrideFolderSet && m_hasLayoutKey) {
        m_saveLayoutButton->SetEnabled(true);
        SetToolTip(m_saveLayoutButton, m_saveToolTip);
        return;
    }
    Disable(m_saveLayoutButton);
    SetToolTip(m_saveLayoutButton, m_overrideFolderSet
                                       ? m_saveToolTip
                                       : String("Set Resource Override Folder to specify where to save layout files"));
}

void PropertyEditor::onLayoutKeyEdited()
{
    const std::vector<DI*> targets = currentTargets();
    // The comparison covers the windows and their order. If the selection changed after editing
    // began, the key is not written to windows it was not meant for, and the columns are refreshed
    // instead.
    if (targets != m_targetSnapshot) {
        refreshColumns();
        return;
    }
    if (targets.size() != 1)
        return;
    DI* target = targets.front();
    const String key = m_layoutKeyEdit->GetText();
    target->SetLayoutKey(key);
    if (!key.IsEmpty()) {
        // The save mode follows the key: a window with a key of its own saves its children to a
        // separate file, and clearing the key puts it back to plain Save.
        target->SetDynamicLayout(SaveChildrenSeparately);
        m_loadLayoutButton->SetEnabled(true);
        m_hasLayoutKey = true;
        m_saveToolTip = String("Save Layout File");
    } else {
        target->SetDynamicLayout(Save);
        Disable(m_loadLayoutButton);
        m_hasLayoutKey = false;
        m_saveToolTip = String("Set Layout Key to save layout file");
    }
    updateSaveButton();
}

void PropertyEditor::browseLayoutFile()
{
    // A click here does not go through editStarted, so the snapshot is taken by hand before the
    // modal dialog opens. Otherwise the check in onLayoutKeyEdited would compare against an older
    // edit.
    m_targetSnapshot = currentTargets();
    const String chosen = chooseFile(String("Select a layout file"), String("Layout Files"), String("*.layout"));
    if (chosen.IsEmpty())
        return;
    Canvas* canvas = GetFrame()->GetCanvas();
    m_layoutKeyEdit->SetText(
        LayoutKeyForPath(chosen, overrideFolders(), canvas->GetResourceFolder(), canvas->GetLayoutFolder()));
    // The key is committed explicitly, through the same path as a typed one.
    onLayoutKeyEdited();
}

void PropertyEditor::reloadLayout()
{
    const std::vector<DI*> targets = currentTargets();
    if (targets.size() != 1)
        return;
    // The target pointers are not used after this call, since reloading may replace windows.
    targets.front()->ReloadLayout();
    if (m_designAid) {
        // Windows may have gone and come: the window tree rebuilds, the columns refresh.
        m_designAid->LayoutReloadedSignal().Emit();
        m_designAid->RefreshRequestedSignal().Emit();
    }
}

void PropertyEditor::saveLayout()
{
    const std::vector<DI*> targets = currentTargets();
    if (targets.size() != 1)
        return;
    auto hasKey = [](DI* window) {
        const std::optional<String> key = window->GetLayoutKey();
        return key && !key->IsEmpty();
    };
    DI* keyed = nullptr;
    // Walks up from the parent and stops at the nearest ancestor with a key; the selected window's
    // own key counts only if no ancestor has one. For a window inside an unkeyed panel inside a
    // keyed dialog, the dialog is saved.
    for (DI* w = targets.front()->GetParent(); w && !keyed; w = w->GetParent())
        if (hasKey(w))
            keyed = w;
    if (!keyed && hasKey(targets.front()))
        keyed = targets.front();
    if (!keyed)
        return;
    // As design mode's own save: the root geometry only for windows that ask for it.
    keyed->SaveLayout(keyed->GetDynamicLayout() != SaveWithRootGeometry);
    if (m_designAid)
        m_designAid->RefreshRequestedSignal().Emit();
}

void PropertyEditor::selectParent()
{
    const std::vector<DI*> targets = currentTargets();
    if (targets.empty())
        return;
    DI* parent = targets.front()->GetParent();
    if (!parent)
        return;
    // The selection is changed through the parent's own Design object; if there is none, nothing
    // happens.
    if (Design* design = DesignOf(parent))
        design->SetSelection({parent});
}

void PropertyEditor::reparentWindows()
{
    const std::vector<DI*> targets = currentTargets();
    if (targets.empty())
        return;
    // Hands over all targets but takes the Design from the first one. This only begins the move;
    // the new parent is not chosen here.
    if (Design* design = DesignOf(targets.front()))
        design->BeginReparent(targets);
}

} // namespace UI
