// Design mode's commands: saving and reloading layouts, the design aid switch, selection moves,
// the no-select list, the display switches, align, match and space, search, the tree dump,
// re-parenting and placing new windows.

#include "canvas/core/Canvas.h"
#include "canvas/core/Cursor.h"
#include "canvas/design/Design.h"
#include "controller/ParamConfigFile.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace UI {

namespace {

// Runs the design commands against m_selection, whose front entry anchors saving, tree moves and
// search, and reports outcomes through ShowStatus. Align, space, re-parent and place work in two
// stages: a Begin method stores the prompt kind and any pending data in members, and a later call
// does the work from them. BeginReparent's window list is consumed by CompleteReparent, and
// BeginPlaceNewWindow's class, name and parent by PlaceNewWindowAt. The geometry methods read the
// selection's front unchecked, so they need a non-empty selection, and they call GeometryChanged
// once the windows have moved.
std::string WithoutBlanks(std::string text)
{
    // Drops only the space character; tabs and other white space stay and take part in matching.
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// Folds only A to Z. Bytes of non-ASCII characters pass through unchanged, so they must match
// exactly, and the result does not depend on the locale.
char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Every character of `pattern` occurs in `name` in the same order.
bool MatchesInOrder(const std::string& pattern, const std::string& name)
{
    std::size_t at = 0;
    for (char c : pattern) {
        const char want = FoldAscii(c);
        // Skips to the next usable character of the name and never goes back. Pattern "dsg" in
        // "Design" takes D at 0, skips e, takes s at 2, skips i and takes g at 4.
        while (at < name.size() && FoldAscii(name[at]) != want)
            ++at;
        if (at == name.size())
            return false;
        // Steps past the matched character so that it cannot serve twice: "ss" does not match
        // "Design".
        ++at;
    }
    // An empty pattern gets here without entering the loop, so it matches any name.
    return true;
}

} // namespace

// Saving and reloading.

void Design::SaveCurrentLayout()
{
    const bool dialogShown = m_owner->GetVisibleDialog() != nullptr;
    // The search for a layout key starts at the first selected window, or at the root window when
    // nothing is selected; with neither, it stays null and the frame's own layout is saved.
    DI* start = nullptr;
    if (!m_selection.empty())
        start = m_selection.front();
    else if (Window* root = m_owner->GetRootWindow())
        start = root->GetDesignInterface();
    DI* keyed = nullptr;
    // Climbs from the start window through its parents and stops at the nearest one with a
    // non-empty key, so selecting a deeply nested control saves the layout that encloses it.
    for (DI* w = start; w && !keyed; w = w->GetParent()) {
        const std::optional<String> key = w->GetLayoutKey();
        if (key && !key->IsEmpty())
            keyed = w;
    }
    const ScopedCursor busy{Cursor(Cursor::Hourglass), Cursor(Cursor::Arrow)};
    if (keyed) {
        const bool withRoot = dialogShown || keyed->GetDynamicLayout() == 1;
        if (!keyed->SaveLayout(!withRoot)) {
            ShowStatus(String("SaveLayout failed"));
            return;
        }
        // The key is read again after saving, and the fallback text covers one that is now absent
        // or empty.
        const std::optional<String> key = keyed->GetLayoutKey();
        ShowStatus(String("Saved layout to '%1.layout'").Arg(key && !key->IsEmpty() ? *key : String("[Unknown layout file]")));
        return;
    }
    // Reached only when no window on the way up has a key. The frame's key is checked before
    // saving, so a frame without one gets its own message instead of a general failure.
    const String frameKey = m_owner->GetLayoutKey();
    if (frameKey.IsEmpty()) {
        ShowStatus(String("SaveLayout failed - frame has no layout key"));
        return;
    }
    if (!m_owner->SaveLayout()) {
        ShowStatus(String("SaveLayout failed"));
        return;
    }
    ShowStatus(String("Saved layout to %1.layout").Arg(frameKey));
}

void Design::ReloadCurrentLayout()
{
    InvalidateSelection();
    Window* root = m_owner->GetRootWindow();
    bool loaded = false;
    String key;
    if (root) {
        // Run-time windows go first; deleting one takes everything inside it.
        std::function<void(DI*)> prune = [&](DI* window) {
            // Held in a local copy, so deleting a child cannot disturb the list being walked.
            const WindowList children = window->GetChildren();
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                if ((*it)->IsCreatedByLayout())
                    (*it)->DeleteObject();
                else
                    prune(*it);
            }
        };
        // The root itself is never deleted, since prune only looks at children. A child that the
        // layout did not create is kept but searched, so layout-made windows nested inside it
        // still go. Without this pass a reload would start with the earlier run-time windows still
        // in place.
        prune(root->GetDesignInterface());
        key = root->GetLayoutKey();
        loaded = root->LoadLayout(key);
    } else {
        // Without a root window nothing is pruned, and the frame loads its own layout.
        key = m_owner->GetLayoutKey();
        loaded = m_owner->LoadLayout();
    }
    if (!loaded) {
        ShowStatus(String("LoadLayout failed"));
        return;
    }
    ShowStatus(String("Loaded layout from %1.layout").Arg(key));
    if (m_designAid)
        m_designAid->LayoutReloaded();
    InvalidateSelection();
}

