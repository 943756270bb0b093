#pragma once

#include "XqBase/common/String.h"
#include "canvas/core/Window.h"
#include "controller/Signal.h"

#include <map>
#include <optional>

namespace UI {

// Child windows stacked on top of each other, each filling the stack, one shown at a time, like the
// pages of a tabbed dialog. Children are indexed by unsigned IDs; the stack does not own them (the
// window tree does). A child attached by any other means is indexed under the next free ID. A taken
// ID leaves the window unindexed, silently. UI thread only; signals are emitted synchronously.
class WindowStack : public Window {
public:
    using String = XqCore::Private::String;

    WindowStack(Frame* frame, Window* parent, const String& name);
    ~WindowStack() override;

    void OnChildAdded(Window* child) override;
    void OnChildRemoved(Window* child) override;
    void OnResized() override;

    // Re-parents the window to the stack when needed; without an ID it takes the largest + 1 (0 for
    // the first). The first window indexed is shown, later ones start hidden.
    void AddWindow(Window* window, std::optional<unsigned int> id = std::nullopt);
    // Hides every other indexed window and shows this one; both signals every time.
    void ShowWindow(Window* window);
    void ShowWindowWithID(unsigned int id) { ShowWindow(GetWindowWithID(id)); }
    Window* GetWindowWithID(unsigned int id) const;
    std::optional<unsigned int> GetIDOfWindow(const Window* window) const;
    // The lowest ID whose window is visible.
    std::optional<unsigned int> GetCurrentID() const;
    Window* GetCurrentWindow() const;

    Signal<unsigned int> IDShown;
    Signal<Window*> WindowShown;

private:
    void FillStack(Window* window);

    std::map<unsigned int, Window*> m_windowsByID;
    bool m_addingWindow = false;
};

} // namespace UI
