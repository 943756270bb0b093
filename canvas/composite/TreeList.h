#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/core/Window.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Vuzizi {
class DesignInterface;
}

namespace UI {

class ScrollView;
class TreeList;
class TreeListItem;
class TreeListLineOverlay;

// The filter values that travel together through the visible-row walk.
struct TreeListFilters {
    bool lineageOnly = false;
    XqCore::Private::String nameFilter; // lower-cased and trimmed
    bool hasPropertyName = false;
    bool filterOnValue = false;
    XqCore::Private::String valueFilter;
};

// One node of a tree list, standing for a design interface; always held by shared pointer, and
// owning its children. UI thread only.
class TreeNode : public Trackable {
public:
    using String = XqCore::Private::String;
    using Ptr = std::shared_ptr<TreeNode>;

    TreeNode(String text, int depth, unsigned id, TreeList* list, TreeNode* parent, Vuzizi::DesignInterface* window);

    const String& GetText() const { return m_text; }
    Vuzizi::DesignInterface* GetWindow() const { return m_window; }
    int GetDepth() const { return m_depth; }
    unsigned GetId() const { return m_id; }
    TreeList* GetList() const { return m_list; }
    TreeNode* GetParent() const { return m_parent; }
    std::vector<Ptr> GetChildren() const { return m_children; }
    const std::vector<Ptr>& Children() const { return m_children; }
    TreeListItem* GetItem() const { return m_item; }
    void SetItem(TreeListItem* item) { m_item = item; }
    bool IsSelected() const { return m_selected; }
    bool IsCollapsed() const { return m_collapsed; }
    void SetCollapsed(bool collapsed) { m_collapsed = collapsed; }

    bool Matches(const TreeListFilters& filters) const;
    bool SubtreeMatches(const TreeListFilters& filters) const;
    void CollectVisible(std::vector<Ptr>& out, bool all, const TreeListFilters& filters);
    // The list's property of this node's object as text; "--" when it has no text form.
    std::optional<String> GetPropertyValue() const;
    String GetLayoutKey() const;
    TreeNode* FindByText(const String& text);
    void AddChild(Ptr child) { m_children.push_back(std::move(child)); }
    void RemoveChild(const TreeNode* child);
    void ClearChildren();
    void SetSelected(bool selected);

private:
    String m_text;
    Vuzizi::DesignInterface* m_window;
    int m_depth;
    unsigned m_id;
    TreeList* m_list;
    TreeNode* m_parent;
    std::vector<Ptr> m_children;
    TreeListItem* m_item = nullptr;
    bool m_selected = false;
    bool m_collapsed = true;
};

// A tree of nodes shown as a list of 18-pixel rows in a scroll view, with expander boxes, connector
// lines, a name filter, a property filter, a lineage-only mode and mouse selection (plain, Ctrl,
// Shift). Identifiers are never reused. Rows appear only at the next Relayout. UI thread only.
class TreeList : public Window {
public:
    static constexpr int kRowHeight = 18;

    TreeList(Frame* frame, Window* parent, String name);
    ~TreeList() override;

    void OnResized() override;

    XqCore::Private::checked_value<unsigned> AddItem(const String& text, Vuzizi::DesignInterface* parent,
                                                     Vuzizi::DesignInterface* window);
    void RemoveItem(unsigned id);
    void Clear();
    void Relayout();

    TreeListItem* FindItem(unsigned id) const;
    TreeNode* FindNodeByText(const String& text) const;
    std::vector<TreeNode::Ptr> GetAllNodes() const;
    std::vector<TreeNode::Ptr> GetVisibleNodes() const;
    std::vector<String> GetAllTexts() const;
    std::vector<String> GetVisibleTexts() const;

    void SetNameFilter(const String& filter);
    void SetPropertyName(const String& name);
    void SetPropertyValueFilter(bool enabled, const String& text);
    const String& GetNameFilter() const { return m_filters.nameFilter; }
    const String& GetPropertyName() const { return m_propertyName; }

    void SetSelection(const std::vector<unsigned>& ids);
    void Deselect(const std::vector<unsigned>& ids);
    bool DeselectNode(const TreeNode::Ptr& node);
    void SelectNext() { SelectAdjacent(true); }
    void SelectPrevious() { SelectAdjacent(false); }
    void SelectAdjacent(bool next);
    void RevealSelection();
    void SetSelectedExpanded(bool expand);
    void InvalidateSelected();

    void OnItemClicked(const TreeNode::Ptr& node);
    void OnExpanderClicked(const TreeNode::Ptr& node);

    ScrollView* GetScrollView() const { return m_scrollView; }
    TreeListLineOverlay* GetLineOverlay() const { return m_overlay; }

    Signal<std::vector<unsigned>> SelectionChanged;
    bool lineageOnly = false;

private:
    TreeListFilters CurrentFilters() const;
    std::vector<unsigned> SelectedIds() const;
    void RemoveSubtree(unsigned id);

    TreeNode::Ptr m_root;
    ScrollView* m_scrollView = nullptr;
    TreeListLineOverlay* m_overlay = nullptr;
    unsigned m_idCounter = 0;
    TreeListFilters m_filters; // lineage-only is the public flag, copied in at each walk
    String m_propertyName;
    std::map<unsigned, TreeListItem*> m_items;
    std::map<Vuzizi::DesignInterface*, TreeNode*> m_windows;
    std::optional<TreeNode::Ptr> m_anchor;
};

} // namespace UI