void Design::ToggleDesignAid()
{
    const bool visible = !m_designAidVisible->GetValue();
    m_designAidVisible->SetValue(visible);
    if (visible && m_active) {
        if (m_designAid)
            m_designAid->Show();
        ShowStatus(String("Design Aid shown"));
        return;
    }
    if (m_designAid && m_designAid->HasBeenShown())
        m_designAid->OnHostClosed();
    ShowStatus(String("Design Aid hidden (press H to show)"));
}

void Design::ReloadStyleSheet()
{
    if (Canvas* canvas = GetCanvasOf())
        canvas->ReloadStyleSheet();
}

// Prompt starters.

void Design::BeginAlign(bool toMaximum)
{
    // With a single window the target would be its own edge, so nothing could move.
    if (m_selection.size() < 2) {
        ShowStatus(String("Select two or more windows to align them"));
        return;
    }
    // Only the direction and the open prompt are recorded here. Axis and edge arrive later as
    // arguments of the method that does the aligning.
    m_promptKind = toMaximum ? AlignMaximum : AlignMinimum;
    m_promptActive = true;
    UpdateStatus();
}

void Design::BeginSpace()
{
    // Two is also the least SpaceEvenly can work with, because it divides by the window count
    // minus one.
    if (m_selection.size() < 2) {
        ShowStatus(String("Select two or more windows to space them evenly"));
        return;
    }
    m_promptKind = Space;
    m_promptActive = true;
    UpdateStatus();
}

// Moving the selection through the tree.

void Design::SelectParent()
{
    if (m_selection.empty())
        return;
    // A window without a parent leaves the selection as it is.
    if (DI* parent = m_selection.front()->GetParent())
        SelectOnly(parent);
}

void Design::SelectFirstChild()
{
    DI* target = nullptr;
    // With nothing selected, this enters the tree at the first non-null top-level window;
    // otherwise it goes down from the front of the selection. A window without children leaves the
    // selection alone.
    if (m_selection.empty()) {
        for (Window* w : m_owner->GetTopLevelWindows())
            if (w) {
                target = w->GetDesignInterface();
                break;
            }
    } else {
        const WindowList children = m_selection.front()->GetChildren();
        if (!children.empty())
            target = children.front();
    }
    if (target)
        SelectOnly(target);
}

Design::WindowList Design::ListSiblings(DI* window)
{
    // Both a null window and one without a parent fall through to the frame's top-level windows,
    // so top-level windows count as each other's siblings.
    if (window)
        if (DI* parent = window->GetParent())
            return parent->GetChildren();
    WindowList top;
    for (Window* w : m_owner->GetTopLevelWindows())
        if (w && w->GetDesignInterface())
            top.push_back(w->GetDesignInterface());
    return top;
}

