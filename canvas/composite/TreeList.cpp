/*
 * Keeps a tree of nodes and turns it into the flat run of rows that a scroll view shows. AddItem
 * and RemoveItem maintain the nodes, their row windows and the lookups by id and by window;
 * Relayout then walks the tree through the filters and collapsed flags and places the resulting
 * rows. Selection lives in the nodes, so it outlasts a relayout and also covers nodes that have no
 * row at the moment. In lineage-only mode the selection itself decides what is listed, which is
 * why several selection methods end in a relayout.
 */
#include "canvas/composite/TreeList.h"
#include "PluginCore/CanvasConstants.h"

#include "canvas/composite/TreeListItem.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/DesignInterface.h"
#include "canvas/core/Frame.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/ScrollView.h"
#include "controller/Properties/PropertySerializer.h"

#include <algorithm>

namespace UI {

using XqCore::Private::checked_value;
using XqCore::Private::String;

namespace {


// The needle must already be lower-cased, since just the text is lowered here. An empty needle is
// found in any text.
bool ContainsLowered(const String& text, const String& loweredNeedle)
{
    return text.ToLower().StdString().find(loweredNeedle.StdString()) != std::string::npos;
}

} // namespace

TreeNode::TreeNode(String text, int depth, unsigned id, TreeList* list, TreeNode* parent,
                   Vuzizi::DesignInterface* window)
    : m_text(std::move(text)), m_window(window), m_depth(depth), m_id(id), m_list(list), m_parent(parent)
{
}

bool TreeNode::Matches(const TreeListFilters& f) const
{
    // In lineage-only mode the selected flag alone decides; the name and property filters are not
    // consulted.
    if (f.lineageOnly)
        return m_selected;
    if (!f.nameFilter.IsEmpty() && !ContainsLowered(m_text, f.nameFilter))
        return false;
    if (f.hasPropertyName) {
        const std::optional<String> value = GetPropertyValue();
        if (!value)
            return false;
        // The comparison is exact, and the placeholder counts as a value: filtering on "--" keeps
        // nodes whose property could not be turned into text.
        if (f.filterOnValue && *value != f.valueFilter)
            return false;
    }
    return true;
}

// A node that fails the filters itself is kept when a descendant passes, so the path down to a
// match stays in the list.
bool TreeNode::SubtreeMatches(const TreeListFilters& f) const
{
    if (Matches(f))
        return true;
    return std::any_of(m_children.begin(), m_children.end(), [&](const Ptr& c) { return c->SubtreeMatches(f); });
}

// Appends the descendants in pre-order, without this node itself. The all flag overrides just the
// collapsed state; the filters still apply to the children.
void TreeNode::CollectVisible(std::vector<Ptr>& out, bool all, const TreeListFilters& f)
{
    if (!all && m_collapsed && !f.hasPropertyName)
        return;
    for (const Ptr& child : m_children) {
        if (!child->SubtreeMatches(f))
            continue;
        out.push_back(child);
        // The property filter opens every node it passes through.
        if (f.hasPropertyName)
            child->m_collapsed = false;
        // The filters relax on the way down. Below a selected node lineage-only is off, so its
        // descendants can show; below a node whose own text matches, the name filter is cleared.
        // With the filter "but" and the open path Panel, Button, Icon, Panel stays for Button's
        // sake and passes the filter on, while Button matches and lets Icon through. The property
        // filter is handed down unchanged.
        TreeListFilters below = f;
        below.lineageOnly = f.lineageOnly && !child->m_selected;
        if (f.lineageOnly || f.nameFilter.IsEmpty() || ContainsLowered(child->m_text, f.nameFilter))
            below.nameFilter = String();
        child->CollectVisible(out, all, below);
    }
}

// An empty optional means there is no such property to test, and Matches then rejects the node;
// "--" means the property was found but no text can be had for it.
std::optional<String> TreeNode::GetPropertyValue() const
{
    if (!m_window || !m_list || m_list->GetPropertyName().IsEmpty())
        return std::nullopt;
    Util::PropertyHolder* holder = m_window->GetPropertyHolder();
    if (!holder)
        return std::nullopt;
    const Util::PropertyHolder::PropertyEntry* entry = holder->FindProperty(m_list->GetPropertyName());
    if (!entry)
        return std::nullopt;
    Canvas* canvas = m_list->GetFrame() ? m_list->GetFrame()->GetCanvas() : nullptr;
    if (!canvas)
        return String("--");
    String name, typeName, text;
    canvas->GetPropertySerializer().SerializeProperty(*entry, name, typeName, text);
    // The serializer fills the outputs only when the value has a text form.
    if (name.IsEmpty())
        return String("--");
    return text;
}

String TreeNode::GetLayoutKey() const
{
    if (!m_window)
        return String();
    return m_window->GetLayoutKey().value_or(String());
}

// Depth-first search for an exact, case-sensitive match below this node; the node itself is not
// compared. Among duplicates the first in pre-order wins.
TreeNode* TreeNode::FindByText(const String& text)
{
    for (const Ptr& child : m_children) {
        if (child->m_text.StdString() == text.StdString())
            return child.get();
        if (TreeNode* found = child->FindByText(text))
            return found;
    }
    return nullptr;
}

void TreeNode::RemoveChild(const TreeNode* child)
{
    const auto it = std::find_if(m_children.begin(), m_children.end(), [&](const Ptr& c) { return c.get() == child; });
    if (it != m_children.end())
        m_children.erase(it);
}

// Clears from the bottom up, so a node still held elsewhere ends up without children as well.
void TreeNode::ClearChildren()
{
    for (const Ptr& child : m_children)
        child->ClearChildren();
    m_children.clear();
}

// Changes the flag and repaints the row, nothing more: the relayout in lineage-only mode and the
// SelectionChanged signal are left to the caller.
void TreeNode::SetSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    if (m_item)
        m_item->Invalidate();
}

