/*
 * Keeps a map from ID to child window and switches pages by hiding the other entries. A child
 * enters the map through AddWindow, which OnChildAdded also calls after sizing it; m_addingWindow
 * keeps the child callbacks out while AddWindow runs. The current page is not stored but found by
 * asking the indexed windows whether they are visible.
 */
#include "canvas/widgets/audio/WindowStack.h"

namespace UI {

WindowStack::WindowStack(Frame* frame, Window* parent, const String& name) : Window(frame, parent, name) {}

WindowStack::~WindowStack() = default;

void WindowStack::FillStack(Window* window)
{
    window->SetGeometry(0, 0, Width(), Height());
}

void WindowStack::AddWindow(Window* window, std::optional<unsigned int> id)
{
    if (!window)
        return;
    // Clears the flag on every way out, the early return for a taken ID included. While it is set,
    // a child callback arising from SetParent cannot index the window a second time.
    struct Adding {
        bool& flag;
        explicit Adding(bool& f) : flag(f) { flag = true; }
        ~Adding() { flag = false; }
    } adding(m_addingWindow);

    if (!HasChild(window))
        window->SetParent(this);
    // A window has at most one ID, so adding it again moves it. The old entry must go before the
    // next free ID is worked out.
    if (const auto old = GetIDOfWindow(window))
        m_windowsByID.erase(*old);
    // Gaps are not filled: with 0 and 7 in use the next ID is 8.
    const unsigned int key = id ? *id : (m_windowsByID.empty() ? 0u : m_windowsByID.rbegin()->first + 1u);
    if (m_windowsByID.count(key))
        return; // the ID is taken: the window stays an unindexed child
    // Must be tested before the insertion below, after which the map is no longer empty.
    if (m_windowsByID.empty())
        window->Show();
    else
        window->Hide();
    m_windowsByID[key] = window;
}

void WindowStack::OnChildAdded(Window* child)
{
    if (m_addingWindow)
        return;
    FillStack(child);
    AddWindow(child);
}

void WindowStack::OnChildRemoved(Window* child)
{
    if (m_addingWindow)
        return;
    if (const auto id = GetIDOfWindow(child))
        m_windowsByID.erase(*id);
}

void WindowStack::OnResized()
{
    for (auto& [id, window] : m_windowsByID)
        FillStack(window);
}

void WindowStack::ShowWindow(Window* window)
{
    for (auto& [id, indexed] : m_windowsByID)
        if (indexed != window)
            indexed->Hide();
    // A null or unindexed window has no ID: all pages are then hidden, IDShown stays silent and
    // WindowShown still carries the pointer. An ID also proves the pointer non-null for the calls
    // below.
    const auto id = GetIDOfWindow(window);
    if (id && !window->IsVisible())
        window->Show();
    if (window && id)
        IDShown.Emit(*id);
    WindowShown.Emit(window);
}

Window* WindowStack::GetWindowWithID(unsigned int id) const
{
    const auto it = m_windowsByID.find(id);
    return it == m_windowsByID.end() ? nullptr : it->second;
}

std::optional<unsigned int> WindowStack::GetIDOfWindow(const Window* window) const
{
    if (!window)
        return std::nullopt;
    for (const auto& [id, indexed] : m_windowsByID)
        if (indexed == window)
            return id;
    return std::nullopt;
}

std::optional<unsigned int> WindowStack::GetCurrentID() const
{
    for (const auto& [id, window] : m_windowsByID)
        if (window->IsVisible())
            return id;
    return std::nullopt;
}

Window* WindowStack::GetCurrentWindow() const
{
    const auto id = GetCurrentID();
    return id ? GetWindowWithID(*id) : nullptr;
}

} // namespace UI