void Design::SelectSibling(bool forward)
{
    DI* first = m_selection.empty() ? nullptr : m_selection.front();
    const WindowList siblings = ListSiblings(first);
    if (siblings.empty())
        return;
    const std::size_t n = siblings.size();
    const auto found = std::find(siblings.begin(), siblings.end(), first);
    const std::size_t i = first && found != siblings.end() ? static_cast<std::size_t>(found - siblings.begin()) : n;
    // Wraps at both ends. With three siblings, forward from index 2 gives 3 % 3 = 0, and backward
    // from index 0 gives (0 + 3 - 1) % 3 = 2. Adding n first keeps the unsigned subtraction from
    // going below zero.
    DI* next = forward ? siblings[(i + 1) % n] : siblings[(i + n - 1) % n];
    InvalidateSelection();
    m_selection.clear();
    if (next) {
        m_selection.push_back(next);
        // try_emplace leaves an existing entry alone, so the rectangle recorded first survives
        // when the window is selected again.
        m_originalGeometry.try_emplace(next, next->GetRect());
    }
    m_change.Emit();
}

void Design::DeselectAll()
{
    // Both invalidations come before the clearing, because afterwards the members no longer tell
    // what was selected. The guides are invalidated again at the end, once their own selection is
    // gone.
    InvalidateGuides();
    InvalidateSelection();
    m_selection.clear();
    SelectionChanged();
    ClearGuideSelection();
    RefreshDesignAid();
    InvalidateGuides();
    UpdateStatus();
}

// Display switches and the no-select list.

void Design::ToggleOutlines()
{
    m_outlines = !m_outlines;
    InvalidateSelection();
}

void Design::ToggleCentreLines()
{
    // Requested on both sides of the flip, so it is made once under the old setting and once under
    // the new. The lines reach out to the frame's edges, far beyond the selected windows.
    InvalidateSelection();
    m_centreLines = !m_centreLines;
    InvalidateSelection();
}

void Design::ToggleEdgeLines()
{
    InvalidateSelection();
    m_edgeLines = !m_edgeLines;
    InvalidateSelection();
}

void Design::ToggleNoSelect()
{
    for (DI* window : m_selection) {
        // Each window flips on its own, so a mixed selection swaps over: if A is listed and B is
        // not, B ends up listed and A does not.
        const auto found = std::find(m_noSelect.begin(), m_noSelect.end(), window);
        if (found != m_noSelect.end())
            m_noSelect.erase(found);
        else
            m_noSelect.push_back(window);
    }
    // Must precede the clear, while the list still names the windows whose decorations have to go.
    InvalidateSelection();
    m_selection.clear();
    SelectionChanged();
    ShowStatus(String("Toggled no-select state for selected windows"));
}

void Design::ClearNoSelect()
{
    m_noSelect.clear();
    ShowStatus(String("Cleared no-select state for all windows"));
}

void Design::BeginSearch()
{
    ShowStatus(String("Enter search text to find a window by name"));
    FindOrDumpWindows(true, false);
}

void Design::DumpWindowTree()
{
    FindOrDumpWindows(false, true);
    ShowStatus(String("Window tree dumped to debug console"));
}

// Align, match and space.

void Design::AlignEdges(int axis, bool maxEdge, bool toMaximum)
{
    // The edge compared is the near one (left or top) or the far one (right or bottom); axis 0 is
    // horizontal and 1 vertical.
    auto edge = [&](DI* w) { return maxEdge ? w->GetFarFrameEdge(axis) : w->GetFrameEdge(axis); };
    int target = edge(m_selection.front());
    for (DI* w : m_selection)
        target = toMaximum ? std::max(target, edge(w)) : std::min(target, edge(w));
    // Only the near edge can be set, so each window shifts by the distance its compared edge lacks
    // and keeps its size. Near edge 40, far edge 99 and target 149 give 40 + 149 - 99 = 90.
    for (DI* w : m_selection)
        w->SetNearEdgeFromFrame(w->GetFrameEdge(axis) + target - edge(w), axis);
    GeometryChanged(true);
    static const char* const names[2][2] = {{"Aligned left", "Aligned right"}, {"Aligned top", "Aligned bottom"}};
    ShowStatus(String(names[axis][maxEdge ? 1 : 0]));
}