namespace {

void PreOrder(const TreeNode::Ptr& node, std::vector<TreeNode::Ptr>& out)
{
    for (const TreeNode::Ptr& child : node->Children()) {
        out.push_back(child);
        PreOrder(child, out);
    }
}

// Includes nodes that are collapsed away or filtered out, but not the root. The returned pointers
// keep the nodes alive while the caller works on them.
std::vector<TreeNode::Ptr> WholeTree(const TreeNode::Ptr& root)
{
    std::vector<TreeNode::Ptr> out;
    PreOrder(root, out);
    return out;
}

int IndexIn(const std::vector<TreeNode::Ptr>& rows, const TreeNode* node)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].get() == node)
            return static_cast<int>(i);
    return -1;
}

} // namespace

TreeList::TreeList(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name)),
      m_root(std::make_shared<TreeNode>(PluginCore::kTreeListRootName, 0, 0u, this, nullptr, nullptr))
{
    // Nodes start collapsed, and the root has no row to click: left collapsed, it would hide the
    // whole tree.
    m_root->SetCollapsed(false);
    m_scrollView = new ScrollView(frame, this, String("Scroll View"), ScrollView::Free, ScrollView::AsNeeded);
    m_overlay = new TreeListLineOverlay(frame, m_scrollView, String("Line Overlay"));
    m_scrollView->SetBorderColor(checked_value<unsigned>(0xFF000000u));
}

TreeList::~TreeList()
{
    // Rows go with the window tree before the nodes they point at.
    for (auto& [id, item] : m_items)
        if (TreeNode* node = item->GetNode())
            node->SetItem(nullptr);
}

void TreeList::OnResized()
{
    m_scrollView->SetGeometry(0, 0, Width(), Height());
}

TreeListFilters TreeList::CurrentFilters() const
{
    TreeListFilters f = m_filters;
    f.lineageOnly = lineageOnly;
    return f;
}

checked_value<unsigned> TreeList::AddItem(const String& text, Vuzizi::DesignInterface* parentWindow,
                                          Vuzizi::DesignInterface* window)
{
    TreeNode* parent = m_root.get();
    if (parentWindow) {
        // A null parent means the root. A parent window without a node ends the call before an id
        // is taken.
        const auto found = m_windows.find(parentWindow);
        if (found == m_windows.end())
            return {};
        parent = found->second;
    }
    const unsigned id = ++m_idCounter;
    auto node = std::make_shared<TreeNode>(text, parent->GetDepth() + 1, id, this, parent, window);
    // Adding a window again points the lookup at the newer node, so later children of that window
    // go under it.
    m_windows[window] = node.get();
    parent->AddChild(node);

    auto* item = new TreeListItem(GetFrame(), m_scrollView,
                                  String("Tree List Item '%1' (ID %2)").Arg(text).Arg(id), node);
    // Shown by the next relayout.
    item->Hide();
    m_items[id] = item;
    // The handlers hold the node weakly, so a connection does not keep a removed node alive; the
    // locked pointer keeps it alive for the length of the call.
    const std::weak_ptr<TreeNode> weak = node;
    item->Clicked.Connect(*this, [this, weak] {
        if (auto n = weak.lock())
            OnItemClicked(n);
    });
    item->ExpanderClicked.Connect(*this, [this, weak] {
        if (auto n = weak.lock())
            OnExpanderClicked(n);
    });
    node->SetItem(item);
    return checked_value<unsigned>(id);
}

