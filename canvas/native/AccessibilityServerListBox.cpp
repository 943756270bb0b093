/*
 * Answers accessibility queries for list-like widgets whose items have no server objects, so a
 * client reaches an item only by passing its number to the parent server. Child id 0 means the
 * widget itself and mostly goes on to the base server, while other numbers are turned into a
 * zero-based index. The public queries check the id and then call the virtual Items, ItemName,
 * ItemState and ItemLocation, which the combo box pop-up overrides to swap in its own widget kind
 * and rules. Selected items drive the list box's answers, the highlighted item the pop-up's.
 * Nothing is cached: the widget is looked up and asked again on each call.
 */
#include "canvas/core/Window.h"
#include "canvas/native/AccessibilityServer.h"
#include "canvas/native/AccessibleWidget.h"

namespace UI::Native {

namespace {

using XqCore::Private::String;

// Negative numbers count as items too, so they never reach the base server through this test;
// PositionOf then gives them an index that fails the range checks. A child that is no number is
// not an item either, so callers must refuse it themselves or leave that to the base.
bool IsItem(const AccessibleVariant& child) { return child.type == AccessibleVariant::Type::Int && child.value != 0; }

// Item ids count from 1; a negative id lies beyond the last item.
std::size_t PositionOf(const AccessibleVariant& child)
{
    // Id 1 gives index 0 and id 5 gives index 4. A negative id gives the largest size_t, which no
    // item count exceeds, so a single "index < count" test covers both ends.
    return child.value > 0 ? static_cast<std::size_t>(child.value) - 1 : static_cast<std::size_t>(-1);
}

// Null when the window is null, is no accessible widget or is of another kind. Callers turn that
// null into Fail.
AccessibleWidget* OfKind(Window* window, AccessibleWidgetKind kind)
{
    // A cast across the hierarchy: widgets implement AccessibleWidget beside Window, so only a
    // dynamic_cast can find it, and a null window simply yields null.
    auto* w = dynamic_cast<AccessibleWidget*>(window);
    return w && w->GetAccessibleWidgetKind() == kind ? w : nullptr;
}

} // namespace

AccessibleWidget* AccessibilityServerListBox::Items() const { return OfKind(GetWindow(), AccessibleWidgetKind::ListBox); }

AccessibleWidget* AccessibilityServerComboBoxPopup::Items() const
{
    return OfKind(GetWindow(), AccessibleWidgetKind::ComboBoxPopup);
}

AccessibleResult AccessibilityServerListBox::get_accChildCount(std::int32_t& count)
{
    count = 0;
    if (!IsConnected())
        return AccessibleResult::Fail;
    AccessibleWidget* items = Items();
    if (!items)
        return AccessibleResult::Fail;
    // Capped at the largest 32-bit signed value, since a bigger count would turn negative in the
    // cast.
    count = static_cast<std::int32_t>(std::min<std::size_t>(items->GetItemCount(), 0x7FFFFFFF));
    return AccessibleResult::Ok;
}

// Items have no object to hand out, so any number gets False with an empty answer; the client
// keeps using the number with this server.
AccessibleResult AccessibilityServerListBox::get_accChild(const AccessibleVariant& child, AccessibleVariant& out)
{
    out = {};
    return child.type == AccessibleVariant::Type::Int ? AccessibleResult::False : AccessibleResult::InvalidArg;
}

AccessibleResult AccessibilityServerListBox::ItemName(std::size_t index, AccessibleText& name)
{
    AccessibleWidget* items = Items();
    if (!items)
        return AccessibleResult::Fail;
    // An index past the end gives an empty text with Ok, not a missing one. The pop-up's version
    // refuses the same index with InvalidArg.
    name = index < items->GetItemCount() ? items->GetItemText(index) : String();
    return AccessibleResult::Ok;
}

AccessibleResult AccessibilityServerComboBoxPopup::ItemName(std::size_t index, AccessibleText& name)
{
    AccessibleWidget* items = Items();
    if (!items)
        return AccessibleResult::Fail;
    if (index >= items->GetItemCount())
        return AccessibleResult::InvalidArg;
    name = items->GetItemText(index);
    return AccessibleResult::Ok;
}

// Id 0 is named by the base server. Any other number goes to the virtual ItemName, so the pop-up
// needs no override of this method.
AccessibleResult AccessibilityServerListBox::get_accName(const AccessibleVariant& child, AccessibleText& name)
{
    name.reset();
    if (child.type != AccessibleVariant::Type::Int)
        return AccessibleResult::InvalidArg;
    if (child.value == kChildSelf)
        return AccessibilityServer::get_accName(child, name);
    if (!IsConnected())
        return AccessibleResult::Fail;
    return ItemName(PositionOf(child), name);
}

AccessibleResult AccessibilityServerListBox::get_accValue(const AccessibleVariant& child, AccessibleText& value)
{
    // An item's value is its name, and the virtual call picks up the pop-up's ItemName as well.
    if (IsItem(child))
        return get_accName(child, value);
    return AccessibilityServer::get_accValue(child, value);
}

// Unlike the list box, the pop-up answers for itself without the base: its own value is the text
// of the highlighted item, or False when there is none.
AccessibleResult AccessibilityServerComboBoxPopup::get_accValue(const AccessibleVariant& child, AccessibleText& value)
{
    value.reset();
    if (child.type != AccessibleVariant::Type::Int)
        return AccessibleResult::InvalidArg;
    AccessibleWidget* items = Items();
    if (!items)
        return AccessibleResult::Fail;
    if (IsItem(child))
        return get_accName(child, value);
    const auto highlighted = items->GetHighlightedIndex();
    // The highlighted index is checked against the current item count before it is used to fetch a
    // text.
    if (!highlighted.valid || highlighted.value >= items->GetItemCount())
        return AccessibleResult::False;
    value = items->GetItemText(highlighted.value);
    return AccessibleResult::Ok;
}

AccessibleResult AccessibilityServerListBox::get_accDescription(const AccessibleVariant& child,
                                                                AccessibleText& description)
{
    description.reset();
    if (IsItem(child))
        return AccessibleResult::False;
    return AccessibilityServer::get_accDescription(child, description);
}

AccessibleResult AccessibilityServerListBox::get_accRole(const AccessibleVariant& child, AccessibleVariant& role)
{
    role = {};
    if (child.type != AccessibleVariant::Type::Int)
        return AccessibleResult::InvalidArg;
    if (IsItem(child)) {
        role = AccessibleVariant::Id(RoleListItem);
        return AccessibleResult::Ok;
    }
    return AccessibilityServer::get_accRole(child, role);
}

// An index past the end still answers Ok, with the selectable bit alone; the range test only keeps
// IsItemSelected from being asked about an item that does not exist.
AccessibleResult AccessibilityServerListBox::ItemState(std::size_t index, std::int32_t& state)
{
    AccessibleWidget* items = Items();
    if (!items)
        return AccessibleResult::Fail;
    state = StateSelectable;
    if (index < items->GetItemCount() && items->IsItemSelected(index))
        state |= StateSelected;
    return AccessibleResult::Ok;
}

// The highlight stands for the selection here, so at most one item of a pop-up reports itself
// selected.
AccessibleResult AccessibilityServerComboBoxPopup::ItemState(std::size_t index, std::int32_t& state)
{
    AccessibleWidget* items = Items();
    if (!items)
        return AccessibleResult::Fail;
    state = StateSelectable;
    const auto highlighted = items->GetHighlightedIndex();
    if (highlighted.valid && highlighted.value == index)
        state |= StateSelected;
    return AccessibleResult::Ok;
}

AccessibleResult AccessibilityServerListBox::get_accState(const AccessibleVariant& child, AccessibleVariant& state)
{
    state = {};
    if (child.type != AccessibleVariant::Type::Int)
        return AccessibleResult::InvalidArg;
    if (!IsItem(child))
        return AccessibilityServer::get_accState(child, state);
    // The bits are gathered apart from the answer, so that a failing ItemState leaves the answer
    // empty.
    std::int32_t bits = 0;
    const AccessibleResult result = ItemState(PositionOf(child), bits);
    if (result == AccessibleResult::Ok)
        state = AccessibleVariant::Id(bits);
    return result;
}

AccessibleResult AccessibilityServerListBox::get_accKeyboardShortcut(const AccessibleVariant&, AccessibleText& shortcut)
{
    shortcut.reset();
    return AccessibleResult::False;
}

// No selection is Ok with an empty answer, one selected item gives its id, and several give
// MemberNotFound because the answer holds a single id. With only index 4 selected the client
// receives id 5.
AccessibleResult AccessibilityServerListBox::get_accSelection(AccessibleVariant& selection)
{
    selection = {};
    AccessibleWidget* items = Items();
    if (!items)
        return AccessibleResult::Fail;
    const std::vector<unsigned> selected = items->GetSelectedIndices();
    if (selected.empty())
        return AccessibleResult::Ok;
    if (selected.size() > 1)
        return AccessibleResult::MemberNotFound;
    selection = AccessibleVariant::Id(static_cast<std::int32_t>(selected.front()) + 1);
    return AccessibleResult::Ok;
}

AccessibleResult AccessibilityServerComboBoxPopup::get_accSelection(AccessibleVariant& selection)
{
    selection = {};
    AccessibleWidget* items = Items();
    if (!items)
        return AccessibleResult::Fail;
    if (const auto highlighted = items->GetHighlightedIndex(); highlighted.valid)
        selection = AccessibleVariant::Id(static_cast<std::int32_t>(highlighted.value) + 1);
    return AccessibleResult::Ok;
}

AccessibleResult AccessibilityServerListBox::get_accDefaultAction(const AccessibleVariant&, AccessibleText& action)
{
    action.reset();
    return AccessibleResult::False;
}

AccessibleResult AccessibilityServerComboBoxPopup::get_accDefaultAction(const AccessibleVariant&,
                                                                        AccessibleText& action)
{
    // The same text for every child, whether or not an item is highlighted; accDoDefaultAction is
    // what checks that there is something to select.
    action = String("Select");
    return AccessibleResult::Ok;
}

// List box items have windows of their own, so the place comes straight from the item's window in
// screen coordinates. An item without a window fails even though its index is valid.
AccessibleResult AccessibilityServerListBox::ItemLocation(std::size_t index, AccessibleLocation& location)
{
    AccessibleWidget* items = Items();
    if (!items)
        return AccessibleResult::Fail;
    if (index >= items->GetItemCount())
        return AccessibleResult::InvalidArg;
    Window* item = items->GetItemWindow(index);
    if (!item)
        return AccessibleResult::Fail;
    const Rect r = GetAccessibleScreenRect(item);
    location = {r.left, r.top, r.Width(), r.Height()};
    return AccessibleResult::Ok;
}

AccessibleResult AccessibilityServerComboBoxPopup::ItemLocation(std::size_t index, AccessibleLocation& location)
{
    AccessibleWidget* items = Items();
    if (!items)
        return AccessibleResult::Fail;
    if (index >= items->GetItemCount())
        return AccessibleResult::InvalidArg;
    // Pop-up items have no windows; their rectangles are relative to the pop-up, so its screen
    // corner is added. With the pop-up at left 300 and an item at left 2, the item is reported at
    // 302, with its size unchanged.
    const Rect popup = GetAccessibleScreenRect(GetWindow());
    const Rect item = items->GetItemRect(index);
    location = {popup.left + item.left, popup.top + item.top, item.Width(), item.Height()};
    return AccessibleResult::Ok;
}

AccessibleResult AccessibilityServerListBox::accLocation(AccessibleLocation& location, const AccessibleVariant& child)
{
    location = {};
    if (child.type != AccessibleVariant::Type::Int)
        return AccessibleResult::InvalidArg;
    if (!IsItem(child))
        return AccessibilityServer::accLocation(location, child);
    return ItemLocation(PositionOf(child), location);
}

AccessibleResult AccessibilityServerListBox::accNavigate(std::int32_t, const AccessibleVariant&, AccessibleVariant& end)
{
    end = {};
    return AccessibleResult::MemberNotFound;
}

// Outside the widget the answer is False and empty. Inside, it is the id of the first item
// containing the point, or id 0 for the widget itself when no item does.
AccessibleResult AccessibilityServerListBox::accHitTest(int x, int y, AccessibleVariant& hit)
{
    hit = {};
    AccessibleWidget* items = Items();
    if (!items)
        return AccessibleResult::Fail;
    const Rect r = GetAccessibleScreenRect(GetWindow());
    if (!AccessibleLocation{r.left, r.top, r.Width(), r.Height()}.Contains(x, y))
        return AccessibleResult::False;
    const std::size_t count = items->GetItemCount();
    // The second bound keeps i + 1 within a 32-bit signed id.
    for (std::size_t i = 0; i < count && i < 0x7FFFFFFF; ++i) {
        AccessibleLocation l;
        // Goes through accLocation and so the virtual ItemLocation, which lets the pop-up share
        // this loop. An item that cannot be located is skipped and does not end the search.
        if (accLocation(l, AccessibleVariant::Id(static_cast<std::int32_t>(i) + 1)) != AccessibleResult::Ok)
            continue;
        if (l.Contains(x, y)) {
            hit = AccessibleVariant::Id(static_cast<std::int32_t>(i) + 1);
            return AccessibleResult::Ok;
        }
    }
    hit = AccessibleVariant::Id(kChildSelf);
    return AccessibleResult::Ok;
}

AccessibleResult AccessibilityServerListBox::accDoDefaultAction(const AccessibleVariant&)
{
    return AccessibleResult::MemberNotFound;
}

// An item id chooses that item, and id 0 chooses the highlighted one. Either way the index has
// been checked against the item count before the widget is changed.
AccessibleResult AccessibilityServerComboBoxPopup::accDoDefaultAction(const AccessibleVariant& child)
{
    if (child.type != AccessibleVariant::Type::Int)
        return AccessibleResult::InvalidArg;
    AccessibleWidget* items = Items();
    if (!items)
        return AccessibleResult::Fail;
    std::size_t position;
    if (IsItem(child)) {
        position = PositionOf(child);
        if (position >= items->GetItemCount())
            return AccessibleResult::InvalidArg;
    } else {
        // Without a highlighted item there is nothing to choose.
        const auto highlighted = items->GetHighlightedIndex();
        if (!highlighted.valid || highlighted.value >= items->GetItemCount())
            return AccessibleResult::MemberNotFound;
        position = highlighted.value;
    }
    // The order matters: CommitSelection takes no index and finishes whatever choice SelectItem
    // has just made.
    items->SelectItem(position);
    items->CommitSelection();
    return AccessibleResult::Ok;
}

} // namespace UI::Native
