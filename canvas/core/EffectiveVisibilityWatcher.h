#pragma once

#include "controller/Signal.h"

#include <vector>

namespace UI {

class Window;

// Follows whether a window and every ancestor are shown, through their visibility and parent
// signals, and reports each change of that answer. It lives no longer than the window. UI thread.
class EffectiveVisibilityWatcher : public Trackable {
public:
    explicit EffectiveVisibilityWatcher(Window* window);
    EffectiveVisibilityWatcher(const EffectiveVisibilityWatcher&) = delete;
    EffectiveVisibilityWatcher& operator=(const EffectiveVisibilityWatcher&) = delete;

    bool GetValue() const { return m_value; }
    Connectable<bool>& GetValueChangedSignal() { return m_changed; }

private:
    // Connects to the current chain of ancestors and re-reads the answer.
    void Rewatch();
    void Update();

    Window* m_window;
    bool m_value;
    std::vector<Connection> m_connections;
    Signal<bool> m_changed;
};

} // namespace UI