void Design::AlignCentres(int axis, bool toMaximum)
{
    auto centre = [axis](DI* w) { return w->GetFrameEdge(axis) + w->GetExtent(axis) / 2; };
    int target = centre(m_selection.front());
    for (DI* w : m_selection)
        target = toMaximum ? std::max(target, centre(w)) : std::min(target, centre(w));
    // Subtracts the same halved extent that the centre was computed with, so rounding cancels out.
    // With extent 5 and target 20 the near edge becomes 18, and 18 + 5 / 2 is 20 again.
    for (DI* w : m_selection)
        w->SetNearEdgeFromFrame(target - w->GetExtent(axis) / 2, axis);
    GeometryChanged(true);
    ShowStatus(String(axis == 0 ? "Aligned horizontal centers" : "Aligned vertical centers"));
}

void Design::MatchSizes(int axis, bool toMaximum)
{
    int size = m_selection.front()->GetExtent(axis);
    for (DI* w : m_selection)
        size = toMaximum ? std::max(size, w->GetExtent(axis)) : std::min(size, w->GetExtent(axis));
    for (DI* w : m_selection) {
        // The left or top edge stays put and the opposite one moves. Rectangle edges are
        // inclusive, hence the minus one: left 10 with size 50 gives right 59.
        Rect r = w->GetRect();
        if (axis == 0)
            r.right = r.left + size - 1;
        else
            r.bottom = r.top + size - 1;
        w->SetRect(r);
    }
    GeometryChanged(true);
    ShowStatus(String(axis == 0 ? "Matched widths" : "Matched heights"));
}

void Design::SpaceEvenly(int axis)
{
    int lowest = m_selection.front()->GetFrameEdge(axis);
    int highest = m_selection.front()->GetFarFrameEdge(axis);
    long long total = 0;
    for (DI* w : m_selection) {
        lowest = std::min(lowest, w->GetFrameEdge(axis));
        highest = std::max(highest, w->GetFarFrameEdge(axis));
        total += w->GetExtent(axis);
    }
    const int n = static_cast<int>(m_selection.size());
    // Shares the room not covered by windows among the n - 1 gaps. From 0 to 200 with extents 40,
    // 60 and 40, the gap is (200 - 140) / 2 = 30 and the near edges become 0, 70 and 160. Any
    // remainder is dropped, and the gap turns negative when the windows need more than the span,
    // so they overlap evenly.
    const int gap = static_cast<int>((highest - lowest - total) / (n - 1));
    WindowList sorted = m_selection;
    // Sorting by near edge keeps the windows in their present order on screen, whatever order they
    // were selected in; ties keep selection order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [axis](DI* a, DI* b) { return a->GetFrameEdge(axis) < b->GetFrameEdge(axis); });
    int position = lowest;
    for (DI* w : sorted) {
        w->SetNearEdgeFromFrame(position, axis);
        position += w->GetExtent(axis) + gap;
    }
    GeometryChanged(true);
    ShowStatus(String(axis == 0 ? "Spaced windows evenly horizontally" : "Spaced windows evenly vertically"));
}