void TreeList::RemoveSubtree(unsigned id)
{
    const auto found = m_items.find(id);
    if (found == m_items.end())
        return;
    TreeListItem* item = found->second;
    TreeNode* node = item->GetNode();
    if (!node)
        return;
    // Works on a copy, because each recursive call erases its node from this node's child list.
    // Children go before their parent, the last one first.
    const std::vector<TreeNode::Ptr> children = node->GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        RemoveSubtree((*it)->GetId());

    // Deselect looks the node up by id, so it has to run before the id is erased. It also makes a
    // later Shift click disregard this node if it is still the anchor.
    Deselect({id});
    m_items.erase(id);
    // Keeps the node alive until its row has gone.
    TreeNode::Ptr keep;
    if (TreeNode* parent = node->GetParent()) {
        for (const TreeNode::Ptr& c : parent->Children())
            if (c.get() == node)
                keep = c;
        parent->RemoveChild(node);
    }
    node->SetItem(nullptr);
    // Erased even when a newer node took the entry since.
    m_windows.erase(node->GetWindow());

    // Relayout inserts just the listed rows, so this one may have no index. It leaves the scroll
    // view before it is deleted.
    const checked_value<unsigned> index = m_scrollView->IndexOfWindow(item);
    if (index.valid)
        m_scrollView->RemoveWindowAtClosingGap(static_cast<int>(index.value));
    delete item;
}

void TreeList::RemoveItem(unsigned id)
{
    if (m_items.find(id) == m_items.end())
        return;
    RemoveSubtree(id);
    m_overlay->SetNodes(GetVisibleNodes());
}

// The scroll view lets go of the rows before they are deleted, and the overlay of the nodes before
// the tree drops them. The root stays, and the id counter runs on.
void TreeList::Clear()
{
    m_scrollView->RemoveAllWindows();
    for (auto& [id, item] : m_items) {
        if (TreeNode* node = item->GetNode())
            node->SetItem(nullptr);
        delete item;
    }
    m_items.clear();
    m_windows.clear();
    m_overlay->SetNodes({});
    m_root->ClearChildren();
}

void TreeList::Relayout()
{
    const std::vector<TreeNode::Ptr> rows = GetVisibleNodes();
    {
        ScrollView::ScopedLayoutSuspension suspended(*m_scrollView);
        const Point saved = m_scrollView->GetScrollPosition();
        m_scrollView->RemoveAllWindows();
        // Hiding everything first leaves rows that are no longer listed hidden; the listed ones
        // are shown again below.
        for (auto& [id, item] : m_items)
            item->Hide();
        // Rows are stacked by index: index 2 starts at 36, and ten rows make the content 180
        // pixels high.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            TreeListItem* item = rows[i]->GetItem();
            if (!item)
                continue;
            if (!item->IsVisible())
                item->Show();
            m_scrollView->InsertWindow(static_cast<int>(m_scrollView->GetItems().size()), item,
                                       {0, kRowHeight * static_cast<int>(i)}, true);
        }
        const Size content{m_scrollView->Width(), kRowHeight * static_cast<int>(rows.size())};
        if (m_scrollView->GetContentSize() != content)
            m_scrollView->SetContentSize(content);
        m_overlay->SetNodes(rows);
        m_overlay->SetGeometry(0, 0, m_scrollView->GetContentSize().width, m_scrollView->GetContentSize().height);
        // The overlay was taken out along with the rows, so it goes back in here, at index 0 ahead
        // of them and sized to the content.
        m_scrollView->InsertWindow(0, m_overlay, {0, 0}, true);
        // The list may have become shorter, so the saved position is fitted to the new content
        // before it is restored.
        Point clamped = saved;
        m_scrollView->ClampScrollPosition(clamped);
        if (clamped != m_scrollView->GetScrollPosition())
            m_scrollView->SetScrollPosition(clamped);
    }
}

TreeListItem* TreeList::FindItem(unsigned id) const
{
    const auto found = m_items.find(id);
    return found == m_items.end() ? nullptr : found->second;
}

TreeNode* TreeList::FindNodeByText(const String& text) const
{
    return m_root->FindByText(text);
}

