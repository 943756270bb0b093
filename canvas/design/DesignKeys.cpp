// Design mode's keys, the two-step prompts, nudging, deleting run-time windows, undo and redo of
// geometry and the original-geometry toggle.

#include "canvas/design/Design.h"

#include <algorithm>

namespace UI {

namespace {

// Turns key presses into design mode actions and keeps the undo history of window geometry.
// handleKeyboardMessage sorts each press in a fixed order: arrows nudge, Escape clears the
// selected windows, unwanted repeats are dropped, an open prompt takes the key, and only then does
// RunCommand see it. Undo works with snapshots of the windows recorded in m_originalGeometry,
// passed between m_undo and m_redo, so a snapshot has to be pushed before geometry changes.
// Snapshots hold window pointers, which is why deleting windows empties both stacks.
enum Key : unsigned {
    Backspace = 8,
    Tab = 9,
    Shift = 16,
    Control = 17,
    Alt = 18,
    Escape = 27,
    LeftArrow = 37,
    UpArrow = 38,
    RightArrow = 39,
    DownArrow = 40,
    Delete = 46,
    Digit0 = 48,
    Digit1 = 49,
    Digit2 = 50,
    Digit9 = 57,
    Equals = 187,
    Minus = 189,
    Slash = 191,
    OpenBracket = 219,
    CloseBracket = 221,
};

// Letter keys are compared by the code of the capital, 70 for F, so callers must pass capitals.
constexpr unsigned Letter(char c)
{
    return static_cast<unsigned>(c);
}

} // namespace

// Returns true on every path, including for messages and keys it ignores.
bool Design::handleKeyboardMessage(KeyboardMessage message, unsigned key, std::string_view, unsigned, bool repeat)
{
    if (message != KeyDown)
        return true;
    // A modifier pressed alone must stop here, or it could count as an unknown answer and close an
    // open prompt.
    if (key == Shift || key == Control || key == Alt)
        return true;
    // Relies on the four arrow codes being consecutive, 37 to 40. Testing them before the repeat
    // filter lets a held arrow keep moving things, and before the prompt leaves an open prompt
    // waiting.
    if (key >= LeftArrow && key <= DownArrow) {
        Nudge(key);
        UpdateStatus();
        return true;
    }
    if (key == Escape)
        ClearSelection();
    // Held keys repeat only where repeating makes sense.
    if (repeat && !(key == Tab || key == Digit0 || key == Digit9 || key == Letter('F') || key == Letter('Z')))
        return true;
    // While a prompt is open no key reaches RunCommand. UpdateStatus is skipped as well, so the
    // message for an unknown key stays visible.
    if (m_promptActive) {
        AnswerPrompt(key);
        return true;
    }
    // RunCommand clears this where the status line should not be rewritten over what the command
    // has shown.
    bool updateStatus = true;
    RunCommand(key, updateStatus);
    if (updateStatus)
        UpdateStatus();
    return true;
}

void Design::Nudge(unsigned key)
{
    const unsigned held = HeldKeys();
    int dx = key == LeftArrow ? -1 : key == RightArrow ? 1 : 0;
    int dy = key == UpArrow ? -1 : key == DownArrow ? 1 : 0;
    if (held & ShiftModifier) {
        dx *= 10;
        dy *= 10;
    }
    NudgeSelectedGuides(dx, dy);
    // A copy, because SetWindowRect notifies the design aid and the loop must not depend on
    // m_selection staying unchanged meanwhile.
    const WindowList windows = m_selection;
    for (DI* window : windows) {
        const Rect r = window->GetRect();
        // With Ctrl only the far corner moves, so Right widens the window and Left narrows it.
        // Otherwise both corners shift and the size is kept, unless SetWindowRect has to shrink
        // it.
        if (held & ControlModifier)
            SetWindowRect(window, Point{r.left, r.top}, Point{r.right + dx, r.bottom + dy}, BottomRight);
        else
            SetWindowRect(window, Point{r.left + dx, r.top + dy}, Point{r.right + dx, r.bottom + dy}, Move);
    }
}

// Takes the second key of a two-step command. An unknown letter is reported and ends the prompt
// too, so the command has to be started again.
void Design::AnswerPrompt(unsigned key)
{
    switch (m_promptKind) {
    case AlignMinimum:
    case AlignMaximum: {
        // Aligning relates windows to each other, so it needs at least two.
        if (m_selection.size() < 2)
            return;
        // Marks the present positions for repainting before the windows leave them.
        InvalidateSelection();
        const bool toMaximum = m_promptKind == AlignMaximum;
        switch (key) {
        case Letter('L'):
            // The first argument is the axis, 0 for horizontal and 1 for vertical; the second
            // picks the far edge, so L and R differ only in it.
            AlignEdges(0, false, toMaximum);
            break;
        case Letter('R'):
            AlignEdges(0, true, toMaximum);
            break;
        case Letter('T'):
            AlignEdges(1, false, toMaximum);
            break;
        case Letter('B'):
            AlignEdges(1, true, toMaximum);
            break;
        case Letter('C'):
            AlignCentres(0, toMaximum);
            break;
        case Letter('V'):
            AlignCentres(1, toMaximum);
            break;
        case Letter('W'):
            MatchSizes(0, toMaximum);
            break;
        case Letter('H'):
            MatchSizes(1, toMaximum);
            break;
        default:
            ShowStatus(String("Unknown key"));
            break;
        }
        EndPrompt();
        return;
    }
    case Space:
        if (m_selection.size() < 2)
            return;
        InvalidateSelection();
        switch (key) {
        case Letter('H'):
            SpaceEvenly(0);
            break;
        case Letter('V'):
            SpaceEvenly(1);
            break;
        case Letter('X'):
            SpaceByValue(0);
            break;
        case Letter('Y'):
            SpaceByValue(1);
            break;
        default:
            ShowStatus(String("Unknown key"));
            break;
        }
        EndPrompt();
        return;
    case PlaceNewWindow:
    case PickNewParent:
        // Answered or cancelled with the mouse.
        return;
    case SpaceByX:
    case SpaceByY:
        EndPrompt();
        return;
    }
}

// Expects updateStatus to be true on entry. The design aid may be absent, so each use of aid is
// guarded.
void Design::RunCommand(unsigned key, bool& updateStatus)
{
    const unsigned held = HeldKeys();
    const bool ctrl = (held & ControlModifier) != 0;
    const bool shift = (held & ShiftModifier) != 0;
    const bool alt = (held & AltModifier) != 0;
    DesignAidLink* aid = m_designAid.get();
    switch (key) {
    case Backspace:
    case Delete:
        DeleteSelectedWindows();
        DeleteSelectedGuides();
        return;
    case Tab:
    case Letter('N'):
        SelectSibling(!shift);
        return;
    case Escape:
        return;
    case Digit0:
    case Digit9:
        if (aid)
            aid->SelectInWindowTree(key == Digit0);
        return;
    case Digit1:
        ToggleNoSelect();
        updateStatus = false;
        return;
    case Digit2:
        ClearNoSelect();
        updateStatus = false;
        return;
    case Letter('A'):
        BeginAlign(shift);
        // Refreshes the status only if a prompt is now open, in which case UpdateStatus prints its
        // question.
        updateStatus = m_promptActive;
        return;
    case Letter('B'):
        ToggleOriginalGeometry(ctrl);
        return;
    case Letter('C'):
        SelectFirstChild();
        return;
    case Letter('D'):
        if (ctrl)
            DeselectAll();
        else if (aid && aid->IsHostShown())
            aid->SetForceDesignOn(!aid->IsForceDesignOn());
        return;
    case Letter('E'):
        if (aid)
            aid->TogglePropertyEditor();
        return;
    case Letter('F'):
        if (alt) {
            if (aid)
                aid->ToggleLoupeFreeze();
            return;
        }
        BeginSearch();
        updateStatus = false;
        return;
    case Letter('G'):
        updateStatus = false;
        if (aid) {
            aid->SetSnapToGuides(!aid->IsSnapToGuides());
            // Reads the setting back, so the message tells the state the aid has actually taken.
            ShowStatus(String(aid->IsSnapToGuides() ? "Snap to guides turned on" : "Snap to guides turned off"));
        }
        return;
    case Letter('H'):
        ToggleDesignAid();
        updateStatus = false;
        return;
    case Letter('I'):
        ToggleCrosshair();
        updateStatus = false;
        return;
    case Letter('J'):
        DumpWindowTree();
        updateStatus = false;
        return;
    case Letter('L'):
        updateStatus = false;
        if (ctrl)
            ReloadCurrentLayout();
        return;
    case Letter('M'):
        if (aid)
            aid->ShowWindowMaker();
        return;
    case Letter('P'):
        SelectParent();
        return;
    case Letter('R'): {
        updateStatus = false;
        // std::all_of is true for an empty range, hence the separate test for an empty selection.
        const bool allRunTime = !m_selection.empty() &&
                                std::all_of(m_selection.begin(), m_selection.end(),
                                            [](DI* w) { return w->IsCreatedByLayout(); });
        // The list goes over as a copy, because picking the new parent replaces the selection.
        if (allRunTime)
            BeginReparent(WindowList(m_selection));
        else
            ShowStatus(String("Select one or more dynamically created windows to allow reparenting"));
        return;
    }
    case Letter('S'):
        if (shift) {
            SaveCurrentLayout();
            updateStatus = false;
            return;
        }
        BeginSpace();
        updateStatus = m_promptActive;
        return;
    case Letter('T'):
        if (aid)
            aid->ShowWindowTree();
        return;
    case Letter('Z'):
        if (ctrl) {
            if (shift)
                Redo();
            else
                Undo();
        }
        return;
    case Equals:
    case Minus:
        if (aid)
            aid->ShowChildrenInWindowTree(key == Equals);
        return;
    case Slash:
        ToggleOutlines();
        updateStatus = false;
        return;
    case OpenBracket:
        ToggleCentreLines();
        return;
    case CloseBracket:
        ToggleEdgeLines();
        return;
    default:
        return;
    }
}

// Deletes only windows created by the layout; the others in the selection are left alone.
void Design::DeleteSelectedWindows()
{
    InvalidateSelection();
    // Collected first, because destroying a window removes entries from m_selection, which must
    // not happen while it is being iterated.
    WindowList doomed;
    for (DI* window : m_selection)
        if (window->IsCreatedByLayout())
            doomed.push_back(window);
    // Destroying a window purges it, and everything inside it, from every list (WindowDetached).
    for (DI* window : doomed) {
        // Compares pointers only, since a window destroyed along with its parent must not be
        // dereferenced.
        if (std::find(m_selection.begin(), m_selection.end(), window) == m_selection.end())
            continue; // went with an earlier one
        ForgetWindow(window);
        window->DeleteObject();
    }
    if (!doomed.empty()) {
        m_undo.clear();
        m_redo.clear();
    }
    SelectionChanged();
}

// Covers every window with recorded original geometry, which selecting a window creates, and not
// just the current selection. Windows deselected since are therefore restored too.
Design::Snapshot Design::TakeSnapshot() const
{
    Snapshot snapshot;
    for (const auto& [window, original] : m_originalGeometry)
        snapshot[window] = SnapshotEntry{window->GetRect(), IsSelected(window)};
    return snapshot;
}

// Call before changing geometry. A new change makes the undone states obsolete, so m_redo is
// emptied.
void Design::PushUndoSnapshot()
{
    m_undo.push_back(TakeSnapshot());
    m_redo.clear();
}

// Exchanges the current state for the newest one in from. The current one goes onto to first, so
// that the opposite command can come back to it.
void Design::RestoreSnapshot(std::vector<Snapshot>& from, std::vector<Snapshot>& to)
{
    if (from.empty())
        return;
    to.push_back(TakeSnapshot());
    const Snapshot snapshot = std::move(from.back());
    from.pop_back();
    InvalidateSelection();
    m_selection.clear();
    for (const auto& [window, entry] : snapshot) {
        // Marks the area at the old rect, which SetRect then replaces.
        InvalidateWindowArea(window);
        window->SetRect(entry.rect);
        if (entry.selected && !IsSelected(window)) {
            m_selection.push_back(window);
            m_originalGeometry.try_emplace(window, window->GetRect());
            SelectionChanged();
        }
    }
}

// Undo and Redo are the same operation with the two stacks exchanged.
void Design::Undo()
{
    RestoreSnapshot(m_undo, m_redo);
}

void Design::Redo()
{
    RestoreSnapshot(m_redo, m_undo);
}

// Flips between edited and original geometry. With an empty store, a call saves the present rects
// and applies the originals; the next call puts the saved rects back and empties the store. A
// window recorded at left 10 and since moved to 40 goes to 10, then back to 40.
void Design::ToggleOriginalGeometry(bool all)
{
    PushUndoSnapshot();
    WindowList windows;
    if (all)
        for (const auto& [window, original] : m_originalGeometry)
            windows.push_back(window);
    else
        windows = m_selection;
    // The two variants have separate stores, so toggling the selection does not use up the rects
    // saved for all windows.
    std::map<DI*, Rect>& store = all ? m_abAll : m_abSelection;
    InvalidateSelection();
    if (!store.empty()) {
        for (DI* window : windows) {
            const auto found = store.find(window);
            // Windows selected since the rects were saved have no entry and stay where they are.
            if (found != store.end())
                window->SetRect(found->second);
        }
        store.clear();
    } else {
        for (DI* window : windows) {
            store[window] = window->GetRect();
            const auto original = m_originalGeometry.find(window);
            window->SetRect(original != m_originalGeometry.end() ? original->second : Rect{});
        }
    }
    // False keeps the stores; true would erase the rects just saved, and with them the way back.
    GeometryChanged(false);
}

} // namespace UI