void Design::SpaceByValue(int axis)
{
    // Set before the status update and the question, so both happen under the axis-specific prompt
    // kind.
    m_promptKind = axis == 0 ? SpaceByX : SpaceByY;
    UpdateStatus();
    const std::optional<String> typed = AskText(String());
    if (!typed) {
        UpdateStatus();
        EndPrompt();
        return;
    }
    const XqCore::Private::checked_value<int> value = String::ToInt(*typed);
    // Text that is not a valid integer ends the prompt without moving anything.
    if (!value.valid) {
        EndPrompt();
        return;
    }
    InvalidateSelection();
    WindowList sorted = m_selection;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [axis](DI* a, DI* b) { return a->GetFrameEdge(axis) < b->GetFrameEdge(axis); });
    // The first window in order anchors the row. The position is kept in long long so that a huge
    // typed value cannot overflow before it is limited and cast back to int.
    long long position = sorted.front()->GetFrameEdge(axis);
    for (DI* w : sorted) {
        const int size = w->GetExtent(axis);
        long long lo = 0;
        long long hi = (axis == 0 ? m_width : m_height) - size;
        // A window is kept inside its own parent, or inside the frame when it has none, so windows
        // with different parents can have different limits in the same run.
        if (DI* parent = w->GetParent()) {
            lo = parent->GetFrameEdge(axis);
            hi = parent->GetFarFrameEdge(axis) - size;
        }
        // For a window larger than its parent, hi lies below lo, a range that std::clamp must not
        // be given.
        if (position < lo)
            position = lo;
        else if (position > hi)
            position = hi;
        w->SetNearEdgeFromFrame(static_cast<int>(position), axis);
        // Continues from the limited position, so a window held back by its bounds shifts those
        // after it. Position 100, size 40 and value 10 lead to 150; a negative value makes windows
        // overlap.
        position += size + static_cast<long long>(value.value);
    }
    GeometryChanged(true);
    ShowStatus(String("Spaced windows %1 by %2 pixels").Arg(axis == 0 ? "horizontally" : "vertically").Arg(value.value));
    EndPrompt();
}

// Search, dump, re-parenting and placing.

std::vector<std::pair<Design::DI*, int>> Design::FlattenTree()
{
    std::vector<std::pair<DI*, int>> flat;
    // Lists a window before its children, with its depth. The walk is a std::function because it
    // calls itself.
    std::function<void(DI*, int)> walk = [&](DI* w, int depth) {
        flat.emplace_back(w, depth);
        for (DI* child : w->GetChildren())
            if (child)
                walk(child, depth + 1);
    };
    const std::vector<Window*> top = m_owner->GetTopLevelWindows();
    // Top-level windows are taken last to first, while children keep their own order. Search and
    // dump both follow this order.
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        if (*it && (*it)->GetDesignInterface())
            walk((*it)->GetDesignInterface(), 0);
    return flat;
}

void Design::FindOrDumpWindows(bool ask, bool dump)
{
    if (dump) {
        const auto flat = FlattenTree();
        for (std::size_t j = 0; j < flat.size(); ++j) {
            std::string line = String("%1").Arg(static_cast<unsigned>(j)).StdString();
            // One tab more than the depth, so a top-level name is set off from its index by one
            // tab and a grandchild's by three.
            line.append(static_cast<std::size_t>(flat[j].second + 1), '\t');
            line += String("%3\n").Arg(flat[j].first->GetDisplayName()).StdString();
            WriteConsoleLine(String(line));
        }
        return;
    }
    String text = m_lastSearch;
    if (ask) {
        const std::optional<String> typed = AskText(m_lastSearch);
        // Cancelling leaves both the stored search text and the selection untouched.
        if (!typed)
            return;
        text = *typed;
    }
    const std::string pattern = WithoutBlanks(text.StdString());
    // The stripped text is what gets stored, so the next prompt offers it without spaces.
    m_lastSearch = String(pattern);
    const auto flat = FlattenTree();
    const std::size_t n = flat.size();
    if (n == 0)
        return;
    std::size_t d = 0;
    if (!m_selection.empty())
        for (std::size_t i = 0; i < n; ++i)
            if (flat[i].first == m_selection.front()) {
                d = i;
                break;
            }
    for (std::size_t k = 0; k < n; ++k) {
        // Starts just after the first selected window and tries that window last, so repeating a
        // search moves on to the next match. With n = 4 and d = 2 the order is 3, 0, 1, 2. If
        // nothing matches, the selection stays.
        DI* candidate = flat[(d + 1 + k) % n].first;
        if (!MatchesInOrder(pattern, WithoutBlanks(candidate->GetDisplayName().StdString())))
            continue;
        InvalidateSelection();
        m_selection.clear();
        SelectionChanged();
        AddToSelection(candidate);
        return;
    }
}