// Default filters match any node and the all flag ignores collapsing, so this is the whole tree in
// pre-order.
std::vector<TreeNode::Ptr> TreeList::GetAllNodes() const
{
    std::vector<TreeNode::Ptr> out;
    m_root->CollectVisible(out, true, TreeListFilters{});
    return out;
}

// Although const, this can change the tree: with a property name set, the walk expands the nodes
// it lists.
std::vector<TreeNode::Ptr> TreeList::GetVisibleNodes() const
{
    std::vector<TreeNode::Ptr> out;
    const TreeListFilters f = CurrentFilters();
    // A shortcut: when nothing in the tree passes, the walk would add nothing either.
    if (!m_root->SubtreeMatches(f))
        return out;
    m_root->CollectVisible(out, false, f);
    return out;
}

std::vector<String> TreeList::GetAllTexts() const
{
    std::vector<String> out;
    for (const TreeNode::Ptr& n : GetAllNodes())
        out.push_back(n->GetText());
    return out;
}

std::vector<String> TreeList::GetVisibleTexts() const
{
    std::vector<String> out;
    for (const TreeNode::Ptr& n : GetVisibleNodes())
        out.push_back(n->GetText());
    return out;
}

void TreeList::SetNameFilter(const String& filter)
{
    // ContainsLowered relies on this form. " Button " becomes "button", and blanks alone switch
    // the filter off.
    m_filters.nameFilter = filter.ToLower().Trimmed();
    Relayout();
}

void TreeList::SetPropertyName(const String& name)
{
    if (name.StdString() == m_propertyName.StdString())
        return;
    m_propertyName = name;
    m_filters.hasPropertyName = !name.IsEmpty();
    Relayout();
    // Rows shift when the filter changes, so the selected ones are scrolled to, in tree order.
    for (const TreeNode::Ptr& n : WholeTree(m_root))
        if (n->IsSelected() && n->GetItem())
            m_scrollView->ScrollChildIntoView(n->GetItem());
}

// The value takes effect only while a property name is set, because Matches tests it inside that
// condition.
void TreeList::SetPropertyValueFilter(bool enabled, const String& text)
{
    const bool changed = enabled != m_filters.filterOnValue || text.StdString() != m_filters.valueFilter.StdString();
    m_filters.filterOnValue = enabled;
    m_filters.valueFilter = text;
    if (changed)
        Relayout();
}

// Replaces the whole selection. Unknown ids are ignored, and SelectionChanged is not emitted.
void TreeList::SetSelection(const std::vector<unsigned>& ids)
{
    for (const TreeNode::Ptr& n : WholeTree(m_root)) {
        n->SetSelected(false);
        if (std::find(ids.begin(), ids.end(), n->GetId()) != ids.end())
            n->SetSelected(true);
        if (TreeListItem* item = n->GetItem(); item && item->IsVisible())
            item->Invalidate();
    }
    if (lineageOnly)
        Relayout();
}

// In lineage-only mode one known id is enough for a relayout, even if its node was not selected.
void TreeList::Deselect(const std::vector<unsigned>& ids)
{
    bool any = false;
    for (unsigned id : ids) {
        TreeListItem* item = FindItem(id);
        if (!item)
            continue;
        any = true;
        if (TreeNode* node = item->GetNode())
            node->SetSelected(false);
    }
    if (lineageOnly && any)
        Relayout();
}

// Neither lays out nor signals; the result tells the caller whether the selection changed.
bool TreeList::DeselectNode(const TreeNode::Ptr& node)
{
    if (!node)
        return false;
    const bool was = node->IsSelected();
    node->SetSelected(false);
    return was;
}

std::vector<unsigned> TreeList::SelectedIds() const
{
    std::vector<unsigned> ids;
    for (const TreeNode::Ptr& n : WholeTree(m_root))
        if (n->IsSelected())
            ids.push_back(n->GetId());
    return ids;
}