void Design::BeginReparent(const WindowList& windows)
{
    if (windows.empty())
        return;
    // Kept apart from the selection, because CompleteReparent takes the new parent from the front
    // of m_selection.
    m_pendingReparent = windows;
    m_promptKind = PickNewParent;
    m_promptActive = true;
    UpdateStatus();
}

void Design::CompleteReparent()
{
    InvalidateSelection();
    DI* parent = m_selection.empty() ? nullptr : m_selection.front();
    // A local copy, since the list is still needed for the message and the notification after
    // EndPrompt.
    const WindowList pending = m_pendingReparent;
    bool any = false;
    for (DI* window : pending) {
        if (!window->IsCreatedByLayout())
            continue;
        // A parent inside the window itself would make a cycle of parents.
        bool cycle = false;
        // The climb starts at the parent itself, so adopting a window into itself is refused too.
        // Moving A under its grandchild C climbs from C through B to A and stops the move.
        for (DI* p = parent; p; p = p->GetParent())
            if (p == window)
                cycle = true;
        if (cycle || !parent)
            continue;
        parent->AdoptChild(window);
        // Read after the adoption and applied again through SetWindowRect, so the move takes the
        // same path as other geometry changes.
        const Rect r = window->GetRect();
        SetWindowRect(window, Point{r.left, r.top}, Point{r.right, r.bottom}, Move);
        any = true;
    }
    EndPrompt();
    if (!any)
        return;
    ShowStatus(String("Reparented ") + FormatWindowList(pending));
    if (m_designAid)
        m_designAid->WindowsReparented(pending);
}

Design::String Design::FormatWindowList(const WindowList& windows)
{
    std::string text;
    const std::size_t n = windows.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string name = windows[i]->GetDisplayName().StdString();
        // Two names give "A and B", three give "A, B, and C", and a single name stands alone.
        if (n == 2 && i == 1)
            text += " and ";
        else if (n > 2 && i > 0)
            text += i + 1 == n ? ", and " : ", ";
        text += name;
    }
    return String(text);
}

void Design::BeginPlaceNewWindow(const String& className, DI* parent, const String& windowName)
{
    // A parent from another frame is refused before any prompt state changes. A null parent is
    // accepted.
    if (parent && parent->GetFrame() != m_owner)
        return;
    m_promptKind = PlaceNewWindow;
    m_promptActive = true;
    m_newClassName = className;
    m_newWindowName = windowName;
    m_newParent = parent;
    UpdateStatus();
}

void Design::PlaceNewWindowAt(Point point)
{
    Canvas* canvas = GetCanvasOf();
    if (!canvas)
        return;
    WindowFactory& factory = canvas->GetWindowFactory();
    DI* made = factory.Create(m_newClassName, m_owner, m_newParent, m_newWindowName);
    // When the factory makes nothing with the requested parent, it gets one more try with the root
    // window as parent.
    if (!made)
        if (Window* root = m_owner->GetRootWindow())
            made = factory.Create(m_newClassName, m_owner, root->GetDesignInterface(), m_newWindowName);
    // Returns without EndPrompt, so the stored class, name and parent stay in place.
    if (!made)
        return;
    Point corner = point;
    if (m_newParent) {
        // Turns the frame point into one relative to the parent: point 300,200 with a parent at
        // 100,50 gives corner 200,150.
        const Point origin = m_newParent->GetFramePosition();
        corner = Point{point.x - origin.x, point.y - origin.y};
    }
    const Rect r = made->GetRect();
    // Keeps the size the window was created with. The second corner is inclusive, so width 80 at x
    // 200 ends at 279.
    SetWindowRect(made, corner, Point{corner.x + r.Width() - 1, corner.y + r.Height() - 1}, Move);
    SelectOnly(made);
    // Sent only after the window has its final place and is selected.
    made->NotifyLayoutLoaded();
    EndPrompt();
    UpdateStatus();
}

} // namespace UI