void TreeList::OnItemClicked(const TreeNode::Ptr& node)
{
    const bool control = Native::PlatformSupport::IsControlKeyDown();
    const bool shift = Native::PlatformSupport::IsShiftKeyDown();
    if (!control && !shift)
        for (const TreeNode::Ptr& n : WholeTree(m_root))
            if (n != node)
                n->SetSelected(false);
    if (shift) {
        const std::vector<TreeNode::Ptr> rows = GetVisibleNodes();
        const int g = IndexIn(rows, node.get());
        // A node without a visible row cannot end a range, so the click is dropped without a
        // signal.
        if (g < 0)
            return;
        // The range starts at the anchor. It starts at the first row when there is no anchor, when
        // the anchor has been deselected, or when it is not among the visible rows and IndexIn
        // gives -1.
        int f = 0;
        if (m_anchor && (*m_anchor)->IsSelected())
            f = std::max(0, IndexIn(rows, m_anchor->get()));
        // Going upwards the range stops at f - 1: here f is above 0, which happens just when the
        // anchor is selected already.
        const int from = g >= f ? f : g;
        const int to = g >= f ? g : f - 1;
        for (int i = from; i <= to; ++i)
            rows[static_cast<std::size_t>(i)]->SetSelected(true);
        const int last = static_cast<int>(rows.size()) - 1;
        // Clears the run left on the anchor's other side by an earlier Shift click, up to the
        // first unselected row. With the anchor at 3 and rows 3 to 5 selected, a Shift click on 1
        // selects 1 and 2, then clears 4 and 5, leaving 1 to 3.
        if (f != 0 && f != last) {
            if (g < f) {
                for (int i = f + 1; i <= last && rows[static_cast<std::size_t>(i)]->IsSelected(); ++i)
                    rows[static_cast<std::size_t>(i)]->SetSelected(false);
            } else {
                for (int i = f - 1; i >= 0 && rows[static_cast<std::size_t>(i)]->IsSelected(); --i)
                    rows[static_cast<std::size_t>(i)]->SetSelected(false);
            }
        }
    } else {
        // Ctrl toggles the node, a plain click selects it. A Ctrl click that deselects leaves the
        // anchor where it was.
        node->SetSelected(control ? !node->IsSelected() : true);
        if (node->IsSelected())
            m_anchor = node;
    }
    SelectionChanged.Emit(SelectedIds());
}

void TreeList::OnExpanderClicked(const TreeNode::Ptr& node)
{
    node->SetCollapsed(!node->IsCollapsed());
    Relayout();
}

void TreeList::SelectAdjacent(bool next)
{
    const std::vector<TreeNode::Ptr> rows = GetVisibleNodes();
    if (rows.empty())
        return;
    TreeNode* candidate = nullptr;
    bool seenSelected = false;
    // Walks against the direction of travel, so the candidate is the unselected row visited just
    // before the first selected one. With rows 0 to 4, rows 1 and 3 selected and next asked for,
    // the walk starts at 4, makes it the candidate, and moves the selection from 3 and then 1 onto
    // it. A selected row met without a candidate, at the end of the list, selects itself again.
    const auto visit = [&](const TreeNode::Ptr& row) {
        if (row->IsSelected()) {
            seenSelected = true;
            row->SetSelected(false);
            (candidate ? candidate : row.get())->SetSelected(true);
        } else if (!seenSelected) {
            candidate = row.get();
        }
    };
    if (next)
        std::for_each(rows.rbegin(), rows.rend(), visit);
    else
        std::for_each(rows.begin(), rows.end(), visit);
    // With no visible row selected, next starts at the top and previous at the bottom.
    if (!seenSelected)
        (next ? rows.front() : rows.back())->SetSelected(true);
    if (lineageOnly)
        Relayout();
    for (const TreeNode::Ptr& row : rows)
        if (row->IsSelected()) {
            SelectionChanged.Emit(std::vector<unsigned>{row->GetId()});
            return;
        }
}

// Opens the ancestors of each selected node, but scrolls just to the first one in tree order. The
// relayout must come before the scrolling, because a row that was collapsed away has no place
// until then. If the filters still hide that node, nothing is scrolled.
void TreeList::RevealSelection()
{
    TreeNode* first = nullptr;
    for (const TreeNode::Ptr& n : WholeTree(m_root)) {
        if (!n->IsSelected())
            continue;
        if (!first)
            first = n.get();
        for (TreeNode* p = n->GetParent(); p; p = p->GetParent())
            p->SetCollapsed(false);
    }
    if (!first)
        return;
    Relayout();
    const std::vector<TreeNode::Ptr> rows = GetVisibleNodes();
    if (IndexIn(rows, first) >= 0 && first->GetItem())
        m_scrollView->ScrollChildIntoView(first->GetItem());
}

// Affects the selected nodes themselves, including those without a visible row, and leaves their
// descendants' own state alone.
void TreeList::SetSelectedExpanded(bool expand)
{
    for (const TreeNode::Ptr& n : WholeTree(m_root))
        if (n->IsSelected())
            n->SetCollapsed(!expand);
    Relayout();
}

void TreeList::InvalidateSelected()
{
    for (const TreeNode::Ptr& n : WholeTree(m_root))
        if (n->IsSelected() && n->GetItem())
            n->GetItem()->Invalidate();
}

} // namespace UI
